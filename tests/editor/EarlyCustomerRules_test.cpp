// The editor build's customers: random orders of 15-bit draws, the centred row of order
// icons, G, deliveries with the space bar, the happiness timer and the you-win scene.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <climits>

#include "engine/core/TimeChannels.h"
#include "engine/data/ChildComponent.h"
#include "tests/editor/EditorTestFixture.h"
#include "tests/support/SoundRecorder.h"

namespace {

using Editor::CustomerComponent;
using Editor::InventoryComponent;

// Only the low 15 bits of a draw count, and 0..32767 splits into Fish for 0–10922, Drink for
// 10923–21845 and Meat for 21846–32767. INT_MAX keeps 32767, giving Meat; 32768 keeps 0, giving
// Fish; 1<<20|21846 keeps 21846, giving Meat.
TEST(RandomOrderFood, EveryDrawOfTheGeneratorGivesAFood) {
    // glibc's generator reaches 2^31 - 1: only the low 15 bits may count.
    const struct {
        int draw;
        FoodType food;
    } cases[] = {{0, FoodType::Fish},       {10922, FoodType::Fish},  {10923, FoodType::Drink},
                 {21845, FoodType::Drink},  {21846, FoodType::Meat},  {32767, FoodType::Meat},
                 {INT_MAX, FoodType::Meat}, {32768, FoodType::Fish}, {1 << 20 | 21846, FoodType::Meat}};
    for (const auto& c : cases) EXPECT_EQ(Editor::randomOrderFood(c.draw), c.food) << c.draw;
}

class EarlyCustomerRules : public EditorTest::EditorFixture {
protected:
    EarlyCustomerRules() {
        // Draws come from the cycling list below, so orders are predictable; the modulo wraps it
        // indefinitely.
        editor.customers->m_draw = [this] { return draws[next++ % draws.size()]; };
        define("Entity", "YouWin", {{"Transform", {{"Position", {0, 0}}, {"Scale", {1, 1}}, {"Rotation", 0}}}});
        // A defined "youWinScene.json" gives the win check a scene to load and unload.
        define("Scene", "youWinScene.json", nlohmann::json::array({{{"Name", "YouWin"}, {"Archetype", "YouWin"}}}));
    }

    Core::EntityId customer(std::int32_t orderSize, bool active = false) {
        const Core::EntityId id = entityAt({0, 0});
        CustomerComponent rules;
        rules.orderSize = orderSize;
        rules.isActive = active;
        rules.happinessTimer = 10.0f;
        // With patienceScalar 2, the timer falls by twice the frame time, as the happiness test
        // shows.
        rules.patienceScalar = 2;
        editor.entities->getTable<CustomerComponent>()->set(id, rules);
        return id;
    }

    // Gives the player one child icon per carried food, so a delivery has an icon to remove.
    Core::EntityId player(std::vector<FoodType> carried) {
        const Core::EntityId id = entityAt({0, 0});
        editor.entities->getTable<PlayerComponent>()->set(id, PlayerComponent{});
        editor.entities->getTable<InventoryComponent>()->set(id, InventoryComponent{carried});
        for (std::size_t icon = 0; icon < carried.size(); ++icon) {
            auto handle = editor.entities->makeHandle(entityAt({0, 2}));
            addChildHandle(*editor.entities, id, handle);
        }
        return id;
    }

    // The x of each order icon, in child order.
    std::vector<float> iconXs(Core::EntityId id) {
        std::vector<float> xs;
        for (const auto& child : component<ChildComponent>(id).m_entities) xs.push_back(component<Transform>(*child->m_id).m_pos.x);
        return xs;
    }

    bool youWinShown() { return editor.archetypes->isSceneLoaded("youWinScene.json"); }

    // Fish, Drink, Meat, Fish, ... from draws of glibc's whole range.
    std::vector<int> draws{5, 0x7FFF0000 | 15000, 30000};
    std::size_t next = 0;
};

// With orderSize 2, three batches give six foods, and the draws cycle Fish, Drink, Meat.
TEST_F(EarlyCustomerRules, FirstSightOrdersThreeBatchesInACentredRow) {
    const Core::EntityId id = customer(2);
    editor.customers->update();
    EXPECT_EQ(component<CustomerComponent>(id).order,
              (std::vector<FoodType>{FoodType::Fish, FoodType::Drink, FoodType::Meat, FoodType::Fish, FoodType::Drink,
                                     FoodType::Meat}));
    const std::vector<float> xs = iconXs(id);
    // Six icons spaced 0.6 apart and centred: the first sits at -(6-1)/2 × 0.6 = -1.5.
    const std::vector<float> expected{-1.5f, -0.9f, -0.3f, 0.3f, 0.9f, 1.5f};
    ASSERT_EQ(xs.size(), expected.size());
    for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], expected[i], 1e-5f) << i;

    // A second update adds nothing, since the order was made only on first sight.
    editor.customers->update();
    EXPECT_EQ(component<CustomerComponent>(id).order.size(), 6u);
}

TEST_F(EarlyCustomerRules, ASingleIconKeepsItsArchetypePlace) {
    const Core::EntityId id = customer(0);
    // A row of one icon is centred at 0.
    editor.customers->addOrderItem(id, FoodType::Meat);
    ASSERT_EQ(iconXs(id).size(), 1u);
    EXPECT_NEAR(iconXs(id)[0], 0.0f, 1e-6f);
    editor.customers->addOrderItem(id, FoodType::Empty);  // no icon for Empty
    EXPECT_EQ(iconXs(id).size(), 1u);
}

