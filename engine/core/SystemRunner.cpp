/*
 * Drives the systems of a run list through phases. runAllSystems makes one pass of one phase and
 * merges the statuses. SystemRunner keeps one entry per system, and runLoop calls runPhase for
 * each listed phase in turn, frame after frame. runPhase stores each status and, when profiling, a
 * timing in that phase's slot. A Stop or a true stop request sets m_quit, which runLoop checks
 * after every phase.
 */
#include "engine/core/SystemRunner.h"

#include <chrono>
#include <utility>

namespace Core {

namespace {

// A steady clock: the wall clock may jump while the game runs.
double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

SystemStatus runAllSystems(const RunList& runList, Phase phase)
{
    // Statuses can only raise the result, so an empty list or a pass of all Continue returns
    // AlreadyInitialized, and Stop (2) outranks everything.
    SystemStatus result = SystemStatus::AlreadyInitialized;
    for (const std::shared_ptr<StaticSystem>& system : runList) {
        SystemStatus status = system->run(phase);
        if (static_cast<std::int32_t>(status) > static_cast<std::int32_t>(result)) {
            result = status;
        }
        if (result == SystemStatus::Stop) {
            return result;
        }
    }
    return result;
}

SystemRunner::SystemRunner(const RunList& runList, std::vector<Phase> phases) : m_phases(std::move(phases))
{
    m_entries.reserve(runList.size());
    for (const std::shared_ptr<StaticSystem>& system : runList) {
        m_entries.push_back(SystemRunnerEntry{system, {}, SystemStatus::Continue});
    }
}

void SystemRunner::runPhase(Phase phase)
{
    // Every system in the pass is timed from this one start, so each m_start shows where in the
    // pass that system began.
    const auto passStart = m_profiling ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
    for (SystemRunnerEntry& entry : m_entries) {
        if (m_profiling) {
            if (entry.m_timings.size() <= phase) {
                entry.m_timings.resize(static_cast<std::size_t>(phase) + 1);
            }
            PhaseTiming& timing = entry.m_timings[phase];
            timing.m_start = secondsSince(passStart);
            entry.m_status = entry.m_system->run(phase);
            timing.m_end = secondsSince(passStart);
            timing.m_duration = timing.m_end - timing.m_start;
            timing.m_average.add(timing.m_duration);
            timing.m_status = entry.m_status;
        } else {
            entry.m_status = entry.m_system->run(phase);
        }
        if (entry.m_status == SystemStatus::Stop || (m_stopRequested && m_stopRequested())) {
            m_quit = true;
            return;
        }
    }
}

void SystemRunner::runLoop()
{
    while (m_running) {
        // m_running is checked only between whole frames, so clearing it mid-frame still runs the
        // remaining phases.
        for (std::size_t index = 0; index < m_phases.size(); ++index) {
            runPhase(m_phases[index]);
            if (m_quit) {
                return;
            }
        }
    }
}

} // namespace Core
