// Scoped Dear ImGui calls and the editor's widget calls. Every Begin/Push of the editor
// goes through a scope object whose destructor makes the matching End/Pop, and only when
// the library asks for one (EndTable after a BeginTable that returned true, End after every
// Begin), so the library's stacks stay balanced even when a draw is left by an exception:
// Debian's build of the library aborts on an unbalanced frame.
//
// The widget calls (button, checkbox, menuItem, inputText, ...) also tell the item probe,
// when one is set, which item was drawn and where: the headless tests click and type
// through the library's own input at those places.
#pragma once

#include <functional>
#include <string>

#include <imgui.h>

namespace EditorUi {

// One interactive item as drawn: the ImGui window it is in, the path of scope ids around
// it (joined with '/'), its label, its ImGui id and its rectangle on the screen.
struct ProbedItem {
    std::string m_window;
    std::string m_path;
    std::string m_label;
    ImGuiID m_id = 0;
    ImVec2 m_min;
    ImVec2 m_max;
};

using ItemProbe = std::function<void(const ProbedItem&)>;
// Set an empty probe to remove it.
void setItemProbe(ItemProbe probe);

class IdScope {
public:
    explicit IdScope(const std::string& id);
    explicit IdScope(int id);
    explicit IdScope(const void* id);
    ~IdScope();
    IdScope(const IdScope&) = delete;
    IdScope& operator=(const IdScope&) = delete;
};

// Begin/End. End is due whatever Begin answered.
class WindowScope {
public:
    WindowScope(const char* title, bool* open, ImGuiWindowFlags flags = 0);
    ~WindowScope();
    WindowScope(const WindowScope&) = delete;
    WindowScope& operator=(const WindowScope&) = delete;
    explicit operator bool() const { return m_visible; }

private:
    bool m_visible;
};

class TableScope {
public:
    TableScope(const char* id, int columns, ImGuiTableFlags flags);
    ~TableScope();
    TableScope(const TableScope&) = delete;
    TableScope& operator=(const TableScope&) = delete;
    explicit operator bool() const { return m_open; }

private:
    bool m_open;
};

class PopupScope {
public:
    explicit PopupScope(const std::string& id);
    ~PopupScope();
    PopupScope(const PopupScope&) = delete;
    PopupScope& operator=(const PopupScope&) = delete;
    explicit operator bool() const { return m_open; }

private:
    bool m_open;
};

class MenuScope {
public:
    explicit MenuScope(const char* label);
    ~MenuScope();
    MenuScope(const MenuScope&) = delete;
    MenuScope& operator=(const MenuScope&) = delete;
    explicit operator bool() const { return m_open; }

private:
    bool m_open;
};

class MainMenuBarScope {
public:
    MainMenuBarScope();
    ~MainMenuBarScope();
    MainMenuBarScope(const MainMenuBarScope&) = delete;
    MainMenuBarScope& operator=(const MainMenuBarScope&) = delete;
    explicit operator bool() const { return m_open; }

private:
    bool m_open;
};

// A tree node labelled with text; TreePop only when it is open.
class TreeNodeScope {
public:
    TreeNodeScope(const std::string& id, const std::string& label);
    ~TreeNodeScope();
    TreeNodeScope(const TreeNodeScope&) = delete;
    TreeNodeScope& operator=(const TreeNodeScope&) = delete;
    explicit operator bool() const { return m_open; }

private:
    bool m_open;
};

class StyleVarScope {
public:
    StyleVarScope(ImGuiStyleVar variable, ImVec2 value);
    ~StyleVarScope();
    StyleVarScope(const StyleVarScope&) = delete;
    StyleVarScope& operator=(const StyleVarScope&) = delete;
};

bool button(const std::string& label);
bool checkbox(const std::string& label, bool* value);
bool menuItem(const std::string& label);
bool collapsingHeader(const std::string& label);
bool inputText(const std::string& label, std::string* text);
bool inputTextWithHint(const std::string& label, const std::string& hint, std::string* text);
// Tells the probe about the item just drawn by a call not listed above.
void probeLastItem(const std::string& label);

// Case-sensitive substring search: an empty search lists everything.
bool matchesSearch(const std::string& name, const std::string& search);

}  // namespace EditorUi
