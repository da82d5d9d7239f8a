/*
 * Tests the JSON helpers: reading glm vectors, 16-bit cells and colours from objects or arrays,
 * the truncating integer reader, whole-file loading with its logging and parse errors, the nesting
 * bound, short descriptions of values, and the element-by-element file reader. Most tests compare
 * a helper against a table or against a plain whole parse of the same file. The element reader is
 * run three ways (text in memory, block by block, on worker threads), and every way must produce
 * the same outcome text. The LoadJsonFileTest fixture gives each test a temporary directory as its
 * working directory and reads that test's log lines back. Random texts come from fixed seeds, so a
 * failing case repeats.
 */
#include "engine/core/JsonHelpers.h"

#include <any>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Logger.h"
#include "engine/core/ParallelJsonArray.h"
#include "tests/support/TempDirectory.h"

using nlohmann::json;

namespace {

// Picks which glm type readAs converts a value to.
enum class Form { Vector, Cell, Colour };

// Converts through the library's get<> for the chosen glm type and flattens the components into
// doubles, so one expected vector can check all three forms; a failed conversion leaves as the
// json::exception that get<> threw.
std::vector<double> readAs(Form form, const json& value) {
    switch (form) {
    case Form::Vector: {
        const glm::vec2 vector = value.get<glm::vec2>();
        return {vector.x, vector.y};
    }
    case Form::Cell: {
        const glm::u16vec2 cell = value.get<glm::u16vec2>();
        return {static_cast<double>(cell.x), static_cast<double>(cell.y)};
    }
    case Form::Colour: {
        const glm::vec4 colour = value.get<glm::vec4>();
        return {colour.r, colour.g, colour.b, colour.a};
    }
    }
    // Reached only for a Form value outside the three enumerators.
    return {};
}

// errorId 0 means the read must succeed and equal expected exactly; any other value is the
// json::exception id the read must throw.
struct ValueCase {
    Form form;
    json value;
    std::vector<double> expected;  // empty when an error is expected
    int errorId;
};

// JSON text has no NaN literal, so this value is put into values directly, both in the table and
// as a number the integer reader must refuse.
const double notANumber = std::nan("");

}  // namespace

