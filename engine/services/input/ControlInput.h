// The six abstract actions the game is played with, the physical inputs that can
// drive them (key, mouse button, gamepad button, gamepad axis range), the map of
// bindings from input to action, and the JSON forms of all three.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <variant>

#include <glm/vec2.hpp>
#include <nlohmann/json.hpp>

enum class ControlAction : std::int32_t {
    Ok = 0,
    Back = 1,
    Up = 2,
    Down = 3,
    Left = 4,
    Right = 5,
};

constexpr std::size_t controlActionCount = 6;

struct KeyInput {
    std::int32_t key = 0;  // GLFW key code
};

struct MouseButtonInput {
    std::uint64_t button = 0;  // GLFW mouse button number
};

struct ControllerButtonInput {
    std::uint64_t button = 0;  // GLFW gamepad button index: 0 A, 1 B, 2 X, 3 Y, ... 14 D-pad left
};

// Down while the axis value v satisfies range.x <= v <= range.y.
struct ControllerZoneInput {
    std::uint64_t axis = 0;  // GLFW gamepad axis index: 0 left stick x, 1 left stick y (down positive)
    glm::vec2 range{0.0f, 0.0f};
};

bool operator==(const KeyInput& a, const KeyInput& b);
bool operator==(const MouseButtonInput& a, const MouseButtonInput& b);
bool operator==(const ControllerButtonInput& a, const ControllerButtonInput& b);
bool operator==(const ControllerZoneInput& a, const ControllerZoneInput& b);

using ControlInput = std::variant<KeyInput, MouseButtonInput, ControllerButtonInput, ControllerZoneInput>;

// FNV-1a over the eight bytes of the input's number; a zone mixes in a constant
// and leaves its range out, so zones on one axis share a bucket.
struct ControlInputHash {
    std::size_t operator()(const ControlInput& input) const;
};

using ControlBindings = std::unordered_map<ControlInput, ControlAction, ControlInputHash>;

// "Ok", "Back", "Up", "Down", "Left", "Right".
const char* controlActionName(ControlAction action);

// The value must be a string (else the library's type_error); a string that names
// no action leaves `action` as it was.
void readControlAction(const nlohmann::json& value, ControlAction& action);
nlohmann::json writeControlAction(ControlAction action);

// {"Type": "KeyInput", "Key": ...} and the like. "Type" and the keys of its kind are
// required; a "Type" that names no kind leaves `input` as it was. A number that its
// member cannot hold (a float key code or range bound out of range) raises the library's
// out_of_range 406, so nothing is read that could not be written back.
void readControlInput(const nlohmann::json& value, ControlInput& input);
nlohmann::json writeControlInput(const ControlInput& input);

// An array of {"Raw": input, "Input": action name}; the first of several equal inputs
// wins. A value that is not an array throws std::runtime_error "Not an array!".
ControlBindings readBindings(const nlohmann::json& value);
nlohmann::json writeBindings(const ControlBindings& bindings);
