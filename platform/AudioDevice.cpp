/*
 * Implements the audio device over OpenAL and libsndfile, with sounds, channels and groups kept in
 * maps keyed by ever-growing ids whether or not a device is open. openContext opens a real or
 * loopback device, makes a context and uploads every sound registered while silent; release undoes
 * all of it and keeps only the master group. Each OpenAL call goes through makeCurrent, which
 * fails without a context, so calls on a silent device change only the maps. A source's gain is
 * its channel volume times its group volume, while the master volume is the listener gain.
 */
#include "platform/AudioDevice.h"

#include "engine/core/Logger.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>

namespace Platform {

namespace {

// A longer file is taken for a broken header rather than decoded into memory.
constexpr sf_count_t maxFramesPerSound = sf_count_t(48000) * 60 * 30;

ALCdevice* asDevice(void* device) { return static_cast<ALCdevice*>(device); }
ALCcontext* asContext(void* context) { return static_cast<ALCcontext*>(context); }

// Error text is optional: with a null pointer the caller learns of a failure only from the false
// return.
void setError(std::string* error, const std::string& text)
{
    if (error) {
        *error = text;
    }
}

}  // namespace

// The path is kept so openContext can decode and upload a sound that was created while the device
// was silent.
struct AudioDevice::Sound {
    std::string path;
    unsigned int buffer = 0;  // 0 while the device is silent
    bool loop = false;
};

// One OpenAL source playing one sound; volume is the channel's own factor, which applyGain
// multiplies by its group's volume.
struct AudioDevice::Channel {
    ALuint source = 0;
    std::uint32_t sound = 0;
    std::uint32_t group = masterGroupId;
    float volume = 1.0f;
};

// Its channel list and each channel's group field record the same membership; destroyChannel and
// setChannelGroup update both.
struct AudioDevice::Group {
    std::string name;
    float volume = 1.0f;
    std::vector<std::uint32_t> channels;  // oldest first
};

// The master group exists from construction and release never erases it, so openContext and
// applyGain always find it.
AudioDevice::AudioDevice()
{
    m_groups[masterGroupId] = std::make_unique<Group>(Group{"master", 1.0f, {}});
}

AudioDevice::~AudioDevice()
{
    release();
}

bool AudioDevice::init(int maxChannels, const std::string& deviceName)
{
    return openContext(maxChannels, deviceName, false, 0);
}

bool AudioDevice::initRendering(int maxChannels, int sampleRate)
{
    return openContext(maxChannels, "", true, sampleRate);
}

bool AudioDevice::openContext(int maxChannels, const std::string& deviceName, bool rendering, int sampleRate)
{
    // Opening anew starts from nothing; a first opening keeps the sounds and groups
    // that were made while silent.
    if (m_context) {
        release();
    }
    // A limit of zero or below becomes 1, so init(0) still lets one channel play.
    m_maxChannels = std::max(1, maxChannels);

    ALCdevice* device = nullptr;
    if (rendering) {
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
            goSilent("the OpenAL library cannot mix into memory");
            return false;
        }
        auto openLoopback =
            reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        m_renderSamples = reinterpret_cast<void*>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        // If either entry point is missing the device stays null and the shared failure path below
        // reports it.
        device = openLoopback && m_renderSamples ? openLoopback(nullptr) : nullptr;
    } else {
        device = alcOpenDevice(deviceName.empty() ? nullptr : deviceName.c_str());
    }
    if (!device) {
        goSilent(deviceName.empty() ? std::string("no audio output device could be opened")
                                    : "the audio output device \"" + deviceName + "\" could not be opened");
        return false;
    }

