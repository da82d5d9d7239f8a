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
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <glm/vec2.hpp>
#include <nlohmann/json.hpp>

#include "tests/support/ChildExit.h"
#include "tests/support/HeldBackSignal.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/TopLevelWindow.h"
#include "tests/support/XvfbDisplay.h"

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
// output going to a file. `environment` replaces the process environment when given. A
// `pendingSignal` is sent before the program starts and held back until it unblocks the
// signal: the program gets it before its first own step.
Child start(const std::filesystem::path& output, const std::vector<std::string>* environment = nullptr,
            const std::filesystem::path* errors = nullptr, const std::filesystem::path& programFile = program,
            int pendingSignal = 0) {
    Child child;
    child.pid = fork();
    if (child.pid == 0) {
        if (pendingSignal != 0) TestSupport::sendHeldBackSignal(pendingSignal);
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
int waitForExit(const Child& child, std::chrono::seconds limit) { return TestSupport::waitForChildExit(child.pid, limit); }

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
Window findGameWindow(Display* display) { return TestSupport::findTopLevelWindow(display, "Tavora"); }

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

class TavoraProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(program)) GTEST_SKIP() << "the game program is not built: " << program;
        TestSupport::keepWindowLibrariesLoadedInChildren();
        // The program saves its settings at exit; never into the settings of whoever runs the tests.
        setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
    }
    TestSupport::TempDirectory folder;
};

TEST_F(TavoraProgramTest, ShowsItsLogoScreenAndStopsCleanlyWhenAsked) {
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
    EXPECT_GE(colours, 12u) << "the window shows too few colours to be the drawn logo screen";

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

// The menus: the program is driven as a player would drive it, with keys and the mouse
// sent through the X server, and watched through its log, its picture and its settings.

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

// Distinct colours on a grid over the area.
std::size_t coloursIn(const WindowArea& area) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return 0;
    std::size_t count = 0;
    XImage* image = XGetImage(display, DefaultRootWindow(display), area.x, area.y, static_cast<unsigned>(area.width),
                              static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
    if (image != nullptr) {
        std::set<unsigned long> colours;
        for (int y = 0; y < area.height; y += 6) {
            for (int x = 0; x < area.width; x += 6) colours.insert(XGetPixel(image, x, y));
        }
        count = colours.size();
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return count;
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

// A key as a player presses it: down for a few frames, then up.
void tap(const std::string& key) {
    xdotool("keydown " + key);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    xdotool("keyup " + key);
}

// The game window's area once it shows a drawn picture; none after the start limit.
std::optional<WindowArea> waitForTheDrawnScene() {
    const auto deadline = std::chrono::steady_clock::now() + startLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::optional<WindowArea> area = gameWindowArea(); area && coloursIn(*area) >= 12) return area;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return std::nullopt;
}

std::size_t occurrences(const std::string& text, const std::string& fragment) {
    std::size_t count = 0;
    for (std::size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) ++count;
    return count;
}

// The log's error lines, leaving out the notice that a level's waves were stopped before
// their end: a test that ends levels early with the debug key causes it whenever a level has
// reached its second wave by then, which a busy machine decides.
std::vector<std::string> errorLinesBesidesEarlyLevelEnds(const std::string& log) {
    std::vector<std::string> errors;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("<Error>", 0) != 0) continue;
        if (line.find("The waves were stopped at wave ") != std::string::npos ||
            line.find("or maybe you just exited out of the game early") != std::string::npos) {
            continue;
        }
        errors.push_back(line);
    }
    return errors;
}

// Runs of the game from a copy of the built game folder, with its own log folder.
class TavoraRunTest : public TavoraProgramTest {
protected:
    void TearDown() override {
        if (m_child.pid > 0 && waitpid(m_child.pid, nullptr, WNOHANG) == 0) {
            kill(m_child.pid, SIGKILL);
            waitpid(m_child.pid, nullptr, 0);
        }
    }

