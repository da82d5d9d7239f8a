/*
 * These tests drive the sound system end to end on an audio device that mixes into memory, so what
 * a player would hear is measured as the RMS of rendered samples. Each test writes a sound list
 * into its own temporary folder. It runs the Initialize phase through start(), then plays, groups,
 * loops, suspends or shuts down, and checks the audible result along with what went to stdout,
 * stderr and the log file. The fixture's members are initialised in declaration order: the folder
 * exists before the working directory moves into it, and the sound system is built last. The log
 * file is closed before and after each test.
 */
#include "engine/services/sound/SoundSystem.h"

#include "engine/core/Logger.h"
#include "tests/platform/ToneFile.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using Platform::AudioDevice;
using Platform::AudioGroup;
using TestSupport::rms;

// Used both to open the rendering device and to size renders: sampleRate / 100 is 441 frames (10
// ms), and sampleRate / 10 is 4410 frames (100 ms).
constexpr int sampleRate = 44100;

// getline drops each '\n', so "a\nb\n" gives {"a", "b"}, and empty text gives no lines.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Matches do not overlap, because the search resumes past each match: "aaaa" holds "aa" twice, not
// three times.
std::size_t countOf(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// Works in a folder of its own: "Data/sounds.json" and the tones live there, the log too.
// The sound system mixes into memory, so tests hear what a player would.
class SoundSystemTest : public ::testing::Test {
protected:
    // The two tones differ in length: the 0.1 s one ends within any half-second render, while the
    // 2 s one outlasts every check.
    SoundSystemTest() : workingDirectory(folder.path())
    {
        closeLogFile();
        std::filesystem::create_directories(folder.path() / "Data");
        TestSupport::writeTone(folder.path() / "short.wav", 0.1);
        TestSupport::writeTone(folder.path() / "long.wav", 2.0);
    }

    ~SoundSystemTest() override { closeLogFile(); }

    void writeList(const std::string& json) { folder.write("Data/sounds.json", json); }

    // Runs phase 0 with the given list; returns standard output and error.
    std::pair<std::string, std::string> start(const std::string& json)
    {
        // The list must be in place first, because Initialize reads Data/sounds.json relative to
        // the temporary folder.
        writeList(json);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        sound->run(Core::Phases::Initialize);
        std::string out = testing::internal::GetCapturedStdout();
        return {out, testing::internal::GetCapturedStderr()};
    }

    void startWithStandardList()
    {
        // "beep" is short, "tune" is long and looping, and "hum" is long without looping; tests
        // choose among them by how long a sound lasts.
        start(R"({"sounds": [{"name": "beep", "filePath": "short.wav"},
                             {"name": "tune", "filePath": "long.wav", "loop": true},
                             {"name": "hum", "filePath": "long.wav"}]})");
    }

    double loudness()
    {
        AudioDevice& device = sound->audioDevice();
        // The first 441 frames are rendered and thrown away, and the RMS of the next 4410 frames
        // is the result.
        device.render(sampleRate / 100);
        return rms(device.render(sampleRate / 10));
    }

    std::string logText() { return readFile(currentLogFilePath()); }

    TestSupport::TempDirectory folder;
    TestSupport::ScopedWorkingDirectory workingDirectory;
    // A test may replace this before calling start(), as the no-device test does, to give the
    // system a different device setup.
    std::shared_ptr<SoundSystem> sound = std::make_shared<SoundSystem>(
        std::make_shared<Core::EntityManager>(),
        [](AudioDevice& device, int channels) { return device.initRendering(channels, sampleRate); });
};

TEST_F(SoundSystemTest, PhaseZeroLoadsTheListAndReportsEverySound)
{
    // "noPath", which has no filePath, and the bare string are skipped without any output. The
    // missing file produces two error lines. The second "beep" loads again, and the text after the
    // closing brace does not stop parsing.
    auto [out, err] = start(R"({"sounds": [
        {"name": "beep", "filePath": "short.wav"},
        {"name": "tune", "filePath": "long.wav", "loop": true},
        {"name": "noPath"},
        "not an entry",
        {"name": "gone", "filePath": "missing.wav"},
        {"name": "beep", "filePath": "long.wav"}
    ]} trailing text is ignored)");
    EXPECT_EQ(linesOf(out), (std::vector<std::string>{
                                "Loaded sound: beep from file: short.wav",
                                "Loaded sound: tune from file: long.wav",
                                "Loaded sound: beep from file: long.wav",
                            }));
    EXPECT_EQ(linesOf(err), (std::vector<std::string>{
                                "Failed to load sound: gone from file: missing.wav",
                                "Failed to load sound: gone",
                            }));
    EXPECT_TRUE(sound->findSound("beep"));
    EXPECT_TRUE(sound->findSound("tune"));
    EXPECT_FALSE(sound->findSound("noPath"));
    EXPECT_FALSE(sound->findSound("gone"));
    EXPECT_EQ(sound->run(Core::Phases::Update), Core::SystemStatus::Continue);
}

