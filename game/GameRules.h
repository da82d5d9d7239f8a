// The rules several systems share, as plain functions without state: the streak's score
// multiplier and flame rate, the grade of a score (letter and thermometer bands use the same
// single-precision products) and the icon that shows a food.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "game/FoodType.h"

// With n = streak / 10 in whole numbers: 1.0 for n <= 0, then 1.3, 1.6, 1.9, 2.2, and 2.5
// from n = 5 on.
float multiplierFor(std::int32_t streak);

// Streak flames per second at most, with the same n: 10 for n = 1, 100 for 2, 200 for 3,
// 250 for 4 and 300 for any other n.
float flameRateFor(std::int32_t streak);

// The grades from lowest to highest: F, D, C, B, A, S.
constexpr int gradeCount = 6;
constexpr std::array<char, gradeCount> gradeLetters{'F', 'D', 'C', 'B', 'A', 'S'};

// The lowest score of each grade for a level whose best possible score is maxScore, in
// single precision, lowest grade first: 0, (m x 1.6) x 0.15, (m x 1.6) x 0.4,
// (m x 1.6) x 0.7, (m x 1.9) x 0.85, m x 1.9.
std::array<float, gradeCount> gradeThresholds(float maxScore);

// The index of the highest grade whose threshold the score reaches (0 F ... 5 S), or
// nothing for a score below the lowest threshold.
std::optional<int> gradeIndexFor(float score, const std::array<float, gradeCount>& thresholds);

// The grade letter: the first of S, A, B, C, D whose threshold the score reaches, else F.
char gradeFor(float score, float maxScore);

// The archetype of the icon that shows a food ("FishArchetype", "DrinkArchetype",
// "MeatArchetype"); nothing for Empty, which has no icon.
std::optional<std::string> foodIconArchetype(FoodType food);
