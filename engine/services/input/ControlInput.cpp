/*
 * Gives the input variant its equality, hash and JSON forms, and reads and writes the bindings
 * array built from them. Equality and hash must agree for the bindings map: a zone compares its
 * axis and both bounds while its hash uses the axis alone, so equal inputs always hash alike and
 * zones on one axis are told apart only by equality. Reading goes element by element through
 * readControlAction and readControlInput, whose checked integer and float readers refuse any
 * number the writer could not give back.
 */
#include "engine/services/input/ControlInput.h"

#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <type_traits>

#include "engine/core/JsonHelpers.h"

namespace {

// Indexed by the enum's value, so the order must follow ControlAction: index 2 is "Up" because Up
// is 2.
constexpr std::array<const char*, controlActionCount> actionNames{"Ok", "Back", "Up", "Down", "Left", "Right"};

constexpr std::uint64_t fnvOffsetBasis = 14695981039346656037ull;
constexpr std::uint64_t fnvPrime = 1099511628211ull;
// Any fixed odd value; it only has to move zones away from buttons of the same number.
constexpr std::uint64_t zoneHashConstant = 0x9e3779b97f4a7c15ull;

// Folds the number in byte by byte, lowest byte first, so all eight bytes reach the hash even for
// small numbers.
std::uint64_t fnv1a(std::uint64_t number)
{
    std::uint64_t hash = fnvOffsetBasis;
    for (int byte = 0; byte < 8; ++byte) {
        hash ^= (number >> (8 * byte)) & 0xffu;
        hash *= fnvPrime;
    }
    return hash;
}

// A bound beyond float's range would be kept as infinity, which the settings file
// cannot hold (it is written as null), so the next start would refuse the whole file.
// Such a bound is refused here, as an integer that does not fit is.
float readRangeBound(const nlohmann::json& value)
{
    const double number = value.get<double>();
    // Written as a negated comparison so that a NaN, which fails every comparison, is refused too;
    // 1e39 exceeds float's largest value and throws, 3e38 passes.
    if (!(std::fabs(number) <= static_cast<double>(std::numeric_limits<float>::max()))) {
        throw nlohmann::json::out_of_range::create(
            406, "number " + value.dump() + " does not fit the float it is read into", &value);
    }
    return static_cast<float>(number);
}

// {"x": lower, "y": upper} or [lower, upper].
glm::vec2 readRange(const nlohmann::json& value)
{
    // An array needs at least two elements and an object both keys; at() throws otherwise.
    if (value.is_array())
        return glm::vec2(readRangeBound(value.at(0)), readRangeBound(value.at(1)));
    return glm::vec2(readRangeBound(value.at("x")), readRangeBound(value.at("y")));
}

}  // namespace

bool operator==(const KeyInput& a, const KeyInput& b) { return a.key == b.key; }
bool operator==(const MouseButtonInput& a, const MouseButtonInput& b) { return a.button == b.button; }
bool operator==(const ControllerButtonInput& a, const ControllerButtonInput& b) { return a.button == b.button; }
bool operator==(const ControllerZoneInput& a, const ControllerZoneInput& b)
{
    return a.axis == b.axis && a.range.x == b.range.x && a.range.y == b.range.y;
}

std::size_t ControlInputHash::operator()(const ControlInput& input) const
{
    return std::visit(
        [](const auto& kind) -> std::size_t {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, KeyInput>) {
                // Widened with its sign, so key -1 hashes as eight 0xff bytes.
                return fnv1a(static_cast<std::uint64_t>(static_cast<std::int64_t>(kind.key)));
            } else if constexpr (std::is_same_v<Kind, ControllerZoneInput>) {
                // The XOR keeps a zone off the button of the same number: button 0 hashes to
                // fnv1a(0), zone axis 0 to fnv1a(0) with the constant mixed in.
                return fnv1a(kind.axis) ^ zoneHashConstant;
            } else {
                return fnv1a(kind.button);
            }
        },
        input);
}

const char* controlActionName(ControlAction action)
{
    const auto index = static_cast<std::size_t>(action);
    return index < actionNames.size() ? actionNames[index] : "";
}

void readControlAction(const nlohmann::json& value, ControlAction& action)
{
    const std::string name = value.get<std::string>();
    for (std::size_t index = 0; index < actionNames.size(); ++index) {
        if (name == actionNames[index]) {
            action = static_cast<ControlAction>(index);
            return;
        }
    }
}

nlohmann::json writeControlAction(ControlAction action)
{
    return controlActionName(action);
}

void readControlInput(const nlohmann::json& value, ControlInput& input)
{
    const std::string type = value.at("Type").get<std::string>();
    if (type == "KeyInput") {
        input = KeyInput{readJsonInteger<std::int32_t>(value.at("Key"), "a key code")};
    } else if (type == "MouseButtonInput") {
        input = MouseButtonInput{readJsonInteger<std::uint64_t>(value.at("Button"), "a mouse button")};
    } else if (type == "ControllerButtonInput") {
        input = ControllerButtonInput{readJsonInteger<std::uint64_t>(value.at("Button"), "a gamepad button")};
    } else if (type == "ControllerZoneInput") {
        // Both the axis and the range are read before input is assigned, so a throw leaves input
        // as it was.
        ControllerZoneInput zone;
        zone.axis = readJsonInteger<std::uint64_t>(value.at("Axis"), "a gamepad axis");
        zone.range = readRange(value.at("Range"));
        input = zone;
    }
}

nlohmann::json writeControlInput(const ControlInput& input)
{
    return std::visit(
        [](const auto& kind) -> nlohmann::json {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, KeyInput>) {
                return {{"Type", "KeyInput"}, {"Key", kind.key}};
            } else if constexpr (std::is_same_v<Kind, MouseButtonInput>) {
                return {{"Type", "MouseButtonInput"}, {"Button", kind.button}};
            } else if constexpr (std::is_same_v<Kind, ControllerButtonInput>) {
                return {{"Type", "ControllerButtonInput"}, {"Button", kind.button}};
            } else {
                return {{"Type", "ControllerZoneInput"}, {"Axis", kind.axis}, {"Range", kind.range}};
            }
        },
        input);
}

ControlBindings readBindings(const nlohmann::json& value)
{
    if (!value.is_array())
        throw std::runtime_error("Not an array!");

    ControlBindings bindings;
    for (const nlohmann::json& element : value) {
        // These are what an element keeps when its "Type" or action name names nothing: key code 0
        // and Ok.
        ControlInput input = KeyInput{0};
        ControlAction action = ControlAction::Ok;
        // The action is read before the input, so an element wrong in both raises the action's
        // error first.
        readControlAction(element.at("Input"), action);
        readControlInput(element.at("Raw"), input);
        // emplace leaves an existing equal input in place, so of two elements binding the same key
        // only the first's action is kept.
        bindings.emplace(input, action);
    }
    return bindings;
}

nlohmann::json writeBindings(const ControlBindings& bindings)
{
    nlohmann::json array = nlohmann::json::array();
    // Map order, so the array's order after a write and read need not match the file's.
    for (const auto& [input, action] : bindings)
        array.push_back({{"Raw", writeControlInput(input)}, {"Input", writeControlAction(action)}});
    return array;
}
