/*
 * Checks that Platform::executablePath gives this test program's absolute path even after the
 * working directory moves to a temporary folder, and that executableFolder is that path's parent.
 */
#include "platform/ExecutablePath.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/TempDirectory.h"

namespace {

TEST(ExecutablePathTest, NamesThisProgramWhateverTheWorkingDirectory) {
    TestSupport::TempDirectory elsewhere;
    TestSupport::ScopedWorkingDirectory inside(elsewhere.path());
    const std::filesystem::path program = Platform::executablePath();
    EXPECT_TRUE(program.is_absolute());
    EXPECT_EQ(program.filename(), "platform_tests");
    EXPECT_TRUE(std::filesystem::is_regular_file(program));
    EXPECT_EQ(Platform::executableFolder(), program.parent_path());
}

}  // namespace
