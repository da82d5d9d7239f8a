#include "engine/core/ParallelJsonArray.h"

#include <algorithm>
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

// Some elements of the array, as spans of their text, and what the workers made of them.
struct Batch {
    std::string m_text;
    std::vector<std::pair<std::size_t, std::size_t>> m_elements;
    std::vector<nlohmann::json> m_values;
    bool m_accepted = true;
    std::exception_ptr m_error;
    bool m_done = false;

    const char* begin(std::size_t element) const { return m_text.data() + m_elements[element].first; }
    const char* end(std::size_t element) const { return m_text.data() + m_elements[element].second; }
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

// Worker threads that take batches in the order they are submitted; the caller takes them
// back in that order. When the batch the caller waits for has not been started, the caller
// works on it itself, so a machine whose cores are busy with other programs is never slower
// than one thread. Batches handed back have their values freed on a worker, and are then
// given out again to be filled. The workers start with the second batch (a file of one batch
// is read on the calling thread alone); leaving the scope stops and joins them.
class BatchWorkers {
public:
    using Work = std::function<void(Batch&)>;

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
        batch->m_done = false;
        batch->m_error = nullptr;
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

    std::unique_ptr<Batch> oldest()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        Batch* batch = m_inOrder.front().get();
        if (!batch->m_done && !m_toWork.empty() && m_toWork.front() == batch) {
            m_toWork.pop_front();
            lock.unlock();
            workOn(*batch);
            lock.lock();
            batch->m_done = true;
        }
        m_batchDone.wait(lock, [batch] { return batch->m_done; });
        std::unique_ptr<Batch> taken = std::move(m_inOrder.front());
        m_inOrder.pop_front();
        return taken;
    }

    void handBack(std::unique_ptr<Batch> batch)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Freed here when the workers fall behind, so that memory is not held for them.
        if (m_threads.empty() || m_toFree.size() >= m_threads.size()) {
            lock.unlock();
            batch->m_values.clear();
            lock.lock();
            m_spare.push_back(std::move(batch));
            return;
        }
        m_toFree.push_back(std::move(batch));
        lock.unlock();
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

    void workOn(Batch& batch)
    {
        try {
            m_work(batch);
        } catch (...) {
            batch.m_error = std::current_exception();
        }
    }

    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_workReady.wait(lock, [this] { return m_stopping || !m_toFree.empty() || !m_toWork.empty(); });
            if (!m_toFree.empty()) {
                std::unique_ptr<Batch> batch = std::move(m_toFree.front());
                m_toFree.pop_front();
                lock.unlock();
                batch->m_values.clear();
                lock.lock();
                m_spare.push_back(std::move(batch));
                continue;
            }
            // Batches still waiting when the caller stops are never looked at again.
            if (m_stopping) {
                return;
            }
            Batch* batch = m_toWork.front();
            m_toWork.pop_front();
            lock.unlock();
            workOn(*batch);
            lock.lock();
            batch->m_done = true;
            m_batchDone.notify_one();
        }
    }

    Work m_work;
    std::size_t m_threadsWanted;
    std::mutex m_mutex;
    std::condition_variable m_workReady;
    std::condition_variable m_batchDone;
    bool m_stopping = false;
    std::deque<std::unique_ptr<Batch>> m_inOrder;
    std::deque<Batch*> m_toWork;
    std::deque<std::unique_ptr<Batch>> m_toFree;
    std::vector<std::unique_ptr<Batch>> m_spare;
    // Last: the threads start once everything they use exists.
    std::vector<std::thread> m_threads;
};

// Enough batches in flight that no worker waits while the caller visits one.
std::size_t batchesInFlight(std::size_t workers)
{
    return 2 * workers + 1;
}

}  // namespace

std::size_t workerCount()
{
    // The load is the one place the program uses threads; eight in all are plenty for it.
    const unsigned cores = std::max(std::thread::hardware_concurrency(), 1u);
    return std::min(cores, 8u) - 1;
}

std::optional<std::size_t> check(const std::string& path, std::size_t workers)
{
    ArrayCutter cutter(path);
    if (!cutter.isOpen()) {
        return std::nullopt;
    }
    BatchWorkers pool(workers, [](Batch& batch) {
        for (std::size_t element = 0; element < batch.m_elements.size() && batch.m_accepted; ++element) {
            batch.m_accepted = nlohmann::json::accept(batch.begin(element), batch.end(element));
        }
    });
    std::size_t elements = 0;
    bool accepted = true;
    const auto collect = [&] {
        std::unique_ptr<Batch> batch = pool.oldest();
        if (batch->m_error) {
            std::rethrow_exception(batch->m_error);
        }
        accepted = accepted && batch->m_accepted;
        elements += batch->m_elements.size();
        pool.handBack(std::move(batch));
    };
    for (;;) {
        std::unique_ptr<Batch> batch = pool.spare();
        batch->m_accepted = true;
        if (!cutter.next(*batch)) {
            break;
        }
        pool.submit(std::move(batch));
        while (pool.inFlight() >= batchesInFlight(workers)) {
            collect();
        }
        if (!accepted) {
            return std::nullopt;
        }
    }
    while (pool.inFlight() > 0) {
        collect();
    }
    if (!accepted || !cutter.wellShaped()) {
        return std::nullopt;
    }
    return elements;
}

void forEach(const std::string& path, std::size_t workers, const std::function<void(const nlohmann::json&)>& visit)
{
    ArrayCutter cutter(path);
    if (!cutter.isOpen()) {
        throw std::runtime_error(path + " failed to open");
    }
    BatchWorkers pool(workers, [](Batch& batch) {
        batch.m_values.clear();
        batch.m_values.reserve(batch.m_elements.size());
        for (std::size_t element = 0; element < batch.m_elements.size(); ++element) {
            batch.m_values.push_back(nlohmann::json::parse(batch.begin(element), batch.end(element)));
        }
    });
    const auto visitOldest = [&] {
        std::unique_ptr<Batch> batch = pool.oldest();
        if (batch->m_error) {
            std::rethrow_exception(batch->m_error);
        }
        for (const nlohmann::json& value : batch->m_values) {
            visit(value);
        }
        pool.handBack(std::move(batch));
    };
    for (;;) {
        std::unique_ptr<Batch> batch = pool.spare();
        if (!cutter.next(*batch)) {
            break;
        }
        pool.submit(std::move(batch));
        while (pool.inFlight() >= batchesInFlight(workers)) {
            visitOldest();
        }
    }
    while (pool.inFlight() > 0) {
        visitOldest();
    }
    if (!cutter.wellShaped()) {
        throw std::runtime_error(path + " changed while it was read");
    }
}

}  // namespace ParallelJsonArray
