// The editor build run in-process on the test display for a set number of frames, from
// its own folder in the build: what its window shows, its off-screen target, the
// collision overlay's outlines, a debug key that loads the 100,000-entity scene, keys
// tapped faster than its frames, the chef picking food up at a station, a window destroyed
// between frames, and the one line on standard error that names a malformed start-up
// file. Last, the built program itself: started with a stop request already waiting, and
// its window ended by another program or lost with its display.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "editor/EditorComponents.h"
#include "editor/EditorComposition.h"
#include "editor/EditorInput.h"
#include "editor/EditorRenderer.h"
#include "engine/core/TimeChannels.h"
#include "engine/core/Transform.h"
#include "engine/data/ChildComponent.h"
#include "engine/services/input/InputState.h"
#include "game/PlayerComponent.h"
#include "tests/support/LogCapture.h"
#include "tests/editor/gl/EditorPictures.h"
#include "tests/support/ChildExit.h"
#include "tests/support/HeldBackSignal.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/XvfbDisplay.h"

// Last: Xlib's names (Window, Status, None, ...) would clash with the engine's.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/support/TopLevelWindow.h"

namespace {

using EditorTest::editorFolder;
using EditorTest::Picture;
using EditorTest::readRenderTarget;

// The program's data in a folder of the test's own, its art shared, with an empty log folder.
void layOutEditorFolder(const TestSupport::TempDirectory& folder) {
    std::filesystem::copy(editorFolder / "Data", folder.path() / "Data", std::filesystem::copy_options::recursive);
    std::filesystem::create_directory_symlink(std::filesystem::canonical(editorFolder / "Assets"),
                                              folder.path() / "Assets");
    std::filesystem::create_directory(folder.path() / "Log");
}

// What the window shows in the state the frame left: the frame's draw again (with the
// overlay's records when it is on), read back before it is presented.
Picture readWindow(Editor::EditorComposition& editor) {
    const EditorGL::GraphicsSystem& graphics = *editor.graphics;
    if (editor.overlay->m_enabled) editor.overlay->update();
    editor.graphics->renderGraphics();
    Picture picture;
    glfwGetFramebufferSize(graphics.m_window, &picture.width, &picture.height);
    picture.rgb.resize(static_cast<std::size_t>(picture.width * picture.height * 3));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, picture.width, picture.height, GL_RGB, GL_UNSIGNED_BYTE, picture.rgb.data());
    return picture;
}

// The window pixel (from the bottom left) of a world point at the start-up camera.
glm::ivec2 pixelOf(glm::vec2 world, const EditorGL::GraphicsSystem& graphics) {
    const glm::vec2 clip = (world - graphics.m_cameraOffset) * graphics.m_worldScale;
    return {static_cast<int>((clip.x + 1.0f) * 0.5f * static_cast<float>(graphics.m_windowSize[0])),
            static_cast<int>((clip.y + 1.0f) * 0.5f * static_cast<float>(graphics.m_windowSize[1]))};
}

// The program's window on `display` ("Simple example"), or 0 while there is none.
Window findEditorWindow(Display* display) { return TestSupport::findTopLevelWindow(display, "Simple example"); }

// Distinct colours on a grid over the part of the screen the window covers.
std::size_t coloursShown(Display* display, Window window) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable) return 0;
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    // The screen may be smaller than the window; what lies beyond it cannot be read.
    const int width = std::min(attributes.width, DisplayWidth(display, DefaultScreen(display)) - x);
    const int height = std::min(attributes.height, DisplayHeight(display, DefaultScreen(display)) - y);
    if (width <= 0 || height <= 0) return 0;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) return 0;
    std::set<unsigned long> colours;
    for (int row = 0; row < height; row += 6) {
        for (int column = 0; column < width; column += 6) colours.insert(XGetPixel(image, column, row));
    }
    XDestroyImage(image);
    return colours.size();
}