// The table fixes what each form accepts: an object with case-sensitive keys (x and y; R, G, B and
// A) or an array of at least the needed length, with extra keys or elements ignored and booleans
// read as 1 and 0.
TEST(JsonValueForms, ReadOrFailAsTheTableSays) {
    // Cell example: [65537, 2.9] gives 65537 mod 65536 = 1 and 2.9 truncated to 2; [-1.5, 65536.7]
    // truncates to -1 and 65536, which wrap to 65535 and 0. Floats too large to truncate into an
    // integer (1e300, -9.3e18) or NaN throw 406 instead. The error ids are the library's: 302 for
    // a component of the wrong type, 403 for a missing key, 304 for a value that is neither object
    // nor array, 401 for an array too short.
    const std::vector<ValueCase> cases = {
        // Two-component vectors.
        {Form::Vector, json::parse(R"({"x": 1, "y": 2, "z": 3})"), {1, 2}, 0},
        {Form::Vector, json::parse("[1, 2, 3]"), {1, 2}, 0},
        {Form::Vector, json::parse(R"({"x": 1.5, "y": -2})"), {1.5, -2}, 0},
        {Form::Vector, json::parse(R"({"x": true, "y": false})"), {1, 0}, 0},
        {Form::Vector, json::parse(R"({"x": "1", "y": 2})"), {}, 302},
        {Form::Vector, json::parse("[1, null]"), {}, 302},
        {Form::Vector, json::parse(R"({"X": 1, "Y": 2})"), {}, 403},
        {Form::Vector, json::parse(R"({"x": 1})"), {}, 403},
        {Form::Vector, json::parse("5"), {}, 304},
        {Form::Vector, json::parse(R"("1, 2")"), {}, 304},
        {Form::Vector, json::parse("null"), {}, 304},
        {Form::Vector, json::parse("[1]"), {}, 401},
        {Form::Vector, json::parse("[]"), {}, 401},
        // 16-bit cells: integers wrap to their low 16 bits, floats are truncated first.
        {Form::Cell, json::parse("[65537, 2.9]"), {1, 2}, 0},
        {Form::Cell, json::parse(R"({"x": -1, "y": 0, "z": 9})"), {65535, 0}, 0},
        {Form::Cell, json::parse("[-1.5, 65536.7]"), {65535, 0}, 0},
        {Form::Cell, json::parse("[-0.9, 18446744073709551615]"), {0, 65535}, 0},
        {Form::Cell, json::parse("[true, false]"), {1, 0}, 0},
        {Form::Cell, json::parse(R"(["1", 2])"), {}, 302},
        {Form::Cell, json::parse(R"({"x": 1})"), {}, 403},
        {Form::Cell, json::parse("7"), {}, 304},
        {Form::Cell, json::parse("[3]"), {}, 401},
        {Form::Cell, json::parse("[1e300, 0]"), {}, 406},
        {Form::Cell, json::parse("[0, -9.3e18]"), {}, 406},
        {Form::Cell, json::array({notANumber, 0}), {}, 406},
        // Colours.
        {Form::Colour, json::parse(R"({"R": 1, "G": 0.5, "B": 0, "A": 1, "W": 3})"), {1, 0.5, 0, 1}, 0},
        {Form::Colour, json::parse("[1, 0, 0, 1, 5]"), {1, 0, 0, 1}, 0},
        {Form::Colour, json::parse(R"({"R": 1, "G": 0, "B": 0})"), {}, 403},
        {Form::Colour, json::parse(R"({"r": 1, "g": 0, "b": 0, "a": 1})"), {}, 403},
        {Form::Colour, json::parse(R"({"R": 1, "G": "0", "B": 0, "A": 1})"), {}, 302},
        {Form::Colour, json::parse(R"("red")"), {}, 304},
        {Form::Colour, json::parse("[1, 0, 0]"), {}, 401},
    };

    for (const ValueCase& testCase : cases) {
        SCOPED_TRACE(testCase.value.dump());
        // A read that should succeed is compared component by component, with no tolerance.
        if (testCase.errorId == 0) {
            EXPECT_EQ(readAs(testCase.form, testCase.value), testCase.expected);
            continue;
        }
        // Returning without a throw is itself a failure; a throw that is not a json::exception
        // leaves the loop and fails the test.
        try {
            readAs(testCase.form, testCase.value);
            ADD_FAILURE() << "read without error";
        } catch (const json::exception& error) {
            // Only the id is compared; the message is streamed so a mismatch shows which error
            // came instead.
            EXPECT_EQ(error.id, testCase.errorId) << error.what();
        }
    }
}

// One rule for every whole number read from data, whatever the target.
TEST(JsonIntegers, AFloatReadsAsTheIntegerItTruncatesTo) {
    // Floats truncate toward zero: -2.5 gives -2, and 2.99 gives 2.
    EXPECT_EQ(readJsonInteger<std::int32_t>(json(-2.5), "a test value"), -2);
    EXPECT_EQ(readJsonInteger<std::int32_t>(json(2.99), "a test value"), 2);
    // -3.5 truncates to -3, so the unsigned result must be whatever -3 itself reads as.
    EXPECT_EQ(readJsonInteger<std::uint32_t>(json(-3.5), "a test value"),
              readJsonInteger<std::uint32_t>(json(-3), "a test value"));
    // -1.5 truncates to -1, which wraps to the largest unsigned 64-bit value rather than failing.
    EXPECT_EQ(readJsonInteger<std::uint64_t>(json(-1.5), "a test value"), UINT64_MAX);
    // -9.2e18 lies inside the signed 64-bit range, so it is read exactly.
    EXPECT_EQ(readJsonInteger<std::int64_t>(json(-9.2e18), "a test value"), -9200000000000000000LL);
    EXPECT_EQ(readJsonInteger<std::uint16_t>(json(true), "a test value"), 1u);

    // 9.3e18 would fit an unsigned 64-bit target yet must be refused, as must NaN and both 1e20
    // values: together with the wrap above, this matches a float being truncated to a signed
    // 64-bit value first and then wrapped to the target.
    for (const json& number : {json(1e20), json(-1e20), json(9.3e18), json(notANumber)}) {
        try {
            readJsonInteger<std::uint64_t>(number, "a test value");
            ADD_FAILURE() << number.dump() << " was read";
        } catch (const json::out_of_range& error) {
            EXPECT_EQ(error.id, 406);
            // The message must name the description passed as the second argument, after "does not
            // fit ".
            EXPECT_NE(std::string(error.what()).find("does not fit a test value"), std::string::npos) << error.what();
        }
    }
    // Strings holding digits are not converted; they throw a type error.
    EXPECT_THROW(readJsonInteger<int>(json("3"), "a test value"), json::type_error);
}

