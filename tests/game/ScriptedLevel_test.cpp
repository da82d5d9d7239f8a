// Whole levels played headless, frame by frame in the run list's order: physics moves the
// chef and the colliders find its contacts, then the player controller, the score, the customers and
// the wave manager. The test only steers the chef and presses "Ok", as a player would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/services/gl/ScreenShakeSystem.h"
#include "engine/services/physics/ColliderSystem.h"
#include "engine/services/physics/PhysicsSystem.h"
#include "game/GameRules.h"
#include "game/OrderStatistics.h"
#include "game/PlayerControllerSystem.h"
#include "tests/game/GameTestFixture.h"


namespace {

using GameTest::HandlePointer;

// Two seats on the right, a fish and a meat station on the left, all within the arena
// (y from -0.9 to 1.35); the chef starts between.
// The customers are the fixture's races with bodies the chef can touch.
const char* const scriptedArchetypes = R"([
  {"Type": "Entity", "Name": "ScriptedChef", "Data": {
    "Transform": {"Position": [0, -0.5], "Scale": [0.5, 0.5], "Rotation": 0},
    "PlayerComponent": {"Health": 3, "Stress": 0, "BaseSpeed": 1.5, "ActiveSpeed": 1.5, "StunTimer": 0, "Stunned": false},
    "InventoryComponent": null,
    "Animation": {"State": "Loop", "CurrentFrame": 0, "Speed": 1, "CurrentTime": 0},
    "PhysicsComponent": {"EntityType": 1, "Velocity": [0, 0], "Acceleration": [0, 0], "Position": [0, -0.5],
                         "Elasticity": 0, "Mass": 1},
    "ColliderCircle": {"Mobile": true, "Physics": true, "Enable": true, "NoResolve": false, "CircleRadius": 0.2},
    "Name": "Player"}},
  {"Type": "Entity", "Name": "ScriptedFishStation", "Data": {
    "Transform": {"Position": [-1.5, -0.6], "Scale": [0.5, 0.5], "Rotation": 0},
    "FoodStationComponent": {"FoodType": "Fish"},
    "ColliderCircle": {"Mobile": false, "Physics": false, "Enable": true, "NoResolve": true, "CircleRadius": 0.3},
    "Name": "FishStation"}},
  {"Type": "Entity", "Name": "ScriptedMeatStation", "Data": {
    "Transform": {"Position": [-1.5, 1], "Scale": [0.5, 0.5], "Rotation": 0},
    "FoodStationComponent": {"FoodType": "Meat"},
    "ColliderCircle": {"Mobile": false, "Physics": false, "Enable": true, "NoResolve": true, "CircleRadius": 0.3},
    "Name": "MeatStation"}},
  {"Type": "Entity", "Name": "UpperSeat", "Data": {
    "Transform": {"Position": [1.5, 0.9], "Scale": [1, 1], "Rotation": 0},
    "SeatComponent": {"Path": [[-1, 0], [1.5, 0.9]]}}},
  {"Type": "Entity", "Name": "LowerSeat", "Data": {
    "Transform": {"Position": [1.5, -0.5], "Scale": [1, 1], "Rotation": 0},
    "SeatComponent": {"Path": [[-1, 0], [1.5, -0.5]]}}},
  {"Type": "Entity", "Name": "TouchablePeasant", "Data": {
    "Transform": {"Position": [-2, 0], "Scale": [0.5, 0.5], "Rotation": 0},
    "Animation": {"State": "Loop", "CurrentFrame": 0, "Speed": 1, "CurrentTime": 0},
    "CustomerComponent": {"OrderSize": 1, "Active": true},
    "ScoreComponent": null,
    "ColliderCircle": {"Mobile": false, "Physics": false, "Enable": true, "NoResolve": true, "CircleRadius": 0.3},
    "Name": "Customer"}},
  {"Type": "Entity", "Name": "TouchableOrc", "Data": {
    "Transform": {"Position": [-2, 0], "Scale": [0.5, 0.5], "Rotation": 0},
    "Animation": {"State": "Loop", "CurrentFrame": 0, "Speed": 1, "CurrentTime": 0},
    "CustomerComponent": {"OrderSize": 1, "Active": true},
    "ScoreComponent": null,
    "AttackComponent": {"AttackType": 0, "CalmDuration": 2, "IndicatorDuration": 0.5, "CooldownDuration": 1},
    "ColliderCircle": {"Mobile": false, "Physics": false, "Enable": true, "NoResolve": true, "CircleRadius": 0.3},
    "Name": "Customer"}}
])";

