// Starts the built game program under the test display, drives it with keys and the
// mouse as a player would, looks at the screen and its log, and stops it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "tests/support/TempDirectory.h"

namespace {

const std::string program = std::string(TAVORA_BINARY_DIR) + "/bin/Tavora";

// Time limits for the program built with the sanitizers on a machine busy with other builds.
// Before its first picture it needs several seconds of processor time (the software renderer
// compiles its shaders, the font atlas is built), and such a machine may give it a tenth of
// a core. A working program is done long before these; only one that hangs or never draws
// waits them out.
constexpr std::chrono::seconds startLimit{150};  // until the window shows the drawn scene
constexpr std::chrono::seconds stepLimit{60};    // for one reaction to the player
constexpr std::chrono::seconds exitLimit{60};    // from the request to stop until it has ended

struct Child {
    pid_t pid = -1;
};

// Starts the program from the root folder (it must find its data by itself), with its
// output going to a file. `environment` replaces the process environment when given.
Child start(const std::filesystem::path& output, const std::vector<std::string>* environment = nullptr,
            const std::filesystem::path* errors = nullptr, const std::filesystem::path& programFile = program) {
    Child child;
    child.pid = fork();
    if (child.pid == 0) {
        const int file = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(file, STDOUT_FILENO);
        dup2(errors != nullptr ? open(errors->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644) : file, STDERR_FILENO);
        if (chdir("/") != 0) _exit(126);
        if (environment != nullptr) {
            std::vector<char*> entries;
            for (const std::string& entry : *environment) entries.push_back(const_cast<char*>(entry.c_str()));
            entries.push_back(nullptr);
            execle(programFile.c_str(), programFile.c_str(), static_cast<char*>(nullptr), entries.data());
        } else {
            execl(programFile.c_str(), programFile.c_str(), static_cast<char*>(nullptr));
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

// The top-level window titled "Tavora", or 0 when there is none.
Window findGameWindow(Display* display) {
    Window root = DefaultRootWindow(display);
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display, root, &root, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count && found == 0; ++i) {
            char* title = nullptr;
            if (XFetchName(display, children[i], &title) != 0 && title != nullptr) {
                if (std::string(title) == "Tavora") found = children[i];
                XFree(title);
            }
        }
        if (children != nullptr) XFree(children);
    }
    return found;
}

// Asks the game window to close, as a window manager does when the user clicks its
// close button. False when there is no such window.
bool askGameWindowToClose() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    bool sent = false;
    if (const Window window = findGameWindow(display)) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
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
        // The program saves its settings at exit; never into the settings of whoever runs the tests.
        setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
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

    const auto deadline = std::chrono::steady_clock::now() + startLimit;
    std::size_t colours = distinctColours();
    while (colours < 12 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        colours = distinctColours();
    }
    EXPECT_GE(colours, 12u) << "the window shows too few colours to be the drawn scene";

    kill(child.pid, SIGTERM);
    EXPECT_EQ(waitForExit(child, exitLimit), 0) << contents(output);
}

TEST_F(TavoraProgramTest, ClosingTheWindowEndsTheGameWithSuccess) {
    const auto output = folder.path() / "output.txt";
    const Child child = start(output);
    ASSERT_GT(child.pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + startLimit;
    bool asked = false;
    while (!asked && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        asked = askGameWindowToClose();
    }
    EXPECT_TRUE(asked) << "no window titled Tavora appeared";
    // The window shows before the program has loaded everything; it reads the request after.
    EXPECT_EQ(waitForExit(child, startLimit + exitLimit), 0) << contents(output);
}

TEST_F(TavoraProgramTest, WithoutAUsableDisplayItSaysSoInOneLineAndFails) {
    struct Case {
        const char* display;  // null: DISPLAY unset
        const char* message;
    };
    for (const Case& each : {Case{nullptr, "Tavora: no display"}, Case{":4321", "Tavora: could not open the game window"}}) {
        const auto output = folder.path() / "output.txt";
        std::vector<std::string> environment;
        for (const char* variable :
             {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "PATH", "HOME", "LD_PRELOAD", "XDG_CONFIG_HOME"}) {
            if (const char* value = std::getenv(variable)) environment.push_back(std::string(variable) + "=" + value);
        }
        // No sound card either: OpenAL would otherwise report the missing device on standard error.
        environment.push_back("ALSOFT_DRIVERS=null");
        if (each.display != nullptr) environment.push_back(std::string("DISPLAY=") + each.display);
        // Standard output carries the sound system's loading notes; the failure is the
        // one line on standard error.
        const auto errors = folder.path() / "errors.txt";
        const Child child = start(output, &environment, &errors);
        const int exitStatus = waitForExit(child, startLimit);
        EXPECT_NE(exitStatus, 0);
        EXPECT_NE(exitStatus, -1) << "it must end by itself";
        const std::string text = contents(errors);
        EXPECT_EQ(text.rfind(each.message, 0), 0u) << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    }
}

// The demonstration: the program is driven as a player would drive it, with keys and
// the mouse sent through the X server, and watched through its log and its picture.

// Where the game window lies on the screen.
struct WindowArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

std::optional<WindowArea> gameWindowArea() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return std::nullopt;
    std::optional<WindowArea> area;
    XWindowAttributes attributes{};
    if (const Window window = findGameWindow(display); window != 0 && XGetWindowAttributes(display, window, &attributes)) {
        Window child = 0;
        WindowArea found;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &found.x, &found.y, &child);
        found.width = attributes.width;
        found.height = attributes.height;
        area = found;
    }
    XCloseDisplay(display);
    return area;
}