    // Asks for maxChannels mono and maxChannels stereo sources, so the channel limit can be
    // reached whichever format the sounds use; the list ends with a zero.
    std::vector<ALCint> attributes = {ALC_MONO_SOURCES, m_maxChannels, ALC_STEREO_SOURCES, m_maxChannels};
    if (rendering) {
        attributes.insert(attributes.end(), {ALC_FREQUENCY, sampleRate, ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
                                             ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT});
    }
    attributes.push_back(0);
    ALCcontext* context = alcCreateContext(device, attributes.data());
    if (!context) {
        // m_device is not yet set, so the device must be closed here or nothing would close it.
        alcCloseDevice(device);
        goSilent("the audio output device refused a mixing context");
        return false;
    }
    m_device = device;
    m_context = context;
    m_rendering = rendering;
    m_silentReason.clear();
    makeCurrent();
    // A master volume set while silent is carried over to the listener gain.
    alListenerf(AL_GAIN, findGroup(masterGroup())->volume);
    for (auto& [id, sound] : m_sounds) {
        std::string error;
        // A sound that fails here stays registered, with buffer 0.
        if (!decode(*sound, true, &error)) {
            logError.log("Sound ", sound->path, " stays silent: ", error);
        }
    }
    return true;
}

void AudioDevice::goSilent(const std::string& reason)
{
    // Only records and logs the reason; the caller returns false and no device state changes.
    m_silentReason = reason;
    logWarn.log("Sound is off: ", reason, ".");
}

bool AudioDevice::makeCurrent() const
{
    // Every OpenAL call in this class is guarded by this check; false means the device is silent
    // and callers skip the OpenAL side.
    if (!m_context) {
        return false;
    }
    // Several devices may live in one process (tests do this); each call works on its own.
    if (alcGetCurrentContext() != asContext(m_context)) {
        alcMakeContextCurrent(asContext(m_context));
    }
    return true;
}

void AudioDevice::release()
{
    // Channels go first: destroyChannel detaches each source's buffer before the buffers are
    // deleted below, and it erases from the map, hence begin() each time.
    while (!m_channels.empty()) {
        destroyChannel(m_channels.begin()->first);
    }
    if (makeCurrent()) {
        for (auto& [id, sound] : m_sounds) {
            if (sound->buffer) {
                alDeleteBuffers(1, &sound->buffer);
            }
        }
    }
    m_sounds.clear();
    // Every group but the master is dropped, and the master's volume returns to 1.
    for (auto it = m_groups.begin(); it != m_groups.end();) {
        it = it->first == masterGroupId ? std::next(it) : m_groups.erase(it);
    }
    m_groups[masterGroupId]->volume = 1.0f;

    if (m_context) {
        if (alcGetCurrentContext() == asContext(m_context)) {
            alcMakeContextCurrent(nullptr);
        }
        alcDestroyContext(asContext(m_context));
        alcCloseDevice(asDevice(m_device));
    }
    m_context = nullptr;
    m_device = nullptr;
    m_rendering = false;
    m_renderSamples = nullptr;
}

void AudioDevice::update()
{
    if (!makeCurrent()) {
        return;
    }
    // Ids are collected first because destroyChannel erases from m_channels. A failed query leaves
    // AL_STOPPED, so that channel counts as finished; a paused one does not.
    std::vector<std::uint32_t> finished;
    for (const auto& [id, channel] : m_channels) {
        ALint state = AL_STOPPED;
        alGetSourcei(channel->source, AL_SOURCE_STATE, &state);
        if (state == AL_STOPPED) {
            finished.push_back(id);
        }
    }
    for (std::uint32_t id : finished) {
        destroyChannel(id);
    }
}

AudioSound AudioDevice::createSound(const std::string& path, bool loop, std::string* error)
{
    auto sound = std::make_unique<Sound>();
    sound->path = path;
    sound->loop = loop;
    // A silent device only checks that the file decodes, so loading reports the same
    // problems; the samples are decoded when a device opens.
    if (!decode(*sound, !isSilent(), error)) {
        // Ids are spent only on success; a failed load returns id 0, which no sound ever has.
        return {};
    }
    const std::uint32_t id = m_nextSoundId++;
    m_sounds[id] = std::move(sound);
    return AudioSound{id};
}

