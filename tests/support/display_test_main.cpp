// The main of test programs that open windows: one Xvfb server for the whole
// process, started before the first test and stopped after the last.
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/XvfbDisplay.h"

// Read by AddressSanitizer before main; ASAN_OPTIONS from the environment still wins.
//
// Mesa's software driver is opened with dlopen, and it pulls in libLLVM, whose
// thread_local variables therefore live in dynamic TLS blocks that glibc takes from
// malloc. The leak checker of GCC 12 records each such block by intercepting
// __tls_get_addr; for a block that is neither in static TLS nor remembered from
// memalign, it assumes a glibc 2.19 layout and, when the block starts 16 bytes past a
// page boundary, reads its bounds from a "header" in front of it. With today's glibc
// that is whatever the neighbouring heap chunk holds, so the leak check at exit scans
// a range such as 0x1326..0x1800002428 and its tracer dies with SIGSEGV ("Tracer
// caught signal 11", "LeakSanitizer has encountered a fatal error") after every test
// passed. Where the block lands depends on the order of earlier allocations (the
// environment's size, timing of other threads on a busy machine), so a given test
// failed always, sometimes or never depending on how it was started.
//
// Not intercepting __tls_get_addr leaves those blocks out of the leak checker's roots.
// That can only add reports, never hide one: our own code is linked into the test
// program, so its thread_local data is static TLS and still scanned; what only the
// dynamic blocks of the loaded libraries point to is reported from inside those
// libraries, which tests/support/lsan.supp names.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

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
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);
    return RUN_ALL_TESTS();
}
