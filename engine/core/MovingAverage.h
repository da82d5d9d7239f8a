// The moving average of the latest 128 samples, kept incrementally. Until 128
// samples have arrived the missing ones count as zero. Every 8197th addition
// recomputes the mean exactly, dropping the rounding error the increments gather.
#pragma once

#include <cstddef>
#include <deque>

namespace Core {

struct MovingAverage {
    static constexpr std::size_t WindowSize = 128;
    static constexpr double Weight = 1.0 / 128.0;
    static constexpr unsigned long long UpdatesBeforeRecompute = 8195;

    void add(double sample);

    // The latest samples, oldest first.
    std::deque<double> m_window;
    // Incremental additions since creation or the last exact recomputation.
    unsigned long long m_updates = 0;
    double m_mean = 0.0;
};

} // namespace Core
