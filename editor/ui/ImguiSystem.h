// The in-game editor: owns the Dear ImGui context, keeps the registries from which editor
// windows and property windows are made, and draws the open ones every frame while it is
// shown (F2 or F7 show it, F3 or F8 hide it). While it is shown the game is drawn into the
// off-screen target, which the game view window shows.
//
// A frame (phase 4): show/hide keys; NewFrame; every open editor window, then every open
// property window, each inside its own try/catch; the library's stacks checked and, should
// a window have left them unbalanced, recovered and logged; Render; then the actions the
// widgets recorded (EditorActions), each in its own try/catch. Windows are kept in the order
// they were opened, so the first property window, which takes the one library window
// "###Properties", is always the oldest.
//
// Plugging it into a program: implement EditorView over the program's renderer and key
// arrays, make the system with a GlfwOpenGl3Backend on the game window, register the
// factories (EditorRegistration.h) and open "Toolbar" and "GameRender". Phase 0 must run after
// the window is open; the back-ends must be shut down (phase 6 or shutdown()) while the
// window still exists. The program's key callback forwards to ImGui_ImplGlfw_KeyCallback,
// and its game rules treat the keyboard as idle while isTypingText() answers true.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "editor/ui/EditorActions.h"
#include "editor/ui/EditorView.h"
#include "editor/ui/EditorWindow.h"
#include "engine/core/System.h"

class ImguiSystem : public Core::System<> {
public:
    ImguiSystem(std::shared_ptr<Core::EntityManager> entityManager, std::shared_ptr<EditorView> view,
                std::unique_ptr<ImguiBackend> backend);
    ~ImguiSystem() override;

    // Phase 0 init, phase 4 update, phase 6 shutdown; 0 in every case.
    Core::SystemStatus run(Core::Phase phase) override;
    const char* name() const override { return "Imgui System"; }

    void init();
    void update();
    void shutdown();

    // The first factory of a name stays.
    void addWindowFactory(const std::string& name, WindowFactory factory);
    // std::runtime_error "Window <name> doesn't exist!" for a name without a factory; a
    // window of that name that is open already stays the only one.
    void openWindow(const std::string& name);
    // The factory names in the order they were added (the toolbar's "Open" menu).
    std::vector<std::string> windowFactoryNames() const;

    // A factory making Window(name, getter, args...) for values of type T; the first
    // factory of a type stays.
    template<class T, class Window, class... Args>
    void addPropertyFactory(Args... args)
    {
        addPropertyFactory(typeid(T).hash_code(), [args...](const std::string& name, PropertyGetter getter) {
            return std::unique_ptr<BasePropertyWindow>(std::make_unique<Window>(name, std::move(getter), args...));
        });
    }
    void addPropertyFactory(std::size_t typeHash, PropertyFactory factory);
    bool hasPropertyFactory(std::size_t typeHash) const;
    // A new property window from the type's factory, not opened; null without a factory.
    // Property windows make their member and component windows with it.
    std::unique_ptr<BasePropertyWindow> makePropertyWindow(std::size_t typeHash, const std::string& name,
                                                           PropertyGetter getter) const;
    // Closes every unlocked property window and opens one for the value. A type without a
    // factory logs one Error line and changes nothing; a (locked) window of that name that
    // is still open stays and nothing new opens.
    void openPropertyWindow(std::size_t typeHash, const std::string& name, PropertyGetter getter);

    // Where the windows record what the user asked for.
    EditorActions& actions() { return m_actions; }
    EditorView& view() { return *m_view; }

    bool isEnabled() const { return m_enabled; }
    // True while the editor is shown and one of its text fields has the keyboard: the game's
    // hot keys and movement keys must then treat the keyboard as idle (the editor's own
    // function keys still work). Measured at the end of each editor frame.
    bool isTypingText() const { return m_enabled && m_typingText; }

    // The open windows, in the order they were opened (names as opened).
    std::vector<std::string> openWindowNames() const;
    std::vector<std::string> propertyWindowNames() const;
    EditorWindow* findWindow(const std::string& name) const;
    BasePropertyWindow* findPropertyWindow(const std::string& name) const;
    // Frames in which a window left the library's stacks unbalanced and they were recovered.
    std::size_t recoveredFrameCount() const { return m_recoveredFrames; }

private:
    template<class Window>
    struct Open {
        std::string m_name;
        std::unique_ptr<Window> m_window;
        // The last error its draw raised: logged once, not every frame.
        std::string m_lastError;
    };

    void showOrHide();
    void drawEditorWindows();
    void drawPropertyWindows();
    // Runs one window's draw; an error is logged (once while it repeats) and shown in the
    // status line, and whatever the window left open is closed. Answers the draw's result,
    // true after an error.
    template<class Window, class Draw>
    bool drawGuarded(Open<Window>& open, Draw&& draw);
    void recoverUnbalancedFrame();

    std::shared_ptr<EditorView> m_view;
    std::unique_ptr<ImguiBackend> m_backend;
    std::vector<Open<EditorWindow>> m_openWindows;
    std::vector<Open<BasePropertyWindow>> m_propertyWindows;
    std::unordered_map<std::size_t, PropertyFactory> m_propertyFactories;
    std::vector<std::pair<std::string, WindowFactory>> m_windowFactories;
    EditorActions m_actions;
    ImGuiContext* m_context = nullptr;
    bool m_enabled = false;
    bool m_typingText = false;
    std::size_t m_recoveredFrames = 0;
};
