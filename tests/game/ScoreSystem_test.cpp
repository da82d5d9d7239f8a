/*
 * Checks the score system: completing an order grows a streak that sets a score multiplier, and
 * waiting customers' moods worsen on a timer and show as face textures. Multiplier texts display
 * the current multiplier, streak flames are reported through a callback, a debug key pushes the
 * streak and resetLevel clears a level's state. The fixture defines a face, a customer and a
 * multiplier-text archetype, runs the game clock at full speed with 0.25 s frames and clears the
 * key state. Tests set system fields directly, then call orderCompleted or setMood, or drive
 * scoreSystemUpdate one call per frame.
 */
#include "game/ScoreSystem.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/TimeChannels.h"
#include "engine/services/input/InputState.h"
#include "game/GameRules.h"
#include "tests/game/GameTestFixture.h"

namespace {

using GameTest::HandlePointer;

constexpr int keyL = 76;

class ScoreSystems : public GameTest::GameFixture {
protected:
    ScoreSystems() {
        addArchetypes(R"([
            {"Type": "Entity", "Name": "MoodIndicatorEntity", "Data": {
                "Transform": {"Position": [0, 0.8], "Scale": [0.3, 0.3], "Rotation": 0},
                "Graphics": {"MaterialArchetype": "FaceMaterial", "MeshDataName": "baseScene.json=BasicMeshPackage=BasicMesh"},
                "MoodIndicator": null}},
            {"Type": "Entity", "Name": "Diner", "Data": {
                "Transform": {"Position": [1, 0], "Scale": [1, 1], "Rotation": 0}, "ScoreComponent": null}},
            {"Type": "Entity", "Name": "MultiplierText", "Data": {
                "Text": {"Font": "Assets/Fonts/Game.ttf", "Layer": 9, "Text": ""}, "ScoreMarker": null}}
        ])");
        // With time scale 1 and 0.25 s frames, four updates make one second of game time.
        setTimeScale(0, 1.0);
        frameTime = 0.25;
        inputsEnabled = true;
        keysDown.fill(0);
        keysDownLastFrame.fill(0);
    }

    // The key arrays are cleared again on teardown so a key pressed in a test does not stay down
    // after it.
    ~ScoreSystems() override {
        keysDown.fill(0);
        keysDownLastFrame.fill(0);
    }

    void updates(int count) {
        for (int update = 0; update < count; ++update) scores->scoreSystemUpdate();
    }

    ScoreComponent& scoreOf(const HandlePointer& customer) { return *component<ScoreComponent>(*customer->m_id); }

    // The faces among the customer's children, and the texture the first one shows.
    std::vector<Core::EntityId> facesOf(const HandlePointer& customer) {
        std::vector<Core::EntityId> faces;
        for (const HandlePointer& child : component<ChildComponent>(*customer->m_id)->m_entities) {
            if (component<MoodIndicator>(*child->m_id) != nullptr) faces.push_back(*child->m_id);
        }
        return faces;
    }
    // Material key of the first face child; at(0) throws std::out_of_range if the customer has no
    // face yet.
    GL::MaterialKey faceMaterial(const HandlePointer& customer) {
        return component<GL::GraphicsComponent>(facesOf(customer).at(0))->m_material.getKey();
    }
    std::string faceTexture(const HandlePointer& customer) {
        return std::get<GL::TextureRead>(*faceMaterial(customer).m_texture).m_filename;
    }

    std::vector<std::pair<std::string, glm::vec2>> flames;
    // The effect callback only records each requested effect name and position, so tests can count
    // and inspect flames.
    std::shared_ptr<ScoreSystem> scores = std::make_shared<ScoreSystem>(
        entities, archetypes, [this](const std::string& effect, glm::vec2 at) { flames.emplace_back(effect, at); });
};

// One row of the completion table: streak and order size before, the mood as scoreDecrement, and
// the expected streak, multiplier and score after.
struct Completion {
    std::int32_t streakBefore;
    std::int32_t orderSize;
    std::int32_t mood;
    std::int32_t streakAfter;
    float multiplier;
    float points;
};

