// The engine demonstration the program shows until the game's own screens exist: the
// restaurant scene of Data/demo/integration-demo.json with an animated chef who walks with
// the movement actions, "Ok" shaking the screen, "Back" switching the lights, a button
// that counts its clicks and a scene countdown that starts itself again. It is not the
// game's player controller; it only shows that every engine service is wired.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/System.h"
#include "engine/core/Transform.h"
#include "engine/data/AnimationComponent.h"
#include "engine/data/ArchetypeManager.h"
#include "engine/data/ColorComponent.h"
#include "engine/services/gl/ScreenShakeSystem.h"
#include "engine/services/input/Button.h"
#include "engine/services/input/ButtonSystem.h"
#include "engine/services/input/ControlsState.h"
#include "engine/services/physics/HoverComponent.h"
#include "engine/services/physics/PhysicComponent.h"
#include "engine/services/sound/SoundSystem.h"
#include "engine/services/text/TextComponent.h"
#include "engine/services/time/TimingSystem.h"

class DemoSystem : public Core::System<Transform, PhysicComponent, AnimationComponent, TextComponent, Button,
                                       HoverComponent, ColorComponent>,
                   public std::enable_shared_from_this<DemoSystem> {
public:
    static constexpr const char* archetypeFile = "Data/demo/integration-demoArchetypes.json";
    static constexpr const char* sceneFile = "Data/demo/integration-demo.json";
    static constexpr const char* sceneName = "integration-demo.json";
    static constexpr const char* timerSceneFile = "Data/demo/integration-demoTimer.json";
    static constexpr const char* timerSceneName = "integration-demoTimer.json";
    // World units per second.
    static constexpr float chefSpeed = 1.6f;

    DemoSystem(std::shared_ptr<Core::EntityManager> entities, std::shared_ptr<ArchetypeManager> archetypes,
               const ControlsState* controls, std::shared_ptr<SoundSystem> sound,
               std::shared_ptr<ScreenShakeSystem> shake, std::shared_ptr<Core::TimingSystem> timing);

    // "DemoButtonClicked" and "DemoCountdownOver". The scene's buttons copy their actions
    // when they are made, so this comes before load().
    void registerActions(ButtonSystem& buttons);
    // The demonstration's archetypes and scenes; the countdown starts running.
    void load();

    // Phase 3 reacts to the six actions; nothing else.
    Core::SystemStatus run(Core::Phase phase) override;
    const char* name() const override { return "Demonstration System"; }

    int clicks() const { return m_clicks; }
    int countdownsOver() const { return m_countdownsOver; }

private:
    void update();
    void walkChef(Core::EntityId chef);
    void reactToPresses();
    // Clicks the hovered button the way the game's focus navigation will: on "Ok". True
    // when there was one.
    bool clickHoveredButton();
    void switchLights();
    void showCountdown();
    void showStatus(const std::string& text);
    void setText(const char* objectName, const std::string& text);

    void restartCountdown();
    void onButtonClicked();
    void onCountdownOver();

    // The entity of the demonstration scene's object, while that scene is loaded.
    std::optional<Core::EntityId> sceneEntity(const char* objectName) const;
    bool pressed(ControlAction action) const;

    std::shared_ptr<ArchetypeManager> m_archetypes;
    const ControlsState* m_controls;
    std::shared_ptr<SoundSystem> m_sound;
    std::shared_ptr<ScreenShakeSystem> m_shake;
    std::shared_ptr<Core::TimingSystem> m_timing;

    bool m_walking = false;
    bool m_lightsOff = false;
    int m_clicks = 0;
    int m_countdownsOver = 0;
    int m_shownSeconds = -1;
};