// After the first update, orders hold 3 and 6 items; G activates both and adds one more batch,
// giving 1+3 = 4 and 6+2 = 8.
TEST_F(EarlyCustomerRules, GActivatesEveryCustomerWithOneMoreBatch) {
    const Core::EntityId first = customer(1);
    const Core::EntityId second = customer(2, true);
    editor.customers->update();
    press({Editor::keyG});
    editor.customers->update();
    EXPECT_TRUE(component<CustomerComponent>(first).isActive);
    EXPECT_EQ(component<CustomerComponent>(first).order.size(), 4u);
    EXPECT_EQ(component<CustomerComponent>(second).order.size(), 8u);

    releaseAll();
    // With inputs off, G does nothing.
    inputsEnabled = false;
    press({Editor::keyG});
    editor.customers->update();
    EXPECT_EQ(component<CustomerComponent>(first).order.size(), 4u);
}

TEST_F(EarlyCustomerRules, DeliveryTakesOnlyTheItemDueNext) {
    TestSupport::SoundRecorder sounds(*editor.sound);
    const Core::EntityId id = customer(0, true);
    editor.customers->addOrderItem(id, FoodType::Fish);
    editor.customers->addOrderItem(id, FoodType::Meat);
    const Core::EntityId wrong = player({FoodType::Drink});

    press({Editor::keySpace});
    // The wrong food removes nothing and plays no sound.
    editor.customers->dropOff(wrong, id);
    EXPECT_EQ(component<CustomerComponent>(id).order.size(), 2u);
    EXPECT_TRUE(sounds.plays().empty());

    const Core::EntityId right = player({FoodType::Fish, FoodType::Meat});
    editor.customers->dropOff(right, id);
    // Meat, the last item of the order, leaves both the order and the inventory, and one icon goes
    // with it.
    EXPECT_EQ(component<CustomerComponent>(id).order, std::vector<FoodType>{FoodType::Fish});
    EXPECT_EQ(component<InventoryComponent>(right).inventory, std::vector<FoodType>{FoodType::Fish});
    EXPECT_EQ(component<ChildComponent>(right).m_entities.size(), 1u);
    // The remaining icon moves back to the middle.
    ASSERT_EQ(iconXs(id).size(), 1u);
    EXPECT_NEAR(iconXs(id)[0], 0.0f, 1e-6f);
    EXPECT_TRUE(component<CustomerComponent>(id).isActive);

    // Delivering the last Fish empties the order and makes the customer inactive; both deliveries
    // played the drop-off sound.
    editor.customers->dropOff(right, id);
    EXPECT_TRUE(component<CustomerComponent>(id).order.empty());
    EXPECT_FALSE(component<CustomerComponent>(id).isActive);
    EXPECT_EQ(sounds.plays(), std::vector<TestSupport::SoundRecorder::Play>(2, {"dropoff", "DropGroup"}));

    // The space bar held from the frame before delivers nothing.
    editor.customers->addOrderItem(id, FoodType::Fish);
    const Core::EntityId again = player({FoodType::Fish});
    // The space bar was already down in the previous frame, so this is not a new press.
    keysDownLastFrame[Editor::keySpace] = 1;
    editor.customers->dropOff(again, id);
    EXPECT_EQ(component<CustomerComponent>(id).order.size(), 1u);
}

TEST_F(EarlyCustomerRules, ACollisionWithThePlayerDeliversInTheUpdate) {
    const Core::EntityId id = customer(0, true);
    editor.customers->update();
    editor.customers->addOrderItem(id, FoodType::Drink);
    const Core::EntityId carrier = player({FoodType::Drink});
    Message contact;
    contact.entityA = carrier;
    contact.entityB = id;
    // The player is entityA and the customer entityB; update finds the contact and delivers.
    editor.messages->post(contact);
    press({Editor::keySpace});
    editor.customers->update();
    EXPECT_TRUE(component<CustomerComponent>(id).order.empty());
    // After handling, both pending flags of the message are cleared.
    EXPECT_FALSE(editor.messages->m_messages.front().pendingA);
    EXPECT_FALSE(editor.messages->m_messages.front().pendingB);
}

TEST_F(EarlyCustomerRules, TheHappinessTimerRunsOnlyForActiveCustomersAndStopsAtZero) {
    // Time channel 0 runs at scale 1, so a 0.5 s frame times patienceScalar 2 takes 1 off the
    // timer.
    setTimeScale(0, 1.0);
    frameTime = 0.5;
    const Core::EntityId idle = customer(0);
    const Core::EntityId waiting = customer(0, true);
    editor.customers->update();
    EXPECT_FLOAT_EQ(component<CustomerComponent>(idle).happinessTimer, 10.0f);
    EXPECT_FLOAT_EQ(component<CustomerComponent>(waiting).happinessTimer, 9.0f);
    component<CustomerComponent>(waiting).happinessTimer = 0.0f;
    // A timer at 0 stays at 0 rather than going negative.
    editor.customers->update();
    EXPECT_FLOAT_EQ(component<CustomerComponent>(waiting).happinessTimer, 0.0f);
    // frameTime is reset to 0 so later frames start without leftover time.
    frameTime = 0.0;
}

TEST_F(EarlyCustomerRules, YouWinFollowsWhetherAnyOrderIsOpen) {
    editor.customers->update();
    // With no customers there is nothing to win.
    EXPECT_FALSE(youWinShown()) << "no customers, no win";

    const Core::EntityId id = customer(0, true);
    editor.customers->update();
    // An active customer with an empty order counts as served, so the win scene loads.
    EXPECT_TRUE(youWinShown());

    editor.customers->addOrderItem(id, FoodType::Fish);
    editor.customers->update();
    // An open order unloads the win scene again.
    EXPECT_FALSE(youWinShown());

    component<CustomerComponent>(id).order.clear();
    editor.customers->update();
    EXPECT_TRUE(youWinShown());
}

}  // namespace
