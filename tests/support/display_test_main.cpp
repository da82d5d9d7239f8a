// The main of test programs that open windows: one Xvfb server for the whole
// process, started before the first test and stopped after the last.
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/TestProgram.h"
#include "tests/support/XvfbDisplay.h"

namespace {

class DisplayEnvironment : public ::testing::Environment {
public:
    void SetUp() override { m_display = std::make_unique<TestSupport::XvfbDisplay>(); }
    void TearDown() override { m_display.reset(); }

private:
    std::unique_ptr<TestSupport::XvfbDisplay> m_display;
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);
    return TestSupport::runTestProgram(argc, argv);
}
