// Records what the game asked of a sound system while it lives, in order, whether or not
// the sounds and groups exist (no audio device is needed):
//
//   auto sound = std::make_shared<SoundSystem>(entities);   // phase 0 never run: silent
//   TestSupport::SoundRecorder sounds(*sound);
//   ... code that plays ...
//   EXPECT_EQ(sounds.plays(), (std::vector<TestSupport::SoundRecorder::Play>{{"dropoff", "DropGroup"}}));
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/services/sound/SoundSystem.h"

namespace TestSupport {

class SoundRecorder {
public:
    // A sound and the channel group it was asked for in (empty: the master group).
    using Play = std::pair<std::string, std::string>;

    explicit SoundRecorder(SoundSystem& sound) : m_sound(sound) {
        m_sound.setListener([this](const SoundRequest& request) { m_requests.push_back(request); });
    }
    ~SoundRecorder() { m_sound.setListener({}); }
    SoundRecorder(const SoundRecorder&) = delete;
    SoundRecorder& operator=(const SoundRecorder&) = delete;

    const std::vector<SoundRequest>& requests() const { return m_requests; }

    std::vector<Play> plays() const {
        std::vector<Play> played;
        for (const SoundRequest& request : m_requests) {
            if (request.kind == SoundRequest::Kind::Play) played.emplace_back(request.name, request.group);
        }
        return played;
    }

    void clear() { m_requests.clear(); }

private:
    SoundSystem& m_sound;
    std::vector<SoundRequest> m_requests;
};

}  // namespace TestSupport
