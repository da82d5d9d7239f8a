#include "engine/core/ParallelJsonArray.h"

#include "engine/core/WorkerThreads.h"

#include <algorithm>
#include <any>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/JsonHelpers.h"

namespace ParallelJsonArray {

namespace {

// A batch ends at the first element boundary past this many bytes: large enough that handing
// it over costs little against its parse, small enough that the batches in flight hold little
// memory. Blocks of a batch's size come back from the allocator's free lists; a fresh block of
// memory is slow to touch on the machines the project runs on.
constexpr std::size_t batchBytes = 512 * 1024;
constexpr std::size_t readBlockBytes = 64 * 1024;

bool isJsonSpace(char character)
{
    return character == ' ' || character == '\t' || character == '\n' || character == '\r';
}

bool onlySpace(const char* begin, const char* end)
{
    return std::all_of(begin, end, isJsonSpace);
}

// What became of one element of a batch. A worker claims an element, works on it and
// publishes the result; the caller, reaching an element no worker has finished, takes it over
// and does the work itself, so it never waits for a worker that the system has put to sleep.
// A worker whose element was taken over drops its own result.
enum ElementState : unsigned char {
    unclaimed,
    claimed,
    writing,
    accepted,
    refused,
    parsed,
    takenOver,
};

// Some elements of the array, as spans of their text, and what was made of them. Workers may
// still be inside a batch the caller has finished with; it is filled again only once they
// have left (m_users, guarded by the pool's mutex).
struct Batch {
    std::string m_text;
    std::vector<std::pair<std::size_t, std::size_t>> m_elements;
    std::vector<nlohmann::json> m_values;
    // What the reader's preparation made of each value, on the thread that parsed it.
    std::vector<std::any> m_prepared;
    std::unique_ptr<std::atomic<unsigned char>[]> m_states;
    std::size_t m_stateCapacity = 0;
    int m_users = 0;

    const char* begin(std::size_t element) const { return m_text.data() + m_elements[element].first; }
    const char* end(std::size_t element) const { return m_text.data() + m_elements[element].second; }

    // Every element unclaimed, and a place for each value when values are made.
    void prepare(bool withValues)
    {
        const std::size_t count = m_elements.size();
        if (m_stateCapacity < count) {
            m_states = std::make_unique<std::atomic<unsigned char>[]>(count);
            m_stateCapacity = count;
        }
        for (std::size_t element = 0; element < count; ++element) {
            m_states[element].store(unclaimed, std::memory_order_relaxed);
        }
        if (withValues) {
            m_values.resize(count);
            m_prepared.resize(count);
        }
    }

    bool claim(std::size_t element, unsigned char from, unsigned char to)
    {
        unsigned char expected = from;
        return m_states[element].compare_exchange_strong(expected, to, std::memory_order_acq_rel);
    }
};

// Reads the file and cuts it into batches of elements: a top-level comma or the closing
// bracket ends an element. Strings are skipped by their quotes and escapes, so their commas
// and brackets do not count.
class ArrayCutter {
public:
    explicit ArrayCutter(const std::string& path) : m_file(path, std::ios::binary) {}

    bool isOpen() const { return m_file.is_open(); }
    // Whether the text had the shape of an array nested no deeper than maxJsonDepth, closed
    // with only white space after it.
    bool wellShaped() const { return !m_malformed && m_closed; }

    // Fills the batch with the next elements; false when there are none left (the array has
    // ended, or the text has not the shape of one).
    bool next(Batch& batch)
    {
        batch.m_text.clear();
        batch.m_elements.clear();
        if (m_closed || m_malformed) {
            return false;
        }
        batch.m_text.swap(m_carry);
        std::string& text = batch.m_text;
        // The carried start of an element was scanned before.
        std::size_t scan = text.size();
        std::size_t elementStart = 0;
        if (!m_started && !open(text, scan, elementStart)) {
            return false;
        }
        for (;;) {
            if (scanTo(batch, scan, elementStart)) {
                return !m_malformed && !batch.m_elements.empty();
            }
            if (!batch.m_elements.empty() && text.size() >= batchBytes) {
                m_carry.assign(text, elementStart, std::string::npos);
                text.resize(elementStart);
                return true;
            }
            if (!readMore(text)) {
                m_malformed = true;
                return false;
            }
        }
    }

private:
    bool readMore(std::string& text)
    {
        const std::size_t before = text.size();
        text.resize(before + readBlockBytes);
        m_file.read(text.data() + before, static_cast<std::streamsize>(readBlockBytes));
        const auto got = static_cast<std::size_t>(m_file.gcount());
        text.resize(before + got);
        return got > 0;
    }