// Two waves of two; the second comes 4 s after the first once both seats are free.
std::string twoWaves(const std::string& race, const std::string& archetype) {
    // Builds one customer record as JSON: for race "ORC", archetype "TouchableOrc" and food "Fish"
    // it gives {"Race": "ORC", "ArchetypeOverride": "TouchableOrc", "o1": {"Food": ["Fish"],
    // "Time": 0}}. So each customer has exactly one single-item order with no pause after it.
    const auto customer = [&](const std::string& food) {
        return R"({"Race": ")" + race + R"(", "ArchetypeOverride": ")" + archetype + R"(", "o1": {"Food": [")" + food +
               R"("], "Time": 0}})";
    };
    // The first wave's c1 wants Fish and c2 wants Meat; the second wave swaps them. So the chef
    // must visit both stations in each wave.
    return R"([{"Duration": 4, "c1": )" + customer("Fish") + R"(, "c2": )" + customer("Meat") +
           R"(}, {"Duration": 4, "c1": )" + customer("Meat") + R"(, "c2": )" + customer("Fish") + "}]";
}

// Adds real physics, colliders and a player controller to the level fixture. That way the chef
// picks up and hands over food by touching colliders, not through direct calls.
class ScriptedLevel : public GameTest::LevelFixture {
protected:
    // The archetypes are added before anything is made from them. The seats are placed at the same
    // positions the UpperSeat and LowerSeat archetypes give.
    ScriptedLevel() : workingDirectory(folder.path()) {
        addArchetypes(scriptedArchetypes);
        waves->run(Core::Phases::Initialize);
        player->run(Core::Phases::AfterFirstLoad);
        chef = make("ScriptedChef");
        stations = {make("ScriptedFishStation"), make("ScriptedMeatStation")};
        seatAt({1.5f, 0.9f}, "UpperSeat");
        seatAt({1.5f, -0.5f}, "LowerSeat");
    }

    // Matches the wave manager's Initialize in the constructor. statisticsLines also runs
    // Shutdown, so in those tests it runs a second time here.
    ~ScriptedLevel() override { waves->run(Core::Phases::Shutdown); }

    // One frame in the run list's order, "Ok" pressed in it when asked.
    void playFrame(bool ok = false) {
        // Every frame has the same fixed length, and the level clock grows by exactly that much.
        frameTime = step;
        totalTime += step;
        // The press is set before any system runs, so the player controller sees "Ok" as pressed
        // in this frame only.
        controls.m_actionStates[static_cast<std::size_t>(ControlAction::Ok)] =
            ok ? ActionState::PressedThisFrame : ActionState::Up;
        // The frame start comes first, ahead of the movement and contact systems.
        messages->run(Core::Phases::FrameStart);
        physics.run(Core::Phases::Update);
        colliders->run(Core::Phases::Update);
        player->run(Core::Phases::Update);
        scores->run(Core::Phases::Update);
        customers->run(Core::Phases::Update);
        waves->run(Core::Phases::Update);
        // Both inputs are cleared after the frame. A press never lasts into the next frame, and
        // the chef stops unless walkTo steers it again.
        controls.m_actionStates[static_cast<std::size_t>(ControlAction::Ok)] = ActionState::Up;
        controls.m_move = {0.0f, 0.0f};
    }

    // Dereferences the chef's id, so the chef must still exist.
    glm::vec2 chefAt() { return component<Transform>(*chef->m_id)->m_pos; }

    // Steers the chef toward `target` until it stands within `reach`; false when it never gets there.
    bool walkTo(glm::vec2 target, float reach) {
        // The walk is capped at 200 frames, so an unreachable target fails instead of hanging.
        for (int count = 0; count < 200; ++count) {
            const glm::vec2 offset = target - chefAt();
            // The distance is checked before moving, so a chef already in reach costs no frame.
            // Because reach is never negative, normalize below never gets a zero vector.
            if (glm::length(offset) <= reach) return true;
            // A unit vector: the chef moves at full speed, whatever the distance.
            controls.m_move = glm::normalize(offset);
            playFrame();
        }
        return false;
    }

