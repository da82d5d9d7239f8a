/*
 * Maps data names to foods. from_json uses foodTypeNamed to read records, and on an unknown name
 * it warns rather than throws.
 */
#include "game/FoodType.h"

#include <nlohmann/json.hpp>

#include "engine/core/Logger.h"

std::optional<FoodType> foodTypeNamed(const std::string& name) {
    if (name == "Empty") return FoodType::Empty;
    if (name == "Fish") return FoodType::Fish;
    if (name == "Drink") return FoodType::Drink;
    if (name == "Meat") return FoodType::Meat;
    return std::nullopt;
}

void from_json(const nlohmann::json& json, FoodType& food) {
    const std::string name = json.get<std::string>();
    if (const std::optional<FoodType> named = foodTypeNamed(name)) {
        food = *named;
        return;
    }
    // For example, "fish" warns and leaves the target unchanged, so a fresh station's food stays
    // Empty.
    logWarn.log("Unknown food type \"", name, "\": expected Empty, Fish, Drink or Meat");
}
