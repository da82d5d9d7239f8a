/*
 * Keeps the mean incrementally, adding each sample's 1/128 share and removing the evicted one's;
 * after 8196 such steps, the next call rebuilds the mean from the window.
 */
#include "engine/core/MovingAverage.h"

namespace Core {

void MovingAverage::add(double sample)
{
    if (m_updates > UpdatesBeforeRecompute) {
        if (m_window.size() >= WindowSize) {
            m_window.pop_front();
        }
        m_window.push_back(sample);
        const double share = 1.0 / static_cast<double>(m_window.size());
        m_mean = 0.0;
        for (double value : m_window) {
            m_mean += value * share;
        }
        m_updates = 0;
        return;
    }

    if (m_window.size() < WindowSize) {
        m_mean += sample * Weight;
    } else {
        // Full window: subtract the oldest sample's share before dropping it, e.g. mean 2, oldest
        // 128, new 0 gives 1.
        m_mean = (m_mean - m_window.front() * Weight) + sample * Weight;
        m_window.pop_front();
    }
    m_window.push_back(sample);
    ++m_updates;
}

} // namespace Core
