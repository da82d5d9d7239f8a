// Helpers of the input and time suites: an environment variable set for one test,
// and the run's log sent to a fresh folder so a test can read what it logged.
#pragma once

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "engine/core/Logger.h"
#include "engine/services/sound/SoundSystem.h"
#include "tests/support/TempDirectory.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace InputTestSupport {

class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment()
    {
        if (m_old)
            setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

class LogCapture {
public:
    LogCapture() : m_workingDirectory(m_folder.path()) { closeLogFile(); }
    ~LogCapture() { closeLogFile(); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text() const
    {
        std::ifstream file(currentLogFilePath());
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    std::size_t count(const std::string& needle) const
    {
        const std::string all = text();
        std::size_t found = 0;
        for (std::size_t at = all.find(needle); at != std::string::npos; at = all.find(needle, at + 1))
            ++found;
        return found;
    }

private:
    TestSupport::TempDirectory m_folder;
    TestSupport::ScopedWorkingDirectory m_workingDirectory;
};

// A sound system that mixes into memory, with a one-second silent sound loaded under
// each of the given names. What was played shows as channels in its groups, since
// nothing advances the mix.
class RecordingSound {
public:
    explicit RecordingSound(std::initializer_list<const char*> soundNames)
    {
        system = std::make_shared<SoundSystem>(
            nullptr, [](Platform::AudioDevice& device, int channels) { return device.initRendering(channels, 8000); });
        system->run(0);
        const std::filesystem::path wave = writeSilentWave();
        std::string list = "{\"sounds\": [";
        const char* separator = "";
        for (const char* name : soundNames) {
            list += separator + std::string("{\"name\": \"") + name + "\", \"filePath\": \"" + wave.string() + "\"}";
            separator = ", ";
        }
        list += "]}";
        system->loadSounds(m_folder.write("sounds.json", list).string());
    }

    // Channels playing directly in the named group; "" for the master group.
    int playing(const std::string& group) const
    {
        Platform::AudioDevice& device = system->audioDevice();
        if (group.empty())
            return device.channelCount(device.masterGroup());
        const auto found = system->findChannelGroup(group);
        return found ? device.channelCount(*found) : -1;
    }

    std::shared_ptr<SoundSystem> system;

private:
    std::filesystem::path writeSilentWave() const
    {
        const std::uint32_t sampleRate = 8000;
        const std::uint32_t dataBytes = sampleRate * 2;
        std::vector<unsigned char> bytes;
        auto text = [&](const char* four) { bytes.insert(bytes.end(), four, four + 4); };
        auto number = [&](std::uint32_t value, int size) {
            for (int byte = 0; byte < size; ++byte)
                bytes.push_back(static_cast<unsigned char>(value >> (8 * byte)));
        };
        text("RIFF");
        number(36 + dataBytes, 4);
        text("WAVE");
        text("fmt ");
        number(16, 4);
        number(1, 2);               // PCM
        number(1, 2);               // mono
        number(sampleRate, 4);
        number(sampleRate * 2, 4);  // bytes per second
        number(2, 2);               // bytes per frame
        number(16, 2);              // bits per sample
        text("data");
        number(dataBytes, 4);
        bytes.resize(bytes.size() + dataBytes, 0);
        return m_folder.write("silence.wav", std::string(bytes.begin(), bytes.end()));
    }

    TestSupport::TempDirectory m_folder;
};

}  // namespace InputTestSupport
