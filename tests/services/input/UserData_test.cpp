/*
 * Checks how user settings (control bindings, fullscreen and mute) are loaded from and saved to a
 * JSON file below the folder that XDG_CONFIG_HOME names. Each test gets its own temporary config
 * folder, the variable pointed at it, and a capture of the log lines the code writes. The tests
 * cover the defaults when the file is missing or unreadable, exact round trips, a save rewriting
 * an older file, and a refused file being copied to a ".bad" name before defaults are used. They
 * also cover numeric edge values that must survive a load, save and load, very deep nesting, and
 * failures to create the folder or replace the file.
 */
#include "engine/services/input/UserData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>

#include "engine/services/input/ControlsState.h"
#include "tests/services/input/TestSupport.h"
#include "tests/support/TempDirectory.h"

// Found by argument-dependent lookup from the assertions, so it lives beside UserData.
static bool operator==(const UserData& a, const UserData& b)
{
    // Compares only the three settings, so EXPECT_EQ can check a loaded value against a saved one
    // or against the defaults.
    return a.Controls == b.Controls && a.Fullscreen == b.Fullscreen && a.Mute == b.Mute;
}

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path)
{
    std::ifstream file(path);
    // A file that cannot be opened reads as an empty string, because the stream is in a failed
    // state and the iterator starts at end.
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Settings in a config folder of the test's own.
class UserDataFile : public testing::Test {
protected:
    fs::path settingsFile() const { return config.path() / "Tavora" / "UserData.json"; }
    void writeSettings(const std::string& text) const { config.write("Tavora/UserData.json", text); }

    // Members are initialised in declaration order, so config must come before configHome, whose
    // initialiser reads config.path().
    TestSupport::TempDirectory config;
    InputTestSupport::ScopedEnvironment configHome{"XDG_CONFIG_HOME", config.path().string()};
    InputTestSupport::LogCapture log;
};

TEST_F(UserDataFile, LivesInTheTavoraFolderOfTheConfigFolder)
{
    EXPECT_EQ(userDataPath(), settingsFile());
}

TEST_F(UserDataFile, MissingFileGivesTheDefaultsAndOneLogLine)
{
    const UserData loaded = LoadUserData();
    EXPECT_EQ(loaded, defaultUserData());
    EXPECT_TRUE(loaded.Fullscreen);
    EXPECT_FALSE(loaded.Mute);
    // The defaults hold 17 bindings, so a change to the default set shows up here.
    EXPECT_EQ(loaded.Controls.size(), 17u);
    // The message must be followed directly by the settings path, and it must be logged exactly
    // once.
    EXPECT_EQ(log.count("Using default UserData" + settingsFile().string()), 1u);
    // Nothing to keep: no copy, and a first start is no cause for a warning.
    EXPECT_FALSE(fs::exists(settingsFile().parent_path()));
    EXPECT_EQ(log.count("<Warn>"), 0u);
}

TEST_F(UserDataFile, SaveThenLoadGivesBackTheSettings)
{
    UserData saved;
    saved.Controls.emplace(KeyInput{90}, ControlAction::Ok);
    saved.Controls.emplace(MouseButtonInput{1}, ControlAction::Back);
    saved.Controls.emplace(ControllerButtonInput{14}, ControlAction::Left);
    // Axis 1 with the range 0.7 to 1.0, which checks that a zone's float range round-trips through
    // the file.
    saved.Controls.emplace(ControllerZoneInput{1, {0.7f, 1.0f}}, ControlAction::Down);
    saved.Fullscreen = false;
    saved.Mute = true;

    // The folder does not exist yet: the first save creates it.
    ASSERT_FALSE(fs::exists(settingsFile().parent_path()));
    ASSERT_TRUE(SaveUserData(saved));
    EXPECT_EQ(LoadUserData(), saved);
    EXPECT_EQ(log.count("Using default UserData"), 0u);

    const std::string text = readFile(settingsFile());
    // rfind with position 0 is a starts-with test: the file opens with a brace, a newline, a
    // four-space indent and "Controls" as the first key.
    EXPECT_EQ(text.rfind("{\n    \"Controls\": [", 0), 0u) << text;
    // The saved text must end at its closing brace, with no trailing newline.
    EXPECT_NE(text.back(), '\n');
    // Only the settings file is left in the folder, no temporary beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(settingsFile().parent_path()), fs::directory_iterator()), 1);
}

TEST_F(UserDataFile, SaveReplacesAnEarlierFile)
{
    // The key "Extra" is unknown. The save rewrites the whole file from the settings, so the key
    // must be gone afterwards.
    writeSettings(R"({"Controls": [], "Fullscreen": true, "Mute": true, "Extra": 1})");
    UserData saved = defaultUserData();
    saved.Fullscreen = false;
    ASSERT_TRUE(SaveUserData(saved));
    EXPECT_EQ(LoadUserData(), saved);
    EXPECT_EQ(readFile(settingsFile()).find("Extra"), std::string::npos);
}

// Without "Controls" the game would start with no working input at all.
TEST_F(UserDataFile, FileWithoutControlsKeepsItsFlagsAndGetsTheDefaultBindings)
{
    // Only Fullscreen is given. Mute falls back to false and Controls to the default bindings, and
    // the file still counts as read, so the default-settings line is not logged.
    writeSettings(R"({"Fullscreen": false})");
    const UserData loaded = LoadUserData();
    EXPECT_EQ(loaded.Controls, defaultBindings());
    EXPECT_FALSE(loaded.Fullscreen);
    EXPECT_FALSE(loaded.Mute);
    EXPECT_EQ(log.count("Using default UserData"), 0u);
}

struct BadFileCase {
    const char* name;
    const char* text;
};

// Joins the fixture's folder, environment and log capture to a list of bad file texts.
class UserDataBadFile : public UserDataFile, public testing::WithParamInterface<BadFileCase> {};

TEST_P(UserDataBadFile, GivesTheDefaultsAndSaysSo)
{
    writeSettings(GetParam().text);
    EXPECT_EQ(LoadUserData(), defaultUserData());
    // Each bad text must fall back to the defaults and log the default-settings line naming the
    // file exactly once.
    EXPECT_EQ(log.count("Using default UserData" + settingsFile().string()), 1u);
}

// The case name becomes the test name, so each name must be a valid test identifier.
INSTANTIATE_TEST_SUITE_P(
    Files, UserDataBadFile,
    testing::Values(
        BadFileCase{"Empty", ""},
        BadFileCase{"Truncated", R"({"Controls": [{"Raw": {"Type": "KeyInput", "Key": 87}, "Inp)"},
        BadFileCase{"TextAfterTheValue", R"({"Fullscreen": false} {})"},
        BadFileCase{"TopLevelArray", R"([{"Fullscreen": false}])"},
        BadFileCase{"TopLevelNumber", "3"},
        BadFileCase{"MuteAsString", R"({"Controls": [], "Mute": "yes"})"},
        BadFileCase{"FullscreenAsNumber", R"({"Fullscreen": 0})"},
        BadFileCase{"ControlsAsObject", R"({"Controls": {}})"},
        // One malformed binding discards the valid ones too.
        BadFileCase{"BindingWithoutKey",
                    R"({"Controls": [{"Raw": {"Type": "KeyInput", "Key": 87}, "Input": "Up"},
                                     {"Raw": {"Type": "KeyInput"}, "Input": "Ok"}]})"}),
    [](const testing::TestParamInfo<BadFileCase>& info) { return info.param.name; });

