#include "tests/support/XvfbDisplay.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// Read by AddressSanitizer before main in every test program that opens windows (they all
// link this file); ASAN_OPTIONS from the environment still wins.
//
// Mesa's software driver is opened with dlopen and pulls in libLLVM, whose thread_local
// variables therefore live in dynamic TLS blocks that glibc takes from malloc. The leak
// checker of GCC 12 records each such block by intercepting __tls_get_addr. For a block
// neither in static TLS nor remembered from memalign it assumes glibc 2.19's layout: when
// the block starts 16 bytes past a page boundary it reads the block's bounds from a
// "header" in front of it, which today is whatever the neighbouring heap chunk holds. The
// leak check at exit then scans a range such as 0x1326..0x1800002428, and its tracer dies
// ("Tracer caught signal 11", "LeakSanitizer has encountered a fatal error") after every
// test passed. Where the block lands follows the order of earlier allocations (the size of
// the environment, other threads on a busy machine), so one test failed always, sometimes
// or never depending on how it was started.
//
// Not intercepting __tls_get_addr leaves those blocks out of the leak checker's roots. That
// can only add reports, never hide one: our code is linked into the test program, so its
// thread_local data is static TLS and still scanned; what only the libraries' dynamic blocks
// point to was allocated by those libraries, and lsan.supp names them. (The game program
// started by the program tests preloads the driver, which puts libLLVM's TLS in static TLS.)
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

namespace TestSupport {

namespace {

// Reads the display number Xvfb writes to the -displayfd pipe once it accepts clients.
std::string readDisplayNumber(int fd) {
    std::string number;
    char c = 0;
    while (true) {
        const ssize_t n = read(fd, &c, 1);
        if (n == 1) {
            if (c == '\n') break;
            number += c;
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    return number;
}

}  // namespace

void keepWindowLibrariesLoaded() {
    static const bool loaded = [] {
        setenv("LP_NUM_THREADS", "0", 0);
        for (const char* library : {"libXcursor.so.1", "libXrandr.so.2", "libXinerama.so.1", "libXi.so.6",
                                    "libXrender.so.1", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
            dlopen(library, RTLD_NOW | RTLD_NODELETE);
        }
        return true;
    }();
    (void)loaded;
}

void keepWindowLibrariesLoadedInChildren() {
    setenv("LD_PRELOAD", "libXcursor.so.1 libXrandr.so.2 libXinerama.so.1 libXi.so.6 libXrender.so.1 "
           "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", 1);
    setenv("LP_NUM_THREADS", "0", 0);
    // A sanitizer build wants its runtime first among the preloaded libraries; it is
    // linked into the program, which is just as good.
    const char* current = std::getenv("ASAN_OPTIONS");
    std::string options = current != nullptr ? current : "";
    if (options.find("verify_asan_link_order") == std::string::npos) {
        options += std::string(options.empty() ? "" : ":") + "verify_asan_link_order=0";
    }
    setenv("ASAN_OPTIONS", options.c_str(), 1);
}

XvfbDisplay::XvfbDisplay() {
    keepWindowLibrariesLoaded();
    // Software rendering makes pixels reproducible whatever the machine has.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);

    const char* useExisting = std::getenv("TAVORA_TEST_USE_DISPLAY");
    if (useExisting != nullptr && std::string(useExisting) == "1" && std::getenv("DISPLAY") != nullptr) {
        m_name = std::getenv("DISPLAY");
        return;
    }

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("Xvfb: could not create a pipe");
    }
    const pid_t testProgram = getpid();
    m_pid = fork();
    if (m_pid < 0) {
        throw std::runtime_error("Xvfb: could not fork");
    }
    if (m_pid == 0) {
        // A test program killed outright (a time limit, Ctrl+C in a terminal) runs no
        // destructor: the server ends with it instead of holding a display forever. The
        // signal follows the thread that forked, and the test programs make their displays
        // on the main thread, which lives as long as the program. A program already gone
        // before the request was made has to be checked for by hand.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != testProgram) _exit(127);
        close(fds[0]);
        // The write end must survive exec: clear close-on-exec for it alone.
        fcntl(fds[1], F_SETFD, 0);
        const int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0) {
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDERR_FILENO);
        }
        const std::string fdText = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", "1280x800x24",
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    const std::string number = readDisplayNumber(fds[0]);
    close(fds[0]);
    if (number.empty()) {
        ::kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        throw std::runtime_error("Xvfb did not start (is the xvfb package installed?)");
    }
    m_name = ":" + number;
    setenv("DISPLAY", m_name.c_str(), 1);
}

XvfbDisplay::~XvfbDisplay() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
}

void XvfbDisplay::kill() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

}  // namespace TestSupport
