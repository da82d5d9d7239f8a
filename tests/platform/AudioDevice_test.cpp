/*
 * Tests the audio device mostly through offline rendering: initRendering opens a device that mixes
 * into memory, render(n) returns the mixed samples, and loudness is their root mean square. The
 * sounds are sine tones written as WAV files into a temporary folder. Other tests cover a device
 * that never opened, and objects created before opening. The default-device test runs each
 * output-driver case in a fresh child process: that process sets OpenAL Soft's environment, prints
 * a summary to stderr, and the summary is matched against a regular expression.
 */
#include "platform/AudioDevice.h"

#include "tests/platform/ToneFile.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Platform::AudioChannel;
using Platform::AudioDevice;
using Platform::AudioGroup;
using Platform::AudioSound;
using TestSupport::rms;

// This matches the fixed rate used by writeTone. tenthOfASecond is 4410 frames.
constexpr int sampleRate = 44100;
constexpr int tenthOfASecond = sampleRate / 10;

// Plays through a device that mixes into memory, so every test hears exactly what
// the listener would.
class AudioDeviceTest : public ::testing::Test {
protected:
    // Eight channels. If opening fails, the device's reason is printed with the failure.
    void SetUp() override { ASSERT_TRUE(device.initRendering(8, sampleRate)) << device.silentReason(); }

    AudioSound tone(double seconds, bool loop = false)
    {
        // ++files gives every tone its own file name, so a second tone in the same test does not
        // overwrite the first.
        const auto path = TestSupport::writeTone(folder.path() / ("tone" + std::to_string(++files) + ".wav"), seconds);
        std::string error;
        AudioSound sound = device.createSound(path.string(), loop, &error);
        // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in
        // functions that return void.
        EXPECT_TRUE(sound) << error;
        return sound;
    }

    // Loudness of the next tenth of a second, after a short block that lets gain
    // changes settle (the mixer ramps them in over a few milliseconds).
    double loudness()
    {
        // sampleRate / 100 is 441 frames, or 10 ms, which is rendered and thrown away.
        device.render(sampleRate / 100);
        return rms(device.render(tenthOfASecond));
    }

    TestSupport::TempDirectory folder;
    AudioDevice device;
    int files = 0;
};

TEST_F(AudioDeviceTest, OneShotPlaysThenFallsSilentAndIsReleasedByUpdate)
{
    AudioSound sound = tone(0.3);
    AudioChannel channel = device.playSound(sound);
    ASSERT_TRUE(channel);
    EXPECT_TRUE(device.isPlaying(channel));
    EXPECT_GT(loudness(), 0.1);

    // By now 441 + 4410 + 11025 = 15876 frames, about 0.36 s, have been rendered. That is past the
    // 0.3 s tone, so the channel has ended.
    device.render(sampleRate / 4);
    EXPECT_FALSE(device.isPlaying(channel));
    EXPECT_LT(loudness(), 1e-4);
    EXPECT_EQ(device.channelCount(device.masterGroup()), 1) << "a finished channel waits for update()";

    device.update();
    EXPECT_EQ(device.channelCount(device.masterGroup()), 0);
    // Once update has released the channel, its handle is refused instead of reaching another
    // channel.
    EXPECT_FALSE(device.setVolume(channel, 0.5f)) << "a released channel refuses calls";
}

TEST_F(AudioDeviceTest, LoopingSoundPlaysUntilLoopingIsSwitchedOff)
{
    AudioSound sound = tone(0.1, true);
    AudioChannel channel = device.playSound(sound);
    ASSERT_TRUE(channel);
    EXPECT_TRUE(device.isLooping(channel));
    // The 0.1 s loop has been rendered for more than 0.5 s and is still heard.
    device.render(sampleRate / 2);
    EXPECT_GT(loudness(), 0.1) << "five times its length and still playing";

    ASSERT_TRUE(device.setLooping(channel, false));
    // 0.2 s is twice the tone's length, so the pass playing when looping was switched off has
    // finished.
    device.render(sampleRate / 5);
    device.update();
    EXPECT_FALSE(device.isPlaying(channel));
    EXPECT_LT(loudness(), 1e-4);
}

