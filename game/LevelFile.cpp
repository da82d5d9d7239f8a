/*
 * Ties a level's run to the lifetime of a scene object. The record reads a path, and CreateWaveObj
 * starts the level through the runner and wraps the start number in a WaveObj, whose destructor
 * ends the level. The runner's counter is the only shared state, and endLevel compares against it
 * so that only the latest start can be stopped.
 */
#include "game/LevelFile.h"

#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/data/ArchetypeInfo.h"
#include "engine/data/ArchetypeManager.h"

std::uint64_t LevelRunner::beginLevel(const std::string& waveFile) {
    // Numbered before the start: whatever ran is stopped by it, so its object must no
    // longer count as the latest even when this start fails.
    const std::uint64_t start = ++m_latestStart;
    startLevel(waveFile);
    return start;
}

void LevelRunner::endLevel(std::uint64_t start) {
    // A stale number is ignored. For example, releasing the object of start 1 after start 2 has
    // begun does nothing, because m_latestStart is 2.
    if (start == m_latestStart) stopLevel();
}

WaveObj::WaveObj(std::shared_ptr<LevelRunner> runner, std::uint64_t start)
    : m_runner(std::move(runner)), m_start(start) {}

WaveObj::~WaveObj() {
    // A null runner passed to the constructor leaves nothing to stop.
    if (m_runner) m_runner->endLevel(m_start);
}

WaveRead readWaveRead(const nlohmann::json& data) { return WaveRead{data.get<std::string>()}; }

std::shared_ptr<WaveObj> CreateWaveObj(const WaveRead& read, ArchetypeManager&, std::shared_ptr<LevelRunner>& runner,
                                       std::monostate&) {
    // A record registered with a null runner fails here, when the level scene is made.
    if (!runner) throw std::runtime_error("\"LevelFile\" was registered without a wave manager");
    // If startLevel throws, the counter has already moved on, so an older level's WaveObj no
    // longer stops anything.
    const std::uint64_t start = runner->beginLevel(read.path);
    // The object shares ownership of the runner, so the runner lives as long as any level object.
    return std::make_shared<WaveObj>(runner, start);
}

void registerLevelFileRecord(ArchetypeManager& archetypes, std::shared_ptr<LevelRunner> runner) {
    // The runner becomes the record's context and reaches CreateWaveObj by reference; writing the
    // record back writes nothing.
    archetypes.registerType("LevelFile",
                            archetypeInfoBuilder<WaveRead, std::shared_ptr<WaveObj>, std::shared_ptr<LevelRunner>>(
                                [](const nlohmann::json& data, ArchetypeManager&, const std::string&,
                                   std::shared_ptr<LevelRunner>&) { return readWaveRead(data); },
                                writeNothing<WaveRead, std::shared_ptr<LevelRunner>>, CreateWaveObj,
                                std::move(runner)));
}
