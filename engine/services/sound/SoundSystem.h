// The game's only way to sound: loads the named sounds of "Data/sounds.json", keeps
// named channel groups, plays a sound by name (optionally in a group), sets a group's
// volume and looping, and mutes everything by a counted suspend of the master volume.
// Unknown sound and group names are warned about once each and otherwise ignored.
// A listener, when set, hears of every play, volume and looping request as it is made
// (tests record what the game asked for where no sound can be heard).
#pragma once

#include "engine/core/System.h"
#include "platform/AudioDevice.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include <nlohmann/json_fwd.hpp>

// One request made of the sound system, as its listener hears it.
struct SoundRequest {
    enum class Kind { Play, GroupVolume, GroupLooping };
    Kind kind = Kind::Play;
    // The sound for Play, the channel group otherwise.
    std::string name;
    // Play: the channel group asked for, empty for the master group.
    std::string group;
    float volume = 0.0f;
    bool loop = false;
};

class SoundSystem : public Core::System<> {
public:
    // Opens the audio output for phase 0; returns false when it stays silent.
    using AudioOpener = std::function<bool(Platform::AudioDevice& device, int maxChannels)>;

    static constexpr int maxChannels = 32;
    static constexpr const char* soundListPath = "Data/sounds.json";

    // The output is the system's default device unless another opener is given
    // (tests mix into memory).
    explicit SoundSystem(std::shared_ptr<Core::EntityManager> manager, AudioOpener openAudio = {});

    // Always Continue: 0 opens the audio output and loads the sound list, 3 releases
    // finished channels, 6 frees every sound and closes the output.
    Core::SystemStatus run(Core::Phase phase) override;
    const char* name() const override { return "Sound System"; }

    // Reads a sound list {"sounds": [{"name", "filePath", "loop"?}, ...]}. Problems go to
    // standard error, each naming the list's file; the sounds that did load stay. False
    // when the list itself is unusable.
    bool loadSounds(const std::string& path);
    // An empty group plays the sound on the master group only.
    void playSound(const std::string& name, const std::string& group);
    void createChannelGroup(const std::string& name);
    void setGroupVolume(const std::string& name, float volume);
    // Acts on the channels playing in the group now, not on later ones.
    void setGroupLooping(const std::string& name, bool loop);
    // Counted: sound returns only when every suspend has been matched by a resume.
    void suspend();
    void resume();

    // Hears of each request before it is carried out, known names or not. Empty: nobody.
    void setListener(std::function<void(const SoundRequest&)> listener) { m_listener = std::move(listener); }

    std::int32_t suspendCount() const { return m_suspendCount; }
    std::optional<Platform::AudioSound> findSound(const std::string& name) const;
    std::optional<Platform::AudioGroup> findChannelGroup(const std::string& name) const;
    Platform::AudioDevice& audioDevice() { return m_audio; }

private:
    void loadSoundEntry(const nlohmann::json& entry, const std::string& listPath);
    void warnOnce(std::set<std::string>& warned, const std::string& name, const char* what);
    void tellListener(const SoundRequest& request) const;

    AudioOpener m_openAudio;
    Platform::AudioDevice m_audio;
    Platform::AudioGroup m_masterGroup;
    std::map<std::string, Platform::AudioSound> m_sounds;
    std::map<std::string, Platform::AudioGroup> m_channelGroups;
    std::int32_t m_suspendCount = 0;
    std::set<std::string> m_warnedSounds;
    std::set<std::string> m_warnedGroups;
    std::function<void(const SoundRequest&)> m_listener;
};