TEST_F(SoundSystemTest, SameNameTwiceKeepsTheLaterSound)
{
    // The later entry replaces the earlier one: after half a second plus 10 ms, only the 2 s tone
    // can still be heard.
    start(R"({"sounds": [{"name": "beep", "filePath": "short.wav"}, {"name": "beep", "filePath": "long.wav"}]})");
    sound->playSound("beep", "");
    sound->audioDevice().render(sampleRate / 2);
    EXPECT_GT(loudness(), 0.1) << "the two-second tone plays, not the short one";
}

TEST_F(SoundSystemTest, ListAsAnObjectIsReadByItsValues)
{
    // When "sounds" is an object, its values are read as entries and its keys are ignored.
    auto [out, err] = start(R"({"sounds": {"first": {"name": "beep", "filePath": "short.wav"}}})");
    EXPECT_EQ(out, "Loaded sound: beep from file: short.wav\n");
    EXPECT_TRUE(err.empty());
}

TEST_F(SoundSystemTest, UnusableListsAreReportedAndLoadNothing)
{
    struct Case {
        const char* name;
        const char* json;  // null: no file at all
        std::string expectedError;
    };
    // 300000 levels of brackets is far beyond the 256-level limit that the expected message names.
    const std::string deepEntry =
        R"({"sounds": [{"name": "beep", "filePath": "short.wav", "deep": )" + std::string(300000, '[') +
        std::string(300000, ']') + "}]}";
    // Every case must fail, print nothing to stdout and write exactly one stderr line. 1e309
    // overflows a double, which nlohmann reports as out_of_range.406.
    const Case cases[] = {
        {"number too large for a double", R"({"sounds": [{"name": "beep", "filePath": "short.wav", "loop": 1e309}]})",
         "JSON parsing error: Data/case.json: [json.exception.out_of_range.406]"},
        {"nested too deep", deepEntry.c_str(),
         "JSON parsing error: Data/case.json: JSON data is nested deeper than 256 levels\n"},
        {"missing file", nullptr, "Failed to open JSON file: Data/none.json\n"},
        {"syntax error", R"({"sounds": [)", "JSON parsing error: Data/case.json: [json.exception.parse_error.101]"},
        {"not an object", R"([{"name": "beep", "filePath": "short.wav"}])",
         "JSON file does not contain a 'sounds' array: Data/case.json\n"},
        {"no sounds key", R"({"sound": []})", "JSON file does not contain a 'sounds' array: Data/case.json\n"},
        {"sounds is a number", R"({"sounds": 3})", "JSON file does not contain a 'sounds' array: Data/case.json\n"},
    };
    for (const Case& entry : cases) {
        // The missing-file case reads a path that no case ever writes.
        const std::string path = entry.json ? "Data/case.json" : "Data/none.json";
        if (entry.json) {
            folder.write(path, entry.json);
        }
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(sound->loadSounds(path)) << entry.name;
        EXPECT_TRUE(testing::internal::GetCapturedStdout().empty()) << entry.name;
        const std::string err = testing::internal::GetCapturedStderr();
        // Only the prefix is compared, because the library's message continues after the error id.
        EXPECT_EQ(err.substr(0, entry.expectedError.size()), entry.expectedError) << entry.name;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << entry.name;
        EXPECT_FALSE(sound->findSound("beep")) << entry.name;
    }
}

TEST_F(SoundSystemTest, WronglyTypedEntryIsSkippedWithAnErrorAndTheRestLoad)
{
    // Each wrongly typed field rejects its whole entry. "badLoop" fails on its loop value even
    // though its file exists. The 100000-character note and the 200-deep note (under the 256
    // limit, so the document still parses) make the error text large.
    auto [out, err] = start(R"({"sounds": [
        {"name": 5, "filePath": "short.wav"},
        {"name": "badPath", "filePath": true},
        {"name": "badLoop", "filePath": "short.wav", "loop": "yes"},
        {"name": "beep", "filePath": "short.wav"},
        {"name": "wide", "filePath": 1, "note": ")" + std::string(100000, 'x') + R"("},
        {"name": "deep", "filePath": 1, "note": )" + std::string(200, '[') + std::string(200, ']') + R"(}
    ]})");
    EXPECT_EQ(out, "Loaded sound: beep from file: short.wav\n");
    const auto errors = linesOf(err);
    // Five bad entries give exactly five lines.
    ASSERT_EQ(errors.size(), 5u);
    for (const std::string& line : errors) {
        // rfind with a start position of 0 only matches at the start, so this checks a prefix.
        EXPECT_EQ(line.rfind("Skipped sound entry ", 0), 0u) << line.substr(0, 200);
        EXPECT_NE(line.find(" of Data/sounds.json: "), std::string::npos) << line.substr(0, 200);
        EXPECT_NE(line.find("type_error"), std::string::npos) << line.substr(0, 200);
        // The entry is shown in short, however large it is.
        EXPECT_LT(line.size(), 300u) << line.substr(0, 200);
    }
    EXPECT_FALSE(sound->findSound("badLoop"));
    EXPECT_TRUE(sound->findSound("beep"));
}