TEST_F(ScoreSystems, ACompletedOrderGrowsTheStreakByItsSizeAndScoresByMoodTimesMultiplier) {
    // In every row the points equal (3 − mood) times the multiplier after the update: the first
    // row has mood 1 and ends at streak 12, so 2 × 1.3 = 2.6, where the 1.0 of the starting streak
    // 9 would have given 2.0.
    const Completion cases[] = {
        {9, 2, 1, 12, 1.3f, 2.0f * 1.3f}, {0, 1, 0, 1, 1.0f, 3.0f},  {0, 3, 2, 5, 1.0f, 1.0f},
        {7, 4, 0, 7, 1.0f, 3.0f},        {45, 3, 0, 50, 2.5f, 7.5f}, {19, 0, 2, 19, 1.3f, 1.3f},
    };
    for (const Completion& c : cases) {
        const HandlePointer customer = make("Diner");
        scoreOf(customer).orderSize = c.orderSize;
        scoreOf(customer).scoreDecrement = c.mood;
        // resetLevel zeroes the score before each row so its points stand alone; the streak is
        // then set without its multiplier, so orderCompleted must work the multiplier out itself.
        scores->resetLevel();
        scores->streak = c.streakBefore;
        scores->orderCompleted(*customer->m_id);
        EXPECT_EQ(scores->streak, c.streakAfter) << "size " << c.orderSize << " from streak " << c.streakBefore;
        EXPECT_EQ(scores->multiplier, c.multiplier) << "streak " << c.streakAfter;
        EXPECT_EQ(scores->score, c.points) << "size " << c.orderSize << " mood " << c.mood;
    }
    const HandlePointer stranger = make("MultiplierText");
    // An entity without a ScoreComponent scores nothing: the score stays at the last row's 1.3.
    scores->orderCompleted(*stranger->m_id);
    EXPECT_EQ(scores->score, 1.3f);
}

TEST_F(ScoreSystems, AWaitingCustomerTurnsNeutralAfterSevenSecondsAndUpsetAfterFourteen) {
    const HandlePointer customer = make("Diner");
    // The first update gives the customer its happy face.
    updates(1);
    ASSERT_EQ(facesOf(customer).size(), 1u);
    EXPECT_EQ(faceTexture(customer), "Assets/happyFace.png");

    // Together with the first update that is 27 updates of 0.25 s, one update short of the 7 s
    // mood interval.
    updates(26);  // 6.75 s
    EXPECT_EQ(scoreOf(customer).scoreDecrement, 0);
    updates(1);  // 7 s
    EXPECT_EQ(scoreOf(customer).scoreDecrement, 1);
    // Reaching the interval raises the mood by one and restarts its timer at zero.
    EXPECT_EQ(scoreOf(customer).scoreTimer, 0.0f);
    EXPECT_EQ(faceTexture(customer), "Assets/neutralFace.png");
    updates(28);
    EXPECT_EQ(scoreOf(customer).scoreDecrement, 2);
    EXPECT_EQ(faceTexture(customer), "Assets/upsetFace.png");
    // Mood 2 is the ceiling: another 7 s leave it there, still restart the timer and keep a single
    // face child.
    updates(28);
    EXPECT_EQ(scoreOf(customer).scoreDecrement, 2);
    EXPECT_EQ(scoreOf(customer).scoreTimer, 0.0f);
    EXPECT_EQ(facesOf(customer).size(), 1u);

    // Only the face texture changes: the program and the layer stay the face material's.
    const GL::MaterialKey key = faceMaterial(customer);
    EXPECT_EQ(key.m_layer, 3);
    const auto& texture = std::get<GL::TextureRead>(*key.m_texture);
    EXPECT_EQ(texture.m_wrapS, GL::glRepeat);
    EXPECT_EQ(texture.m_magFilter, GL::glLinearMipmapLinear);
    EXPECT_EQ(key.m_program, archetypes->getArchetypeAs<GL::MaterialHandle>("FaceMaterial").getKey().m_program);

    // The game clock stopped: the mood waits.
    setTimeScale(0, 0.0);
    // With the time scale at 0, a hundred updates add no time to the mood timer.
    updates(100);
    EXPECT_EQ(scoreOf(customer).scoreTimer, 0.0f);
    setTimeScale(0, 1.0);
}

TEST_F(ScoreSystems, AMoodFaceWithoutGraphicsIsADataErrorThatNamesIt) {
    // Overrides the face archetype with one carrying only the MoodIndicator component.
    addArchetypes(R"([{"Type": "Entity", "Name": "MoodIndicatorEntity", "Data": {"MoodIndicator": null}}])");
    const HandlePointer customer = make("Diner");
    try {
        scores->setMood(*customer->m_id, 1);
        ADD_FAILURE() << "a face without graphics was accepted";
    } catch (const std::runtime_error& error) {
        // The error must name the face archetype and the missing component, not merely be thrown.
        EXPECT_NE(std::string(error.what()).find("\"MoodIndicatorEntity\" (entity"), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("has no Graphics"), std::string::npos) << error.what();
    }
}

