/*
 * Tests the editor's ImGui system through the EditorUiTest fixture, which runs it on a headless
 * back-end and a fake view. Each test registers window factories, opens windows, presses keys or
 * clicks, runs frames, then checks what the editor and the view recorded. The tests cover showing
 * and hiding with function keys, drawing only while shown, and closing windows. They also cover
 * property windows and their locking, recovery from draws that throw with ImGui stacks still open,
 * posted actions, and whether an editor text field holds the keyboard.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "editor/ui/EditorWindows.h"
#include "editor/ui/PropertyWindows.h"
#include "tests/editor/ui/EditorUiFixture.h"

namespace EditorTest {
namespace {

// Counts its frames; optionally a text field.
class CountingWindow : public EditorWindow {
public:
    // The counter must outlive the window. A null text pointer means no text field is drawn.
    CountingWindow(std::string title, int* frames, std::string* text = nullptr)
        : m_title(std::move(title)), m_frames(frames), m_text(text)
    {
    }
    // Counts every call, whatever the window scope's Begin reported. It returns m_open, which the
    // title bar's close button clears through the pointer given to the scope. A false return is
    // what takes the window off the editor's open list.
    bool draw() override
    {
        EditorUi::WindowScope window(m_title.c_str(), &m_open);
        ++*m_frames;
        if (m_text != nullptr) {
            // Tests reach this field by the "##field" id through typeInto and findItem.
            EditorUi::inputText("##field", m_text);
        }
        return m_open;
    }

private:
    std::string m_title;
    int* m_frames;
    std::string* m_text;
};

// Leaves a window, an id and a style variable open, then throws: the kind of draw that
// would abort Debian's library at the end of the frame.
class RawThrowingWindow : public EditorWindow {
public:
    // None of the four Begin/Push calls is matched by an End or Pop before the throw. The
    // exception therefore reaches the editor with ImGui's window, id, style and table stacks
    // unbalanced, and the editor must repair them itself.
    bool draw() override
    {
        ImGui::Begin("Raw");
        ImGui::PushID("left open");
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(1, 1));
        ImGui::BeginTable("##table", 2, 0);
        throw std::runtime_error("broken draw");
    }
};

// Throws from inside scoped Begin, id, table and popup: the scopes close what they opened.
class ScopedThrowingWindow : public EditorWindow {
public:
    // During unwinding the scope destructors run in reverse order: table, style variable, id, then
    // window. Everything is closed before the exception leaves draw(), so this window never adds
    // to the recovered-frame count.
    bool draw() override
    {
        EditorUi::WindowScope window("Scoped", &m_open);
        EditorUi::IdScope id("inside");
        EditorUi::StyleVarScope padding(ImGuiStyleVar_FramePadding, ImVec2(1, 1));
        EditorUi::TableScope table("##table", 2, 0);
        throw std::runtime_error("listing failed");
    }
};

class ImguiSystemTest : public EditorUiTest {
protected:
    void addCounting(const std::string& name, int* frames, std::string* text = nullptr)
    {
        // The factory captures the name by value and uses it as the title. Each window it builds
        // is therefore the ImGui window named after its factory, which is what
        // FindWindowByName("Counter") relies on.
        m_editor->addWindowFactory(name, [name, frames, text] {
            return std::unique_ptr<EditorWindow>(std::make_unique<CountingWindow>(name, frames, text));
        });
    }

    // The getter hands out the same address on every call and never returns nullopt. The window
    // therefore stays open as long as it is not replaced.
    PropertyGetter floatGetter(float* value)
    {
        return [value]() -> std::optional<void*> { return value; };
    }

    // The type key openPropertyWindow uses to find a property window factory. A key with no
    // factory, like 12345 below, opens nothing.
    std::size_t floatHash = typeid(float).hash_code();
};

// One show/hide scenario: the visibility before the frame, the keys held during it, whether the
// view accepts input, and the expected visibility afterwards.
struct ShowHideCase {
    const char* name;
    bool startShown;
    std::vector<int> keys;
    bool inputsEnabled;
    bool shownAfter;
};

TEST_F(ImguiSystemTest, FunctionKeysShowAndHideTheEditorOnlyWhileInputsAreEnabled)
{
    const std::vector<ShowHideCase> cases = {
        {"F2 shows", false, {keyF2}, true, true},
        {"F7 shows", false, {keyF7}, true, true},
        {"F2 with inputs off does nothing", false, {keyF2}, false, false},
        {"F3 while hidden does nothing", false, {keyF3}, true, false},
        {"F2 and F3 together while hidden show", false, {keyF2, keyF3}, true, true},
        {"F3 hides", true, {keyF3}, true, false},
        {"F8 hides", true, {keyF8}, true, false},
        {"F7 while shown does nothing", true, {keyF7}, true, true},
        {"F3 with inputs off does nothing", true, {keyF3}, false, true},
    };
    for (const ShowHideCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A fresh editor per case keeps one case's visibility from leaking into the next. The old
        // editor is destroyed before the new one is built, so two never exist at once.
        m_editor.reset();
        m_editor = std::make_unique<ImguiSystem>(m_entities, m_view, std::make_unique<HeadlessBackend>());
        m_editor->init();
        if (testCase.startShown) {
            showEditor();
        }
        // Drops the mode change and resize that showEditor recorded, so only this case's frame is
        // checked.
        m_view->m_modes.clear();
        m_view->m_resizes.clear();
        m_view->m_inputsEnabled = testCase.inputsEnabled;
        m_view->m_pressed.insert(testCase.keys.begin(), testCase.keys.end());
        frame();
        EXPECT_EQ(m_editor->isEnabled(), testCase.shownAfter);
        // A flip records exactly one mode change carrying the new state. For "F3 hides" that is
        // {false}. No flip must record nothing.
        if (testCase.startShown != testCase.shownAfter) {
            EXPECT_EQ(m_view->m_modes, std::vector<bool>{testCase.shownAfter});
        } else {
            EXPECT_TRUE(m_view->m_modes.empty());
        }
        // A second frame with input re-enabled and no keys added shows whether the ignored press
        // was kept for later.
        m_view->m_inputsEnabled = true;
        frame();
        EXPECT_EQ(m_editor->isEnabled(), testCase.shownAfter) << "a key pressed while ignored is not remembered";
    }
}

TEST_F(ImguiSystemTest, ShowingAsksForATinyTargetAndLogsBothWays)
{
    showEditor();
    ASSERT_EQ(m_view->m_resizes.size(), 1u);
    // Showing the editor asks the view for a 1 by 1 render target.
    EXPECT_EQ(m_view->m_resizes[0], (std::array<int, 2>{1, 1}));
    // F8 hides the editor again, so each log line appears once.
    m_view->m_pressed.insert(keyF8);
    frame();
    EXPECT_EQ(m_log.count("Editor enabled!"), 1u);
    EXPECT_EQ(m_log.count("Editor disabled!"), 1u);
}

TEST_F(ImguiSystemTest, WindowsAreDrawnOnlyWhileShownAndSurviveHiding)
{
    int frames = 0;
    addCounting("Counter", &frames);
    m_editor->openWindow("Counter");
    // Three frames while hidden draw nothing, although the window is already open.
    runFrames(3);
    EXPECT_EQ(frames, 0);
    showEditor();
    frame();
    // Two draws: one from the frame inside showEditor, one from the frame after it.
    EXPECT_EQ(frames, 2);
    m_view->m_pressed.insert(keyF3);
    // The frame in which F3 is pressed already draws nothing, so hiding takes effect before
    // windows are drawn.
    frame();
    frame();
    EXPECT_EQ(frames, 2);
    // Hiding draws nothing but keeps the window open.
    EXPECT_EQ(m_editor->openWindowNames(), std::vector<std::string>{"Counter"});
}

// Once the window is gone the platform back-end's requests for its sizes fail and leave
// what the window library had at hand, here a negative size, on which ImGui::NewFrame would
// end the process.
class LostWindowBackend : public HeadlessBackend {
public:
    // Runs the headless frame start first. Once m_windowGone is set, it overwrites the display
    // size and returns false, and the editor must then skip the whole frame.
    bool newFrame() override
    {
        HeadlessBackend::newFrame();
        if (!m_windowGone) {
            return true;
        }
        ImGui::GetIO().DisplaySize = ImVec2(-21846.0f, -21846.0f);
        return false;
    }
    bool m_windowGone = false;
};

TEST_F(ImguiSystemTest, NoFrameIsDrawnOnceTheBackEndFindsTheWindowGone)
{
    auto backend = std::make_unique<LostWindowBackend>();
    // A reference kept before ownership moves into the editor. It stays usable while the editor
    // holds the back-end.
    LostWindowBackend& lost = *backend;
    m_editor.reset();
    m_editor = std::make_unique<ImguiSystem>(m_entities, m_view, std::move(backend));
    m_editor->init();
    int frames = 0;
    addCounting("Counter", &frames);
    m_editor->openWindow("Counter");
    showEditor();
    // The frame run by showEditor drew the window once.
    EXPECT_EQ(frames, 1);
    lost.m_windowGone = true;
    frame();
    // The failed frame start drew nothing.
    EXPECT_EQ(frames, 1);
    // Shutdown must still run after a skipped frame.
    m_editor->run(Core::Phases::Shutdown);
}

TEST_F(ImguiSystemTest, OpeningAWindowTwiceKeepsOneAndAnUnknownNameThrows)
{
    int frames = 0;
    addCounting("Counter", &frames);
    m_editor->openWindow("Counter");
    // A second open of an already open name adds no second window.
    m_editor->openWindow("Counter");
    EXPECT_EQ(m_editor->openWindowNames(), std::vector<std::string>{"Counter"});
    // The try/FAIL pattern checks both that openWindow throws std::runtime_error and the exact
    // message.
    try {
        m_editor->openWindow("Nope");
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Window Nope doesn't exist!");
    }
    // The failed open leaves the open list as it was.
    EXPECT_EQ(m_editor->openWindowNames(), std::vector<std::string>{"Counter"});
}

TEST_F(ImguiSystemTest, ClosingAWindowWithItsCloseButtonRemovesIt)
{
    int frames = 0;
    addCounting("Counter", &frames);
    m_editor->openWindow("Counter");
    showEditor();
    // The window's position and size from the frame run by showEditor give where the title bar is.
    ImGuiWindow* window = ImGui::FindWindowByName("Counter");
    ASSERT_NE(window, nullptr);
    // The close button sits at the right end of the title bar.
    clickAt(ImVec2(window->Pos.x + window->Size.x - 10, window->Pos.y + 8));
    // The click clears m_open, draw() returns false, and the editor drops the window.
    EXPECT_TRUE(m_editor->openWindowNames().empty());
}

TEST_F(ImguiSystemTest, APropertyWindowOfATypeWithoutFactoryOnlyLogs)
{
    float value = 1.0f;
    m_editor->openPropertyWindow(floatHash, "kept", floatGetter(&value));
    // A type key with no factory leaves "kept" open as well. A failed open does not close the
    // unlocked windows.
    m_editor->openPropertyWindow(12345u, "orphan", floatGetter(&value));
    EXPECT_EQ(m_editor->propertyWindowNames(), std::vector<std::string>{"kept"});
    EXPECT_EQ(m_log.count("Property type not found for type 12345 with name orphan"), 1u);
}

TEST_F(ImguiSystemTest, OpeningAPropertyWindowClosesTheUnlockedOnesAndKeepsTheLockedOnes)
{
    float first = 1.0f;
    float second = 2.0f;
    float third = 3.0f;
    m_editor->openPropertyWindow(floatHash, "first", floatGetter(&first));
    m_editor->openPropertyWindow(floatHash, "second", floatGetter(&second));
    // Opening "second" closed "first", which was not locked.
    EXPECT_EQ(m_editor->propertyWindowNames(), std::vector<std::string>{"second"});

    showEditor();
    // Clicking the "L" button locks the shown property window.
    click("L");
    EXPECT_TRUE(m_editor->findPropertyWindow("second")->m_locked);
    m_editor->openPropertyWindow(floatHash, "third", floatGetter(&third));
    EXPECT_EQ(m_editor->propertyWindowNames(), (std::vector<std::string>{"second", "third"}));

    // A name that a locked window has: that one stays and nothing new opens.
    m_editor->openPropertyWindow(floatHash, "second", floatGetter(&third));
    EXPECT_EQ(m_editor->propertyWindowNames(), std::vector<std::string>{"second"});
    frame();
    // The value is still 2.0, read through second's original getter, not 3.0.
    EXPECT_EQ(*static_cast<float*>(m_editor->findPropertyWindow("second")->value()), 2.0f);
}

TEST_F(ImguiSystemTest, TheFirstPropertyWindowHasTheFixedIdentityAndOthersTheirOwnTitles)
{
    float first = 1.0f;
    float second = 2.0f;
    m_editor->openPropertyWindow(floatHash, "first", floatGetter(&first));
    // Locking "first" keeps it open when "second" opens.
    m_editor->findPropertyWindow("first")->m_locked = true;
    m_editor->openPropertyWindow(floatHash, "second", floatGetter(&second));
    showEditor();
    runFrames(3);
    // The window first in the list carries the fixed "###Properties" id, so ImGui keeps one
    // identity for it, while its visible title shows the property's name.
    ImGuiWindow* fixed = ImGui::FindWindowByName("###Properties");
    ASSERT_NE(fixed, nullptr);
    EXPECT_STREQ(fixed->Name, "Properties - first###Properties");
    // Later property windows are titled by their own names, with no fixed id.
    EXPECT_NE(ImGui::FindWindowByName("Properties - second"), nullptr);
    // The window's m_name stays the plain name; only the ImGui title gets the prefix.
    EXPECT_EQ(m_editor->findPropertyWindow("first")->m_name, "first");
}

TEST_F(ImguiSystemTest, APropertyWindowWhoseValueIsGoneClosesInThatFrame)
{
    float value = 1.0f;
    bool alive = true;
    // The getter returns nullopt once alive is false. That is how a property window learns its
    // value is gone.
    m_editor->openPropertyWindow(floatHash, "fading", [&]() -> std::optional<void*> {
        if (!alive) {
            return std::nullopt;
        }
        return &value;
    });
    showEditor();
    EXPECT_EQ(m_editor->propertyWindowNames().size(), 1u);
    alive = false;
    frame();
    EXPECT_TRUE(m_editor->propertyWindowNames().empty());
}

TEST_F(ImguiSystemTest, AWindowThatThrowsWithItsStacksOpenIsRecoveredAndTheOthersStillDraw)
{
    int frames = 0;
    std::string text;
    m_editor->addWindowFactory("Raw", [] { return std::unique_ptr<EditorWindow>(std::make_unique<RawThrowingWindow>()); });
    m_editor->addWindowFactory("Scoped",
                               [] { return std::unique_ptr<EditorWindow>(std::make_unique<ScopedThrowingWindow>()); });
    // The counter window carries a text field, whose height shows which frame padding was active
    // when it was drawn.
    addCounting("Counter", &frames, &text);
    m_editor->openWindow("Raw");
    m_editor->openWindow("Scoped");
    m_editor->openWindow("Counter");
    // The frame inside showEditor recovers once. The loop raises the expectation by one before
    // each extra frame.
    m_expectedRecoveries = 1;
    showEditor();
    for (int extra = 0; extra < 2; ++extra) {
        ++m_expectedRecoveries;
        frame();
    }
    // Counter drew in all three frames, after both throwing windows each time.
    EXPECT_EQ(frames, 3);
    // One recovery per frame, three frames in all, all from the raw window.
    EXPECT_EQ(m_editor->recoveredFrameCount(), 3u) << "only the raw window needed recovering";
    // The next window is not drawn inside what the raw one left open: its field has the
    // style's own padding, not the one the raw window pushed.
    std::optional<EditorUi::ProbedItem> field = findItem("##field");
    ASSERT_TRUE(field);
    // Frame height is the font size plus twice the style's vertical padding. With the pushed (1,1)
    // padding still on the stack it would differ.
    EXPECT_FLOAT_EQ(field->m_max.y - field->m_min.y, ImGui::GetFontSize() + 2 * ImGui::GetStyle().FramePadding.y);
    EXPECT_EQ(std::string(field->m_window), "Counter");
    // Each failure is logged once while it repeats, and shown in the status line.
    EXPECT_EQ(m_log.count("Window Raw failed: broken draw"), 1u);
    EXPECT_EQ(m_log.count("Window Scoped failed: listing failed"), 1u);
    // Scoped is drawn after Raw, so its failure is the last one and the one the status line shows.
    EXPECT_EQ(m_editor->actions().statusLine(), "Window Scoped failed: listing failed");
}

TEST_F(ImguiSystemTest, EachActionRunsInItsOwnTryAndTheStatusLineShowsTheLastFailure)
{
    std::vector<std::string> ran;
    m_editor->actions().post("First", [&] { ran.push_back("first"); });
    // This throw must not stop the action posted after it.
    m_editor->actions().post("Load", [] { throw std::runtime_error("bad file"); });
    m_editor->actions().post("Third", [&] {
        ran.push_back("third");
        // An action posted while actions are running is held for the next frame, not run in this
        // one.
        m_editor->actions().post("Later", [&] { ran.push_back("later"); });
    });
    frame();
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "third"}));
    // Third succeeded after Load failed, which cleared the line.
    EXPECT_EQ(m_editor->actions().statusLine(), "") << "a later success clears the line";
    // The failure is logged exactly once.
    EXPECT_EQ(m_log.count("Load failed: bad file"), 1u);
    frame();
    EXPECT_EQ(ran.back(), "later") << "an action recorded by an action runs in the next frame";

    m_editor->actions().post("Load", [] { throw std::runtime_error("bad file"); });
    frame();
    EXPECT_EQ(m_editor->actions().statusLine(), "Load failed: bad file");
}

TEST_F(ImguiSystemTest, AGuardedActionIsSkippedWhenItsWindowIsGone)
{
    bool ran = false;
    {
        DemoWindow window;
        // The window is destroyed at the closing brace, before the frame that would run the
        // action.
        m_editor->actions().postGuarded("Gone", window.lifetime(), [&] { ran = true; });
    }
    frame();
    EXPECT_FALSE(ran);
}

TEST_F(ImguiSystemTest, TheGameKeysAreIdleOnlyWhileAnEditorTextFieldHasTheKeyboard)
{
    int frames = 0;
    std::string text;
    addCounting("Typing", &frames, &text);
    m_editor->openWindow("Typing");
    showEditor();
    EXPECT_FALSE(m_editor->isTypingText());
    // Typing into the field makes it active, which is the state isTypingText reports.
    typeInto("##field", "ur1");
    EXPECT_EQ(text, "ur1");
    EXPECT_TRUE(m_editor->isTypingText());

    // Hiding the editor gives the keyboard back to the game at once.
    m_view->m_pressed.insert(keyF3);
    frame();
    EXPECT_FALSE(m_editor->isTypingText());
    showEditor();
    // Clicking outside the field deactivates it and gives the keyboard back.
    clickAway();
    EXPECT_FALSE(m_editor->isTypingText());
}

}  // namespace
}  // namespace EditorTest
