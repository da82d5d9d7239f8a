// Reading whole JSON files, and the JSON forms of the engine's small vectors:
// a vector is {"x", "y"} or [x, y]; a colour is {"R", "G", "B", "A"} or [r, g, b, a].
#pragma once

#include <any>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <glm/ext/vector_uint2_sized.hpp>
#include <nlohmann/json.hpp>

// How deeply arrays and objects may nest in a data file ([[1]] nests 2 levels).
// Real data stays under 20. Copying, printing and reading JSON values recurses
// once per level, so deeper data would overflow the stack; it is refused when
// the file is read, before anything walks it.
constexpr std::size_t maxJsonDepth = 256;

// Parses the whole file. A file that cannot be opened is logged at "Error" as
// "<path> failed to open" and gives the JSON boolean false; syntax errors
// propagate as the library's parse_error, data nested deeper than maxJsonDepth
// as checkJsonDepth's error.
nlohmann::json loadJsonFile(const std::string& path);

// As loadJsonFile, for callers that cannot go on without the file: one that
// cannot be opened throws std::runtime_error "<path> failed to open".
nlohmann::json loadJsonFileOrThrow(const std::string& path);

// Files larger than this are read block by block, twice, instead of into one block of
// memory of their size (see JsonFileElements).
constexpr std::size_t jsonFileReadWholeLimit = 32 * 1024 * 1024;

// Array files at least this large are checked and parsed on several threads (see
// ParallelJsonArray.h); below it, starting the threads costs more than they save.
constexpr std::size_t jsonFileReadInParallelFrom = 8 * 1024 * 1024;

// The values that iterating a parsed file gives (an array's elements, an object's values in
// key order, nothing for null, a scalar once as itself), read with loadJsonFileOrThrow's
// errors, raised before any value is visited. A file whose top level is an array is never
// held parsed as a whole: after a first pass over the text has found it well formed and not
// too deep, each element is parsed, visited and dropped in turn, which spares large files
// the memory of the whole tree and the time of building and freeing it. Such a file larger
// than largestReadWhole is not held as text either: each pass reads it block by block (a
// fresh block of memory that large costs more to touch than the second reading of the file).
// From smallestReadInParallel on, both passes run on worker threads batch by batch, and the
// visits stay in order on the calling thread. A file changed between the two passes may then
// fail in the second, after some values were visited.
class JsonFileElements {
public:
    explicit JsonFileElements(const std::string& path, std::size_t largestReadWhole = jsonFileReadWholeLimit,
                              std::size_t smallestReadInParallel = jsonFileReadInParallelFrom);

    // How many values forEach visits.
    std::size_t size() const { return m_size; }
    // Visits every value in order; an exception from visit ends the walk and goes on.
    void forEach(const std::function<void(const nlohmann::json&)>& visit) const;
    // As forEach, and where the file is read on worker threads, prepare (which must not throw)
    // runs on the thread that parsed each element, and its result goes to the element's visit.
    // Elsewhere nothing is prepared: the visit gets an empty value.
    void forEach(const std::function<std::any(const nlohmann::json&)>& prepare,
                 const std::function<void(const nlohmann::json&, std::any& prepared)>& visit) const;

private:
    template <class Iterator>
    std::size_t checkArray(Iterator begin, Iterator end) const;

    std::string m_path;
    // A top-level array is read element by element from its text in memory or from the file
    // itself; any other file is kept parsed.
    bool m_inMemory = false;
    bool m_byBlocks = false;
    std::size_t m_parallelWorkers = 0;
    std::string m_arrayText;
    nlohmann::json m_parsed;
    std::size_t m_size = 0;
};

// Throws std::runtime_error "<source>: JSON data is nested deeper than 256
// levels" when the value nests deeper than maxJsonDepth. Walks without
// recursion, so a value of any depth can be checked. For readers of JSON that
// does not come through loadJsonFile.
void checkJsonDepth(const nlohmann::json& value, const std::string& source);

// The value as JSON text for a message, cut to about maxCharacters (then ending
// in "...") and with containers below the first few levels shown as [...] or
// {...}, so data of any size or depth prints a short line.
std::string describeJson(const nlohmann::json& value, std::size_t maxCharacters = 120);

// A floating-point JSON number truncated toward zero into a 64-bit integer. Converting
// a double outside that range is undefined, so such a number (or NaN) throws the
// library's out_of_range 406, "number <value> does not fit <what>".
std::int64_t truncateJsonFloat(const nlohmann::json& value, const std::string& what);

// Every whole number the data gives is read through this, so one rule holds for all of
// them: a floating-point number counts as the integer it truncates to (toward zero), and
// an integer converts as the JSON library converts integers, keeping the low bits the
// target holds (-1 read as unsigned is its largest value; -2.5 reads as -2 does).
// Booleans read as 1 and 0. A float beyond the 64-bit range throws out_of_range 406 as
// truncateJsonFloat does, naming <what>; any other kind of value throws type_error 302.
// The library's own conversion of a float is a plain cast, undefined when the target
// cannot hold the value, which is why no reader may use it for whole numbers.
template <class Integer>
Integer readJsonInteger(const nlohmann::json& value, const std::string& what) {
    static_assert(std::is_integral_v<Integer>, "readJsonInteger reads whole numbers");
    if (value.is_number_float()) {
        return static_cast<Integer>(truncateJsonFloat(value, what));
    }
    return value.get<Integer>();
}

// Found by the JSON library through argument-dependent lookup, so they live in
// the vectors' own namespace.
namespace glm {

void from_json(const nlohmann::json& json, vec2& vector);
void to_json(nlohmann::json& json, const vec2& vector);

// Integers keep their low 16 bits (-1 gives 65535); floating-point numbers are
// truncated toward zero first. A float beyond the 64-bit integer range, or NaN,
// throws the library's out_of_range.
void from_json(const nlohmann::json& json, u16vec2& vector);

// A colour: red, green, blue, alpha.
void from_json(const nlohmann::json& json, vec4& colour);

}  // namespace glm