    std::filesystem::path gameFolder() const { return folder.path() / "game"; }
    std::filesystem::path settingsFile() const { return folder.path() / "Tavora" / "UserData.json"; }

    // A fresh copy of the built game; settings as given (none when empty).
    void prepareGameFolder(const std::string& settings) {
        const std::filesystem::path built = std::filesystem::path(program).parent_path();
        std::filesystem::remove_all(gameFolder());
        std::filesystem::create_directories(gameFolder());
        std::error_code linkError;
        std::filesystem::create_hard_link(program, gameFolder() / "Tavora", linkError);
        if (linkError) std::filesystem::copy_file(program, gameFolder() / "Tavora");
        std::filesystem::copy(built / "Data", gameFolder() / "Data", std::filesystem::copy_options::recursive);
        std::filesystem::create_directory_symlink(built / "Assets", gameFolder() / "Assets");
        std::filesystem::remove_all(settingsFile().parent_path());
        if (!settings.empty()) {
            std::filesystem::create_directories(settingsFile().parent_path());
            std::ofstream(settingsFile()) << settings;
        }
    }

    void startGame(int pendingSignal = 0) {
        const std::filesystem::path errorsFile = folder.path() / "errors.txt";
        m_child = start(folder.path() / "output.txt", nullptr, &errorsFile, gameFolder() / "Tavora", pendingSignal);
    }

    std::string errors() const { return contents(folder.path() / "errors.txt"); }
    std::string output() const { return contents(folder.path() / "output.txt"); }

    std::string log() const {
        std::string text;
        std::error_code missing;
        for (const auto& entry : std::filesystem::directory_iterator(gameFolder() / "Log", missing)) {
            text += contents(entry.path());
        }
        return text;
    }

