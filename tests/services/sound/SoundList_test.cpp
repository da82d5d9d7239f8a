// The game's own sound list, Data/sounds.json, against the names the code plays and the
// sound recipes the build turns into Assets/<name>.wav.
#include "engine/services/sound/SoundSystem.h"

#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

namespace {

// Paths are rooted at the source tree rather than the working directory, so these tests read the
// checked-in list wherever they run.
const std::filesystem::path sourceDir = TAVORA_SOURCE_DIR;

nlohmann::json soundList()
{
    std::ifstream file(sourceDir / "Data/sounds.json");
    // nlohmann::json::parse throws on unreadable or malformed input, so a broken list fails the
    // test with an exception rather than a mismatch.
    return nlohmann::json::parse(file);
}

TEST(SoundListTest, ListsEverySoundTheGamePlaysAndLoopsTheBackgroundSounds)
{
    const nlohmann::json list = soundList();
    // Each listed name maps to its loop flag, and a missing "loop" key counts as false; a name
    // listed twice keeps its later flag.
    std::map<std::string, bool> listed;
    for (const auto& entry : list.at("sounds")) {
        listed[entry.at("name").get<std::string>()] = entry.value("loop", false);
    }
    const char* played[] = {"game_loop", "walk",     "Fanfare",         "ticking",  "ButtonHover",
                            "ButtonPress", "pickup", "inventory_full",  "dropoff",  "fireOrderComplete",
                            "trashbin",  "incorrect_order", "axe_throw", "axe_hit"};
    for (const char* name : played) {
        EXPECT_TRUE(listed.count(name)) << name;
    }
    // A listed sound must loop exactly when it is one of the three background names; "menu_loop"
    // may be listed even though it is not in the played list.
    for (const auto& [name, loop] : listed) {
        const bool background = name == "game_loop" || name == "walk" || name == "menu_loop";
        EXPECT_EQ(loop, background) << name;
    }
}

TEST(SoundListTest, EveryListedFileIsMadeFromARecipeAndEveryRecipeIsListed)
{
    std::set<std::string> recipes;
    // Only ".sox" files count, and the stem is the sound's name, so assets/sounds/walk.sox stands
    // for "walk".
    for (const auto& file : std::filesystem::directory_iterator(sourceDir / "assets/sounds")) {
        if (file.path().extension() == ".sox") {
            recipes.insert(file.path().stem().string());
        }
    }
    const nlohmann::json list = soundList();
    std::set<std::string> listed;
    for (const auto& entry : list.at("sounds")) {
        const std::string name = entry.at("name");
        // "walk" must point at "Assets/walk.wav", the file its recipe becomes.
        EXPECT_EQ(entry.at("filePath").get<std::string>(), "Assets/" + name + ".wav");
        listed.insert(name);
    }
    // Comparing whole sets fails both ways: a listed sound with no recipe, or a recipe nobody
    // lists.
    EXPECT_EQ(listed, recipes);
}

// The build lays out bin/Data and bin/Assets before the tests run (scripts/test builds all).
TEST(SoundListTest, BuiltSoundsAllLoad)
{
    const std::filesystem::path runtime = std::filesystem::path(TAVORA_BINARY_DIR) / "bin";
    if (!std::filesystem::exists(runtime / "Assets/game_loop.wav")) {
        GTEST_SKIP() << "the sound assets are not built in " << runtime;
    }
    {
        // Declared before the sound system, so the sound system is destroyed first and the old
        // working directory comes back only after it; relative "Assets/..." paths in the list
        // resolve inside bin.
        TestSupport::ScopedWorkingDirectory working(runtime);
        SoundSystem sound(std::make_shared<Core::EntityManager>(),
                          [](Platform::AudioDevice& device, int channels) { return device.initRendering(channels, 44100); });
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // An empty stderr means no sound failed to load.
        EXPECT_TRUE(sound.loadSounds((sourceDir / "Data/sounds.json").string()));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        // Each entry must produce exactly one stdout line, as a successfully loaded sound does.
        EXPECT_EQ(static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n')), soundList().at("sounds").size());
        // The shutdown phase frees the loaded sounds before the system is destroyed at the end of
        // the block.
        sound.run(Core::Phases::Shutdown);
    }
}

}  // namespace
