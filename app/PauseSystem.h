// What runs every frame around the gameplay:
// - the pause: "Back" and the actions "PauseUnpause" and "LoadGame" switch it on and off
//   while a level plays, and the window losing the focus switches it on; while paused the
//   game clock (time channel 0) stands still and the pause menu is shown over the level;
// - the window focus: losing it mutes the sound, regaining it gives back exactly the mute
//   that losing it took (a game the player muted stays muted);
// - the credits roll: while the credits are shown their text scrolls up on the interface
//   clock, and credits opened from the pause menu hide that menu until they close;
// - the logo screen at start: the two logos ("LogoScene.json=Logo1" and "=Logo2") fade in
//   and out over ten seconds, then the start screen follows; Space, Escape, the left mouse
//   button or "Ok" skip it;
// - transition overlays: a full-screen image marked transitionOverlay fades out after it
//   shows, each on its own timer.
#pragma once

#include <functional>
#include <memory>
#include <unordered_map>

#include <glm/vec2.hpp>

#include "app/MenuComponents.h"
#include "app/SceneFlow.h"
#include "engine/core/System.h"
#include "engine/core/Transform.h"
#include "engine/data/ColorComponent.h"

class ControlsState;
class SoundSystem;

namespace GL {
class GraphicsSystem;
}

class PauseSystem : public Core::System<ColorComponent, Transform, transitionOverlay> {
public:
    // The wave manager's `countdownState`: 0 until a level loaded since has started its countdown.
    using CountdownState = std::function<int()>;

    PauseSystem(std::shared_ptr<Core::EntityManager> entities, std::shared_ptr<GL::GraphicsSystem> graphics,
                std::shared_ptr<SceneFlow> scenes, std::shared_ptr<SoundSystem> sound,
                CountdownState countdownState, ControlsState* controls);
    ~PauseSystem() override;

    // Phase 0 installs the window-focus handler, phase 3 runs the update, phase 6 gives back
    // the accessibility keys. Always Continue.
    Core::SystemStatus run(Core::Phase phase) override;
    const char* name() const override { return "PauseSystem"; }

    // Pauses a level in play, or ends the pause. A pause needs a level scene loaded whose
    // countdown has started; ending one needs nothing.
    void togglePause();
    // Ends any pause: the pause menu and the options go, the game clock runs.
    void resume();
    void baseSystemUpdate();

    // What the window system reports, as its focus callback does.
    void windowFocusChanged(bool focused);

    bool logoActive = true;
    bool creditsHidPause = false;
    glm::vec2 creditsStart{0.0f, -7.5f};
    glm::vec2 creditsEnd{0.0f, 9.0f};
    float creditsRate = 0.25f;
    float creditsTime = 0.0f;
    float creditsDuration = 10.0f;
    float overlayFade = 2.0f;
    bool paused = false;
    float logoFade = 1.0f;
    float logoHold = 3.0f;
    float logoHalf = 5.0f;
    float logoRemaining = 10.0f;
    bool focusLost = false;

private:
    bool levelInPlay() const;
    void rollCredits();
    void fadeOverlays();
    void backAndSkip();
    void endLogo();
    void fadeLogos();
    void setLogoAlpha(const char* reference, float alpha);

    std::shared_ptr<GL::GraphicsSystem> m_graphics;
    std::shared_ptr<SceneFlow> m_scenes;
    std::shared_ptr<SoundSystem> m_sound;
    CountdownState m_countdownState;
    ControlsState* m_controls;
    // Seconds each overlay has been fading.
    std::unordered_map<Core::EntityId, float> m_overlayTimes;
    // The sound was suspended for the lost focus and owes a resume.
    bool m_focusMuted = false;
};