std::pair<int, int> screenSize() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return {0, 0};
    const std::pair<int, int> size{DisplayWidth(display, DefaultScreen(display)),
                                   DisplayHeight(display, DefaultScreen(display))};
    XCloseDisplay(display);
    return size;
}

// Distinct colours and mean brightness (0 to 255) on a grid over the area.
struct PictureSample {
    std::size_t colours = 0;
    double brightness = 0.0;
};

PictureSample samplePicture(const WindowArea& area) {
    PictureSample sample;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return sample;
    XImage* image = XGetImage(display, DefaultRootWindow(display), area.x, area.y, static_cast<unsigned>(area.width),
                              static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
    if (image != nullptr) {
        std::set<unsigned long> colours;
        double sum = 0.0;
        std::size_t count = 0;
        for (int y = 0; y < area.height; y += 6) {
            for (int x = 0; x < area.width; x += 6) {
                const unsigned long pixel = XGetPixel(image, x, y);
                colours.insert(pixel);
                sum += static_cast<double>(((pixel >> 16) & 0xff) + ((pixel >> 8) & 0xff) + (pixel & 0xff)) / 3.0;
                ++count;
            }
        }
        sample.colours = colours.size();
        sample.brightness = count == 0 ? 0.0 : sum / static_cast<double>(count);
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return sample;
}

// The screen pixel of a world position: the program maps world units to the window
// with the scale (0.375, 0.6667) around the window's centre, y up.
std::pair<int, int> screenPointOf(const WindowArea& area, float worldX, float worldY) {
    const float clipX = worldX * 0.375f;
    const float clipY = worldY * 0.6666667f;
    return {area.x + static_cast<int>((clipX + 1.0f) / 2.0f * static_cast<float>(area.width)),
            area.y + static_cast<int>((1.0f - clipY) / 2.0f * static_cast<float>(area.height))};
}

void xdotool(const std::string& arguments) {
    ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
}

void movePointerTo(const std::pair<int, int>& point) {
    xdotool("mousemove --sync " + std::to_string(point.first) + " " + std::to_string(point.second));
}

// The game window's area once it shows the drawn demonstration scene; none after the
// start limit.
std::optional<WindowArea> waitForTheDrawnScene() {
    const auto deadline = std::chrono::steady_clock::now() + startLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::optional<WindowArea> area = gameWindowArea(); area && samplePicture(*area).colours >= 12) return area;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return std::nullopt;
}

const std::filesystem::path logFolder = std::filesystem::path(TAVORA_BINARY_DIR) / "bin" / "Log";

// Everything written to the run logs changed at or after `since`: tests running side by
// side each start a program, and each looks for lines only its own actions write.
std::string logWrittenSince(std::filesystem::file_time_type since) {
    std::string text;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(logFolder, error)) {
        if (entry.last_write_time(error) >= since) text += contents(entry.path());
    }
    return text;
}

