/*
 * Handles pausing, the credits scroll, fading overlays, the logo screen and window focus, all from
 * run(). Initialize hooks the window's focus callback and saves the accessibility shortcut keys,
 * Update runs baseSystemUpdate, and Shutdown unhooks the focus callback. Pausing sets the game
 * time channel's scale to 0 and loads the pause menu. The credits read the interface channel, so
 * they keep moving while the game is paused. The logo timeline counts logoRemaining down until
 * endLogo switches to the start screen.
 */
#include "app/PauseSystem.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include <GLFW/glfw3.h>

#include "engine/core/ComponentContainer.h"
#include "engine/core/Logger.h"
#include "engine/core/TimeChannels.h"
#include "engine/data/ArchetypeManager.h"
#include "engine/services/gl/GraphicsSystem.h"
#include "engine/services/input/ControlsState.h"
#include "engine/services/input/InputState.h"
#include "engine/services/sound/SoundSystem.h"
#include "platform/AccessibilityKeys.h"

namespace {

constexpr int escapeKey = 256;  // GLFW_KEY_ESCAPE
constexpr int spaceKey = 32;    // GLFW_KEY_SPACE
constexpr const char* creditsText = "CreditsScene.json=CreditsTextEntity";
constexpr const char* firstLogo = "LogoScene.json=Logo1";
constexpr const char* secondLogo = "LogoScene.json=Logo2";
// An overlay this faint is done.
constexpr float overlayGone = 0.1f;

// The window system's focus callback cannot reach a system; the one pause system of the
// program is found here.
PauseSystem* focusListener = nullptr;

void onWindowFocus(GLFWwindow*, int focused) {
    if (focusListener != nullptr) focusListener->windowFocusChanged(focused != 0);
}

// A key counts as pressed only on its down edge: it is down now and was up in the previous frame's
// snapshot.
bool keyPressedThisFrame(int key) { return keysDown[key] != 0 && keysDownLastFrame[key] == 0; }

// Returns nullopt when the reference names no scene object or holds an empty handle. The id inside
// the handle may itself be empty.
std::optional<Core::EntityId> sceneEntity(ArchetypeManager& archetypes, const char* reference) {
    const std::shared_ptr<Core::EntityHandle>* handle =
        archetypes.getSceneObject<std::shared_ptr<Core::EntityHandle>>(reference);
    if (handle == nullptr || !*handle) return std::nullopt;
    return (*handle)->m_id;
}

}  // namespace

PauseSystem::PauseSystem(std::shared_ptr<Core::EntityManager> entities, std::shared_ptr<GL::GraphicsSystem> graphics,
                         std::shared_ptr<SceneFlow> scenes, std::shared_ptr<SoundSystem> sound,
                         CountdownState countdownState, ControlsState* controls)
    : Core::System<ColorComponent, Transform, transitionOverlay>(std::move(entities)),
      m_graphics(std::move(graphics)),
      m_scenes(std::move(scenes)),
      m_sound(std::move(sound)),
      m_countdownState(std::move(countdownState)),
      m_controls(controls) {}

PauseSystem::~PauseSystem() {
    if (focusListener == this) focusListener = nullptr;
}

Core::SystemStatus PauseSystem::run(Core::Phase phase) {
    if (phase == Core::Phases::Initialize) {
        // logoHalf covers one logo's fade in, hold and fade out. For example, a fade of 1 and a
        // hold of 2 give 4.
        logoHalf = 2.0f * logoFade + logoHold;
        focusListener = this;
        if (m_graphics && m_graphics->m_window != nullptr) glfwSetWindowFocusCallback(m_graphics->m_window, onWindowFocus);
        Platform::saveAccessibilityShortcutKeys();
    } else if (phase == Core::Phases::Update) {
        baseSystemUpdate();
    } else if (phase == Core::Phases::Shutdown) {
        if (focusListener == this) focusListener = nullptr;
        Platform::suppressAccessibilityShortcutKeys(false);
    }
    return Core::SystemStatus::Continue;
}

void PauseSystem::windowFocusChanged(bool focused) {
    focusLost = !focused;
    if (focused) {
        // Only the suspend the lost focus made is given back: a window can report the focus
        // gained without having reported it lost, and a muted game must stay muted.
        if (m_focusMuted && m_sound) m_sound->resume();
        m_focusMuted = false;
        Platform::suppressAccessibilityShortcutKeys(true);
    } else {
        if (!m_focusMuted && m_sound) m_sound->suspend();
        m_focusMuted = true;
        Platform::suppressAccessibilityShortcutKeys(false);
    }
}

bool PauseSystem::levelInPlay() const {
    const bool levelLoaded = m_scenes->isLoaded(Scenes::levelOne) || m_scenes->isLoaded(Scenes::levelTwo) ||
                             m_scenes->isLoaded(Scenes::levelThree);
    // A loaded level whose countdown has not started yet, state 0, cannot be paused.
    return levelLoaded && m_countdownState && m_countdownState() != 0;
}

// Unpausing always succeeds and also closes an options screen opened from the pause menu. Pausing
// needs a level in play.
void PauseSystem::togglePause() {
    if (paused) {
        paused = false;
        setTimeScale(gameChannel, 1.0);
        m_scenes->unload(Scenes::pauseMenu);
        m_scenes->unload(Scenes::options);
        return;
    }
    if (!levelInPlay()) return;
    paused = true;
    setTimeScale(gameChannel, 0.0);
    m_scenes->load(Scenes::pauseMenu, true);
}