// The save at exit writes the defaults over a file that could not be read; the user's
// own file is kept beside it first.
TEST_F(UserDataFile, UnreadableFileIsKeptBesideItWithAWarningBeforeTheDefaultsAreSaved)
{
    // The comma before the closing bracket makes this invalid JSON, the kind of text a hand edit
    // can leave.
    const std::string handEdited = R"({"Controls": [{"Raw": {"Type": "KeyInput", "Key": 90}, "Input": "Ok"},],
                                      "Fullscreen": false})";
    writeSettings(handEdited);
    const fs::path kept = config.path() / "Tavora" / "UserData.json.bad";
    // An earlier .bad copy is already present. The test expects it to be overwritten by the newly
    // refused text.
    config.write("Tavora/UserData.json.bad", "an older unreadable file");

    EXPECT_EQ(LoadUserData(), defaultUserData());
    EXPECT_EQ(readFile(kept), handEdited) << "the older copy is replaced";
    EXPECT_EQ(log.count("<Warn>"), 1u);
    EXPECT_EQ(log.count("Using default UserData" + settingsFile().string()), 1u);
    // The warning must name the path the refused file was copied to.
    EXPECT_EQ(log.count(kept.string()), 1u);

    // Saving the defaults replaces the unreadable file but must leave the .bad copy untouched.
    ASSERT_TRUE(SaveUserData(defaultUserData()));
    EXPECT_EQ(LoadUserData(), defaultUserData());
    EXPECT_EQ(readFile(kept), handEdited);
    // The defaults just written read back cleanly, so the warning count stays at the one from the
    // first load.
    EXPECT_EQ(log.count("<Warn>"), 1u) << "the saved defaults read back without a warning";
}

