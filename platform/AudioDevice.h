// The game's audio output: decoded sounds played as channels, gathered in channel
// groups whose volume multiplies into their channels, under one master group whose
// volume multiplies into everything. Plays through OpenAL Soft and decodes with
// libsndfile. When no output device opens it is a silent device: every call does
// nothing (sounds and groups are still bookkept, so callers behave the same), and
// the reason is logged once.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Platform {

// Handles are ids that are never reused: a handle to something released, or a
// default-made one, is simply refused by every call.
struct AudioSound {
    std::uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
};

struct AudioChannel {
    std::uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
};

struct AudioGroup {
    std::uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(AudioGroup other) const { return id == other.id; }
    bool operator!=(AudioGroup other) const { return id != other.id; }
};

class AudioDevice {
public:
    AudioDevice();
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Opens the system's default output device, or the one named. At most
    // maxChannels channels play at once. Returns false, and stays silent, when no
    // device opens.
    bool init(int maxChannels, const std::string& deviceName = "");
    // Opens an output that mixes into memory only when render() asks for frames,
    // at the given rate, in stereo: the mix can then be inspected sample by sample.
    bool initRendering(int maxChannels, int sampleRate);
    // Stops every channel, frees every sound and group and closes the device.
    // The device is silent again afterwards; init may be called anew. (Sounds and
    // groups made before the first init are kept by it and start to play.)
    void release();

    // Releases the channels that have finished playing.
    void update();

    bool isSilent() const { return m_context == nullptr; }
    // Why the last init left the device silent, empty when it did not.
    const std::string& silentReason() const { return m_silentReason; }

    // Decodes the whole file (any format libsndfile reads, mono or stereo). Channels
    // of a looping sound loop until told otherwise. Returns an empty handle, with the
    // reason in *error, when the file cannot be decoded.
    AudioSound createSound(const std::string& path, bool loop, std::string* error = nullptr);
    // Stops every channel playing the sound, then frees it.
    void releaseSound(AudioSound sound);

    AudioGroup masterGroup() const { return AudioGroup{masterGroupId}; }
    // A new group under the master group, at volume 1.
    AudioGroup createGroup(const std::string& name);

    // Starts the sound at once at volume 1 in the group (the master group when none is
    // given, or an unknown one): starting it in place, rather than moving it there
    // after, keeps a quiet group from letting the first few milliseconds through.
    // Returns an empty handle when nothing plays: silent device, unknown sound, or
    // every channel busy with a looping sound (otherwise the oldest non-looping
    // channel makes room).
    AudioChannel playSound(AudioSound sound, AudioGroup group = {});
    bool stop(AudioChannel channel);
    // Moves a channel into a group; its volume then follows that group's.
    bool setChannelGroup(AudioChannel channel, AudioGroup group);
    bool setLooping(AudioChannel channel, bool loop);
    bool setVolume(AudioChannel channel, float volume);
    bool setVolume(AudioGroup group, float volume);

    bool isPlaying(AudioChannel channel) const;
    bool isLooping(AudioChannel channel) const;
    float volume(AudioGroup group) const;
    // The channels playing directly in the group, oldest first.
    int channelCount(AudioGroup group) const;
    AudioChannel channelAt(AudioGroup group, int index) const;

    // Only on a device opened by initRendering: mixes the next frames and returns
    // them interleaved left, right. Empty on any other device.
    std::vector<float> render(int frames);

    static constexpr std::uint32_t masterGroupId = 1;

private:
    struct Sound;
    struct Channel;
    struct Group;

    bool openContext(int maxChannels, const std::string& deviceName, bool rendering, int sampleRate);
    void goSilent(const std::string& reason);
    bool makeCurrent() const;
    // Checks that the sound's file decodes and, when upload is set, hands its samples to the device.
    bool decode(Sound& sound, bool upload, std::string* error) const;
    void applyGain(std::uint32_t channelId);
    void destroyChannel(std::uint32_t channelId);
    Channel* findChannel(AudioChannel channel);
    const Channel* findChannel(AudioChannel channel) const;
    Group* findGroup(AudioGroup group);
    const Group* findGroup(AudioGroup group) const;

    // OpenAL's types stay out of this header; these are its device and context.
    void* m_device = nullptr;
    void* m_context = nullptr;
    bool m_rendering = false;
    void* m_renderSamples = nullptr;
    int m_maxChannels = 0;
    std::string m_silentReason;

    std::map<std::uint32_t, std::unique_ptr<Sound>> m_sounds;
    std::map<std::uint32_t, std::unique_ptr<Channel>> m_channels;
    std::map<std::uint32_t, std::unique_ptr<Group>> m_groups;
    std::uint32_t m_nextSoundId = 1;
    std::uint32_t m_nextChannelId = 1;
    std::uint32_t m_nextGroupId = masterGroupId + 1;
};

}  // namespace Platform
