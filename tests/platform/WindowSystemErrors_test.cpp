// A watched GLFW window on a private X display, ended from another connection as another
// program would: the process must live on, and only the watched window's end counts.
#include "platform/WindowSystemErrors.h"

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "tests/support/TopLevelWindow.h"
#include "tests/support/XvfbDisplay.h"

namespace {

constexpr const char* title = "Watched window";


class WindowSystemErrorsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_display = std::make_unique<TestSupport::XvfbDisplay>(); }
    static void TearDownTestSuite() { s_display.reset(); }

    static std::unique_ptr<TestSupport::XvfbDisplay> s_display;
};

std::unique_ptr<TestSupport::XvfbDisplay> WindowSystemErrorsTest::s_display;

TEST_F(WindowSystemErrorsTest, OnlyTheWatchedWindowsEndMarksItLostAndNoneEndsTheProcess) {
    struct Case {
        const char* what;
        // Done from another connection to the display, given the watched window.
        std::function<void(Display*, Window)> fromOutside;
        bool lost;
    };
    const Case cases[] = {
        {"a request naming another window that no longer exists",
         [](Display* other, Window) {
             const Window gone = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
             XDestroyWindow(other, gone);
             XWindowAttributes attributes{};
             XGetWindowAttributes(other, gone, &attributes);
         },
         false},
        {"the window destroyed by another program",
         [](Display* other, Window window) { XDestroyWindow(other, window); }, true},
        {"the connection killed by another program",
         [](Display* other, Window window) { XKillClient(other, window); }, true},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        ASSERT_EQ(glfwInit(), GLFW_TRUE);
        glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
        GLFWwindow* window = glfwCreateWindow(64, 64, title, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        Platform::watchGameWindow(window);

        Display* other = XOpenDisplay(s_display->name().c_str());
        ASSERT_NE(other, nullptr);
        const Window found = TestSupport::findTopLevelWindow(other, title);
        ASSERT_NE(found, 0u);
        each.fromOutside(other, found);
        XSync(other, False);
        XCloseDisplay(other);

        // Asking before any event is read already finds the loss.
        EXPECT_EQ(Platform::checkGameWindow(), !each.lost);
        EXPECT_EQ(Platform::gameWindowLost(), each.lost);

        // What a frame asks of the window: its events, then its size.
        glfwPollEvents();
        int width = 0;
        int height = 0;
        glfwGetWindowSize(window, &width, &height);
        EXPECT_EQ(Platform::gameWindowLost(), each.lost);

        glfwDestroyWindow(window);
        glfwTerminate();
    }
}

// The X server itself goes away: nothing tells the program until it next asks the display.
TEST_F(WindowSystemErrorsTest, ADisplayThatWentAwayIsFoundLostWhenAskedAndTheProcessLivesOn) {
    const std::string suiteDisplay = s_display->name();
    TestSupport::XvfbDisplay doomed;
    ASSERT_EQ(glfwInit(), GLFW_TRUE);
    glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
    GLFWwindow* window = glfwCreateWindow(64, 64, title, nullptr, nullptr);
    setenv("DISPLAY", suiteDisplay.c_str(), 1);
    ASSERT_NE(window, nullptr);
    Platform::watchGameWindow(window);
    EXPECT_TRUE(Platform::checkGameWindow());

    doomed.kill();
    EXPECT_FALSE(Platform::gameWindowLost()) << "nothing was asked of the display yet";
    EXPECT_FALSE(Platform::checkGameWindow());
    EXPECT_TRUE(Platform::gameWindowLost());
    // Asked again, it stays lost and asks nothing more.
    EXPECT_FALSE(Platform::checkGameWindow());

    glfwDestroyWindow(window);
    glfwTerminate();
}

}  // namespace
