#include "game/CustomerSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/services/physics/Collider.h"
#include "tests/game/GameTestFixture.h"
#include "tests/game/ShippedLevelFixture.h"

namespace {

using GameTest::HandlePointer;
using Play = TestSupport::SoundRecorder::Play;

// A peasant seated on a path-less seat with its first order placed, and the chef.
class Deliveries : public GameTest::LevelFixture {
protected:
    void seat(const std::string& order) {
        seatAt({1.0f, 1.0f}, "PathlessSeat");
        customer = seatedCustomer(R"([{"c1": {"o1": {"Food": )" + order + R"(, "Time": 0}}}])");
        sounds.clear();
    }

    std::vector<float> iconHeights() {
        std::vector<float> heights;
        for (const HandlePointer& icon : stateOf(customer).icons) {
            heights.push_back(component<Transform>(*icon->m_id)->m_pos.y);
        }
        return heights;
    }

    HandlePointer chef = make("Chef");
    Core::EntityId cook = *chef->m_id;
    Core::EntityId customer = 0;
};

TEST_F(Deliveries, AWrongItemIsRefusedWithASound) {
    seat(R"(["Fish"])");
    carry(cook, {FoodType::Drink});
    handOver(cook, customer);
    EXPECT_EQ(sounds.plays(), (std::vector<Play>{{"incorrect_order", "DropGroup"}}));
    EXPECT_EQ(component<InventoryComponent>(cook)->inventory, std::vector<FoodType>{FoodType::Drink});
    EXPECT_EQ(stateOf(customer).order, std::vector<FoodType>{FoodType::Fish});
}

TEST_F(Deliveries, TheDropCooldownRefusesASecondItemSilently) {
    seat(R"(["Fish", "Fish"])");
    carry(cook, {FoodType::Fish, FoodType::Fish});
    handOver(cook, customer);
    touch(cook, customer);
    frameWithOk();
    EXPECT_EQ(sounds.plays(), (std::vector<Play>{{"dropoff", "DropGroup"}, {"hmm", ""}}));
    EXPECT_EQ(stateOf(customer).order.size(), 1u);
    EXPECT_EQ(messages->m_itemsDelivered, 1);
}

// The next item stands on top of the stack, each earlier one 0.4 lower.
TEST_F(Deliveries, OrderIconsStackWithTheNextItemOnTop) {
    seat(R"(["Meat", "Drink", "Fish"])");
    EXPECT_EQ(iconHeights(), (std::vector<float>{-0.3f, 0.1f, 0.5f}));
    carry(cook, {FoodType::Fish});
    handOver(cook, customer);
    EXPECT_EQ(iconHeights(), (std::vector<float>{0.1f, 0.5f}));
    EXPECT_EQ(component<ChildComponent>(customer)->m_entities.size(), 3u);  // two icons and the face
}

// The last item: the sounds and the score in its frame; in the next the face effect, the
// score explosion and the completed order.
TEST_F(Deliveries, TheLastItemCompletesTheOrder) {
    seat(R"(["Fish"])");
    carry(cook, {FoodType::Fish});
    handOver(cook, customer);
    EXPECT_EQ(sounds.plays(),
              (std::vector<Play>{{"dropoff", "DropGroup"}, {"fireOrderComplete", ""}, {"thanks", ""}}));
    EXPECT_EQ(scores->score, 3.0f);
    EXPECT_EQ(messages->m_ordersCompleted, 0);
    effects.clear();
    frame();
    EXPECT_EQ(effects, (std::vector<std::pair<Core::EntityId, std::string>>{
                           {customer, "HappyFaceOrangeFireEffect"}, {customer, "ScoreExplosion"}}));
    EXPECT_EQ(messages->m_ordersCompleted, 1);
}

struct MoodCase {
    int framesWaited;  // from the frame the order was placed to the delivery's frame
    float moodSum;
    float score;
};

class Moods : public Deliveries, public ::testing::WithParamInterface<MoodCase> {};

// The mood grows by one every 7 s of game time after the order is placed, up to 2; the
// delivery scores 3 minus the mood and adds the mood to the visit's sum.
TEST_P(Moods, TheMoodAtDeliveryScoresTheOrder) {
    seat(R"(["Fish"])");
    frames(GetParam().framesWaited - 1);
    carry(cook, {FoodType::Fish});
    handOver(cook, customer);
    EXPECT_EQ(component<NamedCustComponent>(customer)->moodSum, GetParam().moodSum);
    EXPECT_EQ(scores->score, GetParam().score);
}

// 0.125 s frames: 56 frames are exactly 7 s.
INSTANTIATE_TEST_SUITE_P(Thresholds, Moods,
                         ::testing::Values(MoodCase{55, 0.0f, 3.0f}, MoodCase{56, 1.0f, 2.0f},
                                           MoodCase{111, 1.0f, 2.0f}, MoodCase{112, 2.0f, 1.0f},
                                           MoodCase{200, 2.0f, 1.0f}));

// Customers touched in one frame are tried in entity order: the first whose next item
// matches receives it and the cooldown then refuses the others.
TEST_F(Deliveries, OfCustomersTouchedAtOnceTheFirstMatchingOneReceives) {
    seatAt({1.0f, 1.0f}, "PathlessSeat");
    seatAt({1.0f, 2.0f}, "PathlessSeat");
    seatAt({1.0f, 3.0f}, "PathlessSeat");
    level = startLevel(R"([{"c1": {"o1": {"Food": ["Drink"], "Time": 0}},
                            "c2": {"o1": {"Food": ["Fish"], "Time": 0}},
                            "c3": {"o1": {"Food": ["Fish"], "Time": 0}}}])");
    frames(4);
    const Core::EntityId drinker = *customerOf(0, 0);
    const Core::EntityId first = *customerOf(0, 1);
    const Core::EntityId second = *customerOf(0, 2);
    ASSERT_LT(drinker, first);
    ASSERT_LT(first, second);
    sounds.clear();
    carry(cook, {FoodType::Fish});
    touch(cook, second);
    touch(cook, drinker);
    handOver(cook, first);
    EXPECT_EQ(sounds.plays(), (std::vector<Play>{{"incorrect_order", "DropGroup"},
                                                  {"dropoff", "DropGroup"},
                                                  {"fireOrderComplete", ""},
                                                  {"thanks", ""}}));
    EXPECT_TRUE(stateOf(first).order.empty());
    EXPECT_EQ(stateOf(drinker).order, std::vector<FoodType>{FoodType::Drink});
    EXPECT_EQ(stateOf(second).order, std::vector<FoodType>{FoodType::Fish});
}