// The program's window once it shows the drawn scene, that is once the frame loop runs;
// 0 when it did not within the limit.
Window waitForTheDrawnScene(Display* display, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        const Window window = findEditorWindow(display);
        if (window != 0 && coloursShown(display, window) >= 12) return window;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return 0;
}

class EditorProgram : public ::testing::Test {
protected:
    EditorProgram() : keepFolder(std::filesystem::current_path()) { options.workingFolder = editorFolder; }
    ~EditorProgram() override {
        Editor::resetInput();
        setTimeScale(0, 1.0);
    }

    TestSupport::ScopedWorkingDirectory keepFolder;
    Editor::EditorRunOptions options;
};

TEST_F(EditorProgram, RunsASetNumberOfFramesShowingTheGameplayScene) {
    options.frameLimit = 4;
    std::uint64_t frames = 0;
    std::size_t players = 0;
    Picture shown;
    options.afterFrame = [&](Editor::EditorComposition& editor, std::uint64_t frame) {
        frames = frame;
        if (frame != 3) return;
        shown = readWindow(editor);
        editor.entities->getTable<PlayerComponent>()->forEach([&](Core::EntityId, PlayerComponent&) {
            ++players;
            return false;
        });
    };
    EXPECT_EQ(Editor::runEditor(options), Editor::ExitStatus::success);
    EXPECT_EQ(frames, 4u);
    EXPECT_EQ(players, 1u);
    ASSERT_EQ(shown.width, 900);
    ASSERT_EQ(shown.height, 900);
    // The tavern, the chef, the customers and the stations: a picture, not a cleared window.
    EXPECT_GT(shown.colours(), 200u);
}

TEST_F(EditorProgram, DrawsIntoTheOffScreenTargetWhenAskedAndTheWindowKeepsItsSize) {
    options.frameLimit = 3;
    Picture target;
    unsigned int firstTexture = 0;
    options.afterStart = [&](Editor::EditorComposition& editor) {
        editor.graphics->resizeRenderTarget(300, 200);
        firstTexture = editor.graphics->m_renderTexture;
        editor.graphics->resizeRenderTarget(300, 200);
        EXPECT_EQ(editor.graphics->m_renderTexture, firstTexture) << "the same size keeps the target";
        editor.graphics->m_editorMode = 1;
    };
    options.afterFrame = [&](Editor::EditorComposition& editor, std::uint64_t frame) {
        if (frame != 2) return;
        target = readRenderTarget(*editor.graphics);
        EXPECT_EQ(editor.graphics->m_windowSize, (std::array<int, 2>{900, 900}));
        editor.graphics->resizeRenderTarget(0, 250);
        EXPECT_EQ(editor.graphics->m_renderTargetSize, (std::array<int, 2>{1, 1}));
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], 0);
        EXPECT_EQ(viewport[3], 250);
    };
    EXPECT_EQ(Editor::runEditor(options), Editor::ExitStatus::success);
    ASSERT_EQ(target.width, 300);
    ASSERT_EQ(target.height, 200);
    EXPECT_GT(target.colours(), 100u);
}

