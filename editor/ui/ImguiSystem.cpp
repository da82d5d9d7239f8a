/*
 * Runs the editor on the engine's phases: phase 0 creates the ImGui context and back-end, phase 6
 * destroys them, and each render phase toggles visibility, draws the open windows, checks the
 * library's stacks, renders and then runs the recorded actions. The context pointer gates every
 * entry point, which makes init and shutdown repeat-safe and makes update do nothing before init.
 * The stack depths taken right after NewFrame are the baseline that drawGuarded and
 * recoverUnbalancedFrame compare against. Editor windows and property windows are kept in vectors
 * of Open records, drawn in opening order, and erased only after the walk. Window factories are
 * looked up by name, and property factories by type hash.
 */
#include "editor/ui/ImguiSystem.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <exception>
#include <stdexcept>

#include <imgui_internal.h>

#include "editor/ui/EditorRegistration.h"
#include "editor/ui/ImguiScopes.h"
#include "engine/core/Logger.h"

namespace {

// Passed to EditorView::keyPressed: F2 or F7 show the editor, and F3 or F8 hide it.
constexpr int keyF2 = 291;
constexpr int keyF3 = 292;
constexpr int keyF7 = 296;
constexpr int keyF8 = 297;

// Keyboard and gamepad navigation. The library's docking (64) and multi-viewport (1024)
// flags do not exist in this version and would do nothing.
constexpr ImGuiConfigFlags editorConfigFlags = ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;

// The depth of every library stack, taken after NewFrame and compared before Render.
struct StackDepths {
    int m_windows = 0;
    int m_ids = 0;
    int m_colors = 0;
    int m_styleVars = 0;
    int m_fonts = 0;
    int m_focusScopes = 0;
    int m_itemFlags = 0;
    int m_groups = 0;
    int m_popups = 0;
    // Records only whether some table is current, not how many are nested.
    bool m_inTable = false;

    bool operator==(const StackDepths& other) const
    {
        // Every field must match. Callers write !(a == b), since no != is defined.
        return m_windows == other.m_windows && m_ids == other.m_ids && m_colors == other.m_colors &&
               m_styleVars == other.m_styleVars && m_fonts == other.m_fonts &&
               m_focusScopes == other.m_focusScopes && m_itemFlags == other.m_itemFlags &&
               m_groups == other.m_groups && m_popups == other.m_popups && m_inTable == other.m_inTable;
    }
};

StackDepths currentStackDepths()
{
    // Dereferences the current context, so it must only run while m_context is current.
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    StackDepths depths;
    depths.m_windows = g.CurrentWindowStack.Size;
    // The ID stack belongs to each window, so it is read from whichever window is current and
    // counts as 0 when there is none.
    depths.m_ids = g.CurrentWindow != nullptr ? g.CurrentWindow->IDStack.Size : 0;
    depths.m_colors = g.ColorStack.Size;
    depths.m_styleVars = g.StyleVarStack.Size;
    depths.m_fonts = g.FontStack.Size;
    depths.m_focusScopes = g.FocusScopeStack.Size;
    depths.m_itemFlags = g.ItemFlagsStack.Size;
    depths.m_groups = g.GroupStack.Size;
    depths.m_popups = g.BeginPopupStack.Size;
    depths.m_inTable = g.CurrentTable != nullptr;
    return depths;
}

StackDepths& frameStartDepths()
{
    // Written once per frame right after NewFrame and read by both drawGuarded and
    // recoverUnbalancedFrame.
    static StackDepths depths;
    return depths;
}

// Has the shape of the library's recovery log callback; the first argument, user data, is unused.
void logRecovery(void*, const char* format, ...)
{
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    // vsnprintf cuts the text at 511 characters plus the terminator, so a longer message is
    // truncated.
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    logError.log("Editor frame recovered: ", text);
}

}  // namespace

ImguiSystem::ImguiSystem(std::shared_ptr<Core::EntityManager> entityManager, std::shared_ptr<EditorView> view,
                         std::unique_ptr<ImguiBackend> backend)
    : Core::System<>(std::move(entityManager)), m_view(std::move(view)), m_backend(std::move(backend))
{
}

