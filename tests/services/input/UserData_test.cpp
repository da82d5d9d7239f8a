#include "engine/services/input/UserData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/services/input/ControlsState.h"
#include "tests/services/input/TestSupport.h"
#include "tests/support/TempDirectory.h"

// Found by argument-dependent lookup from the assertions, so it lives beside UserData.
static bool operator==(const UserData& a, const UserData& b)
{
    return a.Controls == b.Controls && a.Fullscreen == b.Fullscreen && a.Mute == b.Mute;
}

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path)
{
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Settings in a config folder of the test's own.
class UserDataFile : public testing::Test {
protected:
    fs::path settingsFile() const { return config.path() / "Tavora" / "UserData.json"; }
    void writeSettings(const std::string& text) const { config.write("Tavora/UserData.json", text); }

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
    EXPECT_EQ(loaded.Controls.size(), 17u);
    EXPECT_EQ(log.count("Using default UserData" + settingsFile().string()), 1u);
}

TEST_F(UserDataFile, SaveThenLoadGivesBackTheSettings)
{
    UserData saved;
    saved.Controls.emplace(KeyInput{90}, ControlAction::Ok);
    saved.Controls.emplace(MouseButtonInput{1}, ControlAction::Back);
    saved.Controls.emplace(ControllerButtonInput{14}, ControlAction::Left);
    saved.Controls.emplace(ControllerZoneInput{1, {0.7f, 1.0f}}, ControlAction::Down);
    saved.Fullscreen = false;
    saved.Mute = true;

    // The folder does not exist yet: the first save creates it.
    ASSERT_FALSE(fs::exists(settingsFile().parent_path()));
    ASSERT_TRUE(SaveUserData(saved));
    EXPECT_EQ(LoadUserData(), saved);
    EXPECT_EQ(log.count("Using default UserData"), 0u);

    const std::string text = readFile(settingsFile());
    EXPECT_EQ(text.rfind("{\n    \"Controls\": [", 0), 0u) << text;
    EXPECT_NE(text.back(), '\n');
    // Only the settings file is left in the folder, no temporary beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(settingsFile().parent_path()), fs::directory_iterator()), 1);
}

TEST_F(UserDataFile, SaveReplacesAnEarlierFile)
{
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

class UserDataBadFile : public UserDataFile, public testing::WithParamInterface<BadFileCase> {};

TEST_P(UserDataBadFile, GivesTheDefaultsAndSaysSo)
{
    writeSettings(GetParam().text);
    EXPECT_EQ(LoadUserData(), defaultUserData());
    EXPECT_EQ(log.count("Using default UserData" + settingsFile().string()), 1u);
}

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

TEST_F(UserDataFile, DeeplyNestedFileGivesTheDefaultsAndSaysWhy)
{
    writeSettings(R"({"Fullscreen": false, "Extra": )" + std::string(300000, '[') + std::string(300000, ']') + "}");
    EXPECT_EQ(LoadUserData(), defaultUserData());
    EXPECT_EQ(log.count(settingsFile().string() + ": JSON data is nested deeper than 256 levels"), 1u);
}

TEST_F(UserDataFile, FolderThatCannotBeCreatedIsLoggedNotThrown)
{
    // A file where the config folder should be: no user, root included, can make a folder below it.
    const fs::path blocker = config.write("blocker", "");
    InputTestSupport::ScopedEnvironment blocked("XDG_CONFIG_HOME", blocker.string());
    bool saved = true;
    EXPECT_NO_THROW(saved = SaveUserData(defaultUserData()));
    EXPECT_FALSE(saved);
    EXPECT_EQ(log.count("<Error>"), 1u);
    EXPECT_EQ(log.count("UserData not saved"), 1u);
}

TEST_F(UserDataFile, FileThatCannotBeReplacedIsLoggedAndNoTemporaryIsLeft)
{
    fs::create_directories(settingsFile());  // a folder in the file's place
    EXPECT_FALSE(SaveUserData(defaultUserData()));
    EXPECT_EQ(log.count("UserData not saved"), 1u);
    EXPECT_EQ(std::distance(fs::directory_iterator(settingsFile().parent_path()), fs::directory_iterator()), 1);
    EXPECT_EQ(LoadUserData(), defaultUserData());
}

}  // namespace
