/*
 * Runs the engine demonstration each Update. It moves and animates the chef from the movement
 * vector, turns Ok into a button click or a screen shake and Back into a light switch, and keeps
 * the status and countdown texts current. registerActions must come before load, which loads the
 * archetypes and the scene and then arms the countdown. The countdown's end action rebuilds the
 * timer scene, so the countdown repeats. Scene objects are found by name through sceneEntity on
 * each use, which returns nothing while the scene is not loaded.
 */
#include "app/DemoSystem.h"

#include <cmath>

#include "app/DataFileLoad.h"
#include "engine/core/Logger.h"

namespace {

// The floor's two colours, swapped by switchLights.
const glm::vec4 lightsOn(1.0f, 1.0f, 1.0f, 1.0f);
const glm::vec4 lightsOff(0.25f, 0.3f, 0.55f, 1.0f);

const char* const walkFrames = "Animations.json=WalkAnimation";
const char* const idleFrames = "Animations.json=IdleAnimation";

// Group volume for the walk loop while the chef moves; stopping sets the volume to 0 instead of
// stopping the sound.
constexpr float walkVolume = 0.4f;

}  // namespace

DemoSystem::DemoSystem(std::shared_ptr<Core::EntityManager> entities, std::shared_ptr<ArchetypeManager> archetypes,
                       const ControlsState* controls, std::shared_ptr<SoundSystem> sound,
                       std::shared_ptr<ScreenShakeSystem> shake, std::shared_ptr<Core::TimingSystem> timing)
    : Core::System<Transform, PhysicComponent, AnimationComponent, TextComponent, Button, HoverComponent,
                   ColorComponent>(std::move(entities)),
      m_archetypes(std::move(archetypes)),
      m_controls(controls),
      m_sound(std::move(sound)),
      m_shake(std::move(shake)),
      m_timing(std::move(timing)) {}

void DemoSystem::registerActions(ButtonSystem& buttons) {
    // Weak: the buttons keep copies of these actions inside components, which must not
    // keep the demonstration alive.
    std::weak_ptr<DemoSystem> self = weak_from_this();
    buttons.registerAction("DemoButtonClicked", [self](Core::EntityId) {
        // Once the system is gone, the stored action does nothing.
        if (auto demo = self.lock()) demo->onButtonClicked();
    });
    buttons.registerAction("DemoCountdownOver", [self](Core::EntityId) {
        if (auto demo = self.lock()) demo->onCountdownOver();
    });
}

void DemoSystem::load() {
    loadArchetypeFileNamed(*m_archetypes, archetypeFile);
    loadSceneNamed(m_archetypes, sceneFile, sceneName, false);
    restartCountdown();
}

void DemoSystem::restartCountdown() {
    // Building the timer's scene arms the countdown, which waits until it is set
    // running, as a level's does until its waves begin.
    loadSceneNamed(m_archetypes, timerSceneFile, timerSceneName, true);
    // Set after the load so that the freshly built countdown is the one that runs.
    m_timing->running = true;
}

Core::SystemStatus DemoSystem::run(Core::Phase phase) {
    if (phase == Core::Phases::Update) update();
    return Core::SystemStatus::Continue;
}

void DemoSystem::update() {
    // pressed and walkChef read m_controls without a check, so this guard covers them all.
    if (m_controls == nullptr) return;
    if (std::optional<Core::EntityId> chef = sceneEntity("Chef")) walkChef(*chef);
    reactToPresses();
    showCountdown();
}

void DemoSystem::walkChef(Core::EntityId chef) {
    const glm::vec2 move = m_controls->m_move;
    // Written every frame, zero included, so the chef stops on the frame input stops. Example:
    // move (1, 0) gives a velocity of (1.6, 0) units per second.
    if (std::optional<PhysicComponent*> body = table<PhysicComponent>().get(chef)) (*body)->m_vel = move * chefSpeed;

    // Facing the way it last walked: a negative width mirrors the sprite.
    if (std::optional<Transform*> transform = table<Transform>().get(chef); transform && move.x != 0.0f) {
        // The magnitude is kept, so repeated flips never resize the sprite; when move.x is 0 the
        // last facing stays.
        const float width = std::fabs((*transform)->m_scale.x);
        (*transform)->m_scale.x = move.x < 0.0f ? -width : width;
    }

    const bool walking = move != glm::vec2(0.0f, 0.0f);
    // The rest runs only on the frame the chef starts or stops, so the sound, log and animation
    // change once per transition.
    if (walking == m_walking) return;
    m_walking = walking;
    // The walking loop plays all along on its own group; only its volume follows the chef.
    m_sound->setGroupVolume("WalkGroup", walking ? walkVolume : 0.0f);
    if (std::optional<Transform*> transform = table<Transform>().get(chef); transform && !walking)
        logMessage.log("Demo: the chef stopped at ", (*transform)->m_pos.x, " ", (*transform)->m_pos.y);
    std::optional<AnimationComponent*> animation = table<AnimationComponent>().get(chef);
    // A chef without an AnimationComponent still gets the volume change and the log above.
    if (!animation) return;
    auto* frames = m_archetypes->getSceneObject<std::shared_ptr<AnimationFrameList>>(walking ? walkFrames : idleFrames);
    (*animation)->setAnimation(*frames);
}