ImguiSystem::~ImguiSystem()
{
    // The windows go before the context: a window's destructor may still ask the library.
    m_propertyWindows.clear();
    m_openWindows.clear();
    // Does nothing when phase 6 has already shut down.
    shutdown();
}

Core::SystemStatus ImguiSystem::run(Core::Phase phase)
{
    // Every other phase is ignored.
    switch (phase) {
    case Core::Phases::Initialize:
        init();
        break;
    case Core::Phases::Render:
        update();
        break;
    case Core::Phases::Shutdown:
        shutdown();
        break;
    default:
        break;
    }
    // Always Continue, even when init, the frame or shutdown returned early.
    return Core::SystemStatus::Continue;
}

void ImguiSystem::init()
{
    // A second init, direct or from phase 0, changes nothing.
    if (m_context != nullptr) {
        return;
    }
    m_context = ImGui::CreateContext();
    // Selected before GetIO, which works on the current context.
    ImGui::SetCurrentContext(m_context);
    ImGui::GetIO().ConfigFlags |= editorConfigFlags;
    ImGui::StyleColorsDark();
    // The back-end is set up after the context exists and before any frame. GlfwOpenGl3Backend
    // throws here when the game window is not open.
    m_backend->init();
    addSimplePropertyFactories(*this);
}

void ImguiSystem::shutdown()
{
    if (m_context == nullptr) {
        return;
    }
    // Re-selected in case another context is current. The back-end is shut down before the context
    // it was set up on is destroyed.
    ImGui::SetCurrentContext(m_context);
    m_backend->shutdown();
    ImGui::DestroyContext(m_context);
    m_context = nullptr;
}

void ImguiSystem::update()
{
    if (m_context == nullptr) {
        return;
    }
    ImGui::SetCurrentContext(m_context);
    // Runs before NewFrame, so a toggle decides both this frame's drawing and the editorShown flag
    // passed to the back-end.
    showOrHide();

    // When the back-end refuses (the game window is lost), this frame has no NewFrame, Render or
    // actions.
    if (!m_backend->newFrame()) {
        return;
    }
    ImGui::NewFrame();
    // The baseline every later stack check compares against.
    frameStartDepths() = currentStackDepths();
    if (m_enabled) {
        drawEditorWindows();
        drawPropertyWindows();
    }
    // A last check before Render: windows drawn through drawGuarded are already recovered, and
    // this also covers anything left open outside them.
    recoverUnbalancedFrame();
    // Set by a text field that has the keyboard in this frame.
    m_typingText = m_context->WantTextInputNextFrame > 0;
    ImGui::Render();
    // m_enabled tells the back-end whether to clear the window behind the editor's windows.
    m_backend->render(ImGui::GetDrawData(), m_enabled);

    // Runs after Render, so model changes requested by widgets happen outside the frame that drew
    // them.
    m_actions.runAll();
}

void ImguiSystem::showOrHide()
{
    EditorView& view = *m_view;
    // While inputs are disabled, neither the show keys nor the hide keys are read.
    if (!view.inputsEnabled()) {
        return;
    }
    if (!m_enabled) {
        if (view.keyPressed(keyF2) || view.keyPressed(keyF7)) {
            // A target that cannot be made leaves the game drawn to the window as before.
            try {
                // If either call throws, m_enabled stays false, and the error goes to both the log
                // and the status line.
                view.resizeRenderTarget(1, 1);
                view.setEditorMode(true);
            } catch (const std::exception& error) {
                const std::string text = std::string("Showing the editor failed: ") + error.what();
                logError.log(text);
                m_actions.setStatusLine(text);
                return;
            }
            m_enabled = true;
            logMessage.log("Editor enabled!");
        }
        return;
    }
    if (view.keyPressed(keyF3) || view.keyPressed(keyF8)) {
        m_enabled = false;
        // Cleared so a later showing starts as not typing until the end of its first frame
        // measures it.
        m_typingText = false;
        logMessage.log("Editor disabled!");
        view.setEditorMode(false);
    }
}

