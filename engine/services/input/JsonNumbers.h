// Reading whole numbers from JSON values that may hold floats or booleans.
// The JSON library converts a float with a plain cast, which is undefined for
// values the target cannot hold, so floats are range-checked first.
#pragma once

#include <cmath>
#include <limits>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace InputJson {

// Integers keep the library's conversion (wrapping into unsigned targets);
// a float is truncated toward zero and must fit the target; booleans are 0 and 1;
// anything else raises the library's type_error 302.
template<class Integer>
Integer readInteger(const nlohmann::json& value)
{
    static_assert(std::is_integral_v<Integer>, "readInteger reads whole numbers");
    if (value.is_number_float()) {
        const double number = std::trunc(value.get<double>());
        const double lowest = static_cast<double>(std::numeric_limits<Integer>::lowest());
        // max() + 1 is a power of two and exact as a double, unlike max() itself.
        const double beyond = std::ldexp(1.0, std::numeric_limits<Integer>::digits);
        if (!(number >= lowest && number < beyond)) {
            throw nlohmann::json::out_of_range::create(
                406, "number " + value.dump() + " does not fit the integer it is read into", &value);
        }
        return static_cast<Integer>(number);
    }
    return value.get<Integer>();
}

}  // namespace InputJson