TEST_F(AudioDeviceTest, OneShotCanBeMadeToLoopWhilePlaying)
{
    // The sound handle is used only here. Switching looping on keeps the channel going far beyond
    // the tone's 0.1 s.
    AudioChannel channel = device.playSound(tone(0.1));
    ASSERT_TRUE(device.setLooping(channel, true));
    device.render(sampleRate / 2);
    EXPECT_TRUE(device.isPlaying(channel));
    EXPECT_GT(loudness(), 0.1);
}

TEST_F(AudioDeviceTest, StopSilencesAtOnceAndFreesTheChannel)
{
    AudioChannel channel = device.playSound(tone(1.0, true));
    EXPECT_GT(loudness(), 0.1);
    // Unlike a finished one-shot, a stopped channel is freed without waiting for update, so the
    // count drops at once and a second stop fails.
    EXPECT_TRUE(device.stop(channel));
    EXPECT_LT(loudness(), 1e-4);
    EXPECT_EQ(device.channelCount(device.masterGroup()), 0);
    EXPECT_FALSE(device.stop(channel));
}

TEST_F(AudioDeviceTest, GroupAndMasterVolumesMultiplyIntoTheirChannels)
{
    AudioChannel channel = device.playSound(tone(2.0, true));
    const double full = loudness();
    ASSERT_GT(full, 0.1);

    AudioGroup music = device.createGroup("music");
    ASSERT_TRUE(device.setChannelGroup(channel, music));
    EXPECT_EQ(device.channelCount(music), 1);
    // Moving the channel takes it out of the master group's own count.
    EXPECT_EQ(device.channelCount(device.masterGroup()), 0);
    EXPECT_EQ(device.channelAt(music, 0).id, channel.id);

    ASSERT_TRUE(device.setVolume(music, 0.5f));
    // RMS scales linearly with gain. The gains multiply: 0.5 → 0.5 × 0.5 = 0.25 → 0.25 × 0.5 =
    // 0.125.
    EXPECT_NEAR(loudness() / full, 0.5, 0.02);

    ASSERT_TRUE(device.setVolume(device.masterGroup(), 0.5f));
    EXPECT_NEAR(loudness() / full, 0.25, 0.02);

    ASSERT_TRUE(device.setVolume(channel, 0.5f));
    EXPECT_NEAR(loudness() / full, 0.125, 0.02);
    // The group reports its own setting, not the product of the gains.
    EXPECT_FLOAT_EQ(device.volume(music), 0.5f);
}

TEST_F(AudioDeviceTest, MasterVolumeZeroSilencesEveryGroupUntilRestored)
{
    AudioChannel inMaster = device.playSound(tone(2.0, true));
    AudioChannel inGroup = device.playSound(tone(2.0, true));
    AudioGroup effects = device.createGroup("effects");
    device.setChannelGroup(inGroup, effects);
    const double playing = loudness();
    ASSERT_GT(playing, 0.1);

    // The channel in "effects" also falls silent, so master volume applies over other groups as
    // well as over its own channels.
    device.setVolume(device.masterGroup(), 0.0f);
    EXPECT_LT(loudness(), 1e-4);
    EXPECT_TRUE(device.isPlaying(inMaster)) << "muting keeps channels playing";
    EXPECT_TRUE(device.isPlaying(inGroup));

    device.setVolume(device.masterGroup(), 1.0f);
    EXPECT_NEAR(loudness() / playing, 1.0, 0.2);
}

TEST_F(AudioDeviceTest, VolumeOfAnEmptyGroupReachesChannelsMovedInLater)
{
    // The group's volume is set while it has no channels, and it still applies to the channel
    // moved in afterwards.
    AudioGroup quiet = device.createGroup("quiet");
    device.setVolume(quiet, 0.0f);
    AudioChannel channel = device.playSound(tone(1.0, true));
    device.setChannelGroup(channel, quiet);
    EXPECT_LT(loudness(), 1e-4);
    device.setVolume(quiet, 1.0f);
    EXPECT_GT(loudness(), 0.1);
}