TEST_F(Deliveries, TheTrashBinTakesTheTopItemOnly) {
    seat(R"(["Fish"])");
    const HandlePointer bin = make("TrashBin");
    handOver(cook, *bin->m_id);
    EXPECT_TRUE(sounds.plays().empty());

    carry(cook, {FoodType::Fish, FoodType::Meat});
    handOver(cook, *bin->m_id);
    EXPECT_EQ(sounds.plays(), (std::vector<Play>{{"trashbin", "DropGroup"}}));
    EXPECT_EQ(component<InventoryComponent>(cook)->inventory, std::vector<FoodType>{FoodType::Fish});
    EXPECT_EQ(component<InventoryComponent>(cook)->itemsTrashed, 1);
}

// "Ok" pressed on the pause menu while the chef stands at a customer hands nothing over,
// and a contact already handled is not handled again.
TEST_F(Deliveries, NothingIsHandedOverWhileTheGameClockStandsStill) {
    seat(R"(["Fish", "Fish"])");
    carry(cook, {FoodType::Fish, FoodType::Fish});
    setTimeScale(0, 0.0);
    handOver(cook, customer);
    EXPECT_EQ(stateOf(customer).order.size(), 2u);
    setTimeScale(0, 1.0);
    handOver(cook, customer);
    EXPECT_EQ(stateOf(customer).order.size(), 1u);
}

