/*
 * Checks the logger's file naming, line format, flushing, failure reporting and sink hook against
 * logs written under a fresh temporary working directory. Small helpers build a std::tm from
 * month, day and time, read a log back line by line, and parse lines and file names strictly, so a
 * leading zero or a missing separator fails the match. The fixture closes any open log around each
 * test, so the first write in a test opens a new file in that test's own directory.
 */
#include "engine/core/Logger.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TempDirectory.h"

namespace {

// tm_mon counts from zero, so month 12 is stored as 11; year, weekday and the other fields stay
// zero.
std::tm localTime(int month, int day, int hour, int minute, int second) {
    std::tm time{};
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    return time;
}

// A path that cannot be opened leaves the stream failed, so the first getline returns false and
// the result is empty.
std::vector<std::string> readLines(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Reads a decimal number without leading zeros at position, followed by separator.
bool readNumber(const std::string& text, std::size_t& position, char separator) {
    // Accepts one or two digits with no leading zero: "0" and "23" pass, "05" and "123" fail. From
    // "23:" at position 0 it returns true with position 3.
    const std::size_t start = position;
    while (position < text.size() && std::isdigit(static_cast<unsigned char>(text[position]))) {
        ++position;
    }
    const std::size_t digits = position - start;
    if (digits == 0 || digits > 2 || (digits == 2 && text[start] == '0')) {
        return false;
    }
    // The increment happens even when the separator does not match; callers discard position after
    // a false result.
    return position < text.size() && text[position++] == separator;
}

// The text of a line "<level> [h:m:s]  text", or empty when the line has another form.
std::optional<std::string> textOfLine(const std::string& line, const std::string& level) {
    // rfind with start 0 succeeds only when the line begins with the head. For example, "<Message>
    // [8:0:5]  first" gives "first".
    const std::string head = "<" + level + "> [";
    if (line.rfind(head, 0) != 0) {
        return std::nullopt;
    }
    std::size_t position = head.size();
    // Each number is read in turn, so hour, minute and second must each be followed by its own
    // separator, with ']' closing the group.
    if (!readNumber(line, position, ':') || !readNumber(line, position, ':') || !readNumber(line, position, ']')) {
        return std::nullopt;
    }
    if (line.compare(position, 2, "  ") != 0) {
        return std::nullopt;
    }
    return line.substr(position + 2);
}

// "Log/<month>-<day> <hour>-<minute>-<second>.gamelog" with numbers without leading zeros.
bool isLogFileName(const std::string& name) {
    const std::string folder = "Log/";
    const std::string extension = ".gamelog";
    // The size check comes before compare, so name.size() - extension.size() cannot wrap around
    // for short names.
    if (name.rfind(folder, 0) != 0 || name.size() < folder.size() + extension.size() ||
        name.compare(name.size() - extension.size(), extension.size(), extension) != 0) {
        return false;
    }
    // A "|" sentinel gives the seconds field a separator. For example, "Log/3-5 9-7-3.gamelog"
    // becomes the stamp "3-5 9-7-3|".
    const std::string stamp = name.substr(folder.size(), name.size() - folder.size() - extension.size()) + "|";
    std::size_t position = 0;
    // position == stamp.size() rejects anything left after the sentinel.
    return readNumber(stamp, position, '-') && readNumber(stamp, position, ' ') && readNumber(stamp, position, '-') &&
           readNumber(stamp, position, '-') && readNumber(stamp, position, '|') && position == stamp.size();
}

// Runs each test in a fresh working directory with a log of its own.
class LoggerTest : public ::testing::Test {
protected:
    // The body runs after both members exist, so the next log call opens its file inside the
    // temporary directory. In the destructor the log closes before the working directory is
    // restored and the directory is removed.
    LoggerTest() { closeLogFile(); }
    ~LoggerTest() override { closeLogFile(); }

    std::vector<std::string> logLines() const { return readLines(currentLogFilePath()); }

    TestSupport::TempDirectory m_directory;
    // Declared after m_directory, so it is built from a path that already exists.
    TestSupport::ScopedWorkingDirectory m_workingDirectory{m_directory.path()};
};

}  // namespace

TEST(LogFormat, FileNameHasNoLeadingZeros) {
    EXPECT_EQ(logFileNameFor(localTime(12, 31, 23, 59, 59)), "Log/12-31 23-59-59.gamelog");
    EXPECT_EQ(logFileNameFor(localTime(1, 1, 0, 0, 0)), "Log/1-1 0-0-0.gamelog");
    EXPECT_EQ(logFileNameFor(localTime(3, 5, 9, 7, 3)), "Log/3-5 9-7-3.gamelog");
}

TEST(LogFormat, LinePrefixIsLevelTimeAndTwoBlanks) {
    EXPECT_EQ(logLinePrefix("Message", localTime(1, 1, 8, 0, 5)), "<Message> [8:0:5]  ");
    EXPECT_EQ(logLinePrefix("!!CRITICAL!!", localTime(1, 1, 14, 5, 9)), "<!!CRITICAL!!> [14:5:9]  ");
}

// The first write creates the folder and the file. Its first line is a critical line naming the
// file relative to the working directory.
TEST_F(LoggerTest, CreatesTheFolderAndStartsWithTheCreationLine) {
    ASSERT_FALSE(std::filesystem::exists("Log"));
    logMessage.log("first");

    const std::filesystem::path path = currentLogFilePath();
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(std::filesystem::is_directory(m_directory.path() / "Log"));
    // canonical resolves relative paths and links, so the parent folder is compared by identity
    // rather than by spelling.
    EXPECT_EQ(std::filesystem::canonical(path.parent_path()), std::filesystem::canonical(m_directory.path() / "Log"));
    const std::string name = "Log/" + path.filename().string();
    EXPECT_TRUE(isLogFileName(name)) << name;

    const std::vector<std::string> lines = logLines();
    // Two lines: the creation line and then the message.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(textOfLine(lines[0], "!!CRITICAL!!"), "Created log file: " + name) << lines[0];
    EXPECT_EQ(textOfLine(lines[1], "Message"), "first") << lines[1];
}

// Arguments are joined by stream insertion with no blanks. Floating values use the default six
// significant digits, so 1234567.0f prints as 1.23457e+06 and 0.00001234 as 1.234e-05.
TEST_F(LoggerTest, StreamsEveryArgumentWithoutSeparators) {
    logMessage.log("Wave duration: ", 30);
    logMessage.log("Thermometer X Position: ", 0.5f);
    logWarn.log("Program made with shaders (", 2, ")");
    logError.log(std::string("Big: "), 1234567.0f, " small: ", 0.00001234);
    logCritical.log("Couldn't create program: ", std::string("info log"));

    const std::vector<std::string> lines = logLines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(textOfLine(lines[1], "Message"), "Wave duration: 30") << lines[1];
    EXPECT_EQ(textOfLine(lines[2], "Message"), "Thermometer X Position: 0.5") << lines[2];
    EXPECT_EQ(textOfLine(lines[3], "Warn"), "Program made with shaders (2)") << lines[3];
    EXPECT_EQ(textOfLine(lines[4], "Error"), "Big: 1.23457e+06 small: 1.234e-05") << lines[4];
    EXPECT_EQ(textOfLine(lines[5], "!!CRITICAL!!"), "Couldn't create program: info log") << lines[5];
}

TEST_F(LoggerTest, EveryLineIsOnDiskAsSoonAsItIsWritten) {
    logError.log("before a crash");
    // Read through a second stream while the log stays open: nothing may wait in a buffer.
    const std::vector<std::string> lines = logLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(textOfLine(lines.back(), "Error"), "before a crash");
}

// The clock may tick between now and the logger's start, so the file for the next second is also
// written beforehand.
TEST_F(LoggerTest, ASecondRunInTheSameSecondKeepsTheFirstRunsLines) {
    // The name depends on the second the log starts in; prepare both candidates.
    const std::time_t now = std::time(nullptr);
    for (std::time_t second = now; second <= now + 1; ++second) {
        std::tm local{};
        localtime_r(&second, &local);
        m_directory.write(logFileNameFor(local), "an earlier run\n");
    }

    logMessage.log("this run");

    const std::vector<std::string> lines = logLines();
    // The existing file is appended to, not truncated: the earlier line, then the creation line,
    // then this run's line.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "an earlier run");
    // Only the beginning of the creation text is checked, because the file name depends on which
    // second was used.
    EXPECT_EQ(textOfLine(lines[1], "!!CRITICAL!!").value_or("").rfind("Created log file: ", 0), 0u) << lines[1];
    EXPECT_EQ(textOfLine(lines[2], "Message"), "this run");
}

TEST_F(LoggerTest, AFileThatCannotBeCreatedIsReportedOnStandardError) {
    // A plain file named Log stops the folder from being made.
    m_directory.write("Log", "not a folder");

    ::testing::internal::CaptureStderr();
    logError.log("lost");
    logMessage.log("also lost");
    const std::string errors = ::testing::internal::GetCapturedStderr();

    EXPECT_TRUE(currentLogFilePath().empty());
    const std::string prefix = "Failed to create log file: ";
    // The report must open stderr, and rfind with start 0 fails otherwise.
    ASSERT_EQ(errors.rfind(prefix, 0), 0u) << errors;
    const std::string name = errors.substr(prefix.size(), errors.find('\n') - prefix.size());
    EXPECT_TRUE(isLogFileName(name)) << name;
    // The first newline being the last character means one report, although two calls failed to
    // log.
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "reported once: " << errors;
    EXPECT_TRUE(std::filesystem::is_regular_file(m_directory.path() / "Log"));
}

// The sink gets the bare level and text with no time prefix, and it still gets them when no file
// could be created.
TEST_F(LoggerTest, ASinkReceivesEveryLineUntilItIsRemovedEvenWithoutAFile) {
    m_directory.write("Log", "not a folder");
    std::vector<std::string> received;
    setLogSink([&received](const char* level, const std::string& text) { received.push_back(std::string(level) + "|" + text); });

    ::testing::internal::CaptureStderr();
    logWarn.log("Unknown food: ", "Cake");
    logMessage.log("Reached S");
    // An empty function removes the sink, so the next line reaches only the logger.
    setLogSink({});
    logMessage.log("after removal");
    ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(received, (std::vector<std::string>{"Warn|Unknown food: Cake", "Message|Reached S"}));
}