TEST_F(SoundSystemTest, PlayingInAGroupMovesTheChannelThereAndSaysSo)
{
    startWithStandardList();
    testing::internal::CaptureStdout();
    sound->createChannelGroup("Effects");
    sound->playSound("hum", "Effects");
    sound->playSound("beep", "");
    EXPECT_EQ(linesOf(testing::internal::GetCapturedStdout()),
              (std::vector<std::string>{"Created channel group: Effects",
                                        "Playing sound: hum on channel group: Effects", "Playing sound: beep"}));
    AudioDevice& device = sound->audioDevice();
    const AudioGroup effects = *sound->findChannelGroup("Effects");
    // "hum" moved into Effects, while "beep", played with no group, stays on the master group: one
    // channel in each.
    EXPECT_EQ(device.channelCount(effects), 1);
    EXPECT_EQ(device.channelCount(device.masterGroup()), 1);
    EXPECT_GT(loudness(), 0.1);
}

TEST_F(SoundSystemTest, GroupVolumeScalesItsSounds)
{
    startWithStandardList();
    sound->createChannelGroup("Music");
    sound->playSound("tune", "Music");
    const double full = loudness();
    ASSERT_GT(full, 0.1);
    sound->setGroupVolume("Music", 0.5f);
    // Half the group volume halves the RMS, within 0.02.
    EXPECT_NEAR(loudness() / full, 0.5, 0.02);
    sound->setGroupVolume("Music", 0.0f);
    EXPECT_LT(loudness(), 1e-4);
}

TEST_F(SoundSystemTest, GroupLoopingActsOnTheChannelsPlayingThereNow)
{
    startWithStandardList();
    sound->createChannelGroup("Walk");
    sound->playSound("beep", "Walk");
    // Looping applies to the channels already in the group: a 0.1 s beep is still sounding after
    // half a second and an Update.
    sound->setGroupLooping("Walk", true);
    sound->audioDevice().render(sampleRate / 2);
    sound->run(Core::Phases::Update);
    EXPECT_GT(loudness(), 0.1) << "a 0.1 s sound still sounds after half a second";

    sound->playSound("beep", "Walk");  // played after the call: not looping
    AudioDevice& device = sound->audioDevice();
    const AudioGroup walk = *sound->findChannelGroup("Walk");
    ASSERT_EQ(device.channelCount(walk), 2);
    EXPECT_TRUE(device.isLooping(device.channelAt(walk, 0)));
    EXPECT_FALSE(device.isLooping(device.channelAt(walk, 1)));

    sound->setGroupLooping("Walk", false);
    // A quarter second ends both beeps, the first no longer looping and the second too short to
    // last, and the next Update releases them.
    device.render(sampleRate / 4);
    sound->run(Core::Phases::Update);
    EXPECT_EQ(device.channelCount(walk), 0) << "phase 3 releases finished channels";
    EXPECT_LT(loudness(), 1e-4);

    sound->setGroupLooping("Walk", true);  // nothing left to loop
    EXPECT_LT(loudness(), 1e-4);
}

TEST_F(SoundSystemTest, SuspendsAreCountedAndOnlyTheLastResumeRestoresSound)
{
    startWithStandardList();
    sound->playSound("tune", "");
    ASSERT_GT(loudness(), 0.1);

    // Two suspends need two resumes. The log shows one suspend message and one resume message, so
    // only the first suspend and the last resume write anything.
    sound->suspend();
    sound->suspend();
    sound->resume();
    EXPECT_EQ(sound->suspendCount(), 1);
    EXPECT_LT(loudness(), 1e-4);
    sound->resume();
    EXPECT_EQ(sound->suspendCount(), 0);
    EXPECT_GT(loudness(), 0.1);

    const std::string log = logText();
    EXPECT_EQ(countOf(log, "<Message> ["), 2u);
    EXPECT_EQ(countOf(log, "Suspended fmod"), 1u);
    EXPECT_EQ(countOf(log, "Resumed fmod"), 1u);
}