// A vec2 converts to an object with float members x and y only, and reads back to the same vector.
TEST(JsonValueForms, VectorIsWrittenAsAnObjectOfFloats) {
    const json written = glm::vec2(0.5f, -2.0f);
    ASSERT_TRUE(written.is_object());
    EXPECT_EQ(written.size(), 2u);
    EXPECT_TRUE(written.at("x").is_number_float());
    EXPECT_TRUE(written.at("y").is_number_float());
    EXPECT_EQ(written.at("x").get<double>(), 0.5);
    EXPECT_EQ(written.at("y").get<double>(), -2.0);
    EXPECT_EQ(written.get<glm::vec2>(), glm::vec2(0.5f, -2.0f));

    // Assigning a vector over an array replaces it with an object rather than filling the array's
    // elements.
    json replaced = json::array({1, 2, 3});
    replaced = glm::vec2(1.0f, 2.0f);
    EXPECT_TRUE(replaced.is_object());
}

// The library's own readers for std::vector and std::pair reach the cell conversion for each
// nested element, so array and object forms can be mixed in one list.
TEST(JsonValueForms, LibraryContainerReadersUseTheVectorForms) {
    using Frames = std::vector<std::pair<glm::u16vec2, float>>;
    const Frames frames = json::parse(R"([[[1, 2], 0.5], [{"x": 3, "y": 4}, 1]])").get<Frames>();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].first, glm::u16vec2(1, 2));
    EXPECT_EQ(frames[0].second, 0.5f);
    EXPECT_EQ(frames[1].first, glm::u16vec2(3, 4));
}

namespace {

class LoadJsonFileTest : public ::testing::Test {
protected:
    // closeLogFile is called on construction and on destruction, around each test.
    LoadJsonFileTest() { closeLogFile(); }
    ~LoadJsonFileTest() override { closeLogFile(); }

    // Keeps the lines of the current log file that begin with "<level>"; rfind with position 0 is
    // a prefix test. A log file that cannot be opened yields no lines.
    std::vector<std::string> lines(const std::string& level) const {
        std::ifstream file(currentLogFilePath());
        std::vector<std::string> found;
        for (std::string line; std::getline(file, line);) {
            if (line.rfind("<" + level + ">", 0) == 0) {
                found.push_back(line);
            }
        }
        return found;
    }

    TestSupport::TempDirectory m_directory;
    // Members are built in declaration order, so m_directory exists before its path is given to
    // m_workingDirectory; the relative paths used by the tests rely on it.
    TestSupport::ScopedWorkingDirectory m_workingDirectory{m_directory.path()};
};

// Returns the id of the parse_error thrown by loadJsonFile, or 0 when loading returns; with a
// message pointer, the error text is copied out too. Other exceptions are not caught here.
int parseErrorId(const std::string& path, std::string* message = nullptr) {
    try {
        loadJsonFile(path);
    } catch (const json::parse_error& error) {
        if (message) {
            *message = error.what();
        }
        return error.id;
    }
    return 0;
}

}  // namespace

// A missing file gives json(false) instead of a throw, and exactly one Error line whose text ends
// with the path and "failed to open" after the bracketed part before it.
TEST_F(LoadJsonFileTest, AMissingFileGivesFalseAndOneErrorLine) {
    const json value = loadJsonFile("Data/missing.json");
    EXPECT_EQ(value, json(false));

    const std::vector<std::string> errors = lines("Error");
    ASSERT_EQ(errors.size(), 1u);
    const std::string ending = "]  Data/missing.json failed to open";
    EXPECT_EQ(errors[0].substr(errors[0].size() - ending.size()), ending) << errors[0];
}

