/*
 * Drives the audio device through the engine's phases: Initialize opens the output through the
 * opener and loads the sound list, Update pumps the device, and Shutdown releases every sound,
 * forgets the groups and closes the device. Sounds and channel groups live in maps keyed by name.
 * playSound, setGroupVolume and setGroupLooping first tell the listener of the request, then look
 * the name up and act. An unknown name is warned about once, through a set kept for each kind of
 * name. The master group handle is read again after opening and at each first suspend.
 */
#include "engine/services/sound/SoundSystem.h"

#include "engine/core/JsonHelpers.h"
#include "engine/core/Logger.h"

#include <fstream>
#include <iostream>

#include <nlohmann/json.hpp>

SoundSystem::SoundSystem(std::shared_ptr<Core::EntityManager> manager, AudioOpener openAudio)
    : Core::System<>(std::move(manager)), m_openAudio(std::move(openAudio))
{
    // With no opener given, the device's own init is called with the requested channel count.
    if (!m_openAudio) {
        m_openAudio = [](Platform::AudioDevice& device, int channels) { return device.init(channels); };
    }
    // Read here so that calls made before Initialize have a handle; it is replaced once the device
    // is opened.
    m_masterGroup = m_audio.masterGroup();
}

Core::SystemStatus SoundSystem::run(Core::Phase phase)
{
    switch (phase) {
    case Core::Phases::Initialize:
        // A failed opening leaves a silent device (logged by the device): the game plays on.
        m_openAudio(m_audio, maxChannels);
        // Read again because the handle taken in the constructor came from a device that was not
        // yet opened.
        m_masterGroup = m_audio.masterGroup();
        loadSounds(soundListPath);
        break;
    case Core::Phases::Update:
        m_audio.update();
        break;
    case Core::Phases::Shutdown:
        // Each loaded sound is released before the device is, and the maps are then emptied so
        // that no released handle can be looked up.
        for (const auto& [name, sound] : m_sounds) {
            m_audio.releaseSound(sound);
        }
        m_sounds.clear();
        m_channelGroups.clear();
        m_audio.release();
        break;
    default:
        break;
    }
    return Core::SystemStatus::Continue;
}

bool SoundSystem::loadSounds(const std::string& path)
{
    std::ifstream file(path);
    if (!file) {
        std::cerr << "Failed to open JSON file: " << path << std::endl;
        return false;
    }
    nlohmann::json list;
    try {
        // Reads one value; whatever follows it in the file is ignored.
        file >> list;
        checkJsonDepth(list, path);
    } catch (const nlohmann::json::exception& error) {
        // Syntax errors, and a number too large for a double (out_of_range 406). The
        // library's message gives the place in the text but not the file.
        std::cerr << "JSON parsing error: " << path << ": " << error.what() << std::endl;
        return false;
    } catch (const std::runtime_error& error) {
        // Already names the file.
        std::cerr << "JSON parsing error: " << error.what() << std::endl;
        return false;
    }
    // A "sounds" that is neither a list nor an object holds no entries: as unusable as none.
    if (!list.is_object() || !list.contains("sounds") ||
        !(list["sounds"].is_array() || list["sounds"].is_object())) {
        std::cerr << "JSON file does not contain a 'sounds' array: " << path << std::endl;
        return false;
    }
    // Iterating an object yields its values, so {"sounds": {"a": {...}}} loads the same entries as
    // a list of them would, and the keys are ignored.
    for (const auto& entry : list["sounds"]) {
        loadSoundEntry(entry, path);
    }
    return true;
}

void SoundSystem::loadSoundEntry(const nlohmann::json& entry, const std::string& listPath)
{
    // An entry that is not an object or lacks "name" or "filePath" is skipped without a message,
    // unlike a mistyped one.
    if (!entry.is_object() || !entry.contains("name") || !entry.contains("filePath")) {
        return;
    }
    std::string name;
    std::string filePath;
    bool loop = false;
    try {
        name = entry["name"].get<std::string>();
        filePath = entry["filePath"].get<std::string>();
        if (entry.contains("loop")) {
            loop = entry["loop"].get<bool>();
        }
    } catch (const nlohmann::json::type_error& error) {
        // One mistyped entry costs that sound only, not the whole start-up.
        std::cerr << "Skipped sound entry " << describeJson(entry) << " of " << listPath << ": " << error.what()
                  << std::endl;
        return;
    }

    std::string reason;
    const Platform::AudioSound sound = m_audio.createSound(filePath, loop, &reason);
    if (!sound) {
        std::cerr << "Failed to load sound: " << name << " from file: " << filePath << std::endl;
        std::cerr << "Failed to load sound: " << name << std::endl;
        logError.log("Failed to load sound: ", name, " from file: ", filePath, ": ", reason);
        return;
    }
    // A repeated name, whether from this list or a later loadSounds call, replaces the earlier
    // sound, which is released first. With two entries named "step", the second file is the one
    // that plays.
    auto [existing, inserted] = m_sounds.try_emplace(name, sound);
    if (!inserted) {
        m_audio.releaseSound(existing->second);
        existing->second = sound;
    }
    std::cout << "Loaded sound: " << name << " from file: " << filePath << std::endl;
}