struct EdgeBinding {
    const char* name;
    const char* raw;  // the "Raw" object of one binding
    bool kept;        // read as it stands; otherwise refused, and the file with it
};

// Makes a failing case print its raw JSON instead of the struct's bytes.
void PrintTo(const EdgeBinding& binding, std::ostream* out)
{
    *out << binding.raw;
}

// What a start reads must survive the save at its exit: otherwise the next start
// refuses the file and the user's bindings are replaced by the defaults. A value no
// setting can hold is refused when read, so nothing is kept that cannot be written back.
class UserDataEdgeValue : public UserDataFile, public testing::WithParamInterface<EdgeBinding> {};

TEST_P(UserDataEdgeValue, LoadSaveLoadGivesTheSameSettings)
{
    // One binding to Left plus Mute true. The result shows whether the file was read (Mute true)
    // or replaced by the defaults (Mute false).
    writeSettings(std::string(R"({"Controls": [{"Raw": )") + GetParam().raw +
                  R"(, "Input": "Left"}], "Fullscreen": false, "Mute": true})");
    const UserData first = LoadUserData();
    // For a kept value, one binding and Mute true prove the file was read without falling back.
    if (GetParam().kept) {
        EXPECT_EQ(first.Controls.size(), 1u);
        EXPECT_TRUE(first.Mute);
        EXPECT_EQ(log.count("Using default UserData"), 0u);
    } else {
        // For a refused value, the whole file gives way to the defaults, with one warning saying
        // the value does not fit.
        EXPECT_EQ(first, defaultUserData());
        EXPECT_EQ(log.count("<Warn>"), 1u);
        EXPECT_EQ(log.count("does not fit"), 1u);
    }
    // Whatever the first load produced must be written and read back unchanged; the file text is
    // printed on failure.
    ASSERT_TRUE(SaveUserData(first));
    EXPECT_EQ(LoadUserData(), first) << readFile(settingsFile());
}

