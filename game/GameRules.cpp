/*
 * Pure streak and grade rules shared by several systems. Every function works from its arguments
 * and constant tables alone, and gradeFor combines gradeThresholds with gradeIndexFor.
 */
#include "game/GameRules.h"

namespace {

// Integer division truncates toward zero. Streaks 0 to 9 give step 0, a streak of -9 also gives 0,
// and 27 gives 2.
std::int32_t streakSteps(std::int32_t streak) { return streak / 10; }

}  // namespace

float multiplierFor(std::int32_t streak) {
    static constexpr std::array<float, 6> multipliers{1.0f, 1.3f, 1.6f, 1.9f, 2.2f, 2.5f};
    const std::int32_t steps = streakSteps(streak);
    // Clamped at both ends, so a negative streak or one of 50 and more never indexes outside the
    // six entries. For example, streak 34 gives step 3 and 1.9.
    if (steps <= 0) return multipliers[0];
    if (steps >= 5) return multipliers[5];
    return multipliers[static_cast<std::size_t>(steps)];
}

float flameRateFor(std::int32_t streak) {
    // Step 0 (streaks under 10) falls to the default and gives 300, the same as step 5 and above.
    switch (streakSteps(streak)) {
    case 1:
        return 10.0f;
    case 2:
        return 100.0f;
    case 3:
        return 200.0f;
    case 4:
        return 250.0f;
    default:
        return 300.0f;
    }
}

std::array<float, gradeCount> gradeThresholds(float maxScore) {
    // Each product rounded to single precision in this order, as the grade has always
    // been worked out: the letters and the thermometer must agree to the last bit.
    const float top = maxScore * 1.9f;
    // With maxScore 100, top is 190 and scaled is 160, so the thresholds are 0, 24, 64, 112, 161.5
    // and 190.
    const float scaled = maxScore * 1.6f;
    return {0.0f, scaled * 0.15f, scaled * 0.4f, scaled * 0.7f, top * 0.85f, top};
}

std::optional<int> gradeIndexFor(float score, const std::array<float, gradeCount>& thresholds) {
    // Walks from S downward, so the first threshold reached is the highest grade. With thresholds
    // from gradeThresholds and a non-negative maxScore the lowest is 0, so only a negative or NaN
    // score gets nothing.
    for (int index = gradeCount - 1; index >= 0; --index) {
        if (score >= thresholds[static_cast<std::size_t>(index)]) return index;
    }
    return std::nullopt;
}

char gradeFor(float score, float maxScore) {
    const std::optional<int> index = gradeIndexFor(score, gradeThresholds(maxScore));
    // A score that reaches no threshold reads as F, the lowest grade.
    return index ? gradeLetters[static_cast<std::size_t>(*index)] : 'F';
}

std::optional<std::string> foodIconArchetype(FoodType food) {
    switch (food) {
    case FoodType::Fish:
        return std::string("FishArchetype");
    case FoodType::Drink:
        return std::string("DrinkArchetype");
    case FoodType::Meat:
        return std::string("MeatArchetype");
    // Any other food type, Empty included, has no icon.
    default:
        return std::nullopt;
    }
}
