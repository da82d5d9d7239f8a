/*
 * Tests reading control inputs and action names from JSON, the key ordering that keeps inputs of
 * each kind and zone range apart in a bindings map, and the round trip of that map through its
 * JSON text form. Parameterized cases pair one JSON text either with the input expected or with a
 * required exception. readControlInput writes into an existing ControlInput, so every case starts
 * from key 0; that is how the unknown-kind case shows that nothing was written.
 */
#include "engine/services/input/ControlInput.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>

#include "engine/services/input/ControlsState.h"

namespace {

using nlohmann::json;

// One well-formed input text, the name gtest prints for the case, and the ControlInput it must
// produce.
struct ReadCase {
    const char* name;
    const char* text;
    ControlInput expected;
};

class ControlInputRead : public testing::TestWithParam<ReadCase> {};

TEST_P(ControlInputRead, ReadsTheInputOfEachKind)
{
    ControlInput input = KeyInput{0};
    readControlInput(json::parse(GetParam().text), input);
    EXPECT_EQ(input, GetParam().expected);
}

// Keys read loosely: true gives 1, a float truncates toward zero (65.9 gives 65), and a negative
// key keeps its sign.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ControlInputRead,
    testing::Values(
        ReadCase{"Key", R"({"Type": "KeyInput", "Key": 87})", KeyInput{87}},
        ReadCase{"KeyFromBoolean", R"({"Type": "KeyInput", "Key": true})", KeyInput{1}},
        ReadCase{"KeyFromFloat", R"({"Type": "KeyInput", "Key": 65.9})", KeyInput{65}},
        ReadCase{"NegativeKey", R"({"Type": "KeyInput", "Key": -1})", KeyInput{-1}},
        ReadCase{"Mouse", R"({"Type": "MouseButtonInput", "Button": 1})", MouseButtonInput{1}},
        // A float reads as the integer it truncates to, which keeps the low bits as -1 does.
        ReadCase{"NegativeButtonFloat", R"({"Type": "MouseButtonInput", "Button": -1.5})",
                 MouseButtonInput{std::numeric_limits<std::uint64_t>::max()}},
        ReadCase{"PadButton", R"({"Type": "ControllerButtonInput", "Button": 14.0})", ControllerButtonInput{14}},
        ReadCase{"ZoneFromObject", R"({"Type": "ControllerZoneInput", "Axis": 1, "Range": {"x": -1, "y": -0.7}})",
                 ControllerZoneInput{1, {-1.0f, -0.7f}}},
        ReadCase{"ZoneFromArray", R"({"Type": "ControllerZoneInput", "Axis": 0, "Range": [0.7, 1]})",
                 ControllerZoneInput{0, {0.7f, 1.0f}}},
        // An unknown kind leaves the input as it was: key 0, which is never down.
        ReadCase{"UnknownKind", R"({"Type": "JoystickHat", "Hat": 2})", KeyInput{0}}),
    [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

// A text that readControlInput must refuse by throwing.
struct ErrorCase {
    const char* name;
    const char* text;
};

class ControlInputReadError : public testing::TestWithParam<ErrorCase> {};

// Any json::exception subtype counts, because the cases fail in different ways: a missing field, a
// wrong type, a number too large for its field, a short array.
TEST_P(ControlInputReadError, RaisesTheJsonLibrarysError)
{
    ControlInput input = KeyInput{0};
    EXPECT_THROW(readControlInput(json::parse(GetParam().text), input), json::exception);
}

INSTANTIATE_TEST_SUITE_P(
    Malformed, ControlInputReadError,
    testing::Values(ErrorCase{"NoType", R"({"Key": 87})"},
                    ErrorCase{"NoKey", R"({"Type": "KeyInput"})"},
                    ErrorCase{"KeyAsString", R"({"Type": "KeyInput", "Key": "87"})"},
                    ErrorCase{"KeyTooLarge", R"({"Type": "KeyInput", "Key": 1e20})"},
                    ErrorCase{"ButtonTooLarge", R"({"Type": "MouseButtonInput", "Button": 1e19})"},
                    ErrorCase{"ShortRange", R"({"Type": "ControllerZoneInput", "Axis": 0, "Range": [0.7]})"},
                    ErrorCase{"NoRange", R"({"Type": "ControllerZoneInput", "Axis": 0})"},
                    ErrorCase{"NotAnObject", R"([1, 2])"}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

// The third zone repeats the first's axis and range, so emplace keeps Right and the map holds five
// entries, while zones that differ only in their lower bound stay separate.
TEST(ControlInput, InputsOfDifferentKindsOrRangesAreDifferentKeys)
{
    ControlBindings bindings;
    bindings.emplace(KeyInput{0}, ControlAction::Ok);
    bindings.emplace(MouseButtonInput{0}, ControlAction::Back);
    bindings.emplace(ControllerButtonInput{0}, ControlAction::Up);
    bindings.emplace(ControllerZoneInput{0, {0.7f, 1.0f}}, ControlAction::Right);
    bindings.emplace(ControllerZoneInput{0, {0.5f, 1.0f}}, ControlAction::Left);
    bindings.emplace(ControllerZoneInput{0, {0.7f, 1.0f}}, ControlAction::Down);
    EXPECT_EQ(bindings.size(), 5u);
    EXPECT_EQ(bindings.at(ControllerZoneInput{0, {0.7f, 1.0f}}), ControlAction::Right);
}

// Names are case-sensitive: "right" is unknown and leaves the action at Right; a non-string throws
// type_error; each of the six actions written as a name reads back to itself.
TEST(ControlAction, ReadsNamesAndKeepsTheActionForUnknownOnes)
{
    ControlAction action = ControlAction::Back;
    readControlAction("Right", action);
    EXPECT_EQ(action, ControlAction::Right);
    readControlAction("right", action);
    EXPECT_EQ(action, ControlAction::Right);
    EXPECT_THROW(readControlAction(3, action), json::type_error);
    for (int index = 0; index < 6; ++index) {
        ControlAction written = static_cast<ControlAction>(index);
        ControlAction read = ControlAction::Ok;
        readControlAction(writeControlAction(written), read);
        EXPECT_EQ(read, written);
    }
}

// The defaults plus a negative key, a higher mouse button and a fractional zone go through dump(4)
// and parse and must read back equal.
TEST(Bindings, WriteThenReadGivesAnEqualMap)
{
    ControlBindings bindings = defaultBindings();
    bindings.emplace(KeyInput{-1}, ControlAction::Back);
    bindings.emplace(MouseButtonInput{7}, ControlAction::Left);
    bindings.emplace(ControllerZoneInput{5, {-0.25f, 0.125f}}, ControlAction::Down);
    // Through text, as the settings file stores them.
    const ControlBindings read = readBindings(json::parse(writeBindings(bindings).dump(4)));
    EXPECT_EQ(read, bindings);
}

TEST(Bindings, ReadsEachElementFromItsRawInputAndActionName)
{
    const ControlBindings read = readBindings(json::parse(R"([
        {"Raw": {"Type": "KeyInput", "Key": 32}, "Input": "Back"},
        {"Raw": {"Type": "KeyInput", "Key": 32}, "Input": "Ok"},
        {"Raw": {"Type": "NoSuchKind"}, "Input": "Left"},
        {"Raw": {"Type": "MouseButtonInput", "Button": 2}, "Input": "Jump"}
    ])"));
    ControlBindings expected;
    expected.emplace(KeyInput{32}, ControlAction::Back);         // the first of equal inputs wins
    expected.emplace(KeyInput{0}, ControlAction::Left);          // an unknown kind binds key 0
    expected.emplace(MouseButtonInput{2}, ControlAction::Ok);    // an unknown action name reads as "Ok"
    EXPECT_EQ(read, expected);
}

// An object is refused with a runtime_error carrying that message, even when it holds one valid
// binding; an element without Input throws json::out_of_range.
TEST(Bindings, RefusesAnythingButAnArray)
{
    try {
        readBindings(json::parse(R"({"Raw": {"Type": "KeyInput", "Key": 32}, "Input": "Ok"})"));
        FAIL() << "an object was read as bindings";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Not an array!");
    }
    EXPECT_THROW(readBindings(json::parse(R"([{"Raw": {"Type": "KeyInput", "Key": 32}}])")), json::out_of_range);
}

// Spot checks cover one keyboard, one mouse, one pad button and one stick-zone binding.
TEST(Bindings, DefaultsHoldTheSeventeenBindings)
{
    const ControlBindings bindings = defaultBindings();
    EXPECT_EQ(bindings.size(), 17u);
    EXPECT_EQ(bindings.at(KeyInput{87}), ControlAction::Up);
    EXPECT_EQ(bindings.at(KeyInput{256}), ControlAction::Back);
    EXPECT_EQ(bindings.at(MouseButtonInput{0}), ControlAction::Ok);
    EXPECT_EQ(bindings.at(ControllerButtonInput{1}), ControlAction::Back);
    // The extra parentheses stop the macro from splitting its arguments at the commas inside the
    // zone's braces.
    EXPECT_EQ(bindings.at((ControllerZoneInput{1, {-1.0f, -0.7f}})), ControlAction::Up);
}

}  // namespace