TEST_F(AudioDeviceTest, SoundCanStartStraightInAGroup)
{
    AudioGroup quiet = device.createGroup("quiet");
    device.setVolume(quiet, 0.0f);
    AudioSound sound = tone(1.0);
    AudioChannel inGroup = device.playSound(sound, quiet);
    EXPECT_EQ(device.channelAt(quiet, 0).id, inGroup.id);
    // The RMS must be exactly zero, not just small, so no ramp-in leaks through a group that is
    // silent from the start.
    EXPECT_EQ(rms(device.render(256)), 0.0) << "not a single sample gets through a silent group";

    // An unknown group does not refuse the sound: the channel lands in the master group.
    AudioChannel unknownGroup = device.playSound(sound, AudioGroup{999});
    EXPECT_EQ(device.channelAt(device.masterGroup(), 0).id, unknownGroup.id);
}

TEST_F(AudioDeviceTest, BadVolumesAreRefusedOrClamped)
{
    AudioGroup group = device.createGroup("group");
    // NaN is refused and leaves the default volume of 1.0. A negative volume is accepted but
    // clamped to 0.
    EXPECT_FALSE(device.setVolume(group, std::nanf("")));
    EXPECT_FLOAT_EQ(device.volume(group), 1.0f);
    EXPECT_TRUE(device.setVolume(group, -2.0f));
    EXPECT_FLOAT_EQ(device.volume(group), 0.0f);
    EXPECT_FALSE(device.setVolume(AudioGroup{999}, 1.0f));
}

TEST_F(AudioDeviceTest, ReleasingASoundStopsItsChannels)
{
    AudioSound sound = tone(1.0, true);
    AudioChannel first = device.playSound(sound);
    AudioChannel second = device.playSound(sound);
    // Releasing the sound stops both channels playing it, and the handle can no longer be played.
    device.releaseSound(sound);
    EXPECT_FALSE(device.isPlaying(first));
    EXPECT_FALSE(device.isPlaying(second));
    EXPECT_LT(loudness(), 1e-4);
    EXPECT_FALSE(device.playSound(sound));
}

TEST_F(AudioDeviceTest, FullDeviceCutsTheOldestOneShotButNeverALoop)
{
    // Reopening with only two channels. The loop and the first shot fill them, so the second shot
    // takes the oldest one-shot's channel, and the loop keeps playing.
    ASSERT_TRUE(device.initRendering(2, sampleRate));
    AudioSound loop = tone(1.0, true);
    AudioSound shot = tone(1.0);
    AudioChannel music = device.playSound(loop);
    AudioChannel firstShot = device.playSound(shot);
    AudioChannel secondShot = device.playSound(shot);
    ASSERT_TRUE(secondShot);
    EXPECT_TRUE(device.isPlaying(music));
    EXPECT_FALSE(device.isPlaying(firstShot));
    EXPECT_TRUE(device.isPlaying(secondShot));

    // With both channels looping, nothing can be cut, so playSound returns an empty channel.
    device.setLooping(secondShot, true);
    EXPECT_FALSE(device.playSound(shot)) << "every channel holds a loop";
}

TEST_F(AudioDeviceTest, StereoSoundsPlay)
{
    // The last argument makes the tone two-channel (stereo).
    const auto path = TestSupport::writeTone(folder.path() / "stereo.wav", 0.5, 440.0, 2);
    AudioChannel channel = device.playSound(device.createSound(path.string(), false));
    ASSERT_TRUE(channel);
    EXPECT_GT(loudness(), 0.1);
}

TEST_F(AudioDeviceTest, UndecodableFilesAreRefusedWithAReason)
{
    struct Case {
        const char* name;
        std::filesystem::path path;
    };
    std::ofstream(folder.path() / "text.wav") << "not audio at all";
    // The cases are a file that is not there, a file of text, and a six-channel tone. Each must
    // fail and leave a reason.
    const Case cases[] = {
        {"missing file", folder.path() / "missing.wav"},
        {"not audio", folder.path() / "text.wav"},
        {"too many channels", TestSupport::writeTone(folder.path() / "surround.wav", 0.1, 440.0, 6)},
    };
    for (const Case& entry : cases) {
        std::string error;
        EXPECT_FALSE(device.createSound(entry.path.string(), false, &error)) << entry.name;
        EXPECT_FALSE(error.empty()) << entry.name;
    }
}

