// The editor build's player: speed from the carried foods, pick-up at a station with the
// space bar, the icon above the player and the prompt while touching a station.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include "editor/CustomerPrompt.h"
#include "engine/data/ChildComponent.h"
#include "engine/data/NameComponent.h"
#include "engine/services/physics/PhysicComponent.h"
#include "game/FoodStation.h"
#include "tests/editor/EditorTestFixture.h"
#include "tests/support/SoundRecorder.h"

namespace {

using Editor::InventoryComponent;

class EarlyPlayerRules : public EditorTest::EditorFixture {
protected:
    // Base and active speed start at 1. The player carries an empty inventory and has physics, and
    // the station one unit to the right gives Fish.
    EarlyPlayerRules() {
        player = entityAt({0, 0});
        PlayerComponent rules;
        rules.base_speed = 1.0f;
        rules.active_speed = 1.0f;
        editor.entities->getTable<PlayerComponent>()->set(player, rules);
        editor.entities->getTable<InventoryComponent>()->set(player, InventoryComponent{});
        editor.entities->getTable<PhysicComponent>()->set(player, PhysicComponent{});
        station = entityAt({1, 0});
        editor.entities->getTable<FoodStationComponent>()->set(station, FoodStationComponent{FoodType::Fish});
    }

    // Posts a contact with the other entity as A and the player as B, the order the player's
    // update reads.
    void touch(Core::EntityId other) {
        Message contact;
        contact.entityA = other;
        contact.entityB = player;
        editor.messages->post(contact);
    }

    // One frame of the rules with the space bar going down at its start.
    void pressSpaceAtStation() {
        // The contact is posted before the update so the station is touched when space goes down;
        // the release makes the next call a new press.
        touch(station);
        press({Editor::keySpace});
        editor.player->update();
        releaseAll();
    }

    std::vector<FoodType>& carried() { return component<InventoryComponent>(player).inventory; }
    std::size_t childCount() { return component<ChildComponent>(player).m_entities.size(); }

    Core::EntityId player = 0;
    Core::EntityId station = 0;
};

TEST_F(EarlyPlayerRules, CarriedFoodsSlowThePlayerFromTheNextUpdateOn) {
    struct Case {
        std::size_t foods;
        float speed;
    };
    // Speed drops by 0.2 per carried food from 1.0: 3 foods give 1 - 0.6 = 0.4, and 5 give 0.
    for (const Case& c : {Case{0, 1.0f}, Case{3, 0.4f}, Case{5, 0.0f}}) {
        carried().assign(c.foods, FoodType::Meat);
        // D held gives movement along +x, so the velocity's x equals the speed.
        keysDown[GLFW_KEY_D] = 1;
        editor.player->update();
        EXPECT_NEAR(component<PlayerComponent>(player).active_speed, c.speed, 1e-6f) << c.foods;
        editor.player->update();
        // The velocity follows the speed worked out in the update before.
        EXPECT_NEAR(component<PhysicComponent>(player).m_vel.x, c.speed, 1e-6f) << c.foods;
        // Stress equals the number of carried foods.
        EXPECT_EQ(component<PlayerComponent>(player).stress, static_cast<std::int32_t>(c.foods));
    }
}

TEST_F(EarlyPlayerRules, SpaceAtAStationPicksUpUntilFiveAndAlwaysAddsAnIconAndASound) {
    TestSupport::SoundRecorder sounds(*editor.sound);
    // Six presses: the inventory stops at five, but icons, sounds and "ONE FISH!" log lines follow
    // all six.
    for (int press = 0; press < 6; ++press) pressSpaceAtStation();
    EXPECT_EQ(carried(), std::vector<FoodType>(5, FoodType::Fish));
    EXPECT_EQ(childCount(), 6u);
    EXPECT_EQ(sounds.plays(), std::vector<TestSupport::SoundRecorder::Play>(6, {"pickup", "PickupGroup"}));
    EXPECT_EQ(log.count("ONE FISH!"), 6u);
}

TEST_F(EarlyPlayerRules, IconsRiseByEveryChildOfThePlayerThePromptIncluded) {
    // The prompt is the player's first child, so the icons after it are counted from index 1.
    const Core::EntityId prompt = entityAt({0.7f, 0.7f});
    editor.entities->getTable<NameComponent>()->set(prompt, NameComponent{"CustomerPrompt"});
    auto handle = editor.entities->makeHandle(prompt);
    addChildHandle(*editor.entities, player, handle);

    pressSpaceAtStation();
    pressSpaceAtStation();
    const auto& children = component<ChildComponent>(player).m_entities;
    ASSERT_EQ(children.size(), 3u);
    // Icon height is 1.0 plus 0.1 per child index: index 1 gives 1.1 and index 2 gives 1.2.
    EXPECT_NEAR(component<Transform>(*children[1]->m_id).m_pos.y, 1.1f, 1e-6f);
    EXPECT_NEAR(component<Transform>(*children[2]->m_id).m_pos.y, 1.2f, 1e-6f);
}

TEST_F(EarlyPlayerRules, NothingIsPickedUpWithoutANewPressOrWithInputsOff) {
    touch(station);
    keysDown[Editor::keySpace] = 1;
    // Space down in both frames is a hold, not a new press, so nothing is picked up.
    keysDownLastFrame[Editor::keySpace] = 1;  // held since the frame before
    editor.player->update();
    EXPECT_TRUE(carried().empty());

    inputsEnabled = false;
    pressSpaceAtStation();
    EXPECT_TRUE(carried().empty());

    inputsEnabled = true;
    // A keyboard capture callback that reports true also blocks the pick-up.
    Editor::setKeyboardCapture([] { return true; });
    pressSpaceAtStation();
    EXPECT_TRUE(carried().empty());
}

TEST_F(EarlyPlayerRules, ThePromptShowsOnlyWhileTouchingAStationOrACustomer) {
    // The prompt is found through its "CustomerPrompt" name.
    define("Entity", "Prompt", {{"Name", "CustomerPrompt"}, {"Transform", {{"Position", {0, 0}}, {"Scale", {1, 1}}, {"Rotation", 0}}}});
    auto prompt = editor.archetypes->getArchetypeAs<std::shared_ptr<Core::EntityHandle>>("Prompt");
    const Core::EntityId promptId = *prompt->m_id;
    // The stand-in program and a quad are enough for a graphics component.
    editor.entities->getTable<EditorGL::GraphicsComponent>()->set(
        promptId, EditorGL::GraphicsComponent(nullptr, GL::MeshHandle{}, false));
    addChildHandle(*editor.entities, player, prompt);
    // The prompt's visibility is read from the graphics component's m_enabled flag.
    const auto shown = [&] { return component<EditorGL::GraphicsComponent>(promptId).m_enabled; };

    const Core::EntityId customer = entityAt({-1, 0});
    editor.entities->getTable<Editor::CustomerComponent>()->set(customer, Editor::CustomerComponent{});
    touch(customer);
    editor.player->update();
    EXPECT_TRUE(shown());

    // With the message list cleared there is no contact in the next update, so the prompt hides.
    editor.messages->m_messages.clear();
    editor.player->update();
    EXPECT_FALSE(shown());

    touch(station);
    editor.player->update();
    EXPECT_TRUE(shown());
    // The station's contact is handled by the player, the customer's is left for the customer.
    EXPECT_FALSE(editor.messages->m_messages.front().pendingA);
}

}  // namespace
