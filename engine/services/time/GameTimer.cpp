/*
 * Measures time on the steady clock in nanoseconds, stamping a start at construction and again on
 * each restart, which with accumulation on also adds the lap since the previous restart to a
 * running total.
 */
#include "engine/services/time/GameTimer.h"

#include <chrono>

std::int64_t steadyClockNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

GameTimer::GameTimer() : m_start(steadyClockNanoseconds()) {}

void GameTimer::restart()
{
    const std::int64_t now = steadyClockNanoseconds();
    if (m_accumulating)
        m_accumulated += now - m_lap;
    else
        m_accumulated = 0;
    m_start = now;
    m_lap = now;
}

std::int64_t GameTimer::elapsedNanoseconds() const
{
    return steadyClockNanoseconds() - m_start;
}