// The checked form throws std::runtime_error with the same text as that log line, and loads a
// present file normally.
TEST_F(LoadJsonFileTest, TheCheckedFormThrowsForAMissingFile) {
    try {
        loadJsonFileOrThrow("Data/missing.json");
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Data/missing.json failed to open");
    }
    m_directory.write("present.json", "{\"a\": [1, 2]}");
    EXPECT_EQ(loadJsonFileOrThrow("present.json"), json::parse(R"({"a": [1, 2]})"));
}

// LF and CRLF line endings and a leading UTF-8 byte order mark all give the same value, and none
// of them logs an error.
TEST_F(LoadJsonFileTest, ReadsFilesOverSeveralLinesWithEitherLineEnding) {
    const json expected = json::parse(R"({"Name": "A", "List": [1, 2]})");
    m_directory.write("unix.json", "{\n  \"Name\": \"A\",\n  \"List\": [1,\n 2]\n}\n");
    m_directory.write("windows.json", "{\r\n  \"Name\": \"A\",\r\n  \"List\": [1,\r\n 2]\r\n}\r\n");
    m_directory.write("bom.json", "\xEF\xBB\xBF{\"Name\": \"A\", \"List\": [1, 2]}");
    EXPECT_EQ(loadJsonFile("unix.json"), expected);
    EXPECT_EQ(loadJsonFile("windows.json"), expected);
    EXPECT_EQ(loadJsonFile("bom.json"), expected);
    EXPECT_TRUE(lines("Error").empty());
}

TEST_F(LoadJsonFileTest, MalformedFilesRaiseParseErrorsAtTheirRealLine) {
    m_directory.write("split.json", "[1\n2]");
    m_directory.write("empty.json", "");
    m_directory.write("trailing.json", "{}\n{}");
    m_directory.write("comment.json", "// note\n{}");
    m_directory.write("third.json", "{\n  \"a\": 1,\n  \"b\" 2\n}");

    EXPECT_EQ(parseErrorId("split.json"), 101);
    EXPECT_EQ(parseErrorId("empty.json"), 101);
    EXPECT_EQ(parseErrorId("trailing.json"), 101);
    EXPECT_EQ(parseErrorId("comment.json"), 101);

    std::string message;
    EXPECT_EQ(parseErrorId("third.json", &message), 101);
    EXPECT_NE(message.find("line 3"), std::string::npos) << message;
    EXPECT_TRUE(lines("Error").empty());
}

namespace {

// Wraps inner in levels pairs of brackets: nested(2, "1") is "[[1]]".
std::string nested(std::size_t levels, const std::string& inner = "") {
    return std::string(levels, '[') + inner + std::string(levels, ']');
}

// Returns the what() of a std::runtime_error thrown by read, or "no error" when nothing is thrown.
std::string depthError(const std::function<void()>& read) {
    try {
        read();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "no error";
}

}  // namespace

// Depth counts containers only: maxJsonDepth arrays around a scalar pass, and one more level
// fails. An enclosing object is a level too, so maxJsonDepth - 1 arrays inside it pass and
// maxJsonDepth do not.
TEST(JsonDepth, ValuesNestedUpToTheBoundPassAndDeeperOnesAreRefused) {
    struct Case {
        std::string text;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"5", true},
        {"[]", true},
        {nested(maxJsonDepth, "1"), true},
        {nested(maxJsonDepth + 1), false},
        {R"({"a": 1, "b": )" + nested(maxJsonDepth - 1) + "}", true},
        {R"({"a": 1, "b": )" + nested(maxJsonDepth) + "}", false},
        // The deep branch is found wherever it hides among shallow ones.
        {"[1, [], " + nested(maxJsonDepth) + ", {}]", false},
        {"[" + nested(maxJsonDepth - 1) + ", " + nested(maxJsonDepth - 1) + "]", true},
        {nested(300000), false},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.text.substr(0, 40));
        // The library's parse takes every one of these texts, 300000 levels included; only
        // checkJsonDepth refuses them.
        const json value = json::parse(testCase.text);
        const std::string error = depthError([&] { checkJsonDepth(value, "the case"); });
        // The error text is prefixed with the name given as the second argument.
        EXPECT_EQ(error, testCase.accepted ? "no error" : "the case: JSON data is nested deeper than 256 levels");
    }
}

