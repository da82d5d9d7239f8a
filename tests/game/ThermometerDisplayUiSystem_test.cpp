/*
 * Drives ThermometerDisplayUiSystem by hand against a ScoreSystem and a best-score callback, then
 * checks the entities it spawns and the transforms it writes. The fixture loads the five
 * archetypes the display builds from and fixes a 0.25 s frame on time channel 0. It exposes
 * maxScore through a lambda, so a test can change the level's best score between updates. Each
 * test sets score, streak or multiplier on the shared ScoreSystem and calls update() some number
 * of times. It then reads the mercury, flames, glow or end column back through the system's
 * accessors and the fixture's component lookup.
 */
#include "game/ThermometerDisplayUiSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "engine/core/TimeChannels.h"
#include "game/GameRules.h"
#include "tests/game/GameTestFixture.h"

namespace {

class Thermometers : public GameTest::GameFixture {
protected:
    Thermometers() {
        // These positions and scales feed the expected numbers below. The flames start at
        // FireShadowFill's (-1, 0.5), and the glow's resting scale in the glow test equals
        // ThermoBackgroundEntity's (2, 3).
        addArchetypes(R"([
            {"Type": "Entity", "Name": "ThermometerEntity", "Data": {
                "Transform": {"Position": [2, 0], "Scale": [1, 1], "Rotation": 0}, "ThermometerComponent": null}},
            {"Type": "Entity", "Name": "MercuryEntity", "Data": {
                "Transform": {"Position": [2, 0], "Scale": [0.2, 1], "Rotation": 0}}},
            {"Type": "Entity", "Name": "ThermoBackgroundEntity", "Data": {
                "Transform": {"Position": [2, 0], "Scale": [2, 3], "Rotation": 0}, "Color": [1, 0.5, 0, 1]}},
            {"Type": "Entity", "Name": "FireShadowFill", "Data": {
                "Transform": {"Position": [-1, 0.5], "Scale": [0.1, 0.1], "Rotation": 0}}},
            {"Type": "Entity", "Name": "MercuryEndEntity", "Data": {
                "Transform": {"Position": [0, 0], "Scale": [0.3, 1], "Rotation": 0}}}
        ])");
        setTimeScale(0, 1.0);
        // Each update counts as a quarter second: 10 updates make the 2.5 s the end-column test
        // relies on, and 2 updates make the 0.5 s inside the glow's sine.
        frameTime = 0.25;
    }

    void updates(int count) {
        for (int update = 0; update < count; ++update) thermometer->update();
    }

    Transform& transformOf(Core::EntityId entity) { return *component<Transform>(entity); }
    // This dereferences the optional id without a check, so call it only after the display is set
    // up.
    Transform& mercury() { return transformOf(*thermometer->mercury()); }

    std::int32_t maxScore = 0;
    std::shared_ptr<ScoreSystem> scores = std::make_shared<ScoreSystem>(entities, archetypes, nullptr);
    // The lambda captures this, so the callback reads maxScore on every call; tests change it
    // between updates to stand for a new level.
    std::shared_ptr<ThermometerDisplayUiSystem> thermometer = std::make_shared<ThermometerDisplayUiSystem>(
        entities, archetypes, scores, [this] { return maxScore; });
};

TEST_F(Thermometers, NothingIsShownUntilALevelGivesItsBestPossibleScore) {
    // While maxScore is still 0, the display stays unbuilt however many updates run, and it spawns
    // nothing.
    updates(3);
    EXPECT_FALSE(thermometer->setUp());
    EXPECT_EQ(aliveCount(), 0u);

    maxScore = 30;
    updates(1);
    ASSERT_TRUE(thermometer->setUp());
    // Three base entities once set up; later tests count flames and the end column on top of
    // these.
    EXPECT_EQ(aliveCount(), 3u);
    EXPECT_EQ(thermometer->thresholds(), gradeThresholds(30.0f));
    EXPECT_EQ(mercury().m_scale.y, 0.0f);
    // An empty column sits at -0.26, the base that every mercury position below is measured from.
    EXPECT_EQ(mercury().m_pos.y, -0.26f);
}

TEST_F(Thermometers, TheMercuryStandsInTheBandOfTheScoreFromTheFirstUpdate) {
    maxScore = 30;
    scores->score = 20.0f;  // C: from 19.2 to 33.6
    updates(1);
    const std::array<float, gradeCount> bands = gradeThresholds(30.0f);
    // Band C is grade index 2 and each band is 0.33 tall. With bands 19.2..33.6 the fraction is
    // 0.8 / 14.4 ≈ 0.056, so the height is 0.66 + 0.018 ≈ 0.678.
    const float expected = 2 * 0.33f + ((20.0f - bands[2]) / (bands[3] - bands[2])) * 0.33f;
    EXPECT_EQ(thermometer->currentGrade(), 2);
    EXPECT_FLOAT_EQ(mercury().m_scale.y, expected);
    // Position moves in proportion to height: the full 1.65 lifts the mercury 0.205 above -0.26,
    // so 0.678 gives about -0.176.
    EXPECT_FLOAT_EQ(mercury().m_pos.y, expected / 1.65f * 0.20499998f - 0.26f);
    EXPECT_EQ(log.count("Reached"), 1u);
    EXPECT_TRUE(log.contains("Message", "Reached C"));
    updates(2);
    // The message goes out once per grade reached, not once per update.
    EXPECT_EQ(log.count("Reached"), 1u);

    scores->score = 57.0f;
    updates(1);
    EXPECT_EQ(thermometer->currentGrade(), 5);
    // The top grade shows the full 1.65 height (five bands of 0.33), however far 57 goes past the
    // S threshold.
    EXPECT_FLOAT_EQ(mercury().m_scale.y, 1.65f);
    EXPECT_NEAR(mercury().m_pos.y, 0.20499998f - 0.26f, 1e-6f);
    EXPECT_TRUE(log.contains("Message", "Reached S"));

    scores->score = -3.0f;  // below every band: the band stays, the column empties to its base
    updates(1);
    EXPECT_EQ(thermometer->currentGrade(), 5);
}