TEST_F(ScoreSystems, MultiplierTextsShowTheMultiplierToOneDecimal) {
    const std::pair<float, const char*> cases[] = {{1.0f, "x1.0"}, {1.3f, "x1.3"}, {1.6f, "x1.6"},
                                                   {1.9f, "x1.9"}, {2.2f, "x2.2"}, {2.5f, "x2.5"}};
    // The multiplier steps of 0.3 from 1.0 to 2.5 are shown with one decimal after an x.
    for (const auto& [multiplier, text] : cases) EXPECT_EQ(multiplierText(multiplier), text);

    const HandlePointer marker = make("MultiplierText");
    TextComponent& shown = *component<TextComponent>(*marker->m_id);
    // Cleared first so the check below proves the update set the flag again.
    shown.m_dirty = false;
    // A streak of 20 gives multiplier 1.6, which one update must write into the marker text.
    scores->streak = 20;
    scores->multiplier = multiplierFor(20);
    updates(1);
    EXPECT_EQ(shown.m_text, "x1.6");
    EXPECT_TRUE(shown.m_dirty);
}

TEST_F(ScoreSystems, StreakFlamesComeAtTheRateOfTheStreakOnlyWhileAMultiplierHolds) {
    // With 0.0625 s frames, eight updates span half a second.
    frameTime = 0.0625;
    updates(8);
    // At streak 0 the multiplier stays 1.0 and no flame comes.
    EXPECT_TRUE(flames.empty());

    scores->streak = 10;  // at most ten a second
    scores->multiplier = multiplierFor(10);
    // The test expects 4 flames here, not the 5 a steady ten per second over half a second would
    // give.
    updates(8);
    EXPECT_EQ(flames.size(), 4u);

    flames.clear();
    scores->streak = 50;  // faster than the frames come
    scores->multiplier = multiplierFor(50);
    // At streak 50 the flames would outpace the 16 frames a second, and one comes per update, 8 in
    // all.
    updates(8);
    ASSERT_EQ(flames.size(), 8u);
    // Each flame is the orange streak effect on the line y = −1.5 at some x in [−2.67, 2.67), and
    // the first and last x differ.
    for (const auto& [effect, at] : flames) {
        EXPECT_EQ(effect, "ScoreStreakFireEffectOrange");
        EXPECT_GE(at.x, -2.67f);
        EXPECT_LT(at.x, 2.67f);
        EXPECT_EQ(at.y, -1.5f);
    }
    EXPECT_NE(flames.front().second.x, flames.back().second.x);
}

TEST_F(ScoreSystems, TheDebugKeyAddsTenStreakPointsOncePerPressWhileInputsAreOn) {
    scores->streak = 45;
    // A fresh press, down now and up last frame, adds 10: 45 becomes 55, and the multiplier tops
    // out at 2.5.
    keysDown[keyL] = 1;
    updates(1);
    EXPECT_EQ(scores->streak, 55);
    EXPECT_EQ(scores->multiplier, 2.5f);

    keysDownLastFrame[keyL] = 1;  // held
    // Down in both frames counts as held, not as a new press, so nothing is added.
    updates(1);
    EXPECT_EQ(scores->streak, 55);

    keysDownLastFrame[keyL] = 0;
    // With inputs switched off a fresh press adds nothing.
    inputsEnabled = false;
    updates(1);
    inputsEnabled = true;
    EXPECT_EQ(scores->streak, 55);
}

TEST_F(ScoreSystems, ALevelStartsFromNothing) {
    scores->score = 40.0f;
    scores->streak = 33;
    scores->multiplier = 1.9f;
    scores->fireTimer = 0.5f;
    scores->moodInterval = 3.0f;
    // resetLevel also brings the mood interval back to 7 s, the step the mood test times.
    scores->resetLevel();
    EXPECT_EQ(scores->score, 0.0f);
    EXPECT_EQ(scores->streak, 0);
    EXPECT_EQ(scores->multiplier, 1.0f);
    EXPECT_EQ(scores->fireTimer, 0.0f);
    EXPECT_EQ(scores->moodInterval, 7.0f);
}

}  // namespace
