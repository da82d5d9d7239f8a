/*
 * Tests how seated customers turn hostile and attack. Each customer runs a cycle of calm time,
 * then a wind-up during which a child indicator entity is shown, then a throw and a cooldown, all
 * driven by the game clock at 0.125 s frames. The fixture seats one customer of a race with an
 * order placed, then records frame by frame when it turns hostile, when its indicator shows and
 * when its throw count changes. The orc's axe is moved by physics, while wizards and rogues spawn
 * WizardBullet and RogueBullet entities. Serving the order or stopping the clock ends or holds the
 * cycle.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/services/physics/ColliderSystem.h"
#include "engine/services/physics/PhysicsSystem.h"
#include "game/CustomerSystem.h"
#include "tests/game/GameTestFixture.h"

namespace {

using GameTest::HandlePointer;

// The frames (counted from the order's placement) in which something happened.
struct Cycle {
    // Frames in which hostile changed from false to true.
    std::vector<int> hostileFrom;
    std::vector<int> indicatorFrames;
    // Frames in which projectilesThrown differed from the frame before.
    std::vector<int> throwFrames;
};

// A customer of the race seated at (1, 1) with its first order placed; the chef at (0, -1).
// The fixture's orc stays calm 5 s, winds up 1 s and cools down 2 s; the wizard winds up
// 0 s; the rogue winds up and cools down 0 s.
class Attacks : public GameTest::LevelFixture {
protected:
    // Splices the race and foods into the level JSON text, so foods must already be a JSON array.
    Core::EntityId seatOne(const std::string& race, const std::string& foods = R"(["Fish"])") {
        seatAt({1.0f, 1.0f}, "PathlessSeat");
        return seatedCustomer(R"([{"c1": {"Race": ")" + race + R"(", "o1": {"Food": )" + foods +
                              R"(, "Time": 0}}}])");
    }

    // Returns the first child that carries a CustomerIndicator. A customer with no ChildComponent
    // or no such child yields nothing, and handles that are null or have no id are passed over.
    std::optional<Core::EntityId> indicatorOf(Core::EntityId customer) {
        const ChildComponent* children = component<ChildComponent>(customer);
        if (children == nullptr) return std::nullopt;
        for (const HandlePointer& child : children->m_entities) {
            if (child && child->m_id && component<CustomerIndicator>(*child->m_id)) return *child->m_id;
        }
        return std::nullopt;
    }
    bool indicatorShows(Core::EntityId customer) {
        const std::optional<Core::EntityId> indicator = indicatorOf(customer);
        // Shown means the indicator's graphics component is enabled, not merely that the entity
        // exists.
        return indicator && component<GL::GraphicsComponent>(*indicator)->m_enabled;
    }

    Cycle runCycle(Core::EntityId customer, int frameCount) {
        Cycle cycle;
        bool hostile = false;
        std::int32_t thrown = 0;
        // Frames are counted from 1, so frame 40 is the 40th after placement, as the expectations
        // use.
        for (int index = 1; index <= frameCount; ++index) {
            frame();
            const AttackComponent& attack = *component<AttackComponent>(customer);
            if (attack.hostile && !hostile) cycle.hostileFrom.push_back(index);
            hostile = attack.hostile;
            if (indicatorShows(customer)) cycle.indicatorFrames.push_back(index);
            if (attack.projectilesThrown != thrown) cycle.throwFrames.push_back(index);
            thrown = attack.projectilesThrown;
        }
        return cycle;
    }

    template <class T>
    std::vector<Core::EntityId> entitiesWith() {
        std::vector<Core::EntityId> found;
        // Returning false keeps forEach going, so every entity holding a T is collected.
        entities->getTable<T>()->forEach([&found](Core::EntityId id, T&) {
            found.push_back(id);
            return false;
        });
        return found;
    }

    // The chef's id is read from its handle once. Throws aim at it and hand-overs come from it.
    HandlePointer chef = make("Chef");
    Core::EntityId cook = *chef->m_id;
};

// Inclusive at both ends, so range(40, 47) is eight frames.
std::vector<int> range(int first, int last) {
    std::vector<int> frames;
    for (int index = first; index <= last; ++index) frames.push_back(index);
    return frames;
}
std::vector<int> join(std::vector<int> first, const std::vector<int>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// 0.125 s frames: hostile once 5 s have passed (frame 40), the indicator shows through the
// wind-up of 1 s, the throw comes when it has passed, then 2 s of cooldown.
TEST_F(Attacks, AnOrcStaysCalmThenWindsUpThrowsAndCoolsDown) {
    const Core::EntityId orc = seatOne("ORC");
    const Cycle cycle = runCycle(orc, 80);
    // 5 s of calm at 0.125 s a frame is 40 frames.
    EXPECT_EQ(cycle.hostileFrom, std::vector<int>{40});
    // The first wind-up counts from its first frame's step, a later one from 0 after the
    // cooldown, so the later indicator shows one frame longer.
    EXPECT_EQ(cycle.indicatorFrames, join(range(40, 47), range(64, 72)));
    EXPECT_EQ(cycle.throwFrames, (std::vector<int>{48, 73}));
    // Each throw plays axe_throw once and logs once.
    EXPECT_EQ(sounds.plays(), (std::vector<TestSupport::SoundRecorder::Play>{{"axe_throw", ""}, {"axe_throw", ""}}));
    EXPECT_EQ(log.count("Orc Firing"), 2u);
}

TEST_F(Attacks, AWizardWithoutWindUpThrowsAtOnceAndShowsNoIndicator) {
    const Core::EntityId wizard = seatOne("WIZARD");
    const Cycle cycle = runCycle(wizard, 60);
    // With no wind-up the throw falls on the hostile frame 40 itself, and the next one comes 17
    // frames later.
    EXPECT_EQ(cycle.throwFrames, (std::vector<int>{40, 57}));
    EXPECT_TRUE(cycle.indicatorFrames.empty());

    const std::vector<Core::EntityId> fire = entitiesWith<WizardBullet>();
    ASSERT_EQ(fire.size(), 2u);
    const WizardBullet& bullet = *component<WizardBullet>(fire[0]);
    // The angle from the wizard at (1, 1) to the chef at (0, -1), whose difference is (-1, -2).
    // The bullet stores its negation.
    const double toPlayer = std::atan2(-1.0 - 1.0, 0.0 - 1.0);
    EXPECT_EQ(bullet.origin, glm::vec2(1.0f, 1.0f));
    EXPECT_FLOAT_EQ(bullet.angle, static_cast<float>(-toPlayer));
    EXPECT_EQ(component<Transform>(fire[0])->m_scale, glm::vec2(0.2f, 0.2f));
}

// The thrown axe flies at one unit a second straight at where the player stood.
TEST_F(Attacks, AThrownAxeFliesThroughThePlayersPosition) {
    const Core::EntityId orc = seatOne("ORC");
    // Frame 48 is the orc's first throw, so exactly one physics body exists.
    frames(48);
    const std::vector<Core::EntityId> axes = entitiesWith<PhysicComponent>();
    ASSERT_EQ(axes.size(), 1u);
    const Core::EntityId axe = axes[0];
    EXPECT_EQ(component<Transform>(axe)->m_pos, glm::vec2(1.0f, 1.0f));
    EXPECT_FLOAT_EQ(glm::length(component<PhysicComponent>(axe)->m_vel), 1.0f);
    EXPECT_FLOAT_EQ(component<Transform>(axe)->m_rotation,
                    static_cast<float>(-std::atan2(-2.0, -1.0)));

    auto colliders = std::make_shared<ColliderSystem>(entities, transforms);
    PhysicsSystem physics(entities, transforms, colliders, messages);
    const glm::vec2 player = component<Transform>(cook)->m_pos;
    float closest = std::numeric_limits<float>::max();
    // Steps physics by hand at 0.125 s for up to 40 steps, or until the axe dies, and keeps the
    // nearest distance to where the chef stood.
    for (int step = 0; step < 40 && entities->isAlive(axe); ++step) {
        physics.Update(0.125f);
        if (entities->isAlive(axe)) closest = std::min(closest, glm::length(component<Transform>(axe)->m_pos - player));
    }
    // Each step covers 0.125 units, so an axe on the line through the player passes within half a
    // step (0.0625) of it.
    EXPECT_LT(closest, 0.0625f + 1e-4f);
    // Only physics ran while stepping, so no further throw happened.
    EXPECT_EQ(component<AttackComponent>(orc)->projectilesThrown, 1);
}

TEST_F(Attacks, ARogueHoldsBackWhileItsDaggerLivesAndTheServedOrderEndsIt) {
    const Core::EntityId rogue = seatOne("ROGUE", R"(["Fish", "Fish"])");
    // 80 frames give an orc two throws, but the rogue throws only once because its dagger is still
    // alive.
    frames(80);
    EXPECT_EQ(component<AttackComponent>(rogue)->projectilesThrown, 1);
    const std::vector<Core::EntityId> daggers = entitiesWith<RogueBullet>();
    ASSERT_EQ(daggers.size(), 1u);
    // The dagger circles the rogue's seat.
    EXPECT_EQ(component<RogueBullet>(daggers[0])->center, glm::vec2(1.0f, 1.0f));

    carry(cook, {FoodType::Fish, FoodType::Fish});
    handOver(cook, rogue);
    // Handing over the first of two items leaves the dagger alive. Completing the order destroys
    // it.
    EXPECT_TRUE(entities->isAlive(daggers[0]));
    handOver(cook, rogue);
    EXPECT_FALSE(entities->isAlive(daggers[0]));
}

TEST_F(Attacks, AnUnknownAttackTypeCountsThrowsButThrowsNothing) {
    // An archetype with attack type 3, 1 s of calm and no wind-up or cooldown. The test expects no
    // projectile of any kind from it.
    addArchetypes(R"([{"Type": "Entity", "Name": "JugglerArchetype", "Data": {
        "Transform": {"Position": [-2, 0], "Scale": [0.5, 0.5], "Rotation": 0},
        "Animation": {"State": "Loop", "CurrentFrame": 0, "Speed": 1, "CurrentTime": 0},
        "CustomerComponent": {"OrderSize": 1, "Active": true},
        "ScoreComponent": null,
        "AttackComponent": {"AttackType": 3, "CalmDuration": 1, "IndicatorDuration": 0, "CooldownDuration": 0}}}])");
    seatAt({1.0f, 1.0f}, "PathlessSeat");
    const Core::EntityId juggler =
        seatedCustomer(R"([{"c1": {"ArchetypeOverride": "JugglerArchetype", "o1": {"Food": ["Fish"], "Time": 0}}}])");
    frames(12);
    // Hostile after 1 s (frame 8), then a throw every frame.
    EXPECT_EQ(component<AttackComponent>(juggler)->projectilesThrown, 5);
    // Nothing spawned: no physics body, no wizard bullet and no rogue bullet.
    EXPECT_TRUE(entitiesWith<PhysicComponent>().empty());
    EXPECT_TRUE(entitiesWith<WizardBullet>().empty());
    EXPECT_TRUE(entitiesWith<RogueBullet>().empty());
}

TEST_F(Attacks, ServingTheOrderCalmsTheCustomerAndHidesTheIndicator) {
    const Core::EntityId orc = seatOne("ORC", R"(["Fish", "Fish"])");
    // Frame 42 lies in the orc's wind-up (frames 40 to 47), so the indicator shows.
    frames(42);
    ASSERT_TRUE(indicatorShows(orc));
    carry(cook, {FoodType::Fish, FoodType::Fish});
    handOver(cook, orc);
    // With half the order served the customer stays hostile and the indicator still shows.
    EXPECT_TRUE(indicatorShows(orc));
    handOver(cook, orc);
    EXPECT_FALSE(indicatorShows(orc));
    // Calm again, counting from the delivery (the cycle still ran in its frame).
    EXPECT_FALSE(component<AttackComponent>(orc)->hostile);
    // 0.125 s is one frame's step.
    EXPECT_EQ(component<AttackComponent>(orc)->calmTimer, 0.125f);
}

TEST_F(Attacks, ThePausedGameClockHoldsTheTimers) {
    const Core::EntityId orc = seatOne("ORC");
    frames(42);
    const AttackComponent before = *component<AttackComponent>(orc);
    // Sets the clock's time scale to 0. Forty more frames must leave both mid-wind-up timers
    // untouched, so no throw happens.
    setTimeScale(0, 0.0);
    frames(40);
    EXPECT_EQ(component<AttackComponent>(orc)->calmTimer, before.calmTimer);
    EXPECT_EQ(component<AttackComponent>(orc)->attackTimer, before.attackTimer);
    EXPECT_EQ(component<AttackComponent>(orc)->projectilesThrown, 0);
}

// The indicator's art points up: it turns by the angle measured from the y axis toward
// the player.
TEST_F(Attacks, TheIndicatorTurnsTowardThePlayer) {
    const Core::EntityId orc = seatOne("ORC");
    // Frame 41 falls in the wind-up, so the indicator exists and shows.
    frames(41);
    const std::optional<Core::EntityId> indicator = indicatorOf(orc);
    ASSERT_TRUE(indicator);
    const glm::vec2 at = transforms->getWorldPosition(*indicator);
    // Passing the x difference first to atan2 measures the angle from the y axis, toward the chef
    // at (0, -1).
    EXPECT_FLOAT_EQ(component<Transform>(*indicator)->m_rotation, std::atan2(0.0f - at.x, -1.0f - at.y));
}

}  // namespace