TEST_F(AudioDeviceTest, ReleaseClosesTheDeviceAndForgetsEverything)
{
    AudioSound sound = tone(1.0, true);
    AudioGroup group = device.createGroup("group");
    device.playSound(sound);
    device.setVolume(device.masterGroup(), 0.25f);
    // After release, the group handle is refused, master volume is back to 1.0 and render returns
    // nothing.
    device.release();
    EXPECT_TRUE(device.isSilent());
    EXPECT_FALSE(device.playSound(sound));
    EXPECT_FALSE(device.setVolume(group, 1.0f));
    EXPECT_FLOAT_EQ(device.volume(device.masterGroup()), 1.0f);
    EXPECT_TRUE(device.render(16).empty());
}

// No output device: everything still answers, nothing plays, nothing crashes.
TEST(AudioDeviceSilentTest, UnopenableDeviceGivesASilentDeviceThatStillKeepsBooks)
{
    TestSupport::TempDirectory folder;
    AudioDevice device;
    // Opening a device by a name that does not exist fails, and the reason quotes that name.
    EXPECT_FALSE(device.init(32, "No Such Audio Device"));
    EXPECT_TRUE(device.isSilent());
    EXPECT_NE(device.silentReason().find("No Such Audio Device"), std::string::npos);

    const auto path = TestSupport::writeTone(folder.path() / "tone.wav", 0.1);
    AudioSound sound = device.createSound(path.string(), true);
    EXPECT_TRUE(sound) << "a silent device still checks and keeps sounds";
    std::string error;
    EXPECT_FALSE(device.createSound((folder.path() / "missing.wav").string(), false, &error));
    EXPECT_FALSE(error.empty());

    AudioGroup group = device.createGroup("group");
    EXPECT_TRUE(device.setVolume(group, 0.5f));
    EXPECT_FLOAT_EQ(device.volume(group), 0.5f);
    EXPECT_TRUE(device.setVolume(device.masterGroup(), 0.0f));

    AudioChannel channel = device.playSound(sound);
    // A silent device keeps sounds and groups but never hands out a channel, so every channel call
    // after this fails harmlessly.
    EXPECT_FALSE(channel);
    EXPECT_FALSE(device.setChannelGroup(channel, group));
    EXPECT_FALSE(device.setLooping(channel, true));
    EXPECT_FALSE(device.isPlaying(channel));
    EXPECT_EQ(device.channelCount(group), 0);
    EXPECT_TRUE(device.render(16).empty());
    device.update();
    device.releaseSound(sound);
    device.release();
}

TEST(AudioDeviceSilentTest, NothingIsPlayedBeforeInit)
{
    AudioDevice device;
    EXPECT_TRUE(device.isSilent());
    // An empty reason tells "never opened" apart from "failed to open".
    EXPECT_TRUE(device.silentReason().empty());
    EXPECT_FALSE(device.playSound(AudioSound{1}));
    device.update();
}

TEST(AudioDeviceSilentTest, SoundsAndGroupsMadeBeforeOpeningPlayOnceItOpens)
{
    TestSupport::TempDirectory folder;
    AudioDevice device;
    AudioSound sound = device.createSound(TestSupport::writeTone(folder.path() / "tone.wav", 1.0).string(), true);
    AudioGroup group = device.createGroup("early");
    device.setVolume(group, 0.5f);
    // The sound and the group made before opening are still valid once the device opens.
    ASSERT_TRUE(device.initRendering(4, sampleRate));
    AudioChannel channel = device.playSound(sound);
    ASSERT_TRUE(device.setChannelGroup(channel, group));
    device.render(sampleRate / 100);
    // The threshold is lower than the 0.1 used elsewhere because the group's 0.5 volume halves the
    // tone.
    EXPECT_GT(rms(device.render(tenthOfASecond)), 0.05);
    EXPECT_FLOAT_EQ(device.volume(group), 0.5f);
}

