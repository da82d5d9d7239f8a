#include "game/GameRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace {

struct StreakCase {
    std::int32_t streak;
    float multiplier;
    float flameRate;
};

// Every step of ten streak points, at its first and last point.
TEST(StreakRules, MultiplierAndFlameRateStepEveryTenPoints) {
    const StreakCase cases[] = {
        {-5, 1.0f, 300.0f}, {0, 1.0f, 300.0f},    {9, 1.0f, 300.0f},    {10, 1.3f, 10.0f},
        {19, 1.3f, 10.0f},  {20, 1.6f, 100.0f},   {29, 1.6f, 100.0f},   {30, 1.9f, 200.0f},
        {39, 1.9f, 200.0f}, {40, 2.2f, 250.0f},   {49, 2.2f, 250.0f},   {50, 2.5f, 300.0f},
        {59, 2.5f, 300.0f}, {1000, 2.5f, 300.0f},
    };
    for (const StreakCase& c : cases) {
        EXPECT_EQ(multiplierFor(c.streak), c.multiplier) << "streak " << c.streak;
        EXPECT_EQ(flameRateFor(c.streak), c.flameRate) << "streak " << c.streak;
    }
}

struct GradeCase {
    float maxScore;
    float score;
    char letter;
};

// The lowest score of each grade as the products are rounded to single precision.
float below(float value) { return std::nextafter(value, -std::numeric_limits<float>::infinity()); }

TEST(GradeRule, EachLetterStartsExactlyAtItsSinglePrecisionThreshold) {
    const float m = 30.0f;
    const float s = m * 1.9f;
    const float a = (m * 1.9f) * 0.85f;
    const float b = (m * 1.6f) * 0.7f;
    const float c = (m * 1.6f) * 0.4f;
    const float d = (m * 1.6f) * 0.15f;
    // The D threshold is the float just above 7.2: the literal 7.2f still grades F.
    ASSERT_GT(d, 7.2f);
    const GradeCase cases[] = {
        {m, s, 'S'},  {m, below(s), 'A'}, {m, a, 'A'},    {m, below(a), 'B'}, {m, b, 'B'},  {m, below(b), 'C'},
        {m, c, 'C'},  {m, below(c), 'D'}, {m, d, 'D'},    {m, 7.2f, 'F'},     {m, 0.0f, 'F'}, {m, -1.0f, 'F'},
        {m, 57.0f, 'S'}, {m, 50.0f, 'A'}, {m, 40.0f, 'B'}, {m, 20.0f, 'C'},  {m, 10.0f, 'D'}, {m, 5.0f, 'F'},
        // Before any level every score of 0 or more is the top grade.
        {0.0f, 0.0f, 'S'}, {0.0f, -0.5f, 'F'},
    };
    for (const GradeCase& g : cases) {
        EXPECT_EQ(gradeFor(g.score, g.maxScore), g.letter) << "score " << g.score << " of " << g.maxScore;
    }
    EXPECT_EQ(gradeThresholds(m), (std::array<float, gradeCount>{0.0f, d, c, b, a, s}));
    EXPECT_EQ(gradeIndexFor(below(0.0f), gradeThresholds(m)), std::nullopt);
    EXPECT_EQ(gradeIndexFor(c, gradeThresholds(m)), 2);
}

TEST(FoodIcons, EveryFoodButEmptyHasItsIconArchetype) {
    EXPECT_EQ(foodIconArchetype(FoodType::Fish), std::optional<std::string>("FishArchetype"));
    EXPECT_EQ(foodIconArchetype(FoodType::Drink), std::optional<std::string>("DrinkArchetype"));
    EXPECT_EQ(foodIconArchetype(FoodType::Meat), std::optional<std::string>("MeatArchetype"));
    EXPECT_EQ(foodIconArchetype(FoodType::Empty), std::nullopt);
    EXPECT_EQ(foodIconArchetype(static_cast<FoodType>(7)), std::nullopt);
}

}  // namespace
