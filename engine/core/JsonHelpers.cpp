#include "engine/core/JsonHelpers.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>

#include "engine/core/FileReading.h"
#include "engine/core/Logger.h"

namespace {

std::uint16_t readCellComponent(const nlohmann::json& json) {
    return readJsonInteger<std::uint16_t>(json, "a 16-bit vector component");
}

}  // namespace

std::int64_t truncateJsonFloat(const nlohmann::json& value, const std::string& what) {
    const double number = value.get<double>();
    const double limit = std::ldexp(1.0, 63);
    if (!(number >= -limit && number < limit)) {
        throw nlohmann::json::out_of_range::create(406, "number " + value.dump() + " does not fit " + what, &value);
    }
    return static_cast<std::int64_t>(number);
}

nlohmann::json loadJsonFile(const std::string& path) {
    const std::optional<std::string> text = readWholeFile(path);
    if (!text) {
        logError.log(path, " failed to open");
        return false;
    }
    return nlohmann::json::parse(*text);
}

nlohmann::json loadJsonFileOrThrow(const std::string& path) {
    const std::optional<std::string> text = readWholeFile(path);
    if (!text) {
        throw std::runtime_error(path + " failed to open");
    }
    return nlohmann::json::parse(*text);
}

namespace glm {

// Array elements are read with at(), so a short array raises out_of_range 401
// instead of being read past its end.
void from_json(const nlohmann::json& json, vec2& vector) {
    if (json.is_array()) {
        vector.x = json.at(0).get<float>();
        vector.y = json.at(1).get<float>();
        return;
    }
    vector.x = json.at("x").get<float>();
    vector.y = json.at("y").get<float>();
}

void to_json(nlohmann::json& json, const vec2& vector) {
    json = nlohmann::json::object();
    json["x"] = static_cast<double>(vector.x);
    json["y"] = static_cast<double>(vector.y);
}

void from_json(const nlohmann::json& json, u16vec2& vector) {
    if (json.is_array()) {
        vector.x = readCellComponent(json.at(0));
        vector.y = readCellComponent(json.at(1));
        return;
    }
    vector.x = readCellComponent(json.at("x"));
    vector.y = readCellComponent(json.at("y"));
}

void from_json(const nlohmann::json& json, vec4& colour) {
    if (json.is_array()) {
        colour.r = json.at(0).get<float>();
        colour.g = json.at(1).get<float>();
        colour.b = json.at(2).get<float>();
        colour.a = json.at(3).get<float>();
        return;
    }
    colour.r = json.at("R").get<float>();
    colour.g = json.at("G").get<float>();
    colour.b = json.at("B").get<float>();
    colour.a = json.at("A").get<float>();
}

}  // namespace glm