    // Past a byte order mark and white space, the array's opening bracket.
    bool open(std::string& text, std::size_t& scan, std::size_t& elementStart)
    {
        m_started = true;
        std::size_t at = 0;
        for (;;) {
            if (at == 0 && text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
                at = 3;
            }
            while (at < text.size() && isJsonSpace(text[at])) {
                ++at;
            }
            if (at < text.size() || !readMore(text)) {
                break;
            }
        }
        if (at >= text.size() || text[at] != '[') {
            m_malformed = true;
            return false;
        }
        m_depth = 1;
        scan = at + 1;
        elementStart = scan;
        return true;
    }

    // Scans the text from scan on; true once the array has closed or the text is refused.
    bool scanTo(Batch& batch, std::size_t& scan, std::size_t& elementStart)
    {
        std::string& text = batch.m_text;
        const char* data = text.data();
        const std::size_t size = text.size();
        for (; scan < size; ++scan) {
            const char character = data[scan];
            if (m_inString) {
                if (m_escaped) {
                    m_escaped = false;
                } else if (character == '\\') {
                    m_escaped = true;
                } else if (character == '"') {
                    m_inString = false;
                }
                continue;
            }
            switch (character) {
            case '"':
                m_inString = true;
                break;
            case '[':
            case '{':
                // Too deep for the program: the sequential reader says so.
                if (++m_depth > maxJsonDepth) {
                    m_malformed = true;
                    return true;
                }
                break;
            case ']':
            case '}':
                if (--m_depth == 0) {
                    close(batch, scan, elementStart, character);
                    return true;
                }
                break;
            case ',':
                if (m_depth == 1) {
                    batch.m_elements.emplace_back(elementStart, scan);
                    elementStart = scan + 1;
                    m_separated = true;
                }
                break;
            default:
                break;
            }
        }
        return false;
    }

    void close(Batch& batch, std::size_t at, std::size_t elementStart, char closer)
    {
        m_closed = true;
        const std::string& text = batch.m_text;
        // "[ ]" holds nothing; any other empty element is an error the element's check finds.
        if (m_separated || !onlySpace(text.data() + elementStart, text.data() + at)) {
            batch.m_elements.emplace_back(elementStart, at);
        }
        if (closer != ']' || !onlySpace(text.data() + at + 1, text.data() + text.size())) {
            m_malformed = true;
            return;
        }
        std::string rest(readBlockBytes, ' ');
        while (m_file.read(rest.data(), static_cast<std::streamsize>(rest.size())) || m_file.gcount() > 0) {
            if (!onlySpace(rest.data(), rest.data() + m_file.gcount())) {
                m_malformed = true;
                return;
            }
        }
    }

    std::ifstream m_file;
    std::string m_carry;
    bool m_started = false;
    bool m_closed = false;
    bool m_malformed = false;
    bool m_inString = false;
    bool m_escaped = false;
    bool m_separated = false;
    std::size_t m_depth = 0;
};

// Worker threads that go through the batches in the order they are submitted, each element
// claimed by one thread (see ElementState); the caller takes the batches back in that order.
// Finished batches have their values freed on a worker once no worker is inside them, and
// are then given out again to be filled. The workers start with the second batch (a file of
// one batch is read on the calling thread alone); leaving the scope stops and joins them.
class BatchWorkers {
public:
    using Work = std::function<void(Batch&, std::size_t)>;

    BatchWorkers(std::size_t threads, Work work) : m_work(std::move(work)), m_threadsWanted(threads) {}

    ~BatchWorkers()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_workReady.notify_all();
        for (std::thread& thread : m_threads) {
            thread.join();
        }
    }

    BatchWorkers(const BatchWorkers&) = delete;
    BatchWorkers& operator=(const BatchWorkers&) = delete;