TEST_F(EditorProgram, TheCollisionOverlayOutlinesTheStationsWhereTheirCollidersAre) {
    options.frameLimit = 6;
    Picture before;
    Picture after;
    glm::ivec2 leftEdge{};
    glm::ivec2 customer{};
    // The game clock stands still, so the sprites under the outlines show the same frame
    // in both pictures however long the frames take.
    options.afterStart = [](Editor::EditorComposition&) { setTimeScale(0, 0.0); };
    options.afterFrame = [&](Editor::EditorComposition& editor, std::uint64_t frame) {
        if (frame == 2) {
            before = readWindow(editor);
            editor.overlay->m_enabled = true;
        }
        if (frame == 4) {
            after = readWindow(editor);
            // The drink station stands at (0, -0.1) with a 0.45 square collider.
            leftEdge = pixelOf({-0.225f, -0.1f}, *editor.graphics);
            customer = pixelOf({-0.7f, 0.75f}, *editor.graphics);
        }
    };
    EXPECT_EQ(Editor::runEditor(options), Editor::ExitStatus::success);
    ASSERT_EQ(after.width, 900);
    const auto redNear = [](const Picture& picture, glm::ivec2 around) {
        for (int x = around.x - 3; x <= around.x + 3; ++x) {
            const auto colour = picture.fromBottom(x, around.y);
            if (colour[0] > 240 && colour[1] < 20 && colour[2] < 20) return true;
        }
        return false;
    };
    EXPECT_FALSE(redNear(before, leftEdge));
    EXPECT_TRUE(redNear(after, leftEdge));
    // A circle collider is filled in green over what was there.
    const auto under = before.fromBottom(customer.x, customer.y);
    const auto over = after.fromBottom(customer.x, customer.y);
    EXPECT_GT(over[1], under[1]);
    EXPECT_LE(over[0], under[0] * 0.4 + 2);
}

TEST_F(EditorProgram, KeyOneLoadsTheHundredThousandScene) {
    options.frameLimit = 5;
    Picture before;
    Picture after;
    std::size_t loaded = 0;
    options.afterFrameStart = [&](Editor::EditorComposition& editor, std::uint64_t frame) {
        if (frame == 3) Editor::keyCallback(editor.graphics->m_window, GLFW_KEY_1, 0, GLFW_PRESS, 0);
        if (frame == 4) Editor::keyCallback(editor.graphics->m_window, GLFW_KEY_1, 0, GLFW_RELEASE, 0);
    };
    options.afterFrame = [&](Editor::EditorComposition& editor, std::uint64_t frame) {
        if (frame == 2) before = readWindow(editor);
        if (frame == 4) {
            after = readWindow(editor);
            const auto scene = editor.archetypes->findScene("Data/snakeScene100k.json");
            loaded = scene && scene->m_loaded ? scene->m_objects.size() : 0;
        }
    };
    EXPECT_EQ(Editor::runEditor(options), Editor::ExitStatus::success);
    EXPECT_EQ(loaded, 100000u);
    ASSERT_EQ(before.rgb.size(), after.rgb.size());
    std::size_t changed = 0;
    for (std::size_t i = 0; i < before.rgb.size(); i += 3) {
        if (before.rgb[i] != after.rgb[i] || before.rgb[i + 1] != after.rgb[i + 1] || before.rgb[i + 2] != after.rgb[i + 2]) {
            ++changed;
        }
    }
    // Segments strewn over the whole window cover a good part of it.
    EXPECT_GT(changed, before.rgb.size() / 3 / 4);
}

// The entity of a scene object ("scene=object").
Core::EntityId objectEntity(Editor::EditorComposition& editor, const std::string& reference) {
    const auto* handle = editor.archetypes->getSceneObject<std::shared_ptr<Core::EntityHandle>>(reference);
    EXPECT_TRUE(handle && *handle && (*handle)->m_id) << reference;
    return handle && *handle && (*handle)->m_id ? *(*handle)->m_id : 0;
}