// For depth both loaders throw, loadJsonFile included, although a missing file makes it return
// false; the message names the file's path.
TEST_F(LoadJsonFileTest, DeeplyNestedFilesAreRefusedNamingTheFile) {
    m_directory.write("deep.json", nested(20000));
    m_directory.write("deepest.json", nested(300000));
    for (const std::string path : {"deep.json", "deepest.json"}) {
        const std::string expected = path + ": JSON data is nested deeper than 256 levels";
        EXPECT_EQ(depthError([&] { loadJsonFile(path); }), expected);
        EXPECT_EQ(depthError([&] { loadJsonFileOrThrow(path); }), expected);
    }
    m_directory.write("deepest allowed.json", nested(maxJsonDepth, "1"));
    EXPECT_EQ(loadJsonFile("deepest allowed.json"), json::parse(nested(maxJsonDepth, "1")));
}

// Small values describe as their own dump.
TEST(JsonDescription, IsTheTextOfSmallValuesAndShortForAnyOther) {
    const json small = json::parse(R"({"name": "beep", "list": [1, 2.5, null, true]})");
    EXPECT_EQ(describeJson(small), small.dump());
    // Six levels show as the first five with "..." inside: "[[[[[...]]]]]", as does a value 300000
    // levels deep.
    EXPECT_EQ(describeJson(json::parse(nested(6, "1"))), "[[[[[...]]]]]");
    EXPECT_EQ(describeJson(json::parse(nested(300000))), "[[[[[...]]]]]");

    json wide = json::array();
    for (int index = 0; index < 100000; ++index) {
        wide.push_back(index);
    }
    std::string accented;
    for (int index = 0; index < 200; ++index) {
        accented += "\xC3\xA9";
    }
    // Moved in, not copied: copying a value recurses once per level.
    std::vector<json> large;
    large.push_back(json(std::string(100000, 'x')));
    large.push_back(std::move(wide));
    large.push_back(json{{std::string(100000, 'k'), 1}});
    // Cut inside a two-byte character, in the string or in the text: it stays valid UTF-8.
    large.push_back(json(accented));
    // The leading "a" moves every two-byte character by one byte, so a cut at a fixed length falls
    // on the other byte of a pair than in the case before.
    large.push_back(json("a" + accented));
    for (const json& value : large) {
        const std::string text = describeJson(value);
        // Long strings, long arrays, long keys: each description is at most 123 bytes and ends in
        // "...". Since dump() throws on invalid UTF-8, a dump without a throw shows the cut did
        // not split a character.
        EXPECT_LE(text.size(), 123u);
        EXPECT_EQ(text.substr(text.size() - 3), "...");
        EXPECT_NO_THROW(json(text).dump());
    }
}

