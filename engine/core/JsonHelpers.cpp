#include "engine/core/JsonHelpers.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "engine/core/FileReading.h"
#include "engine/core/Logger.h"

namespace {

std::uint16_t readCellComponent(const nlohmann::json& json) {
    return readJsonInteger<std::uint16_t>(json, "a 16-bit vector component");
}

nlohmann::json parseChecked(const std::string& text, const std::string& path) {
    // The library's parser keeps its own stack on the heap and its values are freed
    // without recursion, so parsing first and checking afterwards is safe.
    nlohmann::json value = nlohmann::json::parse(text);
    checkJsonDepth(value, path);
    return value;
}

// How many levels describeJson shows before writing [...] or {...}.
constexpr int describedLevels = 4;

std::string dumpForMessage(const nlohmann::json& value) {
    // A string cut short may end inside a UTF-8 sequence; replacing it beats throwing.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void appendDescription(std::string& out, const nlohmann::json& value, int levelsLeft, std::size_t maxCharacters) {
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        out += dumpForMessage(text.size() > maxCharacters ? nlohmann::json(text.substr(0, maxCharacters)) : value);
        return;
    }
    if (!value.is_structured()) {
        out += dumpForMessage(value);
        return;
    }
    const bool array = value.is_array();
    if (value.empty() || levelsLeft == 0) {
        out += array ? (value.empty() ? "[]" : "[...]") : (value.empty() ? "{}" : "{...}");
        return;
    }
    out += array ? '[' : '{';
    for (auto element = value.begin(); element != value.end() && out.size() <= maxCharacters; ++element) {
        if (element != value.begin()) {
            out += ',';
        }
        if (!array) {
            appendDescription(out, nlohmann::json(element.key()), 0, maxCharacters);
            out += ':';
        }
        appendDescription(out, element.value(), levelsLeft - 1, maxCharacters);
    }
    out += array ? ']' : '}';
}

}  // namespace

void checkJsonDepth(const nlohmann::json& value, const std::string& source) {
    struct Pending {
        const nlohmann::json* value;
        std::size_t depth;
    };
    std::vector<Pending> pending;
    auto visit = [&](const nlohmann::json& element, std::size_t depth) {
        if (!element.is_structured()) {
            return;
        }
        if (depth > maxJsonDepth) {
            throw std::runtime_error(source + ": JSON data is nested deeper than " + std::to_string(maxJsonDepth) +
                                     " levels");
        }
        pending.push_back(Pending{&element, depth});
    };
    visit(value, 1);
    while (!pending.empty()) {
        const Pending container = pending.back();
        pending.pop_back();
        for (const nlohmann::json& element : *container.value) {
            visit(element, container.depth + 1);
        }
    }
}

std::string describeJson(const nlohmann::json& value, std::size_t maxCharacters) {
    std::string out;
    appendDescription(out, value, describedLevels, maxCharacters);
    if (out.size() <= maxCharacters) {
        return out;
    }
    std::size_t cut = maxCharacters;
    // Back up to the start of a UTF-8 sequence rather than split one.
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    out.resize(cut);
    return out + "...";
}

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
    return parseChecked(*text, path);
}

nlohmann::json loadJsonFileOrThrow(const std::string& path) {
    const std::optional<std::string> text = readWholeFile(path);
    if (!text) {
        throw std::runtime_error(path + " failed to open");
    }
    return parseChecked(*text, path);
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