TEST_F(EditorProgram, TheChefOnAStationPicksItsFoodUpWithTheSpaceBar) {
    options.frameLimit = 6;
    TestSupport::LogCapture log;
    Core::EntityId chef = 0;
    Core::EntityId prompt = 0;
    bool promptShown = false;
    std::vector<FoodType> carried;
    std::size_t children = 0;
    options.afterStart = [&](Editor::EditorComposition& editor) {
        // The chef has walked onto the fish station, which, like every station of this
        // build, has no name.
        chef = objectEntity(editor, "gameplayScene.json=Player");
        const Core::EntityId station = objectEntity(editor, "gameplayScene.json=FishStation");
        EXPECT_FALSE(editor.entities->getTable<NameComponent>()->has(station));
        editor.entities->getTable<Transform>()->getRef(chef).m_pos =
            editor.entities->getTable<Transform>()->getRef(station).m_pos;
        prompt = *editor.entities->getTable<ChildComponent>()->getRef(chef).m_entities.at(0)->m_id;
    };
    options.afterFrameStart = [&](Editor::EditorComposition& editor, std::uint64_t frame) {
        if (frame == 4) Editor::keyCallback(editor.graphics->m_window, GLFW_KEY_SPACE, 0, GLFW_PRESS, 0);
        if (frame == 5) Editor::keyCallback(editor.graphics->m_window, GLFW_KEY_SPACE, 0, GLFW_RELEASE, 0);
    };
    options.afterFrame = [&](Editor::EditorComposition& editor, std::uint64_t frame) {
        if (frame == 3) promptShown = editor.entities->getTable<EditorGL::GraphicsComponent>()->getRef(prompt).m_enabled;
        if (frame != 6) return;
        carried = editor.entities->getTable<Editor::InventoryComponent>()->getRef(chef).inventory;
        children = editor.entities->getTable<ChildComponent>()->getRef(chef).m_entities.size();
    };
    EXPECT_EQ(Editor::runEditor(options), Editor::ExitStatus::success);
    EXPECT_TRUE(promptShown) << "touching a station shows the prompt";
    EXPECT_EQ(carried, std::vector<FoodType>{FoodType::Fish});
    EXPECT_EQ(children, 2u) << "the prompt and the fish's icon";
    EXPECT_EQ(log.count("ONE FISH!"), 1u);
}

TEST_F(EditorProgram, EveryTapOfAKeyCountsAlsoWhenSeveralFallWithinOneFrame) {
    options.frameLimit = 11;
    std::vector<bool> loadedAfter(12, false);
    // Each tap's press and release arrive between two frames, as in a slow frame; the
    // last three taps arrive within one frame.
    const auto tap = [](GLFWwindow* window, int key) {
        Editor::keyCallback(window, key, 0, GLFW_PRESS, 0);
        Editor::keyCallback(window, key, 0, GLFW_RELEASE, 0);
    };
    options.afterFrameStart = [&](Editor::EditorComposition& editor, std::uint64_t frame) {
        GLFWwindow* window = editor.graphics->m_window;
        if (frame == 3) tap(window, GLFW_KEY_5);
        if (frame == 5) tap(window, GLFW_KEY_U);
        if (frame == 6) tap(window, GLFW_KEY_R);
        if (frame == 7) {
            tap(window, GLFW_KEY_U);
            tap(window, GLFW_KEY_R);
            tap(window, GLFW_KEY_U);
        }
    };
    options.afterFrame = [&](Editor::EditorComposition& editor, std::uint64_t frame) {
        const auto scene = editor.archetypes->findScene("Data/gameplayScene.json");
        loadedAfter[frame] = scene && scene->m_loaded && !scene->m_objects.empty();
    };
    testing::internal::CaptureStdout();
    const int status = Editor::runEditor(options);
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, Editor::ExitStatus::success);
    const auto count = [&console](const std::string& line) {
        std::size_t found = 0;
        for (std::size_t at = console.find(line); at != std::string::npos; at = console.find(line, at + 1)) ++found;
        return found;
    };
    EXPECT_EQ(count("Loading Data/gameplayScene.json\n"), 1u);
    EXPECT_EQ(count("Unloading Data/gameplayScene.json\n"), 3u);
    EXPECT_EQ(count("Reloading Data/gameplayScene.json\n"), 2u);
    // A key is down in the frame of its tap, or, while it is still busy with an earlier
    // change, in the next frame it is free: U in 5, R in 6, then U, R, U in 7, 8 and 9.
    EXPECT_EQ(loadedAfter, (std::vector<bool>{false, false, false, true, true, false, true, false, true, false, false,
                                              false}));
}

