#include "tests/support/TestProgram.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <unistd.h>

namespace TestSupport {

namespace {

// The limit is an alarm rather than a watching thread: a second thread would be alive while
// the leak checker stops the process at exit, and would share the process with tests that
// fork. What the alarm's handler prints is written beforehand, as a handler may only write.
char timeLimitMessage[1024] = "";
unsigned timeLimitSeconds = 0;

void endOnTimeLimit(int) {
    const ssize_t ignored = write(STDERR_FILENO, timeLimitMessage, std::strlen(timeLimitMessage));
    (void)ignored;
    _exit(124);
}

void armTimeLimit(const std::string& what) {
    if (timeLimitSeconds == 0) return;
    alarm(0);
    std::snprintf(timeLimitMessage, sizeof timeLimitMessage, "\n[  TIMEOUT ] %s took longer than %u s\n", what.c_str(),
                  timeLimitSeconds);
    alarm(timeLimitSeconds);
}

class CaseTimeLimit : public ::testing::EmptyTestEventListener {
public:
    void OnTestProgramStart(const ::testing::UnitTest&) override { armTimeLimit("the set-up before the first case"); }
    void OnTestStart(const ::testing::TestInfo& info) override {
        armTimeLimit(std::string(info.test_suite_name()) + "." + info.name());
    }
    void OnTestEnd(const ::testing::TestInfo&) override { armTimeLimit("the set-up or ending between cases"); }
    // Left armed through the leak check at exit.
    void OnTestProgramEnd(const ::testing::UnitTest&) override { armTimeLimit("the ending after the last case"); }
};

bool endsWithPath(const std::string& file, const std::string& wanted) {
    if (file == wanted) return true;
    return file.size() > wanted.size() && file.compare(file.size() - wanted.size(), wanted.size(), wanted) == 0 &&
           file[file.size() - wanted.size() - 1] == '/';
}

// A GoogleTest filter naming every case defined in `file`; empty when there is none.
std::string casesDefinedIn(const std::string& file) {
    const ::testing::UnitTest& tests = *::testing::UnitTest::GetInstance();
    std::string filter;
    for (int i = 0; i < tests.total_test_suite_count(); ++i) {
        const ::testing::TestSuite& suite = *tests.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const ::testing::TestInfo& info = *suite.GetTestInfo(j);
            if (!endsWithPath(info.file(), file)) continue;
            filter += (filter.empty() ? "" : ":") + std::string(info.test_suite_name()) + "." + info.name();
        }
    }
    return filter;
}

// The value of `--name=value` among the arguments GoogleTest left, if given.
const char* option(int argc, char** argv, const char* name) {
    const std::string prefix = std::string("--") + name + "=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) return argv[i] + prefix.size();
    }
    return nullptr;
}

}  // namespace

int runTestProgram(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);

    // A death test's child is this program started again with GoogleTest's own filter
    // naming the one case; selecting the whole file there would run the file's earlier
    // cases first, in the fresh process the death test exists to get.
    const bool deathTestChild = !GTEST_FLAG_GET(internal_run_death_test).empty();
    const char* file = option(argc, argv, "tavora_test_file");
    if (file != nullptr && !deathTestChild) {
        const std::string filter = casesDefinedIn(file);
        if (filter.empty()) {
            std::cerr << "No test case of this program is defined in " << file << "\n";
            return 1;
        }
        GTEST_FLAG_SET(filter, filter);
    }
    if (const char* seconds = option(argc, argv, "tavora_case_time_limit")) {
        timeLimitSeconds = static_cast<unsigned>(std::strtoul(seconds, nullptr, 10));
        std::signal(SIGALRM, endOnTimeLimit);
        ::testing::UnitTest::GetInstance()->listeners().Append(new CaseTimeLimit);
    }
    return RUN_ALL_TESTS();
}

}  // namespace TestSupport
