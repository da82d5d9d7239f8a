// Helper threads for work split into parts that are independent and whose order nobody sees:
// run() hands the parts out to the helpers and to the calling thread, and returns once every
// part is done. The program is otherwise single-threaded: the helpers live only as long as
// this object, inside one load, and are joined when it goes.
//
// The trap: the parts run at the same time, so they may only read what the caller shares with
// them, and each writes only its own output.
//
// How many helpers a load starts follows the processors the program may run on, which the
// composition root learns from the platform layer and passes on with setUsableProcessors.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Core {

// The processors the program may run on. Until set, the machine's count, which overstates
// them for a program confined to a few (taskset, a container's CPU set).
void setUsableProcessors(std::size_t count);
std::size_t usableProcessors();

// Helpers for one load: one for each usable processor besides the caller's, eight threads in
// all at most, which are plenty for it; none on a single processor.
std::size_t loadHelpers();

class WorkerThreads {
public:
    // As many helpers as can be started, up to the number asked for (none runs the parts on
    // the calling thread alone).
    explicit WorkerThreads(std::size_t helpers);
    ~WorkerThreads();

    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    std::size_t helpers() const { return m_threads.size(); }

    // Runs work(part) for every part from 0 to parts - 1. When parts throw, the first
    // exception caught is rethrown here once no part is running any more.
    void run(std::size_t parts, const std::function<void(std::size_t)>& work);

    // How long the last run() waited, once no part was left to take, for helpers still on
    // theirs: on a machine whose cores are busy with other programs, a helper can be put to
    // sleep in the middle of a part.
    std::chrono::steady_clock::duration lastWait() const { return m_lastWait; }

private:
    void help();
    // Takes parts until none is left (called with the lock held; returns with it held).
    void takeParts(std::unique_lock<std::mutex>& lock);

    std::mutex m_mutex;
    std::condition_variable m_partsReady;
    std::condition_variable m_partsDone;
    const std::function<void(std::size_t)>* m_work = nullptr;
    std::size_t m_parts = 0;
    std::size_t m_nextPart = 0;
    std::size_t m_running = 0;
    // Which call of run() the current parts belong to, so a helper joins each call once.
    std::size_t m_round = 0;
    std::exception_ptr m_error;
    std::chrono::steady_clock::duration m_lastWait{};
    bool m_stopping = false;
    // Last: the threads start once everything they use exists.
    std::vector<std::thread> m_threads;
};

}  // namespace Core