// Counts the phases it runs in, from slot 10 of the run list, after the graphics system.
class PhaseCounter : public Core::StaticSystem {
public:
    Core::SystemStatus run(Core::Phase phase) override {
        ++m_runs[phase];
        return Core::SystemStatus::Continue;
    }
    const char* name() const override { return "Phase counter"; }

    std::map<Core::Phase, int> m_runs;
};

TEST_F(EditorProgram, AWindowDestroyedBetweenFramesEndsTheRunBeforeTheNextFrameDraws) {
    options.frameLimit = 30;
    const auto counter = std::make_shared<PhaseCounter>();
    options.makeEditorSystem = [counter](Editor::EditorComposition&) { return counter; };
    TestSupport::LogCapture log;
    std::uint64_t lastFrame = 0;
    options.afterFrame = [&](Editor::EditorComposition&, std::uint64_t frame) {
        lastFrame = frame;
        if (frame != 2) return;
        // Another program, on a connection of its own.
        Display* other = XOpenDisplay(nullptr);
        ASSERT_NE(other, nullptr);
        const Window window = findEditorWindow(other);
        EXPECT_NE(window, 0u);
        if (window != 0) XDestroyWindow(other, window);
        XSync(other, False);
        XCloseDisplay(other);
    };
    EXPECT_EQ(Editor::runEditor(options), Editor::ExitStatus::success);
    EXPECT_EQ(lastFrame, 2u);
    // The third frame found the window gone as it polled its events: nothing after the
    // graphics system ran in it, and nothing was drawn for the window that was gone.
    EXPECT_EQ(counter->m_runs[Core::Phases::Update], 2);
    EXPECT_EQ(counter->m_runs[Core::Phases::Render], 2);
    EXPECT_EQ(log.count("Window was destroyed by another program"), 1u);
}

TEST_F(EditorProgram, MalformedStartUpDataIsNamedInTheOneLineOnStandardError) {
    TestSupport::TempDirectory folder;
    layOutEditorFolder(folder);
    folder.write("Data/gameplayScene.json", "[{\"Name\": \"Player\", \"Archetype\": }]");
    options.workingFolder = folder.path();
    options.frameLimit = 2;

    testing::internal::CaptureStderr();
    const int status = Editor::runEditor(options);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, Editor::ExitStatus::error);
    EXPECT_EQ(errors.rfind("QuorvelGameProject: Could not load Data/gameplayScene.json: ", 0), 0u) << errors;
    EXPECT_NE(errors.find("parse_error"), std::string::npos) << errors;
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "one line";
}

// The built program in a copy of its folder, with a log folder of its own, its standard
// output and error going to one file.
class EditorProgramRun : public ::testing::Test {
protected:
    EditorProgramRun() {
        layOutEditorFolder(m_folder);
        std::filesystem::copy_file(editorFolder / "QuorvelGameProject", program());
        TestSupport::keepWindowLibrariesLoadedInChildren();
    }
    ~EditorProgramRun() override {
        if (m_child > 0 && waitpid(m_child, nullptr, WNOHANG) == 0) {
            kill(m_child, SIGKILL);
            waitpid(m_child, nullptr, 0);
        }
    }

    std::filesystem::path program() const { return m_folder.path() / "QuorvelGameProject"; }