bool AudioDevice::decode(Sound& sound, bool upload, std::string* error) const
{
    SF_INFO info{};
    SNDFILE* file = sf_open(sound.path.c_str(), SFM_READ, &info);
    if (!file) {
        setError(error, sf_strerror(nullptr));
        return false;
    }
    std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> closer(file, sf_close);
    if (info.channels != 1 && info.channels != 2) {
        setError(error, "only mono and stereo sounds play, this one has " + std::to_string(info.channels) + " channels");
        return false;
    }
    // The frame cap is 48000 * 60 * 30 = 86,400,000; a header claiming more, no frames or a
    // non-positive rate is rejected before any memory is sized from it.
    if (info.frames <= 0 || info.frames > maxFramesPerSound || info.samplerate <= 0) {
        setError(error, "the file holds no playable audio");
        return false;
    }
    // Without upload or without a context only the header checks run; no samples are read.
    if (!upload || !makeCurrent()) {
        return true;
    }

    // One short per sample: a stereo file of 48000 frames needs 96000 shorts.
    std::vector<short> samples(static_cast<std::size_t>(info.frames) * info.channels);
    // A short read still succeeds; the upload size uses framesRead, so only decoded frames reach
    // the buffer.
    const sf_count_t framesRead = sf_readf_short(file, samples.data(), info.frames);
    if (framesRead <= 0) {
        setError(error, "the file's audio could not be decoded");
        return false;
    }
    // Clears any earlier error so the check below reports only these two calls.
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, info.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, samples.data(),
                 static_cast<ALsizei>(framesRead * info.channels * sizeof(short)), info.samplerate);
    if (alGetError() != AL_NO_ERROR) {
        if (alIsBuffer(buffer)) {
            alDeleteBuffers(1, &buffer);
        }
        setError(error, "the audio output refused the decoded sound");
        return false;
    }
    sound.buffer = buffer;
    return true;
}

void AudioDevice::releaseSound(AudioSound sound)
{
    auto found = m_sounds.find(sound.id);
    if (found == m_sounds.end()) {
        return;
    }
    // Channels playing the sound are stopped before its buffer is deleted, so no source still
    // holds it; ids are collected first since destroyChannel erases from m_channels.
    std::vector<std::uint32_t> playing;
    for (const auto& [id, channel] : m_channels) {
        if (channel->sound == sound.id) {
            playing.push_back(id);
        }
    }
    for (std::uint32_t id : playing) {
        destroyChannel(id);
    }
    if (found->second->buffer && makeCurrent()) {
        alDeleteBuffers(1, &found->second->buffer);
    }
    m_sounds.erase(found);
}

AudioGroup AudioDevice::createGroup(const std::string& name)
{
    // Group ids start at masterGroupId + 1 = 2 and only grow.
    const std::uint32_t id = m_nextGroupId++;
    m_groups[id] = std::make_unique<Group>(Group{name, 1.0f, {}});
    return AudioGroup{id};
}