TEST_F(Thermometers, TheBandsAreRebuiltWhenTheNextLevelHasAnotherBestScore) {
    maxScore = 30;
    scores->score = 20.0f;
    updates(1);
    EXPECT_EQ(thermometer->currentGrade(), 2);

    maxScore = 60;
    updates(1);
    // A new best score rebuilds the bands on the next update without a new setup. The same three
    // entities stay alive, and 20 out of 60 falls in D.
    EXPECT_EQ(thermometer->thresholds(), gradeThresholds(60.0f));
    EXPECT_EQ(thermometer->currentGrade(), 1);
    EXPECT_TRUE(log.contains("Message", "Reached D"));
    EXPECT_EQ(aliveCount(), 3u);
}

TEST_F(Thermometers, OneFlamePerTenStreakPointsEverySecondOneHigher) {
    maxScore = 30;
    scores->streak = 23;
    // 23 streak points make two flames, one per full ten. The second flame is offset by (+0.1,
    // +0.1) from the first, which sits on FireShadowFill.
    updates(1);
    const std::vector<Core::EntityId> flames = thermometer->flames();
    ASSERT_EQ(flames.size(), 2u);
    EXPECT_EQ(transformOf(flames[0]).m_pos, glm::vec2(-1.0f, 0.5f));
    EXPECT_FLOAT_EQ(transformOf(flames[1]).m_pos.x, -0.9f);
    EXPECT_FLOAT_EQ(transformOf(flames[1]).m_pos.y, 0.6f);
    EXPECT_EQ(aliveCount(), 5u);

    scores->streak = 9;
    updates(1);
    // Dropping under ten removes the flames and their entities, leaving three alive.
    EXPECT_TRUE(thermometer->flames().empty());
    EXPECT_EQ(aliveCount(), 3u);
}

TEST_F(Thermometers, TheGlowPulsesOnlyWhileAMultiplierHolds) {
    maxScore = 30;
    updates(1);
    const Core::EntityId glow = *thermometer->glow();
    // Without a multiplier the glow is invisible and stays at its resting scale.
    EXPECT_EQ(component<ColorComponent>(glow)->a, 0.0f);
    EXPECT_EQ(transformOf(glow).m_scale, glm::vec2(2.0f, 3.0f));

    scores->multiplier = 1.3f;
    updates(1);  // the pulse has run for two updates now
    // The argument is 4 × multiplier × elapsed seconds. sin(2.6) ≈ 0.516 gives pulse ≈ 0.758, so
    // alpha ≈ 0.68 and width ≈ 2.83.
    const float pulse = (std::sin(4.0f * 1.3f * 0.5f) + 1.0f) * 0.5f;
    EXPECT_FLOAT_EQ(component<ColorComponent>(glow)->a, 0.9f * pulse);
    EXPECT_FLOAT_EQ(transformOf(glow).m_scale.x, 2.0f + 1.1f * pulse);
    EXPECT_FLOAT_EQ(transformOf(glow).m_scale.y, 3.0f + 0.3f * pulse);
}

TEST_F(Thermometers, TheEndColumnRisesOverFiveSecondsEachTimeItIsStarted) {
    maxScore = 30;
    scores->score = 20.0f;
    updates(1);
    thermometer->startEndAnimation();
    // The pointer is kept across updates. It must be fetched again after a restart, because the
    // column is then a different entity.
    const Transform* column = &transformOf(*thermometer->endColumn());
    EXPECT_EQ(column->m_scale.y, 0.0f);
    // A fresh column starts empty at -0.68, its own base.
    EXPECT_EQ(column->m_pos.y, -0.68f);

    const std::array<float, gradeCount> bands = gradeThresholds(30.0f);
    const float fraction = (20.0f - bands[2]) / (bands[3] - bands[2]);
    // Grade 2 plus the fraction, in bands 0.62 tall: 0.056 × 0.62 + 1.24 ≈ 1.274.
    const float target = fraction * 0.62f + 2 * 0.62f;
    updates(10);  // 2.5 s: half way
    EXPECT_FLOAT_EQ(column->m_scale.y, 0.5f * target);
    // Position follows height at 0.4 per 3.15 of scale, measured above -0.68.
    EXPECT_FLOAT_EQ(column->m_pos.y, 0.5f * (target / 3.15f * 0.4f) - 0.68f);
    updates(20);
    // After 7.5 s in all, the rise has stopped at the target instead of overshooting it.
    EXPECT_FLOAT_EQ(column->m_scale.y, target);

    // Started again without a reset: a new column that rises again.
    thermometer->startEndAnimation();
    column = &transformOf(*thermometer->endColumn());
    updates(10);
    EXPECT_FLOAT_EQ(column->m_scale.y, 0.5f * target);

    // Reset returns 0 and removes the column; after both starts only the three base entities
    // remain alive.
    EXPECT_EQ(thermometer->resetEndAnimation(), 0);
    EXPECT_FALSE(thermometer->endColumn().has_value());
    EXPECT_EQ(aliveCount(), 3u);
}

}  // namespace
