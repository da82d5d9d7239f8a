/*
 * Checks how the wave manager seats customers, walks them along seat paths, places their orders
 * one after another, pauses with the game clock, reviews the visit and writes order statistics.
 * Most tests build seats with seatAt, start a wave file with startLevel and advance with frame or
 * frames. Orders are completed by clearing the customer's order or by carry and handOver from a
 * chef. Seats are sometimes marked occupied by hand after the start to force the seat choice. The
 * last test drives StepAlongPath and StepBackAlongPath directly on a bare Transform.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "game/SeatPath.h"
#include "game/WaveManager.h"
#include "tests/game/GameTestFixture.h"

namespace {

using GameTest::HandlePointer;

class SeatedCustomers : public GameTest::LevelFixture {
protected:
    // A chef made from the fixture's "Chef" archetype, for tests that hand over food.
    HandlePointer player() {
        HandlePointer chef = make("Chef");
        return chef;
    }
    // Runs frames until the customer of the record is gone; false when it is still there.
    bool runUntilGone(std::size_t wave, std::size_t customer, int maxFrames = 400) {
        // Checks before each frame, so a customer already gone costs no frame. A final check after
        // the last frame decides the result.
        for (int count = 0; count < maxFrames; ++count) {
            if (!customerOf(wave, customer)) return true;
            frame();
        }
        return !customerOf(wave, customer);
    }
};

// One wave, one customer, one Fish order with no pause after it.
constexpr const char* oneOrder = R"([{"c1": {"o1": {"Food": ["Fish"], "Time": 0}}}])";

TEST_F(SeatedCustomers, TheOnlyFreeSeatIsTheOneTaken) {
    const HandlePointer taken = seatAt({1.0f, 0.5f});
    const HandlePointer free = seatAt({1.0f, 0.0f});
    const HandlePointer alsoTaken = seatAt({1.0f, -0.5f});
    level = startLevel(oneOrder);
    // Both seats are marked after the start but before the first customer is seated, which leaves
    // the middle seat as the only choice.
    component<SeatComponent>(*taken->m_id)->occupied = true;
    component<SeatComponent>(*alsoTaken->m_id)->occupied = true;

    const Core::EntityId customer = firstCustomerSeated();
    EXPECT_EQ(stateOf(customer).seat, *free->m_id);
    EXPECT_EQ(component<SeatComponent>(*free->m_id)->occupant, customer);
    // The customer ends within 0.05 of the free seat's position.
    EXPECT_LE(glm::length(component<Transform>(customer)->m_pos - glm::vec2(1.0f, 0.0f)), 0.05f);
}

TEST_F(SeatedCustomers, WithNoFreeSeatTheCustomerWaitsAtTheFrontOfTheQueue) {
    const HandlePointer seat = seatAt({1.0f, 0.0f});
    // The handle is kept in a local for the whole test, so the level keeps running.
    const auto running = startLevel(oneOrder);
    component<SeatComponent>(*seat->m_id)->occupied = true;
    // With the only seat taken, no seat is offered to the wave's first customer.
    EXPECT_FALSE(waves->GetAvailableSeat(waves->waves[0].customers[0].entity).has_value());
    frames(10);
    ASSERT_EQ(waves->waitingQueue().size(), 1u);
    EXPECT_TRUE(waves->seatedCustomers().empty());

    // Frees seat index 0, the only seat.
    waves->RemoveButtFromChair(0);
    // One frame is enough to take the waiting customer from the queue and seat it.
    frame();
    EXPECT_TRUE(waves->waitingQueue().empty());
    EXPECT_EQ(stateOf(*customerOf(0, 0)).seat, *seat->m_id);
}

// Walks the seat's path and then onto the seat; on leaving walks the same points back to
// the first and is gone there, freeing the seat.
TEST_F(SeatedCustomers, ACustomerWalksThePathInAndOutAndFreesTheSeat) {
    const HandlePointer seat = seatAt({1.0f, 0.0f});
    const auto running = startLevel(oneOrder);
    const Core::EntityId customer = *customerOf(0, 0);
    // The walk passes within 0.05 of each point in turn.
    const std::vector<glm::vec2> points = {{-1.0f, 0.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}};
    std::vector<glm::vec2> reached;
    // Runs frames while the customer walks, capped at 20 s of level time.
    while (stateOf(customer).walking) {
        frame();
        for (const glm::vec2 point : points) {
            if (glm::length(component<Transform>(customer)->m_pos - point) > 0.05f) continue;
            // Records a point once per arrival, even when the customer stays near it over several
            // frames.
            if (reached.empty() || reached.back() != point) reached.push_back(point);
        }
        ASSERT_LT(totalTime, 20.0);
    }
    EXPECT_EQ(reached, points);
    // Walking right, the art is mirrored.
    EXPECT_LT(component<Transform>(customer)->m_scale.x, 0.0f);
    // The order start is set one frame after the walk ends, to that frame's time.
    frame();
    EXPECT_FLOAT_EQ(stateOf(customer).orderStart, static_cast<float>(totalTime));
    EXPECT_EQ(stateOf(customer).order, std::vector<FoodType>{FoodType::Fish});

    // Clearing the order counts as the last order finished, which starts the walk out.
    stateOf(customer).order.clear();
    frame();
    ASSERT_TRUE(stateOf(customer).walking);
    glm::vec2 last = component<Transform>(customer)->m_pos;
    // Keeps the position of the frame before the customer disappears.
    while (customerOf(0, 0)) {
        last = component<Transform>(customer)->m_pos;
        frame();
        ASSERT_LT(totalTime, 40.0);
    }
    EXPECT_LE(glm::length(last - glm::vec2(-1.0f, 0.0f)), 0.05f);
    // Leaving frees the seat: one of one is available again.
    EXPECT_EQ(waves->CheckAvailableSeats(), 1);
    EXPECT_TRUE(waves->seatedCustomers().empty());
    EXPECT_TRUE(log.contains("Message", "Remaining seats: 1"));
    // The seat's path is the data's, however often it is used.
    EXPECT_EQ(component<SeatComponent>(*seat->m_id)->Path.size(), 2u);
}

TEST_F(SeatedCustomers, ASeatUsedAgainStillEndsTheWalkOnTheSeat) {
    const HandlePointer seat = seatAt({1.0f, 0.0f});
    // The first wave lasts 1 s. The second wave's customer needs the same single seat after the
    // first leaves.
    level = startLevel(R"([{"Duration": 1, "c1": {"o1": {"Food": ["Fish"], "Time": 0}}},
                                        {"c1": {"o1": {"Food": ["Fish"], "Time": 0}}}])");
    const Core::EntityId first = firstCustomerSeated();
    stateOf(first).order.clear();
    ASSERT_TRUE(runUntilGone(0, 0));
    // Waits up to 400 frames for the second wave's customer to appear.
    for (int count = 0; count < 400 && !customerOf(1, 0); ++count) frame();
    const Core::EntityId second = *customerOf(1, 0);
    while (stateOf(second).walking) {
        frame();
        ASSERT_LT(totalTime, 40.0);
    }
    // The second walk still ends on the seat, within 0.05.
    EXPECT_LE(glm::length(component<Transform>(second)->m_pos - glm::vec2(1.0f, 0.0f)), 0.05f);
    EXPECT_EQ(component<SeatComponent>(*seat->m_id)->Path.size(), 2u);
}

// A seat without a path: the customer is put on it at once, and after its last order it
// leaves from there and frees the seat.
TEST_F(SeatedCustomers, ACustomerOnAPathlessSeatLeavesAndFreesIt) {
    // A seat of the PathlessSeat archetype.
    const HandlePointer seat = seatAt({1.0f, 1.0f}, "PathlessSeat");
    const Core::EntityId customer = seatedCustomer(oneOrder);
    // No walk: the customer stands exactly on the seat at once.
    EXPECT_EQ(component<Transform>(customer)->m_pos, glm::vec2(1.0f, 1.0f));
    stateOf(customer).order.clear();
    // Leaving from a pathless seat takes at most 5 frames.
    EXPECT_TRUE(runUntilGone(0, 0, 5));
    EXPECT_EQ(waves->CheckAvailableSeats(), 1);
    EXPECT_FALSE(component<SeatComponent>(*seat->m_id)->occupied);
}

// Order by order: each order's items come in file order (the last one due first); a
// completed order pauses for its "Time", then the next is placed; the last one ends the visit.
TEST_F(SeatedCustomers, OrdersArePlacedOneAfterAnotherWithTheirPauses) {
    seatAt({1.0f, 1.0f}, "PathlessSeat");
    const Core::EntityId customer = seatedCustomer(R"([{"c1": {
        "o1": {"Food": ["Fish", "Drink"], "Time": 0},
        "o2": {"Food": ["Meat"], "Time": 1},
        "o3": {"Food": ["Drink"], "Time": 0}}}])");
    const HandlePointer chef = player();
    const Core::EntityId cook = *chef->m_id;
    // Fish is first in the file, and Drink, the last item, is due first.
    EXPECT_EQ(stateOf(customer).order, (std::vector<FoodType>{FoodType::Fish, FoodType::Drink}));

    carry(cook, {FoodType::Fish, FoodType::Drink});
    // Each hand-over delivers one item. Two are needed for the two-item order.
    handOver(cook, customer);
    handOver(cook, customer);
    EXPECT_TRUE(stateOf(customer).order.empty());
    frame();  // served; the pause of "Time" 0 begins
    EXPECT_TRUE(stateOf(customer).served);
    frame();  // the pause has run
    EXPECT_TRUE(stateOf(customer).order.empty());
    frame();  // the next order is placed
    EXPECT_EQ(stateOf(customer).order, std::vector<FoodType>{FoodType::Meat});
    EXPECT_FALSE(stateOf(customer).served);

    carry(cook, {FoodType::Meat});
    handOver(cook, customer);
    frame();  // served; the pause of 1 s begins
    // The 1 s pause covers these eight frames. The order is still empty at their end, and one
    // frame more places the Drink.
    frames(8);
    EXPECT_TRUE(stateOf(customer).order.empty());
    frame();
    EXPECT_EQ(stateOf(customer).order, std::vector<FoodType>{FoodType::Drink});

    carry(cook, {FoodType::Drink});
    handOver(cook, customer);
    EXPECT_TRUE(runUntilGone(0, 0, 5));
    // Three orders completed with 2 + 1 + 1 = 4 items. The mood stayed untouched, so the review is
    // happy.
    EXPECT_EQ(messages->m_ordersCompleted, 3);
    EXPECT_EQ(messages->m_itemsDelivered, 4);
    EXPECT_EQ(reviews->reviewNames, std::vector<std::string>{"HappyReview"});
}

TEST_F(SeatedCustomers, TheGameClockStandingStillHoldsWalkingAndPauses) {
    seatAt({1.0f, 0.0f});
    const auto running = startLevel(R"([{"c1": {"o1": {"Food": ["Fish"], "Time": 1},
                                                 "o2": {"Food": ["Fish"], "Time": 0}}}])");
    frames(3);
    const Core::EntityId customer = *customerOf(0, 0);
    const glm::vec2 before = component<Transform>(customer)->m_pos;
    // With time scale 0 on channel 0, twenty frames must not move the walking customer.
    setTimeScale(0, 0.0);
    frames(20);
    EXPECT_EQ(component<Transform>(customer)->m_pos, before);

    setTimeScale(0, 1.0);
    for (int count = 0; count < 400 && stateOf(customer).walking; ++count) frame();
    // One frame after the walk the Fish order is placed; clearing it then starts o1's 1 s pause.
    frame();
    stateOf(customer).order.clear();
    frames(2);
    setTimeScale(0, 0.0);
    frames(40);
    // The frozen clock holds the pause, so o2 is never placed and the order index stays at 0.
    EXPECT_TRUE(stateOf(customer).order.empty());
    EXPECT_EQ(waves->waves[0].customers[0].orderIndex, 0);
}

struct ReviewCase {
    // The mood sum set on the customer before it leaves.
    float moodSum;
    // The review name expected for that mood sum.
    const char* review;
};

// Runs the review test once per ReviewCase below.
class Reviews : public SeatedCustomers, public ::testing::WithParamInterface<ReviewCase> {};

// The visit is rated 3 minus its average mood: above 2.25 happy, above 1.75 middling,
// else bad.
TEST_P(Reviews, TheAverageMoodOfTheVisitChoosesTheReview) {
    seatAt({1.0f, 1.0f}, "PathlessSeat");
    const Core::EntityId customer = seatedCustomer(oneOrder);
    // With a single order, the average mood is this sum.
    component<NamedCustComponent>(customer)->moodSum = GetParam().moodSum;
    stateOf(customer).order.clear();
    ASSERT_TRUE(runUntilGone(0, 0, 5));
    EXPECT_EQ(reviews->reviewNames, std::vector<std::string>{GetParam().review});
}

// Each pair straddles a threshold. 0.74 gives 2.26, which is happy. 0.75 gives exactly 2.25, not
// above it, so middling. 1.25 gives 1.75, so bad.
INSTANTIATE_TEST_SUITE_P(Thresholds, Reviews,
                         ::testing::Values(ReviewCase{0.0f, "HappyReview"}, ReviewCase{0.74f, "HappyReview"},
                                           ReviewCase{0.75f, "MidReview"}, ReviewCase{1.24f, "MidReview"},
                                           ReviewCase{1.25f, "BadReview"}, ReviewCase{2.0f, "BadReview"}));

// Every completed order is one line, a customer's repeat orders included, numbered by the
// seat it sits on.
TEST_F(SeatedCustomers, EveryCompletedOrderWritesOneStatisticsLine) {
    // The directory is switched before Initialize, so the statistics file is written into the
    // fixture's folder.
    TestSupport::ScopedWorkingDirectory here{folder.path()};
    waves->run(Core::Phases::Initialize);
    seatAt({1.0f, 0.0f}, "PathlessSeat");
    const HandlePointer second = seatAt({1.0f, 1.0f}, "PathlessSeat");
    const HandlePointer third = seatAt({1.0f, 2.0f}, "PathlessSeat");
    level = startLevel(R"([{"c1": {"o1": {"Food": ["Fish"], "Time": 0}, "o2": {"Food": ["Fish"], "Time": 0}}}])");
    // Both other seats are occupied, so the customer takes the first seat and its rows show seat
    // 0.
    component<SeatComponent>(*third->m_id)->occupied = true;
    component<SeatComponent>(*second->m_id)->occupied = true;
    const Core::EntityId customer = firstCustomerSeated();
    stateOf(customer).orderStart = 12.5f;
    // The level clock is set so the next frame ends at 20.25.
    totalTime = 20.125;
    stateOf(customer).order.clear();
    // Completes o1 at 20.25: 20.25 - 12.5 = 7.75, the first row's last column.
    frame();
    // Three frames of o1's zero pause; afterwards o2 must be placed.
    frames(3);
    ASSERT_EQ(stateOf(customer).order.size(), 1u);
    stateOf(customer).order.clear();
    // o2 completes on the first frame here, at 20.75, giving 20.75 - 12.5 = 8.25, since its start
    // is still 12.5.
    EXPECT_TRUE(runUntilGone(0, 0, 5));

    std::ifstream file(folder.path() / OrderStatistics::fileName, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), std::string(OrderStatistics::header) + "\n" +
                              "0,0,0,0,12.500000,20.250000,7.750000\n"
                              "0,0,0,0,12.500000,20.750000,8.250000\n");
}

// Speed 0.6 moves the walker 0.3 per call here. The second call stops on the point at 0.5 without
// overshooting, and a third call moves the index on. x scale is -1 while walking right and 1 after
// turning left. At the end the index equals the path size (2), and further calls return false.
TEST(SeatPaths, AWalkerReachesEachPointInTurnAndTurnsToFaceIt) {
    Transform walker;
    walker.m_pos = {0.0f, 0.0f};
    walker.m_scale = {1.0f, 1.0f};
    const std::vector<glm::vec2> path = {{0.5f, 0.0f}, {0.0f, 0.0f}};
    std::int32_t index = 0;
    EXPECT_TRUE(StepAlongPath(walker, path, index, 0.6f));
    EXPECT_EQ(walker.m_pos, glm::vec2(0.3f, 0.0f));
    EXPECT_EQ(walker.m_scale.x, -1.0f);
    EXPECT_TRUE(StepAlongPath(walker, path, index, 0.6f));
    EXPECT_EQ(walker.m_pos, glm::vec2(0.5f, 0.0f));
    EXPECT_TRUE(StepAlongPath(walker, path, index, 0.6f));
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(StepAlongPath(walker, path, index, 0.6f));
    EXPECT_EQ(walker.m_scale.x, 1.0f);
    EXPECT_TRUE(StepAlongPath(walker, path, index, 0.6f));
    EXPECT_EQ(walker.m_pos, glm::vec2(0.0f, 0.0f));
    EXPECT_FALSE(StepAlongPath(walker, path, index, 0.6f));
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(StepAlongPath(walker, path, index, 0.6f));

    // Walking back runs the same points in reverse and ends with index -1. From then on it returns
    // false.
    EXPECT_TRUE(StepBackAlongPath(walker, path, index, 0.6f));
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(StepBackAlongPath(walker, path, index, 0.6f));
    EXPECT_TRUE(StepBackAlongPath(walker, path, index, 0.6f));
    EXPECT_FALSE(StepBackAlongPath(walker, path, index, 0.6f));
    EXPECT_EQ(index, -1);
    EXPECT_FALSE(StepBackAlongPath(walker, path, index, 0.6f));
}

}  // namespace