template<class Window, class Draw>
bool ImguiSystem::drawGuarded(Open<Window>& open, Draw&& draw)
{
    try {
        // The error memory is cleared only on success. The same failure every frame is logged
        // once, but it is logged again after a frame that succeeded.
        const bool keep = draw();
        open.m_lastError.clear();
        return keep;
    } catch (const std::exception& error) {
        const std::string text = "Window " + open.m_name + " failed: " + error.what();
        if (text != open.m_lastError) {
            logError.log(text);
            open.m_lastError = text;
        }
        // The status line is set on every failing frame, even when the log line is skipped.
        m_actions.setStatusLine(text);
    }
    // Whatever the window began and pushed is ended and popped, so the next window is not
    // drawn inside it.
    if (!(currentStackDepths() == frameStartDepths())) {
        ImGui::ErrorCheckEndFrameRecover(logRecovery);
        ++m_recoveredFrames;
    }
    // After an error the window is kept open rather than closed.
    return true;
}

void ImguiSystem::drawEditorWindows()
{
    // Closed windows are removed after the walk, not during it.
    std::vector<std::size_t> closed;
    for (std::size_t index = 0; index < m_openWindows.size(); ++index) {
        Open<EditorWindow>& open = m_openWindows[index];
        if (!drawGuarded(open, [&open] { return open.m_window->draw(); })) {
            closed.push_back(index);
        }
    }
    // Erasing from the highest index down keeps the lower recorded indices valid: closed {1, 3}
    // erases 3 and then 1.
    for (auto index = closed.rbegin(); index != closed.rend(); ++index) {
        m_openWindows.erase(m_openWindows.begin() + static_cast<std::ptrdiff_t>(*index));
    }
}

void ImguiSystem::drawPropertyWindows()
{
    std::vector<std::size_t> closed;
    for (std::size_t index = 0; index < m_propertyWindows.size(); ++index) {
        Open<BasePropertyWindow>& open = m_propertyWindows[index];
        BasePropertyWindow& window = *open.m_window;
        // The first one reuses the one library window "###Properties" (and its place).
        std::string title = "Properties - " + window.m_name;
        // The "###" part makes the library's id independent of the visible name, so whichever
        // window comes first takes over the same stored place.
        if (index == 0) {
            title += "###Properties";
            const ImVec2 display = ImGui::GetIO().DisplaySize;
            // FirstUseEver applies only when the library has no stored place for this window. On a
            // 1280x720 display this gives the position (896, 396) and the size (371.2, 309.6).
            ImGui::SetNextWindowPos(ImVec2(display.x * 0.70f, display.y * 0.55f), ImGuiCond_FirstUseEver);
            ImGui::SetNextWindowSize(ImVec2(display.x * 0.29f, display.y * 0.43f), ImGuiCond_FirstUseEver);
        }
        // The lambda always returns true. A property window closes only through m_open, which the
        // library clears when the window's close button is pressed.
        drawGuarded(open, [&window, &title] {
            // Drawn also while collapsed, so that a window whose value is gone still closes.
            EditorUi::WindowScope frame(title.c_str(), &window.m_open);
            // Drives m_locked, which openPropertyWindow reads to decide which windows survive.
            EditorUi::checkbox("L", &window.m_locked);
            window.draw();
            return true;
        });
        if (!window.m_open) {
            closed.push_back(index);
        }
    }
    for (auto index = closed.rbegin(); index != closed.rend(); ++index) {
        m_propertyWindows.erase(m_propertyWindows.begin() + static_cast<std::ptrdiff_t>(*index));
    }
}

void ImguiSystem::recoverUnbalancedFrame()
{
    if (currentStackDepths() == frameStartDepths()) {
        return;
    }
    ImGui::ErrorCheckEndFrameRecover(logRecovery);
    ++m_recoveredFrames;
}

void ImguiSystem::addWindowFactory(const std::string& name, WindowFactory factory)
{
    // A linear search. A duplicate name is ignored without any message.
    for (const auto& entry : m_windowFactories) {
        if (entry.first == name) {
            return;
        }
    }
    m_windowFactories.emplace_back(name, std::move(factory));
}