AudioChannel AudioDevice::playSound(AudioSound soundHandle, AudioGroup groupHandle)
{
    auto sound = m_sounds.find(soundHandle.id);
    if (sound == m_sounds.end() || !makeCurrent()) {
        return {};
    }
    // m_channels iterates in ascending id order and ids only grow, so the first non-looping entry
    // is the oldest one-shot.
    if (static_cast<int>(m_channels.size()) >= m_maxChannels) {
        // Make room by cutting the oldest one-shot; loops (music, footsteps) are never cut.
        auto oldestOneShot = std::find_if(m_channels.begin(), m_channels.end(), [](const auto& entry) {
            ALint looping = AL_FALSE;
            alGetSourcei(entry.second->source, AL_LOOPING, &looping);
            return looping == AL_FALSE;
        });
        if (oldestOneShot == m_channels.end()) {
            return {};
        }
        destroyChannel(oldestOneShot->first);
    }

    auto channel = std::make_unique<Channel>();
    channel->sound = soundHandle.id;
    // Clears stale errors so a failed alGenSources is noticed; the channel is then dropped before
    // it is registered.
    alGetError();
    alGenSources(1, &channel->source);
    if (alGetError() != AL_NO_ERROR) {
        return {};
    }
    // Sounds are not placed in space: every source sits on the listener.
    alSourcei(channel->source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(channel->source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(channel->source, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcei(channel->source, AL_BUFFER, static_cast<ALint>(sound->second->buffer));
    alSourcei(channel->source, AL_LOOPING, sound->second->loop ? AL_TRUE : AL_FALSE);

    const std::uint32_t id = m_nextChannelId++;
    // An empty or unknown group handle falls back to the master group.
    channel->group = findGroup(groupHandle) ? groupHandle.id : masterGroupId;
    m_groups[channel->group]->channels.push_back(id);
    m_channels[id] = std::move(channel);
    // applyGain looks the channel up in m_channels, so registration must come before it, and the
    // gain before alSourcePlay.
    applyGain(id);
    alSourcePlay(m_channels[id]->source);
    return AudioChannel{id};
}

bool AudioDevice::stop(AudioChannel channel)
{
    if (!findChannel(channel)) {
        return false;
    }
    destroyChannel(channel.id);
    return true;
}

bool AudioDevice::setChannelGroup(AudioChannel channelHandle, AudioGroup groupHandle)
{
    Channel* channel = findChannel(channelHandle);
    Group* group = findGroup(groupHandle);
    if (!channel || !group) {
        return false;
    }
    // The channel leaves its old group's list and joins the end of the new one, so it counts as
    // newest there even when both groups are the same.
    auto& previous = m_groups[channel->group]->channels;
    previous.erase(std::remove(previous.begin(), previous.end(), channelHandle.id), previous.end());
    group->channels.push_back(channelHandle.id);
    channel->group = groupHandle.id;
    applyGain(channelHandle.id);
    return true;
}

bool AudioDevice::setLooping(AudioChannel channelHandle, bool loop)
{
    Channel* channel = findChannel(channelHandle);
    if (!channel || !makeCurrent()) {
        return false;
    }
    alSourcei(channel->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    return true;
}

bool AudioDevice::setVolume(AudioChannel channelHandle, float volume)
{
    Channel* channel = findChannel(channelHandle);
    // NaN is refused and negatives clamp to 0: setVolume(channel, -0.5f) stores 0.
    if (!channel || std::isnan(volume)) {
        return false;
    }
    channel->volume = std::max(0.0f, volume);
    applyGain(channelHandle.id);
    return true;
}

bool AudioDevice::setVolume(AudioGroup groupHandle, float volume)
{
    Group* group = findGroup(groupHandle);
    if (!group || std::isnan(volume)) {
        return false;
    }
    group->volume = std::max(0.0f, volume);
    if (groupHandle.id == masterGroupId) {
        // The master volume is the listener's gain, so it scales every channel at once.
        if (makeCurrent()) {
            alListenerf(AL_GAIN, group->volume);
        }
        // Source gains need no update here, since applyGain counts master-group members at 1.
        return true;
    }
    // Each member's source gain is recomputed: group 0.5 and channel 0.8 give 0.4, and a master
    // volume of 0.5 halves that again at the listener.
    for (std::uint32_t id : group->channels) {
        applyGain(id);
    }
    return true;
}

bool AudioDevice::isPlaying(AudioChannel channelHandle) const
{
    const Channel* channel = findChannel(channelHandle);
    if (!channel || !makeCurrent()) {
        return false;
    }
    ALint state = AL_STOPPED;
    alGetSourcei(channel->source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

bool AudioDevice::isLooping(AudioChannel channelHandle) const
{
    const Channel* channel = findChannel(channelHandle);
    if (!channel || !makeCurrent()) {
        return false;
    }
    ALint looping = AL_FALSE;
    alGetSourcei(channel->source, AL_LOOPING, &looping);
    return looping == AL_TRUE;
}

float AudioDevice::volume(AudioGroup groupHandle) const
{
    const Group* group = findGroup(groupHandle);
    return group ? group->volume : 0.0f;
}

int AudioDevice::channelCount(AudioGroup groupHandle) const
{
    const Group* group = findGroup(groupHandle);
    return group ? static_cast<int>(group->channels.size()) : 0;
}

AudioChannel AudioDevice::channelAt(AudioGroup groupHandle, int index) const
{
    const Group* group = findGroup(groupHandle);
    // Out-of-range indexes, negative ones included, give an empty handle.
    if (!group || index < 0 || index >= static_cast<int>(group->channels.size())) {
        return {};
    }
    return AudioChannel{group->channels[static_cast<std::size_t>(index)]};
}

std::vector<float> AudioDevice::render(int frames)
{
    if (!m_rendering || frames <= 0 || !makeCurrent()) {
        return {};
    }
    // Two floats per frame, left then right, matching the stereo float format set in openContext;
    // e.g. 512 frames fill 1024 floats.
    std::vector<float> samples(static_cast<std::size_t>(frames) * 2);
    reinterpret_cast<LPALCRENDERSAMPLESSOFT>(m_renderSamples)(asDevice(m_device), samples.data(), frames);
    return samples;
}

void AudioDevice::applyGain(std::uint32_t channelId)
{
    // at() throws for an unknown id; every caller passes a channel already registered in
    // m_channels.
    const Channel& channel = *m_channels.at(channelId);
    // The master group's own volume is applied by the listener gain.
    const float groupVolume = channel.group == masterGroupId ? 1.0f : m_groups.at(channel.group)->volume;
    if (makeCurrent()) {
        alSourcef(channel.source, AL_GAIN, channel.volume * groupVolume);
    }
}

void AudioDevice::destroyChannel(std::uint32_t channelId)
{
    auto found = m_channels.find(channelId);
    if (found == m_channels.end()) {
        return;
    }
    if (makeCurrent()) {
        // The buffer is detached before the source is deleted, so a later deletion of the sound's
        // buffer finds it unattached.
        alSourceStop(found->second->source);
        alSourcei(found->second->source, AL_BUFFER, 0);
        alDeleteSources(1, &found->second->source);
    }
    // The channel leaves its group's list even without a context, keeping membership in step with
    // m_channels.
    auto group = m_groups.find(found->second->group);
    if (group != m_groups.end()) {
        auto& members = group->second->channels;
        members.erase(std::remove(members.begin(), members.end(), channelId), members.end());
    }
    m_channels.erase(found);
}

// Both overloads map an unknown or empty handle to null, which every caller turns into a refusal.
AudioDevice::Channel* AudioDevice::findChannel(AudioChannel channel)
{
    auto found = m_channels.find(channel.id);
    return found == m_channels.end() ? nullptr : found->second.get();
}

const AudioDevice::Channel* AudioDevice::findChannel(AudioChannel channel) const
{
    auto found = m_channels.find(channel.id);
    return found == m_channels.end() ? nullptr : found->second.get();
}

// An unknown group gives null; playSound then falls back to the master group, while other callers
// refuse or report 0.
AudioDevice::Group* AudioDevice::findGroup(AudioGroup group)
{
    auto found = m_groups.find(group.id);
    return found == m_groups.end() ? nullptr : found->second.get();
}

const AudioDevice::Group* AudioDevice::findGroup(AudioGroup group) const
{
    auto found = m_groups.find(group.id);
    return found == m_groups.end() ? nullptr : found->second.get();
}

}  // namespace Platform