    std::unique_ptr<Batch> spare()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_spare.empty()) {
            return std::make_unique<Batch>();
        }
        std::unique_ptr<Batch> batch = std::move(m_spare.back());
        m_spare.pop_back();
        return batch;
    }

    void submit(std::unique_ptr<Batch> batch)
    {
        if (!m_inOrder.empty() && m_threads.empty()) {
            startThreads();
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_toWork.push_back(batch.get());
            m_inOrder.push_back(std::move(batch));
        }
        m_workReady.notify_one();
    }

    // Submitted and not yet taken back.
    std::size_t inFlight() const { return m_inOrder.size(); }

    // The oldest batch, at once: the caller finishes whatever the workers have not.
    std::unique_ptr<Batch> oldest()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::unique_ptr<Batch> batch = std::move(m_inOrder.front());
        m_inOrder.pop_front();
        const auto waiting = std::find(m_toWork.begin(), m_toWork.end(), batch.get());
        if (waiting != m_toWork.end()) {
            m_toWork.erase(waiting);
        }
        return batch;
    }

    void handBack(std::unique_ptr<Batch> batch)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_toFree.push_back(std::move(batch));
        }
        m_workReady.notify_one();
    }

private:
    void startThreads()
    {
        try {
            while (m_threads.size() < m_threadsWanted) {
                m_threads.emplace_back([this] { run(); });
            }
        } catch (const std::system_error&) {
            // Fewer threads than asked for, or none: the caller does the rest of the work.
        }
        m_threadsWanted = m_threads.size();
    }

    // A handed-back batch that no worker is inside any more, moved out of m_toFree.
    std::unique_ptr<Batch> freeable()
    {
        for (auto batch = m_toFree.begin(); batch != m_toFree.end(); ++batch) {
            if ((*batch)->m_users == 0) {
                std::unique_ptr<Batch> taken = std::move(*batch);
                m_toFree.erase(batch);
                return taken;
            }
        }
        return nullptr;
    }

    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            std::unique_ptr<Batch> toFree;
            m_workReady.wait(lock, [&] {
                toFree = freeable();
                return m_stopping || toFree || !m_toWork.empty();
            });
            if (toFree) {
                lock.unlock();
                toFree->m_values.clear();
                toFree->m_prepared.clear();
                lock.lock();
                m_spare.push_back(std::move(toFree));
                continue;
            }
            if (m_stopping) {
                return;
            }
            Batch* batch = m_toWork.front();
            m_toWork.pop_front();
            ++batch->m_users;
            lock.unlock();
            for (std::size_t element = 0; element < batch->m_elements.size(); ++element) {
                if (batch->claim(element, unclaimed, claimed)) {
                    m_work(*batch, element);
                }
            }
            lock.lock();
            // The batch may now be freed, by any worker.
            if (--batch->m_users == 0) {
                m_workReady.notify_all();
            }
        }
    }

    Work m_work;
    std::size_t m_threadsWanted;
    std::mutex m_mutex;
    std::condition_variable m_workReady;
    bool m_stopping = false;
    std::deque<std::unique_ptr<Batch>> m_inOrder;
    std::deque<Batch*> m_toWork;
    std::deque<std::unique_ptr<Batch>> m_toFree;
    std::vector<std::unique_ptr<Batch>> m_spare;
    // Last: the threads start once everything they use exists.
    std::vector<std::thread> m_threads;
};

// A batch the caller works on, handed back to the pool however the work ends: workers may
// still be inside it, so only the pool may free it.
class HandBack {
public:
    HandBack(BatchWorkers& pool, std::unique_ptr<Batch> batch) : m_pool(pool), m_batch(std::move(batch)) {}
    ~HandBack() { m_pool.handBack(std::move(m_batch)); }
    HandBack(const HandBack&) = delete;
    HandBack& operator=(const HandBack&) = delete;

    Batch* operator->() const { return m_batch.get(); }
    Batch& operator*() const { return *m_batch; }

private:
    BatchWorkers& m_pool;
    std::unique_ptr<Batch> m_batch;
};

// How many times the caller looks again at an element a worker is on before doing it itself:
// about the time of one element, so that a running worker is waited for and a sleeping one
// is not.
constexpr int claimedSpins = 4000;

// The caller's turn at an element: the state a worker left it in when the worker has
// finished it, else the state doItself() gives after doing it on the caller's thread.
template <class DoItself>
unsigned char finishElement(Batch& batch, std::size_t element, DoItself doItself)
{
    int spins = 0;
    for (;;) {
        const unsigned char state = batch.m_states[element].load(std::memory_order_acquire);
        if (state == accepted || state == refused || state == parsed) {
            return state;
        }
        const bool givenUp = state == claimed && ++spins > claimedSpins;
        if ((state == unclaimed || givenUp) && batch.claim(element, state, takenOver)) {
            return doItself();
        }
        if (state == writing) {
            std::this_thread::yield();
        }
    }
}

