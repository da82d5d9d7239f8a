// Reading the effects file: every key, the defaults, sorted-key overrides, first of a name
// kept, and the library's errors for values of the wrong kind.
#include "game/ParticleEffect.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using nlohmann::json;

// sizeRange is given as an object with x and y while every other pair is an array, so the reader
// takes both shapes; the key "unknown" is passed over without an error.
TEST(ParticleEffect, ReadsEveryKey)
{
    const ParticleEffect effect = readParticleEffect(json::parse(R"({
        "effectName": "Sparks", "particleArchetype": "Spark", "offsetPos": [0.5, -0.25],
        "sizeRange": {"x": 2, "y": 3}, "angleRange": [10, 20], "speedRange": [1, 2], "accelValues": [0, -9],
        "lifeRange": [0.5, 1.5], "fade": true, "particleAmount": 12.9, "deathEffect": "Puff",
        "slow": true, "scoreParticles": false, "unknown": {"anything": 1}})"));
    EXPECT_EQ(effect.effectName, "Sparks");
    EXPECT_EQ(effect.particleArchetype, "Spark");
    EXPECT_EQ(effect.offsetPos, glm::vec2(0.5f, -0.25f));
    EXPECT_EQ(effect.sizeRange, glm::vec2(2.0f, 3.0f));
    EXPECT_EQ(effect.angleRange, glm::vec2(10.0f, 20.0f));
    EXPECT_EQ(effect.speedRange, glm::vec2(1.0f, 2.0f));
    EXPECT_EQ(effect.accelValues, glm::vec2(0.0f, -9.0f));
    EXPECT_EQ(effect.lifeRange, glm::vec2(0.5f, 1.5f));
    EXPECT_TRUE(effect.fade);
    // 12.9 arrives as 12: the amount is truncated toward zero, not rounded.
    EXPECT_EQ(effect.particleAmount, 12);
    EXPECT_EQ(effect.deathEffect, "Puff");
    EXPECT_TRUE(effect.slow);
    EXPECT_FALSE(effect.scoreParticles);
}

// Each case checks the same defaults: no particles, size (1, 1), life (0, 0), no fade and empty
// names. A document that is an array rather than an object gets these defaults too.
TEST(ParticleEffect, DefaultsAndTheSlowingOfScoreParticles)
{
    struct Case {
        const char* data;
        bool slow, score;
    };
    // scoreParticles true alone also turns slow on, as in the third case, but an explicit "slow":
    // false still wins over it, as in the fourth.
    const Case cases[] = {
        {"{}", false, false},
        {"[1, 2]", false, false},
        {R"({"scoreParticles": true})", true, true},
        {R"({"scoreParticles": true, "slow": false})", false, true},
        {R"({"slow": true, "scoreParticles": false})", true, false},
    };
    for (const Case& c : cases) {
        const ParticleEffect effect = readParticleEffect(json::parse(c.data));
        EXPECT_EQ(effect.slow, c.slow) << c.data;
        EXPECT_EQ(effect.scoreParticles, c.score) << c.data;
        EXPECT_EQ(effect.particleAmount, 0) << c.data;
        EXPECT_EQ(effect.sizeRange, glm::vec2(1.0f, 1.0f)) << c.data;
        EXPECT_EQ(effect.lifeRange, glm::vec2(0.0f, 0.0f)) << c.data;
        EXPECT_FALSE(effect.fade) << c.data;
        EXPECT_TRUE(effect.effectName.empty() && effect.deathEffect.empty()) << c.data;
    }
}

TEST(ParticleEffect, FileKeepsTheFirstEffectOfAName)
{
    const auto effects = readParticleEffects(json::parse(R"([
        {"effectName": "Smoke", "particleAmount": 1},
        {"effectName": "Fire", "particleAmount": 2},
        {"effectName": "Smoke", "particleAmount": 3}])"));
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(effects.at("Smoke").particleAmount, 1);
    EXPECT_EQ(effects.at("Fire").particleAmount, 2);

    // The library's default object keeps its keys sorted, so "a" is read before "b" and its amount
    // of 1 is the one kept, though it is written second.
    const auto byKey = readParticleEffects(json::parse(R"({
        "b": {"effectName": "Same", "particleAmount": 2}, "a": {"effectName": "Same", "particleAmount": 1}})"));
    EXPECT_EQ(byKey.at("Same").particleAmount, 1);
}

TEST(ParticleEffect, DocumentsWithoutEffectObjects)
{
    // An unopened file reaches the reader as false: one effect with no name, no particles.
    const auto unopened = readParticleEffects(json(false));
    ASSERT_EQ(unopened.size(), 1u);
    EXPECT_EQ(unopened.at("").particleAmount, 0);
    // A null document gives no effects at all, unlike false, which gives one.
    EXPECT_TRUE(readParticleEffects(json()).empty());
    // The bare number 3 is read as an effect with an empty name beside "A", so the map holds two
    // entries.
    const auto mixed = readParticleEffects(json::parse(R"([3, {"effectName": "A"}])"));
    EXPECT_EQ(mixed.size(), 2u);
    EXPECT_EQ(mixed.count(""), 1u);
}

TEST(ParticleEffect, ValuesOfTheWrongKindAreTheLibrarysErrors)
{
    struct Case {
        const char* data;
        int errorId;
    };
    // The ids are the library's own: 302 and 304 lie in its type_error range, and 401 and 403 in
    // its out_of_range range, for a missing index or a missing key.
    const Case cases[] = {
        {R"({"fade": 1})", 302},
        {R"({"particleAmount": "5"})", 302},
        {R"({"effectName": 7})", 302},
        {R"({"scoreParticles": "yes"})", 302},
        {R"({"angleRange": 90})", 304},
        {R"({"lifeRange": [1]})", 401},
        {R"({"speedRange": {"x": 1}})", 403},
    };
    for (const Case& c : cases) {
        try {
            // Wrapping the object in an array sends it through the file reader, so the test shows
            // that readParticleEffects lets the library's exception pass up.
            readParticleEffects(json::array({json::parse(c.data)}));
            ADD_FAILURE() << c.data << ": no error";
        } catch (const json::exception& error) {
            EXPECT_EQ(error.id, c.errorId) << c.data << ": " << error.what();
        }
    }
}

} // namespace