// The log text once it holds `line`; empty after the time limit.
std::string waitForLogLine(const std::string& line, std::filesystem::file_time_type since,
                           std::chrono::seconds limit = stepLimit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        std::string text = logWrittenSince(since);
        if (text.find(line) != std::string::npos) return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
}

class TavoraDemoTest : public TavoraProgramTest {
protected:
    void TearDown() override {
        if (m_child.pid > 0 && waitpid(m_child.pid, nullptr, WNOHANG) == 0) {
            kill(m_child.pid, SIGKILL);
            waitpid(m_child.pid, nullptr, 0);
        }
    }

    std::filesystem::path settingsFile() const { return folder.path() / "Tavora" / "UserData.json"; }

    void writeSettings(const std::string& json) {
        std::filesystem::create_directories(settingsFile().parent_path());
        std::ofstream(settingsFile()) << json;
    }

    nlohmann::json savedSettings() const { return nlohmann::json::parse(contents(settingsFile())); }

    // Starts the program and waits until its window shows the drawn demonstration scene.
    WindowArea startAndWaitForTheScene() {
        m_started = std::filesystem::file_time_type::clock::now();
        m_child = start(folder.path() / "output.txt");
        const auto deadline = std::chrono::steady_clock::now() + startLimit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (std::optional<WindowArea> area = gameWindowArea(); area && samplePicture(*area).colours >= 12) {
                // A point over the floor, clear of the buttons: without a window manager the
                // pointer decides which window gets the keys.
                movePointerTo(screenPointOf(*area, -0.8f, -0.2f));
                return *area;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        ADD_FAILURE() << "the demonstration scene never showed:\n" << contents(folder.path() / "output.txt");
        return {};
    }

    std::string output() const { return contents(folder.path() / "output.txt"); }

    // Moves the pointer onto a button and waits until the program has seen it there (the
    // hover sound starts): the click that follows then lands on a hovered button however
    // slowly the frames come.
    void hoverOver(const std::pair<int, int>& point) {
        const auto hovers = [this] {
            const std::string text = output();
            std::size_t count = 0;
            for (std::size_t at = text.find("Playing sound: ButtonHover"); at != std::string::npos;
                 at = text.find("Playing sound: ButtonHover", at + 1)) {
                ++count;
            }
            return count;
        };
        const std::size_t before = hovers();
        movePointerTo(point);
        const auto deadline = std::chrono::steady_clock::now() + stepLimit;
        while (hovers() == before && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_GT(hovers(), before) << "the program never saw the pointer on the button";
    }

    Child m_child;
    std::filesystem::file_time_type m_started;
};

// Reads x of the last "Demo: the chef stopped at x y" line; NaN when there is none.
float lastChefStopX(const std::string& log) {
    const std::string prefix = "Demo: the chef stopped at ";
    const std::size_t at = log.rfind(prefix);
    if (at == std::string::npos) return std::nanf("");
    return std::stof(log.substr(at + prefix.size()));
}

TEST_F(TavoraDemoTest, SavedSettingsApplyAndTheSixActionsMoveAndChangeTheScene) {
    writeSettings(R"({"Fullscreen": false, "Mute": true})");
    const WindowArea area = startAndWaitForTheScene();
    ASSERT_GT(area.width, 0);
    EXPECT_EQ(area.width, 960) << "the saved windowed mode must hold";
    EXPECT_EQ(area.height, 540);

    // Right held walks the chef from the middle towards the right wall; Left then turns it back.
    xdotool("keydown Right");
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    xdotool("keyup Right");
    std::string log = waitForLogLine("Demo: the chef stopped at ", m_started);
    ASSERT_FALSE(log.empty()) << output();
    const float afterRight = lastChefStopX(log);
    EXPECT_GT(afterRight, 0.3f) << log;

    xdotool("keydown a");
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    xdotool("keyup a");
    const auto walkedLeft = [&] {
        const std::string text = logWrittenSince(m_started);
        return text.rfind("Demo: the chef stopped at ") > text.find("Demo: the chef stopped at ");
    };
    const auto walkDeadline = std::chrono::steady_clock::now() + stepLimit;
    while (!walkedLeft() && std::chrono::steady_clock::now() < walkDeadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_LT(lastChefStopX(logWrittenSince(m_started)), afterRight);

    // Back switches the lights off: the whole picture darkens.
    const double before = samplePicture(area).brightness;
    xdotool("key Escape");
    EXPECT_FALSE(waitForLogLine("Demo: Back switches the lights off", m_started).empty()) << output();
    const auto deadline = std::chrono::steady_clock::now() + stepLimit;
    double after = samplePicture(area).brightness;
    while (after >= before * 0.8 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        after = samplePicture(area).brightness;
    }
    EXPECT_LT(after, before * 0.8);

    xdotool("key space");
    EXPECT_FALSE(waitForLogLine("Demo: Ok shakes the screen", m_started).empty()) << output();

    ASSERT_TRUE(askGameWindowToClose());
    EXPECT_EQ(waitForExit(m_child, exitLimit), 0) << output();
    const nlohmann::json saved = savedSettings();
    EXPECT_EQ(saved.at("Fullscreen"), false);
    EXPECT_EQ(saved.at("Mute"), true);
    EXPECT_EQ(saved.at("Controls").size(), 17u) << "a file without bindings gets the default ones";
}

TEST_F(TavoraDemoTest, FirstRunIsFullscreenTheButtonRunsItsActionAndExitSavesTheSettings) {
    const WindowArea area = startAndWaitForTheScene();
    ASSERT_GT(area.width, 0);
    EXPECT_EQ(std::make_pair(area.width, area.height), screenSize()) << "a first run starts fullscreen";

    // "Click me" sits at (-1.85, -1.25) in the world, "Exit" at (2.1, -1.25).
    hoverOver(screenPointOf(area, -1.85f, -1.25f));
    xdotool("click 1");
    EXPECT_FALSE(waitForLogLine("Demo: button clicked 1 time", m_started).empty()) << output();

    hoverOver(screenPointOf(area, 2.1f, -1.25f));
    xdotool("click 1");
    EXPECT_EQ(waitForExit(m_child, exitLimit), 0) << output();

    ASSERT_TRUE(std::filesystem::exists(settingsFile()));
    const nlohmann::json saved = savedSettings();
    EXPECT_EQ(saved.at("Fullscreen"), true);
    EXPECT_EQ(saved.at("Mute"), false);
    EXPECT_EQ(saved.at("Controls").size(), 17u);
}

// Runs that end in ways the player does not choose: from outside the program, or by its
// own data. Each runs a copy of the game folder, so its data can be broken and its log
// read alone.
class TavoraEndingTest : public TavoraProgramTest {
protected:
    void TearDown() override {
        if (m_child.pid > 0 && waitpid(m_child.pid, nullptr, WNOHANG) == 0) {
            kill(m_child.pid, SIGKILL);
            waitpid(m_child.pid, nullptr, 0);
        }
    }

    std::filesystem::path gameFolder() const { return folder.path() / "game"; }
    std::filesystem::path settingsFile() const { return folder.path() / "Tavora" / "UserData.json"; }

    // A fresh copy of the built game, and settings without bindings: saved settings then
    // hold the default ones.
    void prepareGameFolder() {
        const std::filesystem::path built = std::filesystem::path(program).parent_path();
        std::filesystem::remove_all(gameFolder());
        std::filesystem::create_directories(gameFolder());
        std::error_code linkError;
        std::filesystem::create_hard_link(program, gameFolder() / "Tavora", linkError);
        if (linkError) std::filesystem::copy_file(program, gameFolder() / "Tavora");
        std::filesystem::copy(built / "Data", gameFolder() / "Data", std::filesystem::copy_options::recursive);
        std::filesystem::create_directory_symlink(built / "Assets", gameFolder() / "Assets");
        std::filesystem::create_directories(settingsFile().parent_path());
        std::ofstream(settingsFile()) << R"({"Fullscreen": false, "Mute": true})";
    }

    void startGame() {
        const std::filesystem::path errorsFile = folder.path() / "errors.txt";
        m_child = start(folder.path() / "output.txt", nullptr, &errorsFile, gameFolder() / "Tavora");
    }

    std::string errors() const { return contents(folder.path() / "errors.txt"); }

    std::string log() const {
        std::string text;
        std::error_code missing;
        for (const auto& entry : std::filesystem::directory_iterator(gameFolder() / "Log", missing)) {
            text += contents(entry.path());
        }
        return text;
    }

    std::size_t savedBindings() const {
        const nlohmann::json saved = nlohmann::json::parse(contents(settingsFile()), nullptr, false);
        return saved.is_object() && saved.contains("Controls") ? saved["Controls"].size() : 0;
    }

    Child m_child;
};

TEST_F(TavoraEndingTest, AWindowEndedByAnotherProgramEndsTheRunAsItsCloseDoes) {
    struct Case {
        const char* what;
        void (*end)(Display*, Window);
        const char* logLine;
    };
    const Case cases[] = {
        {"destroyed", [](Display* display, Window window) { XDestroyWindow(display, window); },
         "Window was destroyed by another program"},
        {"its connection killed", [](Display* display, Window window) { XKillClient(display, window); },
         "Lost the connection to the display"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        prepareGameFolder();
        startGame();
        ASSERT_TRUE(waitForTheDrawnScene()) << errors();

        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        each.end(display, findGameWindow(display));
        XSync(display, False);
        XCloseDisplay(display);

        // A leak found at exit would change the status too.
        EXPECT_EQ(waitForExit(m_child, std::chrono::seconds(60)), 0) << errors();
        EXPECT_NE(log().find(each.logLine), std::string::npos) << log();
        EXPECT_EQ(savedBindings(), 17u) << "the settings are saved";
    }
}

TEST_F(TavoraEndingTest, AStopRequestCutsALongLoadShortAndTheRunEndsInFull) {
    // A scene far too large to load in the time the test waits.
    prepareGameFolder();
    std::ofstream(gameFolder() / "Data/demo/integration-demo.json", std::ios::trunc)
        << R"([{"Name": "Floor", "Archetype": "IntegrationDemoFloor", "Count": 5000000}])";
    startGame();

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (findGameWindow(display) == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    XCloseDisplay(display);
    kill(m_child.pid, SIGTERM);

    // A leak found at exit would change the status.
    EXPECT_EQ(waitForExit(m_child, std::chrono::seconds(120)), 0) << errors();
    EXPECT_NE(log().find("Asked to stop from outside during a load"), std::string::npos) << log();
    EXPECT_EQ(savedBindings(), 17u) << "the settings are saved";
}

TEST_F(TavoraEndingTest, ATruncatedStartUpFileIsNamedInOneLineAndTheRunStillEndsInFull) {
    // An archetype file of the first data, and a scene the demonstration loads.
    for (const char* file : {"Data/basicArchetypes.json", "Data/demo/integration-demo.json"}) {
        SCOPED_TRACE(file);
        prepareGameFolder();
        const std::string whole = contents(gameFolder() / file);
        std::ofstream(gameFolder() / file, std::ios::trunc) << whole.substr(0, whole.size() / 2);
        startGame();

        // A leak found at exit would change the status.
        EXPECT_EQ(waitForExit(m_child, std::chrono::seconds(120)), 1) << errors();
        const std::string text = errors();
        EXPECT_EQ(text.rfind("Tavora: ", 0), 0u) << text;
        EXPECT_NE(text.find(file), std::string::npos) << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        EXPECT_NE(log().find(std::string("Stopped by an error: Could not load ") + file), std::string::npos) << log();
        EXPECT_EQ(savedBindings(), 17u) << "the settings are saved whatever ended the run";
    }
}

}  // namespace