// A customer whose mood has no voice lines says nothing.
TEST_F(Deliveries, AnEmptyVoiceListPlaysNothing) {
    seat(R"(["Fish", "Fish"])");
    frames(60);
    carry(cook, {FoodType::Fish});
    handOver(cook, customer);
    EXPECT_EQ(sounds.plays(), (std::vector<Play>{{"dropoff", "DropGroup"}}));
}

TEST_F(Deliveries, TheEndScreenShowsTheLevelResultsOnceAndClearsThem) {
    addArchetypes(R"([{"Type": "Entity", "Name": "ResultText", "Data": {
        "Transform": {"Position": [0, 0], "Scale": [1, 1], "Rotation": 0},
        "Text": {"Font": "Assets/Fonts/Game.ttf", "Layer": 9, "Text": "?"}}}])");
    const std::string endScreen = folder.write("EndScreenScene.json", R"([
        {"Name": "GradeText", "Archetype": "ResultText"}, {"Name": "CSNumText", "Archetype": "ResultText"},
        {"Name": "PSNumText", "Archetype": "ResultText"}, {"Name": "HCNumText", "Archetype": "ResultText"}])").string();
    messages->m_grade = 'B';
    messages->m_ordersCompleted = 7;
    messages->m_itemsDelivered = 11;
    messages->m_highestStreak = 4;
    archetypes->loadScene(archetypes, endScreen, "EndScreenScene.json", true);
    customers->run(Core::Phases::Update);

    std::vector<std::string> shown;
    for (const char* name : {"GradeText", "CSNumText", "PSNumText", "HCNumText"}) {
        const HandlePointer* text = archetypes->getSceneObject<HandlePointer>(std::string("EndScreenScene.json=") + name);
        shown.push_back(component<TextComponent>(*(*text)->m_id)->m_text);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"B", "7", "11", "4"}));
    EXPECT_EQ(messages->m_ordersCompleted, 0);
    EXPECT_TRUE(customers->endTextsWritten);

    archetypes->unloadScene("EndScreenScene.json");
    customers->run(Core::Phases::Update);
    EXPECT_FALSE(customers->endTextsWritten);
}

// ---------------------------------------------------------------------------------------------
// The shipped level one, played through physics.

class ServingLevelOne : public GameTest::ShippedLevelFixture {
protected:
    ServingLevelOne() { loadLevel("gameplayScene.json", "backgroundScene.json"); }
};

// The physics posts a contact of the chef and a customer one step after the colliders found
// it, and withdraws it in that same step when the chef has walked off meanwhile: "Ok" in that
// frame still counts, since the chef stood at the customer as the frame began.
TEST_F(ServingLevelOne, OkInTheFrameTheChefStepsOffACustomerStillHandsTheDishOver) {
    std::optional<Core::EntityId> customer;
    ASSERT_TRUE(frameUntil([&] { return (customer = seatedCustomer(0, 0)).has_value(); }));
    const std::vector<FoodType> order = stateOf(*customer).order;
    ASSERT_FALSE(order.empty());
    component<InventoryComponent>(*chef)->inventory = {order.back()};

    // The chef stands just within reach, on the side of the room's middle.
    const glm::vec2 at = positionOf(*customer);
    const glm::vec2 away = glm::normalize(glm::vec2(0.0f, 0.2f) - at);
    const float reach = component<ColliderCircle>(*chef)->radius + component<ColliderCircle>(*customer)->radius;
    positionOf(*chef) = at + (reach - 0.05f) * away;
    frame();
    frame();
    ASSERT_EQ(stateOf(*customer).order, order) << "handed over without Ok";

    // It turns to walk off (the physics moves it by this velocity from the next step on),
    // and one step takes it out of reach.
    controls.m_move = away;
    frame();
    ASSERT_EQ(stateOf(*customer).order, order);
    frame(true);
    controls.m_move = {0.0f, 0.0f};
    ASSERT_GT(glm::distance(positionOf(*chef), at), reach);
    EXPECT_EQ(stateOf(*customer).order.size(), order.size() - 1) << "the press at the customer was lost";
    EXPECT_TRUE(component<InventoryComponent>(*chef)->inventory.empty());
    EXPECT_EQ(messages->m_itemsDelivered, 1);
}

}  // namespace
