// The "LevelFile" scene object: a level scene names its wave file with it, and holding the
// made object is what keeps the level running.
//
//   {"Type": "LevelFile", "Name": "LevelOneWaves", "Data": "Data/Waves/level1.json"}
//
// Making it starts the level through the `LevelRunner` (the wave manager) and hands back a
// `WaveObj`; when the last copy of that object goes (its scene is unloaded or rebuilt) the
// level it started is stopped. Each start is numbered, so releasing the object of an older
// level never stops a newer one that has been started since.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include <nlohmann/json_fwd.hpp>

class ArchetypeManager;

struct WaveRead {
    // Used as given, relative to the working directory.
    std::string path;
};

// What a level object needs of the wave manager.
class LevelRunner {
public:
    virtual ~LevelRunner() = default;

    // Starts the level of the wave file under a new number; the number of this start, or an
    // exception (the wave file's error) when it could not start.
    std::uint64_t beginLevel(const std::string& waveFile);
    // Stops the level started under that number, if it is still the latest start.
    void endLevel(std::uint64_t start);
    std::uint64_t latestStart() const { return m_latestStart; }

protected:
    // Stops whatever runs, loads the wave file and starts its first wave.
    virtual void startLevel(const std::string& waveFile) = 0;
    // Stops the waves and drops the level's customers. Runs from a destructor: must not throw.
    virtual void stopLevel() = 0;

private:
    std::uint64_t m_latestStart = 0;
};

// Held by the level scene; stops its level when the last copy goes.
class WaveObj {
public:
    WaveObj(std::shared_ptr<LevelRunner> runner, std::uint64_t start);
    ~WaveObj();
    WaveObj(const WaveObj&) = delete;
    WaveObj& operator=(const WaveObj&) = delete;

private:
    std::shared_ptr<LevelRunner> m_runner;
    std::uint64_t m_start;
};

// The data must be a JSON string (else the JSON library's type_error 302). A path naming
// no file is accepted here; the level start reports it.
WaveRead readWaveRead(const nlohmann::json& data);

std::shared_ptr<WaveObj> CreateWaveObj(const WaveRead& read, ArchetypeManager& archetypes,
                                       std::shared_ptr<LevelRunner>& runner, std::monostate&);

// "LevelFile", with the wave manager as the context its objects start levels through.
void registerLevelFileRecord(ArchetypeManager& archetypes, std::shared_ptr<LevelRunner> runner);