// Kept cases include integers beyond 32 bits, negative and float numbers where a key, button or
// axis is read, and ranges written as a two-element array or as an object with x and y. Only
// 1e+300 and -1e39, which lie beyond float's range, are refused.
INSTANTIATE_TEST_SUITE_P(
    Bindings, UserDataEdgeValue,
    testing::Values(
        EdgeBinding{"AxisOfThirtyTwoBits", R"({"Type": "ControllerZoneInput", "Axis": 4294967295, "Range": [0.7, 1]})",
                    true},
        EdgeBinding{"LargestAxis",
                    R"({"Type": "ControllerZoneInput", "Axis": 18446744073709551615, "Range": {"x": -1, "y": 1}})",
                    true},
        EdgeBinding{"NegativeAxisWraps", R"({"Type": "ControllerZoneInput", "Axis": -1, "Range": [0, 1]})", true},
        EdgeBinding{"AxisAsFloat", R"({"Type": "ControllerZoneInput", "Axis": 1.9, "Range": [0, 1]})", true},
        EdgeBinding{"LargestFloatRange",
                    R"({"Type": "ControllerZoneInput", "Axis": 0, "Range": [-3.4028234663852886e+38, 3.4028234663852886e+38]})",
                    true},
        EdgeBinding{"SmallestFloatRange", R"({"Type": "ControllerZoneInput", "Axis": 0, "Range": [-1e-45, 1e-45]})", true},
        EdgeBinding{"RangeBelowTheSmallestFloat", R"({"Type": "ControllerZoneInput", "Axis": 0, "Range": [1e-300, 0.1]})",
                    true},
        EdgeBinding{"NegativeZeroRange", R"({"Type": "ControllerZoneInput", "Axis": 1, "Range": [-0.0, 0.3333333333]})",
                    true},
        EdgeBinding{"LowestKey", R"({"Type": "KeyInput", "Key": -2147483648})", true},
        EdgeBinding{"KeyOfThirtyTwoBitsWraps", R"({"Type": "KeyInput", "Key": 4294967295})", true},
        EdgeBinding{"KeyAsBoolean", R"({"Type": "KeyInput", "Key": true})", true},
        EdgeBinding{"KeyAsFloat", R"({"Type": "KeyInput", "Key": -87.9})", true},
        EdgeBinding{"LargestMouseButton", R"({"Type": "MouseButtonInput", "Button": 18446744073709551615})", true},
        EdgeBinding{"NegativeGamepadButtonWraps", R"({"Type": "ControllerButtonInput", "Button": -1})", true},
        EdgeBinding{"RangeBeyondFloat",
                    R"({"Type": "ControllerZoneInput", "Axis": 4294967295, "Range": {"x": 0.5, "y": 1e+300}})", false},
        EdgeBinding{"NegativeRangeBeyondFloat", R"({"Type": "ControllerZoneInput", "Axis": 0, "Range": [-1e39, 0]})",
                    false},
        EdgeBinding{"KeyFloatBeyondThirtyTwoBitsWraps", R"({"Type": "KeyInput", "Key": 3e9})", true},
        EdgeBinding{"FloatButtonBelowZeroWraps", R"({"Type": "MouseButtonInput", "Button": -1.5})", true}),
    [](const testing::TestParamInfo<EdgeBinding>& info) { return info.param.name; });

TEST_F(UserDataFile, DeeplyNestedFileGivesTheDefaultsAndSaysWhy)
{
    // 300000 opening and closing brackets nest far past the 256-level limit that the expected
    // message names, and the load must refuse the file rather than fail.
    writeSettings(R"({"Fullscreen": false, "Extra": )" + std::string(300000, '[') + std::string(300000, ']') + "}");
    EXPECT_EQ(LoadUserData(), defaultUserData());
    EXPECT_EQ(log.count(settingsFile().string() + ": JSON data is nested deeper than 256 levels"), 1u);
}

TEST_F(UserDataFile, FolderThatCannotBeCreatedIsLoggedNotThrown)
{
    // A file where the config folder should be: no user, root included, can make a folder below it.
    const fs::path blocker = config.write("blocker", "");
    // Overrides the fixture's setting only within this test.
    InputTestSupport::ScopedEnvironment blocked("XDG_CONFIG_HOME", blocker.string());
    // Starts as true so that EXPECT_FALSE proves SaveUserData returned false, rather than the
    // assignment being skipped.
    bool saved = true;
    EXPECT_NO_THROW(saved = SaveUserData(defaultUserData()));
    EXPECT_FALSE(saved);
    EXPECT_EQ(log.count("<Error>"), 1u);
    EXPECT_EQ(log.count("UserData not saved"), 1u);
}

TEST_F(UserDataFile, FileThatCannotBeReplacedIsLoggedAndNoTemporaryIsLeft)
{
    // A directory at the settings path makes replacing the file fail.
    fs::create_directories(settingsFile());  // a folder in the file's place
    EXPECT_FALSE(SaveUserData(defaultUserData()));
    EXPECT_EQ(log.count("UserData not saved"), 1u);
    // That directory is the only entry left in the folder, so the failed save removed any
    // temporary it wrote.
    EXPECT_EQ(std::distance(fs::directory_iterator(settingsFile().parent_path()), fs::directory_iterator()), 1);
    // A directory in the file's place is read as no usable file, which gives the defaults.
    EXPECT_EQ(LoadUserData(), defaultUserData());
}

}  // namespace