    // True once the log holds the line `count` times.
    bool waitForLog(const std::string& line, std::size_t count = 1, std::chrono::seconds limit = stepLimit) const {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (occurrences(log(), line) >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // The focus name of the last "Focus on" line.
    std::string focused() const {
        const std::string text = log();
        const std::size_t at = text.rfind("Focus on ");
        if (at == std::string::npos) return {};
        const std::size_t from = at + 9;
        return text.substr(from, text.find('\n', from) - from);
    }

    // Presses the key until the named button holds the focus, waiting for each move.
    bool moveFocusTo(const std::string& name, const std::string& key) {
        for (int presses = 0; presses < 8; ++presses) {
            if (focused() == name) return true;
            const std::size_t moves = occurrences(log(), "Focus on ");
            tap(key);
            waitForLog("Focus on ", moves + 1, std::chrono::seconds(20));
        }
        return focused() == name;
    }

    void press(const std::string& key, const std::string& expectedLogLine) {
        const std::size_t before = occurrences(log(), expectedLogLine);
        tap(key);
        EXPECT_TRUE(waitForLog(expectedLogLine, before + 1)) << expectedLogLine << "\n" << log();
    }

    nlohmann::json savedSettings() const { return nlohmann::json::parse(contents(settingsFile()), nullptr, false); }

    std::size_t savedBindings() const {
        const nlohmann::json saved = savedSettings();
        return saved.is_object() && saved.contains("Controls") ? saved["Controls"].size() : 0;
    }

    // Moves the pointer onto a button and waits until the program has seen it there (the
    // hover sound starts).
    void hoverOver(const std::pair<int, int>& point) {
        const std::size_t before = occurrences(output(), "Playing sound: ButtonHover");
        movePointerTo(point);
        const auto deadline = std::chrono::steady_clock::now() + stepLimit;
        while (occurrences(output(), "Playing sound: ButtonHover") == before && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_GT(occurrences(output(), "Playing sound: ButtonHover"), before) << "the program never saw the pointer";
    }

    // The window, once the logo screen shows; the pointer rests in its corner, over no button
    // (without a window manager the pointer decides which window gets the keys).
    WindowArea waitForTheLogo() {
        const std::optional<WindowArea> area = waitForTheDrawnScene();
        if (!area) {
            ADD_FAILURE() << "the game never drew its screen:\n" << errors();
            return {};
        }
        movePointerTo({area->x + area->width - 8, area->y + 8});
        EXPECT_TRUE(waitForLog("Loaded scene LogoScene.json")) << log();
        return *area;
    }

    Child m_child;
};

TEST_F(TavoraRunTest, KeysWorkEveryMenuToggleTheOptionsAndExitSavesTheSettingsAsChosen) {
    prepareGameFolder(R"({"Fullscreen": false, "Mute": false})");
    startGame();
    const WindowArea area = waitForTheLogo();
    ASSERT_GT(area.width, 0);
    EXPECT_EQ(std::make_pair(area.width, area.height), std::make_pair(960, 540)) << "the saved windowed mode holds";
    EXPECT_NE(output().find("Playing sound: game_loop on channel group: GameLoopGroup"), std::string::npos) << output();

    press("space", "Loaded scene startScreenScene.json");
    EXPECT_TRUE(waitForLog("Unloaded scene LogoScene.json"));

    // The level select and back.
    ASSERT_TRUE(moveFocusTo("StartLevels", "Down")) << log();
    press("space", "Loaded scene LevelSelectScene.json");
    ASSERT_TRUE(moveFocusTo("SelectBack", "Down")) << log();
    press("space", "Action ReturnFromSelect");
    EXPECT_TRUE(waitForLog("Loaded scene startScreenScene.json", 2)) << log();

    // The options: mute on, fullscreen on, closed with its own button.
    ASSERT_TRUE(moveFocusTo("StartOptions", "Down")) << log();
    press("space", "Loaded scene OptionsScreenScene.json");
    ASSERT_TRUE(moveFocusTo("OptionsMute", "Down")) << log();
    press("space", "Suspended fmod");
    ASSERT_TRUE(moveFocusTo("OptionsFullscreen", "Up")) << log();
    tap("space");
    const auto deadline = std::chrono::steady_clock::now() + stepLimit;
    std::optional<WindowArea> now = gameWindowArea();
    while (now && now->width == 960 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        now = gameWindowArea();
    }
    ASSERT_TRUE(now);
    EXPECT_EQ(std::make_pair(now->width, now->height), screenSize()) << "the window covers the screen";
    movePointerTo({now->x + now->width - 8, now->y + 8});
    // "Back" closes no overlay on the menus.
    tap("Escape");
    ASSERT_TRUE(moveFocusTo("OptionsClose", "Down")) << log();
    press("space", "Unloaded scene OptionsScreenScene.json");

    // How to play and the credits, each closed again.
    ASSERT_TRUE(moveFocusTo("StartHowToPlay", "Down")) << log();
    press("space", "Loaded scene HowToPlayScene.json");
    ASSERT_TRUE(moveFocusTo("HowToPlayClose", "Down")) << log();
    press("space", "Unloaded scene HowToPlayScene.json");
    ASSERT_TRUE(moveFocusTo("StartCredits", "Down")) << log();
    press("space", "Loaded scene CreditsScene.json");
    ASSERT_TRUE(moveFocusTo("CreditsClose", "Down")) << log();
    press("space", "Unloaded scene CreditsScene.json");

    ASSERT_TRUE(moveFocusTo("StartExit", "Down")) << log();
    tap("space");
    EXPECT_EQ(waitForExit(m_child, exitLimit), 0) << errors();
    const nlohmann::json saved = savedSettings();
    EXPECT_EQ(saved.value("Fullscreen", false), true);
    EXPECT_EQ(saved.value("Mute", false), true);
    EXPECT_EQ(savedBindings(), 17u);
    const std::string text = log();
    EXPECT_EQ(text.find("Error"), std::string::npos) << text;
    // The log's first line, naming the file, is written at the highest level; no other may be.
    EXPECT_EQ(occurrences(text, "!!CRITICAL!!"), occurrences(text, "Created log file")) << text;
    EXPECT_TRUE(waitForLog("Action ExitGame"));
}

TEST_F(TavoraRunTest, AFirstRunIsFullscreenAndTheMouseClicksItsWayOut) {
    prepareGameFolder("");
    startGame();
    const WindowArea area = waitForTheLogo();
    ASSERT_GT(area.width, 0);
    EXPECT_EQ(std::make_pair(area.width, area.height), screenSize()) << "a first run starts fullscreen";
    EXPECT_NE(log().find("Using default UserData"), std::string::npos) << log();

    // The logos go by themselves after ten seconds.
    EXPECT_TRUE(waitForLog("Loaded scene startScreenScene.json", 1, startLimit)) << log();
    // "Exit" rests at (-1.55, -1.18) once the buttons have slid in.
    hoverOver(screenPointOf(area, -1.55f, -1.18f));
    xdotool("click 1");
    EXPECT_EQ(waitForExit(m_child, exitLimit), 0) << errors();
    ASSERT_TRUE(std::filesystem::exists(settingsFile()));
    const nlohmann::json saved = savedSettings();
    EXPECT_EQ(saved.value("Fullscreen", false), true);
    EXPECT_EQ(saved.value("Mute", true), false);
    EXPECT_EQ(savedBindings(), 17u);
    EXPECT_EQ(log().find("<Error>"), std::string::npos) << log();
}

TEST_F(TavoraRunTest, AMissingSceneFileEndsTheRunNamingItAndTheSettingsAreSaved) {
    prepareGameFolder(R"({"Fullscreen": false, "Mute": true})");
    std::filesystem::remove(gameFolder() / "Data/CreditsScene.json");
    startGame();
    ASSERT_GT(waitForTheLogo().width, 0);
    press("Escape", "Loaded scene startScreenScene.json");
    ASSERT_TRUE(moveFocusTo("StartCredits", "Up")) << log();
    tap("space");
    EXPECT_EQ(waitForExit(m_child, exitLimit), 1) << errors();
    const std::string text = errors();
    EXPECT_EQ(text.rfind("Tavora: Could not load ", 0), 0u) << text;
    EXPECT_NE(text.find("Data/CreditsScene.json"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_EQ(savedBindings(), 17u) << "the settings are saved whatever ended the run";
    EXPECT_EQ(savedSettings().value("Mute", false), true);
}

// Screen pixels of a box around a world position (half sizes in world units) that pass a test.
template <class Test>
std::size_t pixelsAround(const WindowArea& area, glm::vec2 centre, glm::vec2 halfSize, Test test) {
    const std::pair<int, int> from = screenPointOf(area, centre.x - halfSize.x, centre.y + halfSize.y);
    const std::pair<int, int> to = screenPointOf(area, centre.x + halfSize.x, centre.y - halfSize.y);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return 0;
    std::size_t count = 0;
    XImage* image = XGetImage(display, DefaultRootWindow(display), from.first, from.second,
                              static_cast<unsigned>(to.first - from.first), static_cast<unsigned>(to.second - from.second),
                              AllPlanes, ZPixmap);
    if (image != nullptr) {
        for (int y = 0; y < to.second - from.second; ++y) {
            for (int x = 0; x < to.first - from.first; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                if (test(static_cast<int>((pixel >> 16) & 0xff), static_cast<int>((pixel >> 8) & 0xff),
                         static_cast<int>(pixel & 0xff))) {
                    ++count;
                }
            }
        }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return count;
}

bool near(int value, int wanted) { return std::abs(value - wanted) <= 12; }

// The countdown's pale yellow and the grade letter's dark red.
bool countdownColour(int red, int green, int blue) { return near(red, 255) && near(green, 237) && near(blue, 178); }
bool gradeColour(int red, int green, int blue) { return near(red, 115) && near(green, 26) && near(blue, 26); }

// The mean x of the chef's white coat and hat over the floor (world y from -0.9 to 1.35).
std::optional<double> whiteCentreX(const WindowArea& area) {
    double sum = 0.0;
    std::size_t count = 0;
    const auto white = [](int red, int green, int blue) { return red > 246 && green > 246 && blue > 246; };
    for (float x = -2.4f; x < 2.4f; x += 0.2f) {
        const std::size_t here = pixelsAround(area, {x + 0.1f, 0.2f}, {0.1f, 1.1f}, white);
        sum += static_cast<double>(here) * static_cast<double>(x + 0.1f);
        count += here;
    }
    if (count == 0) return std::nullopt;
    return sum / static_cast<double>(count);
}

TEST_F(TavoraRunTest, ThreeLevelsArePlayedFromTheMenusToTheirGradesAndBackToTheStartScreen) {
    prepareGameFolder("");
    startGame();
    const WindowArea area = waitForTheLogo();
    ASSERT_GT(area.width, 0);
    press("space", "Loaded scene startScreenScene.json");
    ASSERT_TRUE(moveFocusTo("StartPlay", "Down")) << log();
    press("space", "Loaded scene gameplayScene.json");

    // The countdown shows in the middle of the floor, then goes.
    std::size_t countdownShown = 0;
    const auto countdownEnd = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < countdownEnd) {
        countdownShown = std::max(countdownShown, pixelsAround(area, {0.0f, 0.2f}, {0.6f, 0.8f}, countdownColour));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_GT(countdownShown, 400u) << "no countdown";
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_LT(pixelsAround(area, {0.0f, 0.2f}, {0.6f, 0.8f}, countdownColour), countdownShown / 4)
        << "the countdown stayed";
    EXPECT_NE(output().find("Spawning wave 0"), std::string::npos) << output();
    EXPECT_TRUE(waitForLog("Total Num of Customers for this wave: ")) << log();

    // The chef walks left while the key is held.
    const std::optional<double> before = whiteCentreX(area);
    xdotool("keydown Left");
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    xdotool("keyup Left");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::optional<double> after = whiteCentreX(area);
    ASSERT_TRUE(before && after);
    EXPECT_LT(*after, *before - 0.1) << "the chef did not walk left";

    // Paused and resumed, then ended with the debug key.
    press("Escape", "Loaded scene PauseMenuScene.json");
    press("Escape", "Unloaded scene PauseMenuScene.json");
    const auto endLevel = [&](const std::string& unloaded) {
        const std::size_t ends = occurrences(log(), "Loaded scene EndScreenScene.json");
        const std::size_t fanfares = occurrences(output(), "Playing sound: Fanfare");
        xdotool("keydown Control_L");
        tap("e");
        xdotool("keyup Control_L");
        EXPECT_TRUE(waitForLog("Loaded scene EndScreenScene.json", ends + 1)) << log();
        EXPECT_TRUE(waitForLog("Unloaded scene " + unloaded)) << log();
        EXPECT_TRUE(waitForLog("Loaded scene reviewScene.json", ends + 1)) << log();
        // The reviews close with their button; the grade shows beside the results.
        ASSERT_TRUE(moveFocusTo("ReviewClose", "Down")) << log();
        press("space", "Action CloseReviews");
        std::this_thread::sleep_for(std::chrono::seconds(2));
        EXPECT_GT(occurrences(output(), "Playing sound: Fanfare"), fanfares) << output();
        EXPECT_GT(pixelsAround(area, {1.0f, 0.38f}, {0.3f, 0.3f}, gradeColour), 50u) << "no grade letter";
        ASSERT_TRUE(moveFocusTo("EndNext", "Down")) << log();
    };
    endLevel("gameplayScene.json");
    if (HasFatalFailure()) return;
    const std::size_t waveStarts = occurrences(output(), "Spawning wave 0");
    press("space", "Loaded scene levelTwo.json");
    endLevel("levelTwo.json");
    if (HasFatalFailure()) return;
    press("space", "Loaded scene levelThree.json");
    endLevel("levelThree.json");
    if (HasFatalFailure()) return;
    EXPECT_GT(occurrences(output(), "Spawning wave 0"), waveStarts) << output();
    press("space", "Loaded scene startScreenScene.json");

    ASSERT_TRUE(moveFocusTo("StartExit", "Up")) << log();
    tap("space");
    EXPECT_EQ(waitForExit(m_child, exitLimit), 0) << errors();
    EXPECT_EQ(savedBindings(), 17u);
    const std::string statistics = contents(gameFolder() / "CustomerOut.csv");
    EXPECT_EQ(statistics.rfind("Wave,Customer#,Seat#,Projectiles Thrown,Order start,Order end,Time waited\n", 0), 0u)
        << statistics;
    EXPECT_TRUE(errorLinesBesidesEarlyLevelEnds(log()).empty()) << log();
}

// Runs that end in ways the player does not choose: from outside the program, or by its
// own data.
using TavoraEndingTest = TavoraRunTest;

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
        prepareGameFolder(R"({"Fullscreen": false, "Mute": true})");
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

TEST_F(TavoraEndingTest, TermAndHangUpEndTheRunInFullAndTheSettingsAreSaved) {
    // SIGHUP: the terminal the game was started from closed.
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        prepareGameFolder(R"({"Fullscreen": false, "Mute": true})");
        startGame();
        ASSERT_TRUE(waitForTheDrawnScene()) << errors();
        kill(m_child.pid, signal);
        // A leak found at exit would change the status too.
        EXPECT_EQ(waitForExit(m_child, exitLimit), 0) << errors();
        EXPECT_NE(log().find("Asked to stop from outside"), std::string::npos) << log();
        // The file held no bindings; the defaults the run used are saved with the flags.
        EXPECT_EQ(savedBindings(), 17u) << "the settings are saved";
        EXPECT_EQ(savedSettings().value("Mute", false), true);
        EXPECT_EQ(savedSettings().value("Fullscreen", true), false);
    }
}

TEST_F(TavoraEndingTest, AStopAskedForBeforeTheProgramStartsEndsTheRunInFull) {
    // The request is there before the program's first step: it must be noted, not end the
    // process on the spot, and the run then ends as after any stop request.
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        prepareGameFolder(R"({"Fullscreen": false, "Mute": true})");
        startGame(signal);
        // A leak found at exit would change the status too.
        EXPECT_EQ(waitForExit(m_child, startLimit), 0) << errors();
        EXPECT_NE(log().find("Asked to stop from outside"), std::string::npos) << log();
        EXPECT_EQ(savedBindings(), 17u) << "the settings are saved";
        EXPECT_EQ(savedSettings().value("Mute", false), true);
        EXPECT_EQ(savedSettings().value("Fullscreen", true), false);
    }
}

// Blocks the program at a start-up file until the test writes it: the file becomes a
// named pipe, which the program opens and then waits on for its text.
class HeldFile {
public:
    explicit HeldFile(std::filesystem::path path) : m_path(std::move(path)), m_text(contents(m_path)) {
        std::filesystem::remove(m_path);
        m_ready = mkfifo(m_path.c_str(), 0644) == 0;
    }
    ~HeldFile() {
        if (m_writer >= 0) close(m_writer);
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool ready() const { return m_ready; }

    // True once the program has opened the file and waits for its text; false when it did
    // not within the limit, or ended first.
    bool waitUntilOpened(pid_t program, std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            // Opening a pipe's writing end without waiting fails until a reader has it open.
            m_writer = open(m_path.c_str(), O_WRONLY | O_NONBLOCK);
            if (m_writer >= 0) return true;
            if (waitpid(program, nullptr, WNOHANG) != 0) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // Gives the program the file's text and its end.
    void release() {
        fcntl(m_writer, F_SETFL, 0);
        for (std::size_t written = 0; written < m_text.size();) {
            const ssize_t count = write(m_writer, m_text.data() + written, m_text.size() - written);
            if (count <= 0) break;
            written += static_cast<std::size_t>(count);
        }
        close(m_writer);
        m_writer = -1;
    }

private:
    std::filesystem::path m_path;
    std::string m_text;
    bool m_ready = false;
    int m_writer = -1;
};

TEST_F(TavoraEndingTest, ADisplayThatGoesAwayEndsTheRunAsALostWindowDoesAndKeepsTheSettings) {
    // A first run, whose settings ask for fullscreen. A file the program loads is held back
    // while its display goes away, so the program meets the loss at the same step each time.
    struct Case {
        const char* when;
        const char* heldFile;
    };
    const Case cases[] = {
        // The last file loaded before the saved settings are applied: the window is lost
        // before it could go fullscreen.
        {"during start-up", "Data/LevelSelectArchetypes.json"},
        // The start screen, loaded when the logos end: the window is fullscreen by then.
        {"in play, fullscreen", "Data/startScreenScene.json"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.when);
        prepareGameFolder("");
        HeldFile held(gameFolder() / each.heldFile);
        ASSERT_TRUE(held.ready());
        const std::string testDisplay = std::getenv("DISPLAY");
        auto display = std::make_unique<TestSupport::XvfbDisplay>();
        startGame();
        setenv("DISPLAY", testDisplay.c_str(), 1);

        ASSERT_TRUE(held.waitUntilOpened(m_child.pid, startLimit)) << errors();
        display->kill();
        held.release();

        // A leak found at exit would change the status too.
        EXPECT_EQ(waitForExit(m_child, exitLimit), 0) << errors();
        EXPECT_NE(log().find("Lost the connection to the display"), std::string::npos) << log();
        EXPECT_EQ(savedBindings(), 17u) << "the settings are saved";
        EXPECT_EQ(savedSettings().value("Fullscreen", false), true) << "the lost window changes no setting";
    }
}

TEST_F(TavoraEndingTest, AStopRequestCutsALongLoadShortAndTheRunEndsInFull) {
    // A scene as large as a node may ask for, far too large to load in the time the test waits.
    prepareGameFolder(R"({"Fullscreen": false, "Mute": true})");
    std::ofstream(gameFolder() / "Data/LogoScene.json", std::ios::trunc)
        << R"([{"Name": "Backdrop", "Archetype": "LogoBackdrop", "Count": 2000000}])";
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

TEST_F(TavoraEndingTest, AStopRequestEndsAFrameOfAHugeSceneWithinMoments) {
    // A hundred thousand backdrops that each cover the whole window: the software renderer
    // takes minutes for one frame of them.
    prepareGameFolder(R"({"Fullscreen": false, "Mute": true})");
    const std::filesystem::path logoScene = gameFolder() / "Data/LogoScene.json";
    nlohmann::json nodes = nlohmann::json::parse(contents(logoScene));
    nodes.push_back({{"Name", "Backdrops"}, {"Archetype", "LogoBackdrop"}, {"Count", 100000}});
    std::ofstream(logoScene, std::ios::trunc) << nodes.dump();
    startGame();
    ASSERT_TRUE(waitForLog("Loaded scene LogoScene.json", 1, startLimit)) << errors();
    // Well into the first frame.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    kill(m_child.pid, SIGTERM);
    const auto asked = std::chrono::steady_clock::now();

    // A leak found at exit would change the status.
    EXPECT_EQ(waitForExit(m_child, exitLimit), 0) << errors();
    // Mostly the shutdown of the hundred thousand entities, on a busy machine with the
    // sanitizers; the frame alone would take many times as long.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(30));
    EXPECT_NE(log().find("Asked to stop from outside; shutting down"), std::string::npos) << log();
    EXPECT_EQ(savedBindings(), 17u) << "the settings are saved";
}

TEST_F(TavoraEndingTest, ATruncatedStartUpFileIsNamedInOneLineAndTheRunStillEndsInFull) {
    // An archetype file of the first data, the first screen, and an archetype file after it.
    for (const char* file : {"Data/basicArchetypes.json", "Data/LogoScene.json", "Data/PauseMenuArchetypes.json"}) {
        SCOPED_TRACE(file);
        prepareGameFolder(R"({"Fullscreen": false, "Mute": true})");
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