// Enough batches in flight that no worker waits while the caller visits one.
std::size_t batchesInFlight(std::size_t workers)
{
    return 2 * workers + 1;
}

// Cuts the file into batches and hands them to the pool, taking the oldest back through
// takeOldest whenever enough are in flight and at the end until none are. False as soon as
// takeOldest asks to stop, with batches perhaps still in flight (the pool's scope ends them).
template <class TakeOldest>
bool feedBatches(ArrayCutter& cutter, BatchWorkers& pool, std::size_t workers, bool withValues, TakeOldest takeOldest)
{
    for (;;) {
        std::unique_ptr<Batch> batch = pool.spare();
        if (!cutter.next(*batch)) {
            pool.handBack(std::move(batch));
            break;
        }
        batch->prepare(withValues);
        pool.submit(std::move(batch));
        while (pool.inFlight() >= batchesInFlight(workers)) {
            if (!takeOldest()) {
                return false;
            }
        }
    }
    while (pool.inFlight() > 0) {
        if (!takeOldest()) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::size_t workerCount()
{
    // The load is the one place the program uses threads.
    return Core::loadHelpers();
}

std::optional<std::size_t> check(const std::string& path, std::size_t workers)
{
    ArrayCutter cutter(path);
    if (!cutter.isOpen()) {
        return std::nullopt;
    }
    const auto checkElement = [](const Batch& batch, std::size_t element) {
        return nlohmann::json::accept(batch.begin(element), batch.end(element));
    };
    BatchWorkers pool(workers, [&checkElement](Batch& batch, std::size_t element) {
        const bool wellFormed = checkElement(batch, element);
        batch.claim(element, claimed, wellFormed ? accepted : refused);
    });
    std::size_t elements = 0;
    bool allAccepted = true;
    const auto collect = [&] {
        HandBack batch(pool, pool.oldest());
        for (std::size_t element = 0; element < batch->m_elements.size() && allAccepted; ++element) {
            allAccepted = finishElement(*batch, element, [&] {
                return checkElement(*batch, element) ? accepted : refused;
            }) == accepted;
        }
        elements += batch->m_elements.size();
        return allAccepted;
    };
    if (!feedBatches(cutter, pool, workers, false, collect) || !cutter.wellShaped()) {
        return std::nullopt;
    }
    return elements;
}

void forEach(const std::string& path, std::size_t workers, const std::function<void(const nlohmann::json&)>& visit)
{
    forEach(path, workers, nullptr, [&visit](const nlohmann::json& value, std::any&) { visit(value); });
}

void forEach(const std::string& path, std::size_t workers, const Prepare& prepare, const PreparedVisit& visit)
{
    ArrayCutter cutter(path);
    if (!cutter.isOpen()) {
        throw std::runtime_error(path + " failed to open");
    }
    BatchWorkers pool(workers, [&prepare](Batch& batch, std::size_t element) {
        nlohmann::json value;
        try {
            value = nlohmann::json::parse(batch.begin(element), batch.end(element));
        } catch (const nlohmann::json::exception&) {
            // The caller parses it again and raises the error in its turn.
            batch.claim(element, claimed, unclaimed);
            return;
        }
        std::any prepared = prepare ? prepare(value) : std::any();
        if (batch.claim(element, claimed, writing)) {
            batch.m_values[element] = std::move(value);
            batch.m_prepared[element] = std::move(prepared);
            batch.m_states[element].store(parsed, std::memory_order_release);
        }
    });
    const auto visitOldest = [&] {
        HandBack batch(pool, pool.oldest());
        for (std::size_t element = 0; element < batch->m_elements.size(); ++element) {
            finishElement(*batch, element, [&] {
                batch->m_values[element] = nlohmann::json::parse(batch->begin(element), batch->end(element));
                if (prepare) {
                    batch->m_prepared[element] = prepare(batch->m_values[element]);
                }
                return parsed;
            });
            visit(batch->m_values[element], batch->m_prepared[element]);
        }
        return true;
    };
    feedBatches(cutter, pool, workers, true, visitOldest);
    if (!cutter.wellShaped()) {
        throw std::runtime_error(path + " changed while it was read");
    }
}

}  // namespace ParallelJsonArray