void DemoSystem::reactToPresses() {
    if (pressed(ControlAction::Ok)) {
        // A hovered button takes the Ok press, and the shake is skipped.
        if (clickHoveredButton()) return;
        m_sound->playSound("pickup", "PickupGroup");
        // Queued on the shake system, which plays it from its own list.
        m_shake->shakes.push_back(Shake{glm::vec2(0.0f, 0.15f), 0.3f, 0.0f});
        showStatus("Ok: shake!");
        logMessage.log("Demo: Ok shakes the screen");
    }
    if (pressed(ControlAction::Back)) {
        switchLights();
        showStatus(m_lightsOff ? "Back: lights off" : "Back: lights on");
        logMessage.log("Demo: Back switches the lights ", m_lightsOff ? "off" : "on");
    }
    // Each newly pressed direction overwrites the status, so the last one in Up, Down, Left, Right
    // order is what shows.
    for (ControlAction direction : {ControlAction::Up, ControlAction::Down, ControlAction::Left, ControlAction::Right}) {
        if (pressed(direction)) showStatus(std::string("Walking ") + controlActionName(direction));
    }
}

bool DemoSystem::clickHoveredButton() {
    std::optional<Core::EntityId> clicked;
    // Returning true ends the walk at the first hovered button in container order.
    table<Button>().forEach([&](Core::EntityId entity, Button&) {
        std::optional<HoverComponent*> hover = table<HoverComponent>().get(entity);
        if (hover && (*hover)->hovered) clicked = entity;
        return clicked.has_value();
    });
    if (!clicked) return false;
    Button& button = table<Button>().getRef(*clicked);
    // pressed is set before the action runs, as focus navigation's click does.
    button.pressed = true;
    // A copy: the action may unload the scene that holds this very button.
    std::optional<ActionFunction> action = button.onClick;
    if (action && *action) (*action)(*clicked);
    return true;
}

void DemoSystem::switchLights() {
    m_lightsOff = !m_lightsOff;
    std::optional<Core::EntityId> floor = sceneEntity("Floor");
    if (!floor) return;
    // Written through the component's glm::vec4 reference, replacing the whole colour, alpha
    // included.
    if (std::optional<ColorComponent*> color = table<ColorComponent>().get(*floor))
        static_cast<glm::vec4&>(**color) = m_lightsOff ? lightsOff : lightsOn;
}

void DemoSystem::showCountdown() {
    // ceil shows 3 for 2.1 seconds left, so 0 only appears once no time is left; an inactive timer
    // counts as 0.
    const int seconds = m_timing->active ? static_cast<int>(std::ceil(m_timing->remaining)) : 0;
    // m_shownSeconds starts at -1, so the first frame always writes the text.
    if (seconds == m_shownSeconds) return;
    m_shownSeconds = seconds;
    setText("Countdown", m_timing->active ? "Countdown " + std::to_string(seconds) : std::string(" "));
}

void DemoSystem::showStatus(const std::string& text) { setText("Status", text); }

void DemoSystem::setText(const char* objectName, const std::string& text) {
    std::optional<Core::EntityId> entity = sceneEntity(objectName);
    if (!entity) return;
    std::optional<TextComponent*> component = table<TextComponent>().get(*entity);
    // Equal text is not rewritten, so the text is only marked dirty when it changes.
    if (!component || (*component)->m_text == text) return;
    (*component)->m_text = text;
    (*component)->m_dirty = true;
}

void DemoSystem::onButtonClicked() {
    ++m_clicks;
    m_sound->playSound("ButtonPress", "PickupGroup");
    setText("ClickLabel", "Clicked " + std::to_string(m_clicks));
    showStatus("The button was clicked");
    logMessage.log("Demo: button clicked ", m_clicks, m_clicks == 1 ? " time" : " times");
}

void DemoSystem::onCountdownOver() {
    ++m_countdownsOver;
    m_sound->playSound("Fanfare", "");
    showStatus("Countdown over: again!");
    logMessage.log("Demo: countdown ran out ", m_countdownsOver, m_countdownsOver == 1 ? " time" : " times");
    // Rebuilding the timer scene from inside its own end action starts the next round.
    restartCountdown();
}

std::optional<Core::EntityId> DemoSystem::sceneEntity(const char* objectName) const {
    // Looked up on each call, so once the scene is unloaded every lookup returns nothing instead
    // of a stale id.
    std::shared_ptr<Scene> scene = m_archetypes->findScene(sceneName);
    if (!scene || !scene->m_loaded) return std::nullopt;
    auto object = scene->m_objects.find(objectName);
    if (object == scene->m_objects.end()) return std::nullopt;
    // A pointer any_cast yields null for a different stored type instead of throwing.
    const auto* handle = std::any_cast<std::shared_ptr<Core::EntityHandle>>(&object->second);
    if (handle == nullptr || !*handle) return std::nullopt;
    return (*handle)->m_id;
}

bool DemoSystem::pressed(ControlAction action) const {
    // Only the frame of the press counts; holding the action does not repeat it.
    return m_controls->state(action) == ActionState::PressedThisFrame;
}