void PauseSystem::resume() {
    m_scenes->unload(Scenes::pauseMenu);
    m_scenes->unload(Scenes::options);
    setTimeScale(gameChannel, 1.0);
    paused = false;
}

void PauseSystem::baseSystemUpdate() {
    // Losing focus pauses once. Regaining focus leaves the game paused until the player resumes
    // it.
    if (focusLost && !paused) togglePause();
    rollCredits();
    if (!logoActive) fadeOverlays();
    backAndSkip();
    if (logoActive && logoRemaining > 0.0f) {
        logoRemaining -= static_cast<float>(getDeltaTime(gameChannel));
        fadeLogos();
    } else if (logoActive) {
        endLogo();
    }
}

void PauseSystem::rollCredits() {
    if (!m_scenes->archetypes().findScene(Scenes::credits)) return;
    if (!m_scenes->isLoaded(Scenes::credits)) {
        // If the credits took the pause menu away, closing them calls togglePause while paused,
        // which unpauses the level instead of bringing the menu back.
        if (paused && creditsHidPause) {
            creditsHidPause = false;
            togglePause();
        }
        // This resets the scroll so the next time the credits open they start from creditsStart.
        creditsTime = 0.0f;
        return;
    }
    if (paused && m_scenes->isLoaded(Scenes::pauseMenu)) {
        creditsHidPause = true;
        m_scenes->unload(Scenes::pauseMenu);
    }
    const std::optional<Core::EntityId> text = sceneEntity(m_scenes->archetypes(), creditsText);
    creditsTime += static_cast<float>(getDeltaTime(interfaceChannel));
    if (!text) return;
    if (const std::optional<Transform*> transform = table<Transform>().get(*text)) {
        // For example, with creditsDuration 10 and creditsRate 1, five seconds gives a share of
        // 0.5, halfway between start and end. From 10 seconds on, the text stays at the end.
        const float share = std::clamp(creditsTime / creditsDuration * creditsRate, 0.0f, 1.0f);
        (*transform)->m_pos = creditsStart + (creditsEnd - creditsStart) * share;
    }
}

void PauseSystem::fadeOverlays() {
    Core::ComponentContainer<ColorComponent>& colours = table<ColorComponent>();
    std::unordered_map<Core::EntityId, float> running;
    table<transitionOverlay>().forEach([&](Core::EntityId entity, transitionOverlay&) {
        const std::optional<ColorComponent*> colour = colours.get(entity);
        // An overlay with alpha 0 is skipped, so one that has finished stays finished and keeps no
        // timer.
        if (!colour || (*colour)->a == 0.0f) return false;
        float& time = m_overlayTimes[entity];
        time += static_cast<float>(getDeltaTime(gameChannel));
        (*colour)->a = overlayFade - time;
        if ((*colour)->a <= overlayGone) {
            (*colour)->a = 0.0f;
        } else {
            running[entity] = time;
        }
        return false;
    });
    // Overlays that finished or went lose their timers; an overlay made later starts afresh.
    m_overlayTimes = std::move(running);
}

void PauseSystem::backAndSkip() {
    const bool back = m_controls->state(ControlAction::Back) == ActionState::PressedThisFrame;
    const bool ok = m_controls->state(ControlAction::Ok) == ActionState::PressedThisFrame;
    // While the logo shows, Back does nothing. Afterwards, Back toggles the pause.
    if (!logoActive) {
        if (back) togglePause();
        return;
    }
    // These keys are read from the raw input arrays and gated by inputsEnabled. Mouse button 0
    // skips while it is held, not only on the frame it is pressed.
    const bool rawSkip = inputsEnabled && (keyPressedThisFrame(escapeKey) || keyPressedThisFrame(spaceKey) ||
                                           mouseButtonsDown[0] != 0);
    if (rawSkip || ok) endLogo();
}

void PauseSystem::endLogo() {
    // Clearing logoActive means the logo is never faded again, and from the next update overlays
    // fade and Back pauses.
    logoActive = false;
    m_scenes->load(Scenes::startScreen, true);
    m_scenes->unload(Scenes::logo);
}

void PauseSystem::setLogoAlpha(const char* reference, float alpha) {
    // Nothing happens while the logo scene is not loaded.
    if (!m_scenes->isLoaded(Scenes::logo)) return;
    const std::optional<Core::EntityId> logo = sceneEntity(m_scenes->archetypes(), reference);
    if (!logo) return;
    if (const std::optional<ColorComponent*> colour = table<ColorComponent>().get(*logo)) (*colour)->a = alpha;
}

// r counts down. With a fade of 1 and a hold of 2 (so h is 4), the first logo fades in while r is
// at or above 7 (for example, r 7.5 gives alpha 0.5), holds between 7 and 5, and fades out from 5
// down to 4. The second logo fades in from 4 to 3, holds until 1, and fades out below 1. Hold
// spans write nothing.
void PauseSystem::fadeLogos() {
    const float r = logoRemaining;
    const float f = logoFade;
    const float h = logoHalf;
    const float k = logoHold;
    if (r > h) {
        if (r >= h + k + f) {
            setLogoAlpha(firstLogo, 1.0f - (r - (h + k + f)) / f);
        } else if (r <= h + f) {
            setLogoAlpha(firstLogo, (r - h) / f);
        }
    } else {
        // Frames step over the end of the first logo's fade; it is gone in the second half.
        setLogoAlpha(firstLogo, 0.0f);
        if (r >= f + k) {
            setLogoAlpha(secondLogo, 1.0f - (r - (f + k)) / f);
        } else if (r <= f) {
            setLogoAlpha(secondLogo, r / f);
        }
    }
}