TEST_F(SoundSystemTest, ResumeWithoutSuspendChangesNothing)
{
    startWithStandardList();
    sound->resume();
    EXPECT_EQ(sound->suspendCount(), 0);
    // A resume with nothing suspended leaves the master volume at 1 and the count at 0, and a
    // later suspend still silences the master.
    EXPECT_FLOAT_EQ(sound->audioDevice().volume(sound->audioDevice().masterGroup()), 1.0f);
    EXPECT_EQ(countOf(logText(), "Resumed fmod"), 0u);
    sound->suspend();
    EXPECT_EQ(sound->suspendCount(), 1) << "a stray resume does not bank a later suspend";
    EXPECT_FLOAT_EQ(sound->audioDevice().volume(sound->audioDevice().masterGroup()), 0.0f);
}

TEST_F(SoundSystemTest, UnknownNamesAreWarnedOnceAndPlayNothing)
{
    startWithStandardList();
    sound->createChannelGroup("Effects");
    testing::internal::CaptureStdout();
    // Every request still prints its "Playing" line, yet the log warns about the unknown name only
    // once.
    sound->playSound("nope", "Effects");
    sound->playSound("nope", "Effects");
    EXPECT_EQ(linesOf(testing::internal::GetCapturedStdout()),
              (std::vector<std::string>(2, "Playing sound: nope on channel group: Effects")));
    EXPECT_EQ(sound->audioDevice().channelCount(*sound->findChannelGroup("Effects")), 0);
    EXPECT_FALSE(sound->findSound("nope")) << "asking does not add the name";

    testing::internal::CaptureStdout();
    // With an unknown group, the sound plays on the master group, the volume and looping calls do
    // nothing, and all three calls together produce one warning.
    sound->playSound("beep", "NoSuchGroup");
    sound->setGroupVolume("NoSuchGroup", 0.5f);
    sound->setGroupLooping("NoSuchGroup", true);
    testing::internal::GetCapturedStdout();
    AudioDevice& device = sound->audioDevice();
    EXPECT_EQ(device.channelCount(device.masterGroup()), 1) << "an unknown group leaves the sound on the master group";

    const std::string log = logText();
    EXPECT_EQ(countOf(log, "Unknown sound: nope"), 1u);
    EXPECT_EQ(countOf(log, "Unknown channel group: NoSuchGroup"), 1u);
}

TEST_F(SoundSystemTest, ShutdownFreesEverySoundAndClosesTheOutput)
{
    startWithStandardList();
    sound->createChannelGroup("Music");
    sound->playSound("tune", "Music");
    // After shutdown, sound and group lookups fail and the device is silent. A later play only
    // prints its line.
    EXPECT_EQ(sound->run(Core::Phases::Shutdown), Core::SystemStatus::Continue);
    EXPECT_FALSE(sound->findSound("tune"));
    EXPECT_FALSE(sound->findChannelGroup("Music"));
    EXPECT_TRUE(sound->audioDevice().isSilent());
    testing::internal::CaptureStdout();
    sound->playSound("tune", "");
    testing::internal::GetCapturedStdout();
}

TEST_F(SoundSystemTest, WithoutAnAudioDeviceEverythingStillAnswers)
{
    // Opening a named device that does not exist fails, so the system runs with no output at all.
    sound = std::make_shared<SoundSystem>(std::make_shared<Core::EntityManager>(), [](AudioDevice& device, int channels) {
        return device.init(channels, "No Such Audio Device");
    });
    auto [out, err] = start(R"({"sounds": [{"name": "beep", "filePath": "short.wav"},
                                         {"name": "gone", "filePath": "missing.wav"}]})");
    EXPECT_EQ(out, "Loaded sound: beep from file: short.wav\n");
    // A missing file is still reported on two lines, and "beep" still counts as loaded with no
    // device to play it.
    EXPECT_EQ(countOf(err, "Failed to load sound: gone"), 2u);
    EXPECT_TRUE(sound->audioDevice().isSilent());

    testing::internal::CaptureStdout();
    sound->createChannelGroup("Music");
    sound->playSound("beep", "Music");
    sound->setGroupVolume("Music", 0.5f);
    sound->setGroupLooping("Music", true);
    sound->suspend();
    sound->resume();
    sound->run(Core::Phases::Update);
    sound->run(Core::Phases::Shutdown);
    // Suspend, resume, volume, looping and the Update and Shutdown phases add no stdout lines of
    // their own.
    EXPECT_EQ(linesOf(testing::internal::GetCapturedStdout()),
              (std::vector<std::string>{"Created channel group: Music", "Playing sound: beep on channel group: Music"}));
    // The missing device is noted in the log once, not on every call.
    EXPECT_EQ(countOf(logText(), "Sound is off: "), 1u);
}

}  // namespace
