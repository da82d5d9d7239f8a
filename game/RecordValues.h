// The number fields of the game's records. An integer field takes any JSON number, a
// fraction truncated toward zero, and true and false as 1 and 0; anything else is the
// JSON library's type_error 302. (Float fields use the library's own get<float>, which
// accepts the same values; flags and strings use get<bool> and get<std::string>.)
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

// `what` names the field in the error for a float beyond the 64-bit range.
std::int32_t readRecordInteger(const nlohmann::json& value, const char* what);

// The same for a field that takes numbers only: true and false are a type_error 302.
std::int32_t readRecordNumberOnly(const nlohmann::json& value, const char* what);