    // Walks to the station of the food and takes one; then to the customer and hands it over.
    void serve(Core::EntityId customer) {
        // The last item is the one due first, so the chef fetches that food.
        const FoodType food = stateOf(customer).order.back();
        // These are the positions of the ScriptedFishStation and ScriptedMeatStation archetypes.
        const glm::vec2 station = food == FoodType::Fish ? glm::vec2(-1.5f, -0.6f) : glm::vec2(-1.5f, 1.0f);
        // A reach of 0.2 against the chef's radius of 0.2 and the station's radius of 0.3 leaves
        // the circles overlapping by at least 0.3. On failure the message shows where the chef
        // stopped.
        ASSERT_TRUE(walkTo(station, 0.2f)) << chefAt().x << ", " << chefAt().y;
        const std::size_t carried = component<InventoryComponent>(*chef->m_id)->inventory.size();
        // "Ok" while touching the station must add exactly one item.
        playFrame(true);
        ASSERT_EQ(component<InventoryComponent>(*chef->m_id)->inventory.size(), carried + 1);
        // The centres end within 0.3 of each other, well inside the 0.5 the chef's and customer's
        // radii add up to.
        ASSERT_TRUE(walkTo(component<Transform>(customer)->m_pos, 0.3f));
        // "Ok" while touching the customer hands over one item, which brings the inventory back to
        // its count before the pickup.
        playFrame(true);
        EXPECT_EQ(component<InventoryComponent>(*chef->m_id)->inventory.size(), carried) << "not handed over";
        // One more frame without "Ok" runs before the caller checks the completed-order count.
        playFrame();
    }

    // The customers seated with an order to take, in wave order.
    std::vector<Core::EntityId> waitingForFood() {
        std::vector<Core::EntityId> found;
        // Walks the wave manager's seated slots in their order, so front() in the test is the
        // earliest of them.
        for (const WaveManager::CustomerSlot& slot : waves->seatedCustomers()) {
            const Customer& record = waves->record(slot);
            // Skips slots whose record has no entity or no id.
            if (!record.entity || !record.entity->m_id) continue;
            const CustomerComponent& state = stateOf(*record.entity->m_id);
            // Skips customers still walking, still pending, just served, or without items. What is
            // left are those that can take food now.
            if (!state.walking && !state.pending && !state.served && !state.order.empty()) {
                found.push_back(*record.entity->m_id);
            }
        }
        return found;
    }

    // Every wave has come and every customer has left.
    bool levelOver() {
        // With two waves, the level is over at wave index 1 (1 + 1 == 2) once nobody is queued or
        // seated.
        return waves->waveIndex + 1 == static_cast<std::int32_t>(waves->waves.size()) &&
               waves->waitingQueue().empty() && waves->seatedCustomers().empty();
    }

    std::vector<std::string> statisticsLines() {
        // Shuts the wave manager down before the file is read.
        waves->run(Core::Phases::Shutdown);
        // The statistics file is read from the fixture's folder, which workingDirectory made the
        // working directory.
        std::ifstream file(folder.path() / OrderStatistics::fileName);
        std::vector<std::string> lines;
        // The file ends with an empty line.
        for (std::string line; std::getline(file, line);) {
            // Skips blank lines, so the count is only header and order rows.
            if (!line.empty()) lines.push_back(line);
        }
        return lines;
    }

    // Declared first among these members, so the folder is the working directory before the
    // systems below are built.
    TestSupport::ScopedWorkingDirectory workingDirectory;
    std::shared_ptr<ColliderSystem> colliders = std::make_shared<ColliderSystem>(entities, transforms);
    PhysicsSystem physics{entities, transforms, colliders, messages};
    std::shared_ptr<ScreenShakeSystem> shake = std::make_shared<ScreenShakeSystem>(entities, graphics);
    // Reads the fixture's controls through a pointer, so the values playFrame writes into controls
    // reach it.
    std::shared_ptr<PlayerControllerSystem> player =
        std::make_shared<PlayerControllerSystem>(entities, messages, archetypes, sound, scores, shake, &controls);
    HandlePointer chef;
    std::vector<HandlePointer> stations;
};