namespace {

// The value with the kind of every number spelt out, which == and dump() do not tell apart
// (5 read as unsigned or as signed).
std::string typedText(const json& value) {
    // Arrays and objects recurse; trailing commas are kept since the text is only ever compared.
    if (value.is_array()) {
        std::string text = "[";
        for (const json& element : value) {
            text += typedText(element) + ",";
        }
        return text + "]";
    }
    if (value.is_object()) {
        std::string text = "{";
        for (auto member = value.begin(); member != value.end(); ++member) {
            text += json(member.key()).dump() + ":" + typedText(member.value()) + ",";
        }
        return text + "}";
    }
    // A scalar is the number of its type, an apostrophe, then its dump, so an unsigned 5 and a
    // signed 5 give different texts.
    return std::to_string(static_cast<int>(value.type())) + "'" + value.dump();
}

// read fills outcome as it goes; on a throw, what it had written is kept before the error. A
// reader that reports some values before failing thus differs from one that fails first.
template <class Read>
std::string outcomeOf(const Read& read) {
    std::string outcome;
    try {
        read(outcome);
    } catch (const json::exception& error) {
        // json::exception is caught before std::exception, from which it derives, so library
        // errors keep their id in the outcome.
        return outcome + "library error " + std::to_string(error.id) + ": " + error.what();
    } catch (const std::exception& error) {
        return outcome + "error: " + error.what();
    }
    return outcome;
}

// What the values of a file are when it is parsed whole, and when read element by element.
std::string parsedWhole(const std::string& path) {
    return outcomeOf([&](std::string& outcome) {
        // size() and iteration follow the library's rules for a top that is not an array: an
        // object gives its members, a scalar gives itself, and null gives nothing.
        const json whole = loadJsonFileOrThrow(path);
        outcome = std::to_string(whole.size()) + " values\n";
        for (const json& element : whole) {
            outcome += typedText(element) + "\n";
        }
    });
}

// A largestReadWhole of 0 makes the reader go block by block through the file; a
// smallestReadInParallel of 0 sends it to worker threads. The outcome is built exactly as in
// parsedWhole, so the two strings compare directly.
std::string readByElements(const std::string& path, std::size_t largestReadWhole = jsonFileReadWholeLimit,
                           std::size_t smallestReadInParallel = jsonFileReadInParallelFrom) {
    return outcomeOf([&](std::string& outcome) {
        const JsonFileElements file(path, largestReadWhole, smallestReadInParallel);
        outcome = std::to_string(file.size()) + " values\n";
        file.forEach([&](const json& element) { outcome += typedText(element) + "\n"; });
    });
}

// A random value of every kind: repeated keys, numbers of each kind and at their limits,
// escapes, nesting up to a few levels.
std::string randomJson(std::mt19937& random, int levels) {
    // Picks an int in 0 .. count-1 from the shared generator.
    const auto pick = [&](int count) { return static_cast<int>(random() % static_cast<unsigned>(count)); };
    // The numbers include the largest unsigned and both signed 64-bit limits, and
    // 18446744073709551616, one past the unsigned limit.
    const char* scalars[] = {"0", "-0", "7", "-12", "18446744073709551615", "9223372036854775807",
                             "-9223372036854775808", "18446744073709551616", "2.5", "-1e-7", "1E+2", "0.0",
                             "true", "false", "null", "\"\"", "\"a\\u00e9\\n\\\"b\"", "\"\\uD83D\\uDE00\"",
                             "\"Name\""};
    const char* spaces[] = {"", " ", "\n", "\r\n\t "};
    // At level 0 only scalars come out; above it, kinds 0 and 1 (half the picks) are scalars, 2 an
    // array and 3 an object, each with 0 to 3 entries.
    const int kind = levels > 0 ? pick(4) : 0;
    if (kind < 2) {
        return scalars[pick(static_cast<int>(std::size(scalars)))];
    }
    const int count = pick(4);
    std::string text = kind == 2 ? "[" : "{";
    for (int index = 0; index < count; ++index) {
        text += index > 0 ? "," : "";
        text += spaces[pick(4)];
        if (kind == 3) {
            // Keys repeat within an object and can be empty.
            const char* keys[] = {"\"a\"", "\"b\"", "\"Data\"", "\"\""};
            text += std::string(keys[pick(4)]) + spaces[pick(4)] + ":";
        }
        text += randomJson(random, levels - 1) + spaces[pick(4)];
    }
    return text + (kind == 2 ? "]" : "}");
}

// A text spoilt in one place: cut short, a character dropped, or one put in.
std::string spoilt(std::mt19937& random, std::string text) {
    const char inserted[] = {',', ':', '[', ']', '{', '}', '"', '1', 'x', ' ', '\\', '-', '.', 'e'};
    // at runs from 0 to size inclusive.
    const std::size_t at = random() % (text.size() + 1);
    switch (random() % 3) {
    case 0:
        // A cut at size leaves the text whole.
        return text.substr(0, at);
    case 1:
        // Dropping a character at the end is skipped, leaving the text whole.
        return at < text.size() ? text.erase(at, 1) : text;
    default:
        // Some insertions, such as a space between tokens, leave the text valid; then both readers
        // must simply agree.
        return text.insert(at, 1, inserted[random() % std::size(inserted)]);
    }
}

}  // namespace

