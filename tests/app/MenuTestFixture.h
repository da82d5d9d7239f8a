// The menus without a window: the game fixture's managers, records and stand-ins, plus the
// menus' containers and records, the shared focus data, the button and sound systems, the
// controls and a data folder of the test's own that scenes are loaded from by name.
//
//   writeScene("OptionsScreenScene.json", R"([{"Name": "Close", "Archetype": "CloseButton"}])");
//   scenes->load("OptionsScreenScene.json");
#pragma once

#include <memory>
#include <string>

#include "app/FocusNavigation.h"
#include "app/MenuComponents.h"
#include "app/SceneFlow.h"
#include "engine/services/input/ButtonSystem.h"
#include "engine/services/input/Button.h"
#include "engine/services/input/ControlsState.h"
#include "engine/services/input/InputState.h"
#include "engine/services/physics/HoverSystem.h"
#include "engine/services/physics/PhysicsRecords.h"
#include "engine/services/sound/SoundSystem.h"
#include "tests/game/GameTestFixture.h"
#include "tests/support/SoundRecorder.h"
#include "tests/support/TempDirectory.h"

namespace MenuTest {

class MenuFixture : public GameTest::GameFixture {
protected:
    MenuFixture() {
        resetInputState();
        addPhysicsContainers(*entities);
        entities->getOrCreateTable<Core::ComponentSparseTable<Button>>();
        addMenuContainers(*entities);
        sound = std::make_shared<SoundSystem>(entities);
        buttons = std::make_shared<ButtonSystem>(entities, sound);
        registerPhysicsRecords(*archetypes);
        registerButtonRecords(*archetypes, buttons);
        registerMenuMarkerRecords(*archetypes);
        registerToggleButtonCheckComponent(*archetypes, *entities);
        registerToggleButtonMarkComponent(*archetypes, *entities);
        registerToggleButtonComponent(*archetypes, *entities);
        registerMuteBehaviorComponent(*archetypes, *entities);
        registerFullscreenBehaviorComponent(*archetypes, *entities);
        registerFocusableComponent(*archetypes, focus, *entities);
        registerFocusedButtonModifierComponent(*archetypes, *entities);
        registerTavoraLogoComponent(*archetypes, *entities);
        registerMenuButtonBehaviorComponent(*archetypes, *entities);
        registerReviewBoardCloseButtonComponent(*archetypes, *entities);
        hover = std::make_shared<HoverSystem>(entities, transforms, HoverSystem::CursorSource(),
                                              HoverSystem::ViewSource());
    }

    ~MenuFixture() override {
        buttons->actions.clear();
        resetInputState();
    }

    // A scene file of the test's data folder.
    void writeScene(const std::string& name, const std::string& json) { data.write("Data/" + name, json); }

    // One frame of the controls with exactly these keys down (GLFW key codes).
    void pressKeys(std::initializer_list<int> keys) {
        keysDown.fill(0);
        for (int key : keys) keysDown[static_cast<std::size_t>(key)] = 1;
        controls.update(globalKeyboardMouseInput(), std::nullopt);
    }

    TestSupport::TempDirectory data;
    std::shared_ptr<SoundSystem> sound;
    std::shared_ptr<ButtonSystem> buttons;
    std::shared_ptr<HoverSystem> hover;
    std::shared_ptr<FocusData> focus = std::make_shared<FocusData>(entities);
    std::shared_ptr<SceneFlow> scenes = std::make_shared<SceneFlow>(archetypes, (data.path() / "Data").string() + "/");
    ControlsState controls{defaultBindings()};
};

// GLFW key codes of the default bindings.
namespace Keys {
constexpr int space = 32;
constexpr int escape = 256;
constexpr int right = 262;
constexpr int left = 263;
constexpr int down = 264;
constexpr int up = 265;
}  // namespace Keys

}  // namespace MenuTest