TEST_F(ScriptedLevel, ServingEveryCustomerEndsTheLevelWithEveryOrderWrittenAndTheGradeOfTheScore) {
    level = startLevel(twoWaves("PEASANT", "TouchablePeasant"));
    int served = 0;
    // The loop is capped at 4000 frames. Each pass either idles one frame or serves one customer.
    for (int count = 0; count < 4000 && !levelOver(); ++count) {
        const std::vector<Core::EntityId> hungry = waitingForFood();
        // Nobody is ready for food yet (customers may still be walking or pausing), so the loop
        // only advances the clock.
        if (hungry.empty()) {
            playFrame();
            continue;
        }
        const std::int32_t completed = messages->m_ordersCompleted;
        serve(hungry.front());
        // An ASSERT inside serve only returns from serve, so the test has to check for the failure
        // and stop here.
        if (HasFatalFailure()) return;
        // Each serve must complete exactly one order.
        ASSERT_EQ(messages->m_ordersCompleted, completed + 1) << "customer " << served;
        ++served;
    }
    ASSERT_TRUE(levelOver());
    EXPECT_EQ(served, 4);
    EXPECT_GT(scores->score, 0.0f);
    // The grade must be the one gradeFor gives for the final score against the wave manager's
    // maximum.
    EXPECT_EQ(static_cast<char>(messages->m_grade), gradeFor(scores->score, static_cast<float>(waves->maxScore)));

    const std::vector<std::string> lines = statisticsLines();
    // One header line plus one row per order: 1 + 4 = 5.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines.front(), OrderStatistics::header);
    for (std::size_t wave = 0; wave < 2; ++wave) {
        // Rows 1 and 2 start with "0," and rows 3 and 4 with "1,". Each order row begins with its
        // wave index.
        EXPECT_EQ(lines[1 + 2 * wave].substr(0, 2), std::to_string(wave) + ",") << lines[1 + 2 * wave];
        EXPECT_EQ(lines[2 + 2 * wave].substr(0, 2), std::to_string(wave) + ",") << lines[2 + 2 * wave];
    }
}

TEST_F(ScriptedLevel, NobodyServedCustomersTurnHostileThrowAndTheLevelStillEnds) {
    level = startLevel(twoWaves("ORC", "TouchableOrc"));
    bool sawHostile = false;
    std::int32_t thrown = 0;
    // The chef stands still in the middle; half a minute of the level's clock.
    for (int count = 0; count < 240; ++count) {
        playFrame();
        for (const WaveManager::CustomerSlot& slot : waves->seatedCustomers()) {
            const Customer& record = waves->record(slot);
            if (!record.entity || !record.entity->m_id) continue;
            // Dereferences the component without a check. TouchableOrc customers always carry an
            // AttackComponent.
            const AttackComponent& attack = *component<AttackComponent>(*record.entity->m_id);
            sawHostile = sawHostile || attack.hostile;
            // Keeps the largest throw count any seated orc reached.
            thrown = std::max(thrown, attack.projectilesThrown);
        }
    }
    EXPECT_TRUE(sawHostile);
    EXPECT_GT(thrown, 0);
    // The second wave must wait, since both seats stay occupied by unserved orcs.
    EXPECT_EQ(waves->waveIndex, 0) << "the second wave came while every seat was taken";
    EXPECT_EQ(messages->m_ordersCompleted, 0);
    // No order was completed, so the level grades 'F'.
    EXPECT_EQ(static_cast<char>(messages->m_grade), 'F');

    // The level timer runs out and the level's scene goes: the level ends with its customers.
    std::vector<Core::EntityId> customersLeft;
    for (const WaveManager::CustomerSlot& slot : waves->seatedCustomers()) {
        // The ids are saved now, because after the level ends the records can no longer be
        // followed.
        customersLeft.push_back(*waves->record(slot).entity->m_id);
    }
    ASSERT_EQ(customersLeft.size(), 2u);
    // Releasing the level handle ends the level. The next frame then has to tear down its
    // customers.
    level.reset();
    playFrame();
    EXPECT_FALSE(waves->levelRunning());
    EXPECT_TRUE(waves->seatedCustomers().empty());
    for (const Core::EntityId customer : customersLeft) EXPECT_FALSE(entities->isAlive(customer));
    // The statistics file has only its header: no order was completed.
    EXPECT_EQ(statisticsLines(), std::vector<std::string>{OrderStatistics::header});
}

}  // namespace