// Files whose top is an array are read element by element without being parsed whole, from
// their text in memory, block by block from the file, or in batches on worker threads; they
// give the same values in the same order, and the same error before any value, as a parse.
TEST_F(LoadJsonFileTest, ElementByElementReadingGivesWhatTheWholeParseGives) {
    // The accepted texts include duplicate keys, a byte order mark, non-array tops and the deepest
    // allowed nesting.
    std::vector<std::string> texts = {
        "[]",
        " \r\n[1, -2, 18446744073709551615, 2.5, -0.0, 1e5, \"x\\u00e9\", true, false, null]",
        R"([{"a": 1, "a": [2], "b": {"c": null}}, [[], {}], {"a": 2, "a": 1}])",
        "\xEF\xBB\xBF [ {\"Name\": \"A\"} ]",
        R"({"b": [1], "a": {"x": 2}})",
        "null",
        "5",
        "\"text\"",
        nested(maxJsonDepth, "1"),
        "[" + nested(maxJsonDepth - 1, "{}") + ", 3]",
        // Refused: syntax, number range, depth, and a syntax error after a deep part (the
        // syntax error is the one reported, as a parse reports it first).
        "[1, 2",
        "[1,]",
        "[1] 2",
        "[1e400]",
        "[\"\\uD800\"]",
        "[tru]",
        "",
        "   ",
        "[ // note\n 1]",
        nested(maxJsonDepth + 1),
        "[1, " + nested(maxJsonDepth) + ", 2]",
        "[" + nested(maxJsonDepth) + ", }",
        nested(300000),
    };
    // Longer than a block of the file reader: values and errors across the blocks' seams.
    std::string large = "[";
    // Each of the 20000 entries adds a number and a string of 0 to 12 x's.
    for (int index = 0; index < 20000; ++index) {
        large += std::to_string(index * 7) + ", \"" + std::string(static_cast<std::size_t>(index % 13), 'x') + "\", ";
    }
    // One valid text, and one that fails only in its last value, past every block seam.
    texts.push_back(large + "{\"end\": true}]");
    texts.push_back(large + "{\"end\": tru]");
    std::mt19937 random(1234);
    // Longer than several batches of the parallel reader, with the characters that cut it
    // (commas, brackets, quotes, backslashes) inside strings, and spoilt in a late batch.
    std::string many = "[";
    for (int index = 0; index < 12000; ++index) {
        // After each random value comes a string holding commas, brackets, an escaped quote and an
        // escaped backslash, then a key ending in an escaped backslash and a string "]"; splitting
        // outside strings by a wrong rule would cut a batch in the wrong place.
        many += randomJson(random, 3) + ",\"a,]}\\\"[{\\\\\", [{\"b\\\\\": [\"]\"]}], ";
    }
    // Respectively: valid, a trailing second value, the wrong closing bracket, valid without the
    // final 0, and a stray "}" put in three quarters of the way through.
    texts.push_back(many + "0]");
    texts.push_back(many + "0] 1");
    texts.push_back(many + "0}");
    texts.push_back(many.substr(0, many.size() - 2) + "]");
    texts.push_back(many.substr(0, many.size() * 3 / 4) + "}" + many.substr(many.size() * 3 / 4) + "0]");
    // 300 random two-element arrays, each with one spoilt copy.
    for (int index = 0; index < 300; ++index) {
        const std::string text = "[" + randomJson(random, 4) + ", " + randomJson(random, 4) + "]";
        texts.push_back(text);
        texts.push_back(spoilt(random, text));
    }
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 200));
        // Every text overwrites the same file; the whole parse's outcome is the reference for all
        // three readers.
        const std::string path = m_directory.write("case.json", text).string();
        const std::string expected = parsedWhole(path);
        EXPECT_EQ(readByElements(path), expected);
        EXPECT_EQ(readByElements(path, 0), expected) << "read block by block";
        EXPECT_EQ(readByElements(path, jsonFileReadWholeLimit, 0), expected) << "read on worker threads";
    }
    // Opening fails the same way on every path, as a plain runtime error rather than a library
    // error.
    EXPECT_EQ(readByElements("missing.json"), "error: missing.json failed to open");
    EXPECT_EQ(readByElements("missing.json", 0), "error: missing.json failed to open");
    EXPECT_EQ(readByElements("missing.json", jsonFileReadWholeLimit, 0), "error: missing.json failed to open");
}

