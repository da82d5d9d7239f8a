/*
 * Wraps Dear ImGui's Begin/Push calls in scope objects whose destructors make the matching
 * End/Pop, and wraps widget calls so each one reports the item it just drew to an optional probe.
 * Two function-local statics are shared by every call: the probe, and a path of readable scope ids
 * that IdScope pushes and pops alongside the library's own ID stack. Each widget wrapper draws
 * first and probes second, because the library's last-item queries only describe the item
 * submitted most recently. The scopes holding a bool end only when the library opened something,
 * while WindowScope always calls End.
 */
#include "editor/ui/ImguiScopes.h"

#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <utility>
#include <vector>

namespace EditorUi {
namespace {

// Function-local static, made on first use and shared by every wrapper, so setItemProbe affects
// all later widget calls.
ItemProbe& probe()
{
    static ItemProbe itemProbe;
    return itemProbe;
}

// The scope ids pushed so far, kept only for the probe's paths.
std::vector<std::string>& idPath()
{
    // Mirrors ImGui's ID stack only as long as every PushID in the editor goes through IdScope.
    static std::vector<std::string> path;
    return path;
}

void pushPath(std::string part)
{
    idPath().push_back(std::move(part));
}

}  // namespace

void setItemProbe(ItemProbe itemProbe)
{
    probe() = std::move(itemProbe);
}

void probeLastItem(const std::string& label)
{
    if (!probe()) {
        return;
    }
    // Fields this function does not fill keep their defaults.
    ProbedItem item;
    // With no current window, m_window stays empty.
    if (ImGuiWindow* window = ImGui::GetCurrentWindow()) {
        item.m_window = window->Name;
    }
    // Scopes "scene" then 3 give the path "scene/3", and a pointer scope adds "#".
    for (const std::string& part : idPath()) {
        if (!item.m_path.empty()) {
            item.m_path += '/';
        }
        item.m_path += part;
    }
    item.m_label = label;
    // These queries describe the most recently submitted item, so this must run right after the
    // widget and before any other item is drawn.
    item.m_id = ImGui::GetItemID();
    item.m_min = ImGui::GetItemRectMin();
    item.m_max = ImGui::GetItemRectMax();
    probe()(item);
}

IdScope::IdScope(const std::string& id)
{
    ImGui::PushID(id.c_str());
    pushPath(id);
}

IdScope::IdScope(int id)
{
    ImGui::PushID(id);
    pushPath(std::to_string(id));
}

// A pointer has no readable form, so the path records "#"; two nested pointer scopes give "#/#".
IdScope::IdScope(const void* id)
{
    ImGui::PushID(id);
    pushPath("#");
}

// Scope objects are destroyed in reverse order, so both the ID stack and the path lose their last
// entry together.
IdScope::~IdScope()
{
    ImGui::PopID();
    idPath().pop_back();
}

// m_visible is false while the window is collapsed or hidden, but the destructor still calls End.
WindowScope::WindowScope(const char* title, bool* open, ImGuiWindowFlags flags)
    : m_visible(ImGui::Begin(title, open, flags))
{
}

WindowScope::~WindowScope()
{
    ImGui::End();
}

TableScope::TableScope(const char* id, int columns, ImGuiTableFlags flags)
    : m_open(ImGui::BeginTable(id, columns, flags))
{
}

TableScope::~TableScope()
{
    if (m_open) {
        ImGui::EndTable();
    }
}

PopupScope::PopupScope(const std::string& id) : m_open(ImGui::BeginPopup(id.c_str())) {}

PopupScope::~PopupScope()
{
    if (m_open) {
        ImGui::EndPopup();
    }
}

// Probed whether or not the menu opened.
MenuScope::MenuScope(const char* label) : m_open(ImGui::BeginMenu(label))
{
    probeLastItem(label);
}

MenuScope::~MenuScope()
{
    if (m_open) {
        ImGui::EndMenu();
    }
}

MainMenuBarScope::MainMenuBarScope() : m_open(ImGui::BeginMainMenuBar()) {}

MainMenuBarScope::~MainMenuBarScope()
{
    if (m_open) {
        ImGui::EndMainMenuBar();
    }
}

// The "%s" format makes a label containing '%' show literally; the id is passed separately from
// the shown text.
TreeNodeScope::TreeNodeScope(const std::string& id, const std::string& label)
    : m_open(ImGui::TreeNode(id.c_str(), "%s", label.c_str()))
{
    probeLastItem(label);
}

TreeNodeScope::~TreeNodeScope()
{
    if (m_open) {
        ImGui::TreePop();
    }
}

StyleVarScope::StyleVarScope(ImGuiStyleVar variable, ImVec2 value)
{
    ImGui::PushStyleVar(variable, value);
}

StyleVarScope::~StyleVarScope()
{
    ImGui::PopStyleVar();
}

bool button(const std::string& label)
{
    const bool pressed = ImGui::Button(label.c_str());
    probeLastItem(label);
    return pressed;
}

bool checkbox(const std::string& label, bool* value)
{
    const bool changed = ImGui::Checkbox(label.c_str(), value);
    probeLastItem(label);
    return changed;
}

bool menuItem(const std::string& label)
{
    const bool chosen = ImGui::MenuItem(label.c_str());
    probeLastItem(label);
    return chosen;
}

bool collapsingHeader(const std::string& label)
{
    const bool open = ImGui::CollapsingHeader(label.c_str());
    probeLastItem(label);
    return open;
}

bool inputText(const std::string& label, std::string* text)
{
    const bool changed = ImGui::InputText(label.c_str(), text);
    probeLastItem(label);
    return changed;
}

bool inputTextWithHint(const std::string& label, const std::string& hint, std::string* text)
{
    const bool changed = ImGui::InputTextWithHint(label.c_str(), hint.c_str(), text);
    probeLastItem(label);
    return changed;
}

// find is case-sensitive, so "Box" matches "BigBox" but not "bigbox".
bool matchesSearch(const std::string& name, const std::string& search)
{
    return search.empty() || name.find(search) != std::string::npos;
}

}  // namespace EditorUi