void ImguiSystem::openWindow(const std::string& name)
{
    auto factory = std::find_if(m_windowFactories.begin(), m_windowFactories.end(),
                                [&name](const auto& entry) { return entry.first == name; });
    if (factory == m_windowFactories.end()) {
        throw std::runtime_error("Window " + name + " doesn't exist!");
    }
    // When a window of that name is already open, the factory is not called.
    for (const Open<EditorWindow>& open : m_openWindows) {
        if (open.m_name == name) {
            return;
        }
    }
    std::unique_ptr<EditorWindow> window = factory->second();
    // A factory that returns null opens nothing and raises no error.
    if (window) {
        m_openWindows.push_back(Open<EditorWindow>{name, std::move(window), {}});
    }
}

std::vector<std::string> ImguiSystem::windowFactoryNames() const
{
    std::vector<std::string> names;
    for (const auto& entry : m_windowFactories) {
        names.push_back(entry.first);
    }
    return names;
}

void ImguiSystem::addPropertyFactory(std::size_t typeHash, PropertyFactory factory)
{
    // emplace leaves an existing entry in place, so the first factory of a type hash wins.
    m_propertyFactories.emplace(typeHash, std::move(factory));
}

bool ImguiSystem::hasPropertyFactory(std::size_t typeHash) const
{
    return m_propertyFactories.count(typeHash) != 0;
}

std::unique_ptr<BasePropertyWindow> ImguiSystem::makePropertyWindow(std::size_t typeHash, const std::string& name,
                                                                    PropertyGetter getter) const
{
    auto factory = m_propertyFactories.find(typeHash);
    if (factory == m_propertyFactories.end()) {
        return nullptr;
    }
    return factory->second(name, std::move(getter));
}

void ImguiSystem::openPropertyWindow(std::size_t typeHash, const std::string& name, PropertyGetter getter)
{
    if (!hasPropertyFactory(typeHash)) {
        logError.log("Property type not found for type ", typeHash, " with name ", name);
        return;
    }
    // Unlocked windows go first. Reopening the same unlocked value therefore makes a fresh window,
    // while a locked window with that name blocks the new one in the loop below.
    m_propertyWindows.erase(std::remove_if(m_propertyWindows.begin(), m_propertyWindows.end(),
                                           [](const Open<BasePropertyWindow>& open) {
                                               return !open.m_window->m_locked;
                                           }),
                            m_propertyWindows.end());
    for (const Open<BasePropertyWindow>& open : m_propertyWindows) {
        if (open.m_name == name) {
            return;
        }
    }
    // The getter is moved only here, after every early return.
    std::unique_ptr<BasePropertyWindow> window = makePropertyWindow(typeHash, name, std::move(getter));
    if (window) {
        m_propertyWindows.push_back(Open<BasePropertyWindow>{name, std::move(window), {}});
    }
}

std::vector<std::string> ImguiSystem::openWindowNames() const
{
    std::vector<std::string> names;
    for (const Open<EditorWindow>& open : m_openWindows) {
        names.push_back(open.m_name);
    }
    return names;
}

std::vector<std::string> ImguiSystem::propertyWindowNames() const
{
    std::vector<std::string> names;
    for (const Open<BasePropertyWindow>& open : m_propertyWindows) {
        names.push_back(open.m_name);
    }
    return names;
}

// Returns the first match, which openWindow keeps unique by name. The pointer is valid only until
// that window is closed and erased.
EditorWindow* ImguiSystem::findWindow(const std::string& name) const
{
    for (const Open<EditorWindow>& open : m_openWindows) {
        if (open.m_name == name) {
            return open.m_window.get();
        }
    }
    return nullptr;
}

BasePropertyWindow* ImguiSystem::findPropertyWindow(const std::string& name) const
{
    for (const Open<BasePropertyWindow>& open : m_propertyWindows) {
        if (open.m_name == name) {
            return open.m_window.get();
        }
    }
    return nullptr;
}