void SoundSystem::playSound(const std::string& name, const std::string& group)
{
    tellListener(SoundRequest{SoundRequest::Kind::Play, name, group});
    Platform::AudioGroup channelGroup = m_masterGroup;
    if (!group.empty()) {
        auto found = m_channelGroups.find(group);
        if (found != m_channelGroups.end()) {
            channelGroup = found->second;
        } else {
            // The sound still plays, on the master group.
            warnOnce(m_warnedGroups, group, "Unknown channel group: ");
        }
    }
    auto sound = m_sounds.find(name);
    if (sound != m_sounds.end()) {
        m_audio.playSound(sound->second, channelGroup);
    } else {
        warnOnce(m_warnedSounds, name, "Unknown sound: ");
    }
    // Printed even when the sound or the group was unknown.
    if (group.empty()) {
        std::cout << "Playing sound: " << name << std::endl;
    } else {
        std::cout << "Playing sound: " << name << " on channel group: " << group << std::endl;
    }
}

void SoundSystem::createChannelGroup(const std::string& name)
{
    const Platform::AudioGroup group = m_audio.createGroup(name);
    if (!group) {
        return;
    }
    // A name that already exists gets the new handle, and later lookups return it.
    m_channelGroups[name] = group;
    std::cout << "Created channel group: " << name << std::endl;
}

void SoundSystem::setGroupVolume(const std::string& name, float volume)
{
    tellListener(SoundRequest{SoundRequest::Kind::GroupVolume, name, {}, volume});
    auto group = m_channelGroups.find(name);
    if (group == m_channelGroups.end()) {
        warnOnce(m_warnedGroups, name, "Unknown channel group: ");
        return;
    }
    m_audio.setVolume(group->second, volume);
}

void SoundSystem::setGroupLooping(const std::string& name, bool loop)
{
    tellListener(SoundRequest{SoundRequest::Kind::GroupLooping, name, {}, 0.0f, loop});
    auto group = m_channelGroups.find(name);
    if (group == m_channelGroups.end()) {
        warnOnce(m_warnedGroups, name, "Unknown channel group: ");
        return;
    }
    // Only the channels counted now are changed; channels started later keep their own looping.
    const int count = m_audio.channelCount(group->second);
    for (int index = 0; index < count; ++index) {
        // An index that yields no channel is skipped.
        if (const Platform::AudioChannel channel = m_audio.channelAt(group->second, index)) {
            m_audio.setLooping(channel, loop);
        }
    }
}

void SoundSystem::suspend()
{
    // Only the first of nested suspends mutes. For example, suspend, suspend, resume leaves the
    // count at 1 and the output silent, and a second resume restores it.
    if (m_suspendCount == 0) {
        logMessage.log("Suspended fmod");
        m_masterGroup = m_audio.masterGroup();
        m_audio.setVolume(m_masterGroup, 0.0f);
    }
    ++m_suspendCount;
}

void SoundSystem::resume()
{
    const std::int32_t before = m_suspendCount--;
    if (before == 1) {
        logMessage.log("Resumed fmod");
        // Restores the master volume to full, whatever level it had before the suspend.
        m_audio.setVolume(m_masterGroup, 1.0f);
    }
    // A resume with nothing suspended takes the count from 0 to -1, and it is reset here to 0, so
    // the next suspend mutes again.
    if (m_suspendCount < 0) {
        m_suspendCount = 0;
    }
}

std::optional<Platform::AudioSound> SoundSystem::findSound(const std::string& name) const
{
    auto found = m_sounds.find(name);
    return found == m_sounds.end() ? std::nullopt : std::optional<Platform::AudioSound>(found->second);
}

std::optional<Platform::AudioGroup> SoundSystem::findChannelGroup(const std::string& name) const
{
    auto found = m_channelGroups.find(name);
    return found == m_channelGroups.end() ? std::nullopt : std::optional<Platform::AudioGroup>(found->second);
}

void SoundSystem::tellListener(const SoundRequest& request) const
{
    if (m_listener) {
        m_listener(request);
    }
}

void SoundSystem::warnOnce(std::set<std::string>& warned, const std::string& name, const char* what)
{
    // Callers may ask every frame (the walking group's volume); one line per name is enough.
    if (warned.insert(name).second) {
        // The sets are separate, so one name may be warned about once as a sound and once as a
        // group.
        logWarn.log(what, name);
    }
}
