#include "engine/core/JsonHelpers.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>
#include <stdexcept>
#include <vector>

#include "engine/core/FileReading.h"
#include "engine/core/Logger.h"
#include "engine/core/ParallelJsonArray.h"

namespace {

std::uint16_t readCellComponent(const nlohmann::json& json) {
    return readJsonInteger<std::uint16_t>(json, "a 16-bit vector component");
}

[[noreturn]] void throwTooDeep(const std::string& source) {
    throw std::runtime_error(source + ": JSON data is nested deeper than " + std::to_string(maxJsonDepth) +
                             " levels");
}

// Whether the first thing in the text, past a UTF-8 byte order mark and white space (both
// of which the parser skips), opens an array.
bool startsWithArray(const std::string& text) {
    std::size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    at = text.find_first_not_of(" \t\n\r", at);
    return at != std::string::npos && text[at] == '[';
}

// A file read block by block as a range of characters for the parser: one block of memory
// whatever the file's size.
class FileBlocks {
public:
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = char;
        using difference_type = std::ptrdiff_t;
        using pointer = const char*;
        using reference = const char&;

        Iterator() = default;
        explicit Iterator(FileBlocks* blocks) : m_blocks(blocks) {}

        const char& operator*() const { return *m_blocks->m_at; }
        Iterator& operator++() {
            if (++m_blocks->m_at == m_blocks->m_end && !m_blocks->refill()) {
                m_blocks = nullptr;
            }
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_blocks == other.m_blocks; }
        bool operator!=(const Iterator& other) const { return m_blocks != other.m_blocks; }

    private:
        // Null at the end of the file.
        FileBlocks* m_blocks = nullptr;
    };

    explicit FileBlocks(const std::string& path) : m_file(path, std::ios::binary), m_block(blockSize) {}

    bool isOpen() const { return m_file.is_open(); }
    // Whether the first block, past a byte order mark and white space, opens an array. Reads
    // nothing that begin() does not give again.
    bool opensArray() {
        if (m_at == m_end && !refill()) {
            return false;
        }
        return startsWithArray(std::string(m_at, m_end));
    }
    Iterator begin() { return m_at != m_end || refill() ? Iterator(this) : Iterator(); }
    Iterator end() { return Iterator(); }

private:
    static constexpr std::size_t blockSize = 64 * 1024;

    bool refill() {
        m_file.read(m_block.data(), static_cast<std::streamsize>(m_block.size()));
        m_at = m_block.data();
        m_end = m_at + m_file.gcount();
        return m_at != m_end;
    }

    std::ifstream m_file;
    std::vector<char> m_block;
    const char* m_at = nullptr;
    const char* m_end = nullptr;
};

// The first pass over a text: the library's parser with nothing built, so it raises the
// parse errors that parsing the text raises. It notes the deepest nesting (a container at the
// top is level 1, as in checkJsonDepth), whether the top level is an array, and how many
// values that array holds.
class JsonTextCheck {
public:
    using json = nlohmann::json;

    bool null() { return value(); }
    bool boolean(bool) { return value(); }
    bool number_integer(json::number_integer_t) { return value(); }
    bool number_unsigned(json::number_unsigned_t) { return value(); }
    bool number_float(json::number_float_t, const json::string_t&) { return value(); }
    bool string(json::string_t&) { return value(); }
    bool binary(json::binary_t&) { return value(); }
    bool start_object(std::size_t) { return open(false); }
    bool start_array(std::size_t) { return open(true); }
    bool key(json::string_t&) { return true; }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& error) {
        throw error;
    }

    bool m_topIsArray = false;
    bool m_tooDeep = false;
    std::size_t m_topElements = 0;

private:
    bool value() {
        countTopElement();
        return true;
    }
    bool open(bool array) {
        if (m_depth == 0) {
            m_topIsArray = array;
        }
        countTopElement();
        if (++m_depth > maxJsonDepth) {
            m_tooDeep = true;
        }
        return true;
    }
    bool close() {
        --m_depth;
        return true;
    }
    void countTopElement() {
        if (m_depth == 1 && m_topIsArray) {
            ++m_topElements;
        }
    }

    std::size_t m_depth = 0;
};

// The second pass over a text JsonTextCheck accepted as an array: builds each element as the
// library's own parser builds values (a repeated key keeps its last value) and hands it on.
class JsonArrayElements {
public:
    using json = nlohmann::json;

    explicit JsonArrayElements(const std::function<void(const json&)>& visit) : m_visit(visit) {}