// The system's own device. OpenAL Soft reads its configuration (which output drivers
// it may use, where its wave writer writes) once, at its first use, so each case runs
// in a fresh copy of this test program: "threadsafe" death tests start one and run only
// this test in it. The copy prints what happened; the regular expression checks it.
std::string stateOf(bool opened, const AudioDevice& device)
{
    // Open and silent must agree with init's result and with whether a reason is given. Any other
    // mix is written out in full, so a failed match shows it.
    if (opened && !device.isSilent() && device.silentReason().empty()) {
        return "opened";
    }
    if (!opened && device.isSilent() && !device.silentReason().empty()) {
        return "silent (" + device.silentReason() + ")";
    }
    return "inconsistent: init " + std::to_string(opened) + ", silent " + std::to_string(device.isSilent()) +
           ", reason '" + device.silentReason() + "'";
}

// The largest sample of a sound file, 0 when it cannot be read.
double peakOf(const std::filesystem::path& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        return 0.0;
    }
    // The buffer holds every frame of every channel. sf_readf_float counts frames, not samples.
    std::vector<float> samples(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    double peak = 0.0;
    for (float sample : samples) {
        peak = std::max(peak, std::fabs(static_cast<double>(sample)));
    }
    return peak;
}

// Opens the default device with OpenAL Soft held to the given output drivers, plays a
// fifth of a second of tone to its end and closes the device, then says what it saw.
// The wave writer, when it is the output, writes the mix to a file that is read back.
std::string playOnTheDefaultDevice(const char* drivers)
{
    TestSupport::TempDirectory folder;
    const auto output = folder.path() / "output.wav";
    // Points OpenAL Soft's wave writer at output.wav. Because this runs inside the death-test
    // child, setenv changes only that child's environment.
    const auto config = folder.write("alsoft.conf", "[wave]\nfile = " + output.string() + "\n");
    setenv("ALSOFT_CONF", config.c_str(), 1);
    setenv("ALSOFT_DRIVERS", drivers, 1);

    AudioDevice device;
    const bool opened = device.init(32);
    std::string seen = stateOf(opened, device);
    const auto tone = TestSupport::writeTone(folder.path() / "tone.wav", 0.2);
    // On a silent device the channel is empty, and isPlaying on it is false, so the wait loop
    // below ends at once.
    AudioChannel channel = device.playSound(device.createSound(tone.string(), false));
    seen += channel ? ", a channel" : ", no channel";
    // The device mixes in real time; a busy machine may take much longer than the tone.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (device.isPlaying(channel) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The output file is read only after update and release.
    device.update();
    device.release();
    if (std::filesystem::exists(output)) {
        // The tone (amplitude 0.5, mono) reaches each side of the stereo mix at about 0.3.
        const double peak = peakOf(output);
        // 0.2 lies between silence and the roughly 0.3 expected per side.
        seen += peak > 0.2 ? ", the tone was written" : ", no tone written (peak " + std::to_string(peak) + ")";
    }
    return seen;
}

TEST(AudioDeviceDefaultTest, DefaultDeviceEitherPlaysOrIsSilentWithAReason)
{
    // The threadsafe style starts the test program again and runs only this test in the child,
    // which gives OpenAL Soft the first use that the comment above needs.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* drivers;
        const char* expected;
    };
    // The expected texts are regular expressions matched against the child's stderr. The brackets
    // around the silent reason are escaped.
    const Case cases[] = {
        {"wave", "opened, a channel, the tone was written"},
        {"no-such-driver", "silent \\([^)]+\\), no channel"},
    };
    for (const Case& each : cases) {
        // The child writes its summary to stderr, which EXPECT_EXIT matches, then exits with code
        // 0 as ExitedWithCode(0) requires.
        EXPECT_EXIT(
            {
                std::cerr << playOnTheDefaultDevice(each.drivers) << std::flush;
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), each.expected)
            << "output drivers: " << each.drivers;
    }
}

}  // namespace
