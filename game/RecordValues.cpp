/*
 * Converts JSON number values into 32-bit record integers, and throws the JSON library's
 * type_error 302 for anything else.
 */
#include "game/RecordValues.h"

#include <string>

#include "engine/core/JsonHelpers.h"

namespace {

// Builds the same error kind and message the JSON library would give, with the offending value as
// context.
[[noreturn]] void notANumber(const nlohmann::json& value) {
    throw nlohmann::json::type_error::create(302, std::string("type must be number, but is ") + value.type_name(),
                                             &value);
}

}  // namespace

std::int32_t readRecordInteger(const nlohmann::json& value, const char* what) {
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    return readRecordNumberOnly(value, what);
}

std::int32_t readRecordNumberOnly(const nlohmann::json& value, const char* what) {
    if (value.is_number_float()) return static_cast<std::int32_t>(truncateJsonFloat(value, what));
    // Unsigned is tested before integer because the library also reports unsigned values as
    // integers.
    if (value.is_number_unsigned()) return static_cast<std::int32_t>(value.get<std::uint64_t>());
    if (value.is_number_integer()) return static_cast<std::int32_t>(value.get<std::int64_t>());
    notANumber(value);
}