    bool null() { return value(json(nullptr)); }
    bool boolean(bool flag) { return value(json(flag)); }
    bool number_integer(json::number_integer_t number) { return value(json(number)); }
    bool number_unsigned(json::number_unsigned_t number) { return value(json(number)); }
    bool number_float(json::number_float_t number, const json::string_t&) { return value(json(number)); }
    bool string(json::string_t& text) { return value(json(text)); }
    bool binary(json::binary_t& bytes) { return value(json(bytes)); }
    bool start_object(std::size_t) { return open(json::value_t::object); }
    bool start_array(std::size_t) { return open(json::value_t::array); }
    bool key(json::string_t& name) {
        m_member = &(*m_open.back())[name];
        return true;
    }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& error) {
        throw error;
    }

private:
    // Where a new value goes: the element itself, the end of the open array, or the member
    // whose key came last. Containers are filled only while they are the innermost open one,
    // so the pointers to the open ones stay valid.
    json& place(json&& made) {
        if (m_open.empty()) {
            m_element = std::move(made);
            return m_element;
        }
        json& innermost = *m_open.back();
        if (innermost.is_array()) {
            innermost.push_back(std::move(made));
            return innermost.back();
        }
        *m_member = std::move(made);
        return *m_member;
    }
    bool value(json&& made) {
        json& placed = place(std::move(made));
        if (m_open.empty()) {
            visitElement(placed);
        }
        return true;
    }
    bool open(json::value_t kind) {
        if (!m_inTop) {
            m_inTop = true;
            return true;
        }
        m_open.push_back(&place(json(kind)));
        return true;
    }
    bool close() {
        if (m_open.empty()) {
            m_inTop = false;
            return true;
        }
        m_open.pop_back();
        if (m_open.empty()) {
            visitElement(m_element);
        }
        return true;
    }
    void visitElement(json& element) {
        m_visit(element);
        element = json();
    }

    const std::function<void(const json&)>& m_visit;
    // Inside the top-level array, whose elements are the ones handed on.
    bool m_inTop = false;
    json m_element;
    std::vector<json*> m_open;
    json* m_member = nullptr;
};

nlohmann::json parseChecked(const std::string& text, const std::string& path) {
    // The library's parser keeps its own stack on the heap and its values are freed
    // without recursion, so parsing first and checking afterwards is safe.
    nlohmann::json value = nlohmann::json::parse(text);
    checkJsonDepth(value, path);
    return value;
}

// How many levels describeJson shows before writing [...] or {...}.
constexpr int describedLevels = 4;

std::string dumpForMessage(const nlohmann::json& value) {
    // A string cut short may end inside a UTF-8 sequence; replacing it beats throwing.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void appendDescription(std::string& out, const nlohmann::json& value, int levelsLeft, std::size_t maxCharacters) {
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        out += dumpForMessage(text.size() > maxCharacters ? nlohmann::json(text.substr(0, maxCharacters)) : value);
        return;
    }
    if (!value.is_structured()) {
        out += dumpForMessage(value);
        return;
    }
    const bool array = value.is_array();
    if (value.empty() || levelsLeft == 0) {
        out += array ? (value.empty() ? "[]" : "[...]") : (value.empty() ? "{}" : "{...}");
        return;
    }
    out += array ? '[' : '{';
    for (auto element = value.begin(); element != value.end() && out.size() <= maxCharacters; ++element) {
        if (element != value.begin()) {
            out += ',';
        }
        if (!array) {
            appendDescription(out, nlohmann::json(element.key()), 0, maxCharacters);
            out += ':';
        }
        appendDescription(out, element.value(), levelsLeft - 1, maxCharacters);
    }
    out += array ? ']' : '}';
}

}  // namespace

void checkJsonDepth(const nlohmann::json& value, const std::string& source) {
    struct Pending {
        const nlohmann::json* value;
        std::size_t depth;
    };
    std::vector<Pending> pending;
    auto visit = [&](const nlohmann::json& element, std::size_t depth) {
        if (!element.is_structured()) {
            return;
        }
        if (depth > maxJsonDepth) {
            throwTooDeep(source);
        }
        pending.push_back(Pending{&element, depth});
    };
    visit(value, 1);
    while (!pending.empty()) {
        const Pending container = pending.back();
        pending.pop_back();
        for (const nlohmann::json& element : *container.value) {
            visit(element, container.depth + 1);
        }
    }
}

std::string describeJson(const nlohmann::json& value, std::size_t maxCharacters) {
    std::string out;
    appendDescription(out, value, describedLevels, maxCharacters);
    if (out.size() <= maxCharacters) {
        return out;
    }
    std::size_t cut = maxCharacters;
    // Back up to the start of a UTF-8 sequence rather than split one.
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    out.resize(cut);
    return out + "...";
}

std::int64_t truncateJsonFloat(const nlohmann::json& value, const std::string& what) {
    const double number = value.get<double>();
    const double limit = std::ldexp(1.0, 63);
    if (!(number >= -limit && number < limit)) {
        throw nlohmann::json::out_of_range::create(406, "number " + value.dump() + " does not fit " + what, &value);
    }
    return static_cast<std::int64_t>(number);
}

