/*
 * Runs SoundTask records through the archetype manager against a real SoundSystem and checks what
 * a task prints and how many channels it leaves playing. The fixture writes a one-second tone and
 * a sounds list naming it "beep" into a temporary folder, makes that folder the working directory,
 * initialises the sound system and registers the task type. Each test then reads a record as
 * archetype "Task", calls the task it yields and counts the channels on the device's master group.
 */
#include "engine/services/sound/SoundTask.h"

#include "engine/core/Logger.h"
#include "engine/services/sound/SoundSystem.h"
#include "tests/platform/ToneFile.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

namespace {

using Platform::AudioDevice;

class SoundTaskTest : public ::testing::Test {
protected:
    // The working directory can take folder.path() here only because folder is declared before
    // workingDirectory and so is built first; swapping the two members would read a folder not yet
    // constructed.
    SoundTaskTest() : workingDirectory(folder.path())
    {
        closeLogFile();
        TestSupport::writeTone(folder.path() / "beep.wav", 1.0);
        folder.write("Data/sounds.json", R"({"sounds": [{"name": "beep", "filePath": "beep.wav"}]})");
        // Initialize runs after the tone and the sounds list are in place under the new working
        // directory; its printed output is captured and dropped so it cannot mix with the output
        // the tests compare.
        testing::internal::CaptureStdout();
        sound->run(Core::Phases::Initialize);
        testing::internal::GetCapturedStdout();
        registerSoundTask(*archetypes, sound);
    }

    ~SoundTaskTest() override { closeLogFile(); }

    // Reads the record as archetype "Task" and makes one task of it.
    Task makeTask(const nlohmann::json& data)
    {
        archetypes->addArchetype(data, "Task", "TASK: SoundTask");
        return archetypes->getArchetypeAs<Task>("Task");
    }

    int playing()
    {
        AudioDevice& device = sound->audioDevice();
        return device.channelCount(device.masterGroup());
    }

    TestSupport::TempDirectory folder;
    TestSupport::ScopedWorkingDirectory workingDirectory;
    std::shared_ptr<SoundSystem> sound = std::make_shared<SoundSystem>(
        std::make_shared<Core::EntityManager>(),
        [](AudioDevice& device, int channels) { return device.initRendering(channels, 44100); });
    std::shared_ptr<ArchetypeManager> archetypes = std::make_shared<ArchetypeManager>();
};

TEST_F(SoundTaskTest, ActionZeroPlaysTheSoundWithoutAGroup)
{
    // Action is kept as an int (see ReadRecordKeepsNameAndAction), so 0.7 and -0.5 both truncate
    // to 0 and each one plays; the three one-second beeps are still sounding when counted, which
    // gives 3 channels.
    for (const char* action : {"0", "0.7", "-0.5"}) {
        Task task = makeTask(nlohmann::json::parse(std::string(R"({"Name": "beep", "Action": )") + action + "}"));
        testing::internal::CaptureStdout();
        task();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Playing sound: beep\n") << action;
    }
    EXPECT_EQ(playing(), 3);
}

TEST_F(SoundTaskTest, AnyOtherActionDoesNothing)
{
    // 2.5 truncates to 2, so none of these reaches action 0: nothing is printed and no channel
    // opens.
    for (const char* action : {"1", "-1", "2.5"}) {
        Task task = makeTask(nlohmann::json::parse(std::string(R"({"Name": "beep", "Action": )") + action + "}"));
        testing::internal::CaptureStdout();
        task();
        EXPECT_TRUE(testing::internal::GetCapturedStdout().empty()) << action;
    }
    EXPECT_EQ(playing(), 0);
}

TEST_F(SoundTaskTest, ReadRecordKeepsNameAndAction)
{
    archetypes->addArchetype(nlohmann::json{{"Name", "beep"}, {"Action", 3.9}, {"Other", 1}}, "Task",
                             "TASK: SoundTask");
    const SoundTask* read = archetypes->findArchetype<SoundTask>("Task");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Name, "beep");
    // 3.9 is truncated toward zero to 3, and the unknown key Other is ignored.
    EXPECT_EQ(read->Action, 3);
}

TEST_F(SoundTaskTest, MalformedRecordsAreRefused)
{
    struct Case {
        const char* json;
        int jsonErrorId;  // 0: a std::runtime_error
    };
    // The ids are nlohmann::json's: 403 for a missing key, 302 for a value of the wrong type, 304
    // for a keyed lookup on an array. 1e12 is a whole number too big for an int, and the reader
    // refuses it with a std::runtime_error instead.
    const Case cases[] = {
        {R"({"Action": 0})", 403},
        {R"({"Name": "beep"})", 403},
        {R"({"Name": 7, "Action": 0})", 302},
        {R"({"Name": "beep", "Action": "0"})", 302},
        {R"(["beep", 0])", 304},
        {R"({"Name": "beep", "Action": 1e12})", 0},
    };
    for (const Case& entry : cases) {
        const auto data = nlohmann::json::parse(entry.json);
        try {
            archetypes->addArchetype(data, "Bad", "TASK: SoundTask");
            ADD_FAILURE() << entry.json << " was accepted";
        } catch (const nlohmann::json::exception& error) {
            EXPECT_EQ(error.id, entry.jsonErrorId) << entry.json;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(entry.jsonErrorId, 0) << entry.json << ": " << error.what();
        }
    }
}

TEST_F(SoundTaskTest, TaskOfAnUnknownSoundWarnsAndPlaysNothing)
{
    // The name matches no entry in the sounds list, so the task's warning is captured and
    // discarded and only the channel count is checked.
    Task task = makeTask(nlohmann::json{{"Name", "nothing"}, {"Action", 0}});
    testing::internal::CaptureStdout();
    task();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(playing(), 0);
}

}  // namespace
