// Starts the built game program under the test display, looks at the screen and stops it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/TempDirectory.h"

namespace {

const std::string program = std::string(TAVORA_BINARY_DIR) + "/bin/Tavora";

struct Child {
    pid_t pid = -1;
};

// Starts the program from the root folder (it must find its data by itself), with its
// output going to a file. `environment` replaces the process environment when given.
Child start(const std::filesystem::path& output, const std::vector<std::string>* environment = nullptr) {
    Child child;
    child.pid = fork();
    if (child.pid == 0) {
        const int file = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(file, STDOUT_FILENO);
        dup2(file, STDERR_FILENO);
        if (chdir("/") != 0) _exit(126);
        if (environment != nullptr) {
            std::vector<char*> entries;
            for (const std::string& entry : *environment) entries.push_back(const_cast<char*>(entry.c_str()));
            entries.push_back(nullptr);
            execle(program.c_str(), program.c_str(), static_cast<char*>(nullptr), entries.data());
        } else {
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        }
        _exit(127);
    }
    return child;
}

// The exit status, or -1 when the program did not end within the time.
int waitForExit(const Child& child, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(child.pid, &status, WNOHANG) == child.pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(child.pid, SIGKILL);
    waitpid(child.pid, &status, 0);
    return -1;
}

std::string contents(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Distinct colours on a grid over the game window's area of the screen.
std::size_t distinctColours() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return 0;
    const Window root = DefaultRootWindow(display);
    XImage* image = XGetImage(display, root, 0, 0, 960, 540, AllPlanes, ZPixmap);
    std::set<unsigned long> colours;
    if (image != nullptr) {
        for (int y = 0; y < 540; y += 6) {
            for (int x = 0; x < 960; x += 6) colours.insert(XGetPixel(image, x, y));
        }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return colours.size();
}

// Finds the top-level window titled "Tavora" and asks it to close, as a window manager
// does when the user clicks its close button. False when there is no such window.
bool askGameWindowToClose() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    Window root = DefaultRootWindow(display);
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    bool sent = false;
    if (XQueryTree(display, root, &root, &parent, &children, &count) != 0) {
        const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
        const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
        for (unsigned int i = 0; i < count && !sent; ++i) {
            char* title = nullptr;
            if (XFetchName(display, children[i], &title) != 0 && title != nullptr) {
                if (std::string(title) == "Tavora") {
                    XEvent event{};
                    event.xclient.type = ClientMessage;
                    event.xclient.window = children[i];
                    event.xclient.message_type = protocols;
                    event.xclient.format = 32;
                    event.xclient.data.l[0] = static_cast<long>(deleteWindow);
                    event.xclient.data.l[1] = CurrentTime;
                    sent = XSendEvent(display, children[i], False, NoEventMask, &event) != 0;
                }
                XFree(title);
            }
        }
        if (children != nullptr) XFree(children);
    }
    XSync(display, False);
    XCloseDisplay(display);
    return sent;
}

// GLFW loads X extension libraries itself and unloads them when it terminates; memory
// they keep for the display then looks leaked to a sanitizer build's leak checker. Loaded
// from the start, they stay mapped and that memory stays referenced.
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

class TavoraProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(program)) GTEST_SKIP() << "the game program is not built: " << program;
        keepWindowLibrariesLoadedInChildren();
    }
    TestSupport::TempDirectory folder;
};

TEST_F(TavoraProgramTest, ShowsTheDemoSceneAndStopsCleanlyWhenAsked) {
    const auto output = folder.path() / "output.txt";
    const Child child = start(output);
    ASSERT_GT(child.pid, 0);

    std::this_thread::sleep_for(std::chrono::seconds(3));
    int status = 0;
    ASSERT_EQ(waitpid(child.pid, &status, WNOHANG), 0) << "the program ended early:\n" << contents(output);

    // A loaded machine may need longer to show the first frame.
    std::size_t colours = distinctColours();
    for (int retry = 0; retry < 30 && colours < 12; ++retry) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        colours = distinctColours();
    }
    EXPECT_GE(colours, 12u) << "the window shows too few colours to be the drawn scene";

    kill(child.pid, SIGTERM);
    EXPECT_EQ(waitForExit(child, std::chrono::seconds(30)), 0) << contents(output);
}

TEST_F(TavoraProgramTest, ClosingTheWindowEndsTheGameWithSuccess) {
    const auto output = folder.path() / "output.txt";
    const Child child = start(output);
    ASSERT_GT(child.pid, 0);
    bool asked = false;
    for (int attempt = 0; attempt < 100 && !asked; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        asked = askGameWindowToClose();
    }
    EXPECT_TRUE(asked) << "no window titled Tavora appeared";
    EXPECT_EQ(waitForExit(child, std::chrono::seconds(30)), 0) << contents(output);
}

TEST_F(TavoraProgramTest, WithoutAUsableDisplayItSaysSoInOneLineAndFails) {
    struct Case {
        const char* display;  // null: DISPLAY unset
        const char* message;
    };
    for (const Case& each : {Case{nullptr, "Tavora: no display"}, Case{":4321", "Tavora: could not open the game window"}}) {
        const auto output = folder.path() / "output.txt";
        std::vector<std::string> environment;
        for (const char* variable : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "PATH", "HOME", "LD_PRELOAD"}) {
            if (const char* value = std::getenv(variable)) environment.push_back(std::string(variable) + "=" + value);
        }
        if (each.display != nullptr) environment.push_back(std::string("DISPLAY=") + each.display);
        const Child child = start(output, &environment);
        const int exitStatus = waitForExit(child, std::chrono::seconds(30));
        EXPECT_NE(exitStatus, 0);
        EXPECT_NE(exitStatus, -1) << "it must end by itself";
        const std::string text = contents(output);
        EXPECT_EQ(text.rfind(each.message, 0), 0u) << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    }
}

}  // namespace