nlohmann::json loadJsonFile(const std::string& path) {
    const std::optional<std::string> text = readWholeFile(path);
    if (!text) {
        logError.log(path, " failed to open");
        return false;
    }
    return parseChecked(*text, path);
}

nlohmann::json loadJsonFileOrThrow(const std::string& path) {
    const std::optional<std::string> text = readWholeFile(path);
    if (!text) {
        throw std::runtime_error(path + " failed to open");
    }
    return parseChecked(*text, path);
}

JsonFileElements::JsonFileElements(const std::string& path, std::size_t largestReadWhole,
                                   std::size_t smallestReadInParallel)
    : m_path(path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    const std::size_t workers = ParallelJsonArray::workerCount();
    if (!error && workers > 0 && size >= smallestReadInParallel && std::filesystem::is_regular_file(path, error)) {
        // Anything the parallel check refuses is read again below, which gives its error.
        if (const std::optional<std::size_t> elements = ParallelJsonArray::check(path, workers)) {
            m_size = *elements;
            m_parallelWorkers = workers;
            return;
        }
    }
    if (!error && size > largestReadWhole && std::filesystem::is_regular_file(path, error)) {
        FileBlocks first(path);
        if (!first.isOpen()) {
            throw std::runtime_error(path + " failed to open");
        }
        if (first.opensArray()) {
            m_size = checkArray(first.begin(), first.end());
            m_byBlocks = true;
            return;
        }
    }
    std::optional<std::string> text = readWholeFile(path);
    if (!text) {
        throw std::runtime_error(path + " failed to open");
    }
    if (!startsWithArray(*text)) {
        m_parsed = parseChecked(*text, path);
        m_size = m_parsed.size();
        return;
    }
    m_size = checkArray(text->cbegin(), text->cend());
    m_arrayText = std::move(*text);
    m_inMemory = true;
}

template <class Iterator>
std::size_t JsonFileElements::checkArray(Iterator begin, Iterator end) const {
    JsonTextCheck check;
    nlohmann::json::sax_parse(std::move(begin), std::move(end), &check);
    if (check.m_tooDeep) {
        throwTooDeep(m_path);
    }
    return check.m_topElements;
}

void JsonFileElements::forEach(const std::function<std::any(const nlohmann::json&)>& prepare,
                               const std::function<void(const nlohmann::json&, std::any& prepared)>& visit) const {
    if (m_parallelWorkers > 0) {
        ParallelJsonArray::forEach(m_path, m_parallelWorkers, prepare, visit);
        return;
    }
    std::any nothing;
    forEach([&](const nlohmann::json& element) {
        nothing.reset();
        visit(element, nothing);
    });
}

void JsonFileElements::forEach(const std::function<void(const nlohmann::json&)>& visit) const {
    if (m_parallelWorkers > 0) {
        ParallelJsonArray::forEach(m_path, m_parallelWorkers, visit);
        return;
    }
    JsonArrayElements elements(visit);
    if (m_inMemory) {
        nlohmann::json::sax_parse(m_arrayText, &elements);
        return;
    }
    if (m_byBlocks) {
        FileBlocks second(m_path);
        if (!second.isOpen()) {
            throw std::runtime_error(m_path + " failed to open");
        }
        nlohmann::json::sax_parse(second.begin(), second.end(), &elements);
        return;
    }
    for (const nlohmann::json& element : m_parsed) {
        visit(element);
    }
}

namespace glm {

// Array elements are read with at(), so a short array raises out_of_range 401
// instead of being read past its end.
void from_json(const nlohmann::json& json, vec2& vector) {
    if (json.is_array()) {
        vector.x = json.at(0).get<float>();
        vector.y = json.at(1).get<float>();
        return;
    }
    vector.x = json.at("x").get<float>();
    vector.y = json.at("y").get<float>();
}

void to_json(nlohmann::json& json, const vec2& vector) {
    json = nlohmann::json::object();
    json["x"] = static_cast<double>(vector.x);
    json["y"] = static_cast<double>(vector.y);
}

void from_json(const nlohmann::json& json, u16vec2& vector) {
    if (json.is_array()) {
        vector.x = readCellComponent(json.at(0));
        vector.y = readCellComponent(json.at(1));
        return;
    }
    vector.x = readCellComponent(json.at("x"));
    vector.y = readCellComponent(json.at("y"));
}

void from_json(const nlohmann::json& json, vec4& colour) {
    if (json.is_array()) {
        colour.r = json.at(0).get<float>();
        colour.g = json.at(1).get<float>();
        colour.b = json.at(2).get<float>();
        colour.a = json.at(3).get<float>();
        return;
    }
    colour.r = json.at("R").get<float>();
    colour.g = json.at("G").get<float>();
    colour.b = json.at("B").get<float>();
    colour.a = json.at("A").get<float>();
}

}  // namespace glm
