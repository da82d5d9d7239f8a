#include "engine/core/JsonHelpers.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Logger.h"
#include "tests/support/TempDirectory.h"

using nlohmann::json;

namespace {

enum class Form { Vector, Cell, Colour };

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
    return {};
}

struct ValueCase {
    Form form;
    json value;
    std::vector<double> expected;  // empty when an error is expected
    int errorId;
};

const double notANumber = std::nan("");

}  // namespace

TEST(JsonValueForms, ReadOrFailAsTheTableSays) {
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
        if (testCase.errorId == 0) {
            EXPECT_EQ(readAs(testCase.form, testCase.value), testCase.expected);
            continue;
        }
        try {
            readAs(testCase.form, testCase.value);
            ADD_FAILURE() << "read without error";
        } catch (const json::exception& error) {
            EXPECT_EQ(error.id, testCase.errorId) << error.what();
        }
    }
}

// One rule for every whole number read from data, whatever the target.
TEST(JsonIntegers, AFloatReadsAsTheIntegerItTruncatesTo) {
    EXPECT_EQ(readJsonInteger<std::int32_t>(json(-2.5), "a test value"), -2);
    EXPECT_EQ(readJsonInteger<std::int32_t>(json(2.99), "a test value"), 2);
    EXPECT_EQ(readJsonInteger<std::uint32_t>(json(-3.5), "a test value"),
              readJsonInteger<std::uint32_t>(json(-3), "a test value"));
    EXPECT_EQ(readJsonInteger<std::uint64_t>(json(-1.5), "a test value"), UINT64_MAX);
    EXPECT_EQ(readJsonInteger<std::int64_t>(json(-9.2e18), "a test value"), -9200000000000000000LL);
    EXPECT_EQ(readJsonInteger<std::uint16_t>(json(true), "a test value"), 1u);

    for (const json& number : {json(1e20), json(-1e20), json(9.3e18), json(notANumber)}) {
        try {
            readJsonInteger<std::uint64_t>(number, "a test value");
            ADD_FAILURE() << number.dump() << " was read";
        } catch (const json::out_of_range& error) {
            EXPECT_EQ(error.id, 406);
            EXPECT_NE(std::string(error.what()).find("does not fit a test value"), std::string::npos) << error.what();
        }
    }
    EXPECT_THROW(readJsonInteger<int>(json("3"), "a test value"), json::type_error);
}

TEST(JsonValueForms, VectorIsWrittenAsAnObjectOfFloats) {
    const json written = glm::vec2(0.5f, -2.0f);
    ASSERT_TRUE(written.is_object());
    EXPECT_EQ(written.size(), 2u);
    EXPECT_TRUE(written.at("x").is_number_float());
    EXPECT_TRUE(written.at("y").is_number_float());
    EXPECT_EQ(written.at("x").get<double>(), 0.5);
    EXPECT_EQ(written.at("y").get<double>(), -2.0);
    EXPECT_EQ(written.get<glm::vec2>(), glm::vec2(0.5f, -2.0f));

    json replaced = json::array({1, 2, 3});
    replaced = glm::vec2(1.0f, 2.0f);
    EXPECT_TRUE(replaced.is_object());
}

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
    LoadJsonFileTest() { closeLogFile(); }
    ~LoadJsonFileTest() override { closeLogFile(); }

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
    TestSupport::ScopedWorkingDirectory m_workingDirectory{m_directory.path()};
};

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

TEST_F(LoadJsonFileTest, AMissingFileGivesFalseAndOneErrorLine) {
    const json value = loadJsonFile("Data/missing.json");
    EXPECT_EQ(value, json(false));

    const std::vector<std::string> errors = lines("Error");
    ASSERT_EQ(errors.size(), 1u);
    const std::string ending = "]  Data/missing.json failed to open";
    EXPECT_EQ(errors[0].substr(errors[0].size() - ending.size()), ending) << errors[0];
}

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

std::string nested(std::size_t levels, const std::string& inner = "") {
    return std::string(levels, '[') + inner + std::string(levels, ']');
}

std::string depthError(const std::function<void()>& read) {
    try {
        read();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "no error";
}

}  // namespace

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
        const json value = json::parse(testCase.text);
        const std::string error = depthError([&] { checkJsonDepth(value, "the case"); });
        EXPECT_EQ(error, testCase.accepted ? "no error" : "the case: JSON data is nested deeper than 256 levels");
    }
}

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

TEST(JsonDescription, IsTheTextOfSmallValuesAndShortForAnyOther) {
    const json small = json::parse(R"({"name": "beep", "list": [1, 2.5, null, true]})");
    EXPECT_EQ(describeJson(small), small.dump());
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
    large.push_back(json("a" + accented));
    for (const json& value : large) {
        const std::string text = describeJson(value);
        EXPECT_LE(text.size(), 123u);
        EXPECT_EQ(text.substr(text.size() - 3), "...");
        EXPECT_NO_THROW(json(text).dump());
    }
}