// A throw from the visit leaves forEach, and no later element is visited: only 1 and the object
// are seen, on both paths.
TEST_F(LoadJsonFileTest, ElementByElementReadingStopsAtTheFirstFailingVisit) {
    m_directory.write("three.json", "[1, {\"a\": 2}, 3]");
    for (const std::size_t smallestReadInParallel : {jsonFileReadInParallelFrom, std::size_t{0}}) {
        const JsonFileElements file("three.json", jsonFileReadWholeLimit, smallestReadInParallel);
        std::vector<json> seen;
        EXPECT_THROW(file.forEach([&](const json& element) {
            seen.push_back(element);
            if (element.is_object()) {
                throw std::runtime_error("stop");
            }
        }),
                     std::runtime_error);
        EXPECT_EQ(seen, (std::vector<json>{json(1), json::parse(R"({"a": 2})")}));
    }
    // Stopped while the workers still have batches to parse and to free.
    std::string many = "[";
    for (int index = 0; index < 200000; ++index) {
        many += "{\"index\": " + std::to_string(index) + "}, ";
    }
    m_directory.write("many.json", many + "0]");
    const JsonFileElements file("many.json", jsonFileReadWholeLimit, 0);
    // 200000 objects and the final 0 give 200001 values.
    EXPECT_EQ(file.size(), 200001u);
    int visited = 0;
    EXPECT_THROW(file.forEach([&](const json& element) {
        // Any element visited out of order throws a different error type, which EXPECT_THROW would
        // report.
        if (element.at("index") != visited++) {
            throw std::logic_error("out of order");
        }
        if (visited == 100000) {
            throw std::runtime_error("stop");
        }
    }),
                 std::runtime_error);
    // Exactly 100000 visits: none after the throwing one.
    EXPECT_EQ(visited, 100000);
}

// Where a file is read on worker threads, a reader's preparation of each element runs on the
// thread that parsed it: every element is then visited once, in order, with what the
// preparation made of that very element, also those the calling thread parsed itself because
// no worker had reached them. Elsewhere the visits get nothing prepared. Values and errors
// are those of the plain walk either way.
TEST_F(LoadJsonFileTest, PreparedElementsComeWithWhatTheirPreparationMade) {
    std::mt19937 random(4321);
    std::string many = "[";
    for (int index = 0; index < 12000; ++index) {
        many += randomJson(random, 3) + ", ";
    }
    std::vector<std::string> texts = {many + "0]", many + "0] 1", many + "[0]", "[]", "{\"a\": [1]}", "7"};
    for (int index = 0; index < 60; ++index) {
        const std::string text = "[" + randomJson(random, 4) + ", " + randomJson(random, 4) + "]";
        texts.push_back(text);
        texts.push_back(spoilt(random, text));
    }
    for (std::size_t index = 0; index < texts.size(); ++index) {
        SCOPED_TRACE(texts[index].substr(0, 200));
        const std::string path = m_directory.write("case.json", texts[index]).string();
        for (const std::size_t smallestReadInParallel : {jsonFileReadInParallelFrom, std::size_t{0}}) {
            std::size_t prepared = 0;
            const std::string outcome = outcomeOf([&](std::string& outcome) {
                const JsonFileElements file(path, jsonFileReadWholeLimit, smallestReadInParallel);
                outcome = std::to_string(file.size()) + " values\n";
                // The first function prepares an element and returns a std::any (here the
                // element's dump); the second visits the element with that result.
                file.forEach([](const json& element) -> std::any { return element.dump(); },
                             [&](const json& element, std::any& made) {
                                 // An empty any means the element was not prepared; a filled one
                                 // must hold this same element's dump, otherwise a marker goes
                                 // into the outcome and the comparison below fails.
                                 if (made.has_value()) {
                                     const auto* text = std::any_cast<std::string>(&made);
                                     outcome += text != nullptr && *text == element.dump() ? "" : "prepared another: ";
                                     ++prepared;
                                 }
                                 outcome += typedText(element) + "\n";
                             });
            });
            // Preparation may not change the visited values, their order or the error.
            EXPECT_EQ(outcome, readByElements(path, jsonFileReadWholeLimit, smallestReadInParallel));
            if (smallestReadInParallel != 0) {
                EXPECT_EQ(prepared, 0u);
            } else if (index == 0 && ParallelJsonArray::workerCount() > 0) {
                EXPECT_EQ(prepared, 12001u) << "every element of a file read on workers is prepared";
            }
        }
    }
}
