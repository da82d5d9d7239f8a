// The foods of the restaurant: what a station hands out, an order asks for and the player
// carries. Data names them "Empty", "Fish", "Drink" and "Meat".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

enum class FoodType : std::int32_t { Empty = 0, Fish = 1, Drink = 2, Meat = 3 };

// The food a data name stands for; nothing for any other text (names are case-sensitive).
std::optional<FoodType> foodTypeNamed(const std::string& name);

// The food-type reader of the records: the value must be a JSON string (else the JSON
// library's type_error 302). A name that is no food leaves the target as it was and is
// reported once per read as a warning, so a misspelt food does not pass unnoticed.
void from_json(const nlohmann::json& json, FoodType& food);
