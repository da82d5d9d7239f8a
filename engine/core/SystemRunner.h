// Runs the run list through the phases. runAllSystems is one pass of one phase
// (start-up and shutdown); SystemRunner loops over the per-frame phases until a
// system returns Stop, its stop request answers true or m_running is cleared,
// optionally timing every system.
#pragma once

#include "engine/core/MovingAverage.h"
#include "engine/core/System.h"
#include "engine/core/Types.h"

#include <functional>
#include <memory>
#include <vector>

namespace Core {

using RunList = std::vector<std::shared_ptr<StaticSystem>>;

// One pass: every system gets the phase in list order; the result is the largest
// status seen, at least AlreadyInitialized. A Stop ends the pass at once.
SystemStatus runAllSystems(const RunList& runList, Phase phase);

// One system in one phase; times in seconds from the start of the phase's pass.
struct PhaseTiming {
    double m_start = 0.0;
    double m_end = 0.0;
    double m_duration = 0.0;
    SystemStatus m_status = SystemStatus::Continue;
    MovingAverage m_average;
};

struct SystemRunnerEntry {
    std::shared_ptr<StaticSystem> m_system;
    // Indexed by phase number; grown when a phase is first timed.
    std::vector<PhaseTiming> m_timings;
    SystemStatus m_status = SystemStatus::Continue;
};

class SystemRunner {
public:
    SystemRunner(const RunList& runList, std::vector<Phase> phases);

    // Callers keep pointers to the runner (the exit action clears m_running), so it
    // stays where it was built.
    SystemRunner(const SystemRunner&) = delete;
    SystemRunner& operator=(const SystemRunner&) = delete;

    void enableProfiling() { m_profiling = true; }
    // Asked after every system: once it answers true the loop ends there, as after a Stop.
    // A frame of a huge scene can take minutes; the systems whose work grows with the scene
    // ask the same request themselves and cut their part of the frame short.
    void setStopRequest(std::function<bool()> stopRequested) { m_stopRequested = std::move(stopRequested); }
    void runPhase(Phase phase);
    // Returns after a Stop or a stop request (mid-frame) or once a whole frame ended with
    // m_running false.
    void runLoop();

    const std::vector<SystemRunnerEntry>& entries() const { return m_entries; }
    const std::vector<Phase>& phases() const { return m_phases; }
    bool quitRequested() const { return m_quit; }
    bool profiling() const { return m_profiling; }

    // Cleared from outside (the exit action) to end the loop after the current frame.
    bool m_running = true;

private:
    std::vector<SystemRunnerEntry> m_entries;
    std::vector<Phase> m_phases;
    bool m_quit = false;
    bool m_profiling = false;
    std::function<bool()> m_stopRequested;
};

} // namespace Core
