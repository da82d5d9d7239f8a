/*
 * Runs a batch of numbered parts on a fixed set of helper threads plus the calling thread. run
 * publishes the work under m_mutex, bumps m_round and wakes the helpers. Each thread then claims
 * parts by taking m_nextPart under the lock and runs them unlocked, while m_running counts the
 * parts in flight. run waits until every part is claimed and none is running, then rethrows the
 * first error caught. The destructor sets m_stopping and joins the helpers.
 */
#include "engine/core/WorkerThreads.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <utility>

namespace Core {

namespace {

// 0 until the composition root says.
std::atomic<std::size_t> usableProcessorsSet{0};

constexpr std::size_t mostLoadThreads = 8;

}  // namespace

void setUsableProcessors(std::size_t count)
{
    usableProcessorsSet = count;
}

std::size_t usableProcessors()
{
    const std::size_t set = usableProcessorsSet;
    if (set != 0) {
        return set;
    }
    // hardware_concurrency may report 0 when the count is unknown; this keeps the result at least
    // 1.
    return std::max(std::thread::hardware_concurrency(), 1u);
}

std::size_t loadHelpers()
{
    // Leaves one of at most eight threads to the caller: 4 processors give 3 helpers, 16 give 7,
    // and 1 gives 0.
    return std::min(usableProcessors(), mostLoadThreads) - 1;
}

WorkerThreads::WorkerThreads(std::size_t helpers)
{
    try {
        for (std::size_t index = 0; index < helpers; ++index) {
            m_threads.emplace_back([this] { help(); });
        }
    } catch (const std::system_error&) {
        // Fewer helpers than asked for: the calling thread does the rest.
    }
}

WorkerThreads::~WorkerThreads()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_partsReady.notify_all();
    for (std::thread& thread : m_threads) {
        thread.join();
    }
}

void WorkerThreads::run(std::size_t parts, const std::function<void(std::size_t)>& work)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_work = &work;
    m_parts = parts;
    m_nextPart = 0;
    m_error = nullptr;
    ++m_round;
    lock.unlock();
    m_partsReady.notify_all();
    lock.lock();
    takeParts(lock);
    const auto waitStart = std::chrono::steady_clock::now();
    m_partsDone.wait(lock, [this] { return m_nextPart == m_parts && m_running == 0; });
    m_lastWait = std::chrono::steady_clock::now() - waitStart;
    m_work = nullptr;
    if (m_error) {
        std::exception_ptr error = std::move(m_error);
        m_error = nullptr;
        std::rethrow_exception(error);
    }
}

void WorkerThreads::takeParts(std::unique_lock<std::mutex>& lock)
{
    while (m_nextPart < m_parts) {
        const std::size_t part = m_nextPart++;
        ++m_running;
        const std::function<void(std::size_t)>& work = *m_work;
        lock.unlock();
        std::exception_ptr error;
        try {
            work(part);
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        --m_running;
        if (error && !m_error) {
            m_error = std::move(error);
        }
    }
}

void WorkerThreads::help()
{
    std::size_t joined = 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // joined holds the last round this helper took part in. Once a round's parts are all
        // claimed, the helper sleeps until run starts a new round instead of waking again for the
        // old one.
        m_partsReady.wait(lock, [&] { return m_stopping || (m_round != joined && m_nextPart < m_parts); });
        if (m_stopping) {
            return;
        }
        joined = m_round;
        takeParts(lock);
        if (m_running == 0) {
            m_partsDone.notify_all();
        }
    }
}

}  // namespace Core
