// A small stopwatch on the steady clock. The scene countdown restarts it whenever a
// countdown is armed, expires or is dropped, so it always tells how long the current
// countdown state has lasted.
#pragma once

#include <cstdint>

class GameTimer {
public:
    GameTimer();

    // With accumulation on, adds the time since the last lap to the accumulated time;
    // otherwise the accumulated time starts again from 0. Then takes a new start stamp.
    void restart();

    // Nanoseconds since the start stamp.
    std::int64_t elapsedNanoseconds() const;
    std::int64_t accumulatedNanoseconds() const { return m_accumulated; }

    std::int64_t m_start = 0;
    std::int64_t m_lap = 0;
    std::int64_t m_accumulated = 0;
    bool m_accumulating = false;
    bool m_paused = false;
};

// The steady clock as a count of nanoseconds.
std::int64_t steadyClockNanoseconds();