    // Starts the program on the display DISPLAY names. A `pendingSignal` is sent before the
    // program starts and held back until it unblocks it: the program gets the request
    // before its first own step.
    void start(int pendingSignal = 0) {
        std::filesystem::remove_all(m_folder.path() / "Log");
        std::filesystem::create_directory(m_folder.path() / "Log");
        const std::filesystem::path output = m_folder.path() / "output.txt";
        m_child = fork();
        ASSERT_GE(m_child, 0);
        if (m_child == 0) {
            if (pendingSignal != 0) TestSupport::sendHeldBackSignal(pendingSignal);
            const int file = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(file, STDOUT_FILENO);
            dup2(file, STDERR_FILENO);
            execl(program().c_str(), program().c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    // The exit status; -1 when the program did not end within the limit (it is killed then),
    // 128 + the signal's number when a signal ended it.
    int waitForExit(std::chrono::seconds limit) {
        const int status = TestSupport::waitForChildExit(m_child, limit);
        m_child = -1;
        return status;
    }

    std::string log() const {
        std::string text;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.path() / "Log")) {
            std::ifstream file(entry.path());
            text.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
        return text;
    }

    // True once the log holds the line.
    bool waitForLog(const std::string& line, std::chrono::seconds limit) const {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (log().find(line) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    std::string printed() const {
        std::ifstream file(m_folder.path() / "output.txt");
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    TestSupport::TempDirectory m_folder;
    pid_t m_child = -1;
};

// Far more than the start needs on a busy machine with the sanitizers and the software
// renderer; only a program that never gets there, or never ends, waits them out.
constexpr std::chrono::seconds startLimit{150};
constexpr std::chrono::seconds stepLimit{60};
constexpr std::chrono::seconds exitLimit{60};

TEST_F(EditorProgramRun, AStopAskedForBeforeTheProgramStartsEndsTheRunInFull) {
    // Must not end the program on the spot.
    start(SIGTERM);
    // A leak found at exit would change the status too.
    EXPECT_EQ(waitForExit(startLimit), Editor::ExitStatus::success) << printed();
    EXPECT_NE(log().find("Asked to stop from outside"), std::string::npos) << log();
}

TEST_F(EditorProgramRun, AWindowEndedFromOutsideEndsTheRunAsItsCloseDoes) {
    struct Case {
        const char* what;
        // Done to the window by another program; none when the display itself goes away.
        void (*end)(Display*, Window);
        const char* logLine;
        // The game then draws into the off-screen target, and the editor's windows into the
        // window.
        bool editorShown = false;
    };
    const Case cases[] = {
        // What "xdotool windowclose" does.
        {"destroyed", [](Display* display, Window window) { XDestroyWindow(display, window); },
         "Window was destroyed by another program"},
        {"destroyed while the editor is shown", [](Display* display, Window window) { XDestroyWindow(display, window); },
         "Window was destroyed by another program", true},
        {"its connection killed", [](Display* display, Window window) { XKillClient(display, window); },
         "Lost the connection to the display"},
        {"its display gone", nullptr, "Lost the connection to the display"},
    };
    const std::string testDisplay = std::getenv("DISPLAY");
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        // A display of the case's own, which it may end.
        TestSupport::XvfbDisplay server;
        start();
        setenv("DISPLAY", testDisplay.c_str(), 1);
        Display* display = XOpenDisplay(server.name().c_str());
        ASSERT_NE(display, nullptr);
        const Window window = waitForTheDrawnScene(display, startLimit);
        bool ready = window != 0;
        if (ready && each.editorShown) {
            // Without a window manager the keys go to the window under the pointer.
            const std::string pressF2 = "DISPLAY=" + server.name() + " xdotool mousemove --sync 100 100 key F2";
            ready = std::system(pressF2.c_str()) == 0 && waitForLog("Editor enabled!", stepLimit);
        }
        if (ready && each.end != nullptr) each.end(display, window);
        XSync(display, False);
        XCloseDisplay(display);
        ASSERT_TRUE(ready) << "the program never drew its window, or its editor:\n" << printed() << log();
        if (each.end == nullptr) server.kill();

        // A leak found at exit would change the status too.
        EXPECT_EQ(waitForExit(exitLimit), Editor::ExitStatus::success) << printed();
        EXPECT_NE(log().find(each.logLine), std::string::npos) << log();
        // Xlib's own reports of a failed request or a lost connection, printed as its
        // handlers end the process, and OpenAL's note at exit of a device left open: the
        // shutdown did not run.
        const std::string output = printed();
        for (const char* report : {"X Error", "XIO", "X connection", "alc_cleanup"}) {
            EXPECT_EQ(output.find(report), std::string::npos) << output;
        }
    }
}

}  // namespace
