/*
 * Draws the editor's list windows: archetypes, live entities with their components, loaded scenes
 * with their objects, a file browser and the ImGui demo. Each draw() only reads the models and
 * records every change as an action through ImguiSystem::actions(), so maps and entity tables
 * change after drawing. Opening a property window is deferred as well, guarded by the window's
 * lifetime() because that action captures this. Property windows receive getters that find their
 * value again by name on every call and return nothing once the manager, scene or entry is gone.
 */
#include "editor/ui/EditorWindows.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include <imgui.h>

#include "editor/ui/ImguiScopes.h"
#include "editor/ui/ImguiSystem.h"
#include "editor/ui/PropertyWindows.h"
#include "editor/ui/TypeNames.h"
#include "engine/core/Logger.h"
#include "engine/core/TypeRegistry.h"
#include "engine/data/ArchetypeManager.h"
#include "engine/data/NameComponent.h"

namespace {

constexpr ImGuiTableFlags listTableFlags = ImGuiTableFlags_Resizable | ImGuiTableFlags_BordersOuter;
// Vertical scrolling is what lets setupColumns freeze the header row in place while the rows
// scroll beneath it.
constexpr ImGuiTableFlags scrollingTableFlags = listTableFlags | ImGuiTableFlags_ScrollY;

// A first place and size for a window (relative to the display), used until the user moves
// it: without a dock space the first run still shows a tidy layout.
void placeFirstUse(float x, float y, float width, float height)
{
    // Arguments are fractions of the display: on 1280 x 720, (0.01, 0.05, 0.28, 0.30) places the
    // window at (12.8, 36) with a size of 358.4 x 216. ImGuiCond_FirstUseEver applies this only
    // while ImGui has no saved position or size for the window.
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(display.x * x, display.y * y), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(display.x * width, display.y * height), ImGuiCond_FirstUseEver);
}

// Called right after a TableScope succeeds, with one label per column that scope declared.
// Freezing row 0 keeps the header visible while scrolling.
void setupColumns(std::initializer_list<const char*> labels)
{
    ImGui::TableSetupScrollFreeze(0, 1);
    for (const char* label : labels) {
        ImGui::TableSetupColumn(label);
    }
    ImGui::TableHeadersRow();
}

// Copies the keys and sorts them, so rows appear in alphabetical order whatever order the map
// iterates in.
template<class Map>
std::vector<std::string> sortedKeys(const Map& map)
{
    std::vector<std::string> keys;
    keys.reserve(map.size());
    for (const auto& entry : map) {
        keys.push_back(entry.first);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

bool endsWith(const std::string& text, const std::string& ending)
{
    // The size test runs first, so the subtraction cannot wrap. For example, "a.json" (6) ending
    // in ".json" (5) compares from index 1.
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

}  // namespace

// Holds the manager weakly, so an open property window does not keep it alive. Each call looks up
// the archetype by name, then its type's read accessor, and applies that accessor to the stored
// value.
PropertyGetter archetypeGetter(std::weak_ptr<ArchetypeManager> archetypes, std::string name)
{
    return [archetypes = std::move(archetypes), name = std::move(name)]() -> std::optional<void*> {
        std::shared_ptr<ArchetypeManager> manager = archetypes.lock();
        if (!manager) {
            return std::nullopt;
        }
        auto archetype = manager->m_archetypes.find(name);
        if (archetype == manager->m_archetypes.end()) {
            return std::nullopt;
        }
        auto type = manager->m_types.find(archetype->second.m_type);
        if (type == manager->m_types.end() || !type->second.m_readAccessor) {
            return std::nullopt;
        }
        void* address = type->second.m_readAccessor(archetype->second.m_value);
        if (address == nullptr) {
            return std::nullopt;
        }
        return address;
    };
}

PropertyGetter entityGetter(std::shared_ptr<Core::EntityHandle> handle)
{
    // The handle lives in a heap cell shared by every copy of the getter, so the returned address
    // stays fixed. That address is the shared pointer itself, not the entity, and this getter
    // never returns nothing.
    auto holder = std::make_shared<std::shared_ptr<Core::EntityHandle>>(std::move(handle));
    return [holder]() -> std::optional<void*> { return static_cast<void*>(holder.get()); };
}

PropertyGetter sceneObjectGetter(std::weak_ptr<ArchetypeManager> archetypes, std::string sceneName,
                                 std::string objectName)
{
    return [archetypes = std::move(archetypes), sceneName = std::move(sceneName),
            objectName = std::move(objectName)]() -> std::optional<void*> {
        std::shared_ptr<ArchetypeManager> manager = archetypes.lock();
        if (!manager) {
            return std::nullopt;
        }
        std::shared_ptr<Scene> scene = manager->findScene(sceneName);
        if (!scene) {
            return std::nullopt;
        }
        auto object = scene->m_objects.find(objectName);
        if (object == scene->m_objects.end()) {
            return std::nullopt;
        }
        // The accessor is chosen by the hash of the type the object's std::any currently holds.
        auto accessor = manager->m_accessors.find(object->second.type().hash_code());
        if (accessor == manager->m_accessors.end()) {
            throw std::runtime_error("SOMETHINGS WRONG WHAT - COULD NOT FIND ANY FUNC????");
        }
        void* address = accessor->second(object->second);
        if (address == nullptr) {
            return std::nullopt;
        }
        return address;
    };
}

ArchetypeWindow::ArchetypeWindow(std::shared_ptr<ArchetypeManager> archetypes, ImguiSystem& editor)
    : m_archetypes(std::move(archetypes)), m_editor(editor)
{
}

bool ArchetypeWindow::draw()
{
    placeFirstUse(0.01f, 0.05f, 0.28f, 0.30f);
    // Text after "###" is the ImGui ID, so the visible title can change without losing the
    // window's saved layout.
    EditorUi::WindowScope window("Archetypes###Archetype", &m_open);
    EditorUi::inputText("##searchInput", &m_search);
    // A false scope (a collapsed or clipped window) skips the rows, but the search field above is
    // still drawn.
    EditorUi::TableScope table("##archetypeViewer", 3, scrollingTableFlags);
    if (!table) {
        return m_open;
    }
    setupColumns({"Name", "Type", "Actions"});
    for (const std::string& name : sortedKeys(m_archetypes->m_archetypes)) {
        if (!EditorUi::matchesSearch(name, m_search)) {
            continue;
        }
        // at() finds the entry because the keys were read from this map moments ago, and nothing
        // changes the map until the actions run.
        const ArchetypeEntry& archetype = m_archetypes->m_archetypes.at(name);
        // The archetype name goes on the ID stack, so every row's "Editor" button gets its own ID.
        EditorUi::IdScope id(name);
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(name.c_str());
        ImGui::TableSetColumnIndex(1);
        ImGui::TextUnformatted(archetype.m_type.c_str());
        ImGui::TableSetColumnIndex(2);
        const std::size_t typeHash = archetype.m_value.type().hash_code();
        // The button appears only when a property factory exists for the type held in the
        // archetype's std::any.
        if (m_editor.hasPropertyFactory(typeHash) && EditorUi::button("Editor")) {
            // The title joins type and name, so archetype "hero" of type "Player" opens as "Player
            // - hero". The action captures this, so it is posted guarded.
            m_editor.actions().postGuarded("Open the editor of archetype " + name, lifetime(), [this, typeHash, title = archetype.m_type + " - " + name, name] {
                                        m_editor.openPropertyWindow(typeHash, title,
                                                                    archetypeGetter(m_archetypes, name));
                                    });
        }
    }
    return m_open;
}

EntityViewerEditor::EntityViewerEditor(std::shared_ptr<Core::EntityManager> entities,
                                       std::shared_ptr<Core::StaticComponentContainer> debugFlags,
                                       ImguiSystem& editor)
    : m_entities(std::move(entities)), m_debugFlags(std::move(debugFlags)), m_editor(editor)
{
}

std::string EntityViewerEditor::entityName(Core::EntityId id) const
{
    // Looks up the NameComponent table on every call; " - " is returned when there is no such
    // table or the entity has no name.
    std::shared_ptr<Core::StaticComponentContainer> names = m_entities->findTable(Core::typeHashOf<NameComponent>());
    if (names) {
        if (std::optional<void*> name = names->getAny(id)) {
            return static_cast<NameComponent*>(*name)->name;
        }
    }
    return " - ";
}

bool EntityViewerEditor::draw()
{
    placeFirstUse(0.01f, 0.37f, 0.28f, 0.30f);
    EditorUi::WindowScope window("Entities###Entity", &m_open);
    // The tighter frame padding lasts for the rest of the window body, including every row.
    EditorUi::StyleVarScope padding(ImGuiStyleVar_FramePadding, ImVec2(2, 2));
    EditorUi::inputText("##searchInput", &m_search);
    if (EditorUi::button("Create Entity")) {
        // Captures a copy of the manager's shared pointer rather than this, so it needs no guard.
        m_editor.actions().post("Create Entity", [entities = m_entities] { entities->createEntity(); });
    }
    EditorUi::TableScope table("##entityViewer", 3, scrollingTableFlags);
    if (!table) {
        return m_open;
    }
    setupColumns({"ID", "Name", "Actions"});
    // Rows are filtered by display name, so unnamed entities are matched against " - ".
    for (Core::EntityId id : Core::EntityManager::AliveIterator(*m_entities)) {
        const std::string name = entityName(id);
        if (!EditorUi::matchesSearch(name, m_search)) {
            continue;
        }
        drawEntityRow(id, name);
    }
    return m_open;
}

void EntityViewerEditor::drawEntityRow(Core::EntityId id, const std::string& name)
{
    const std::string idText = std::to_string(id);
    EditorUi::IdScope scope(static_cast<int>(id));
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    ImGui::AlignTextToFramePadding();
    // The tree node is opened in column 0; when it is expanded, component rows follow this row.
    EditorUi::TreeNodeScope node(idText, idText);
    ImGui::TableSetColumnIndex(1);
    ImGui::TextUnformatted(name.c_str());
    ImGui::TableSetColumnIndex(2);
    // A null debug container means no entity counts as a debug entity; debug entities lose only
    // the "Open Editor" button.
    const bool debug = m_debugFlags && m_debugFlags->getAny(id);
    if (!debug) {
        if (EditorUi::button("Open Editor")) {
            m_editor.actions().postGuarded("Open the editor of entity " + idText, lifetime(), [this, id, idText] {
                // The handle is made when the action runs, not when the button is clicked.
                std::shared_ptr<Core::EntityHandle> handle = m_entities->makeHandle(id);
                // Marked not owning, so releasing the window's handle does not destroy the entity,
                // as an owning handle would.
                handle->m_owning = false;
                m_editor.openPropertyWindow(typeid(std::shared_ptr<Core::EntityHandle>).hash_code(), idText,
                                            entityGetter(std::move(handle)));
            });
        }
        ImGui::SameLine();
    }
    // "Remove Entity" is shown for every row, including debug entities.
    if (EditorUi::button("Remove Entity")) {
        m_editor.actions().post("Remove Entity " + idText, [entities = m_entities, id] { entities->destroyEntity(id); });
    }
    // The row's buttons are drawn before this check, so they work even while the node is
    // collapsed.
    if (!node) {
        return;
    }
    // Collects the readable name and hash of each table that holds this entity and has type
    // metadata. These are sorted by name, then by hash.
    std::vector<std::pair<std::string, Core::TypeHash>> components;
    for (const auto& entry : m_entities->tables()) {
        if (hasTypeMetaData(entry.first) && entry.second->getAny(id)) {
            components.emplace_back(readableTypeName(getTypeMetaData(entry.first).m_name), entry.first);
        }
    }
    std::sort(components.begin(), components.end());
    for (const auto& component : components) {
        const std::string& typeName = component.first;
        const Core::TypeHash typeHash = component.second;
        // The entity ID and type name together keep the "Remove" and "Open Editor" IDs distinct
        // across component rows.
        EditorUi::IdScope componentScope(idText + typeName);
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(1);
        ImGui::AlignTextToFramePadding();
        ImGui::Text("  %s", typeName.c_str());
        ImGui::TableSetColumnIndex(2);
        if (EditorUi::button("Remove")) {
            // The table is looked up again when the action runs; if it is gone by then, the action
            // does nothing.
            m_editor.actions().post("Remove " + typeName + " of entity " + idText, [entities = m_entities, typeHash, id] {
                if (auto table = entities->findTable(typeHash)) {
                    table->remove(id);
                }
            });
        }
        if (m_editor.hasPropertyFactory(typeHash)) {
            ImGui::SameLine();
            if (EditorUi::button("Open Editor")) {
                m_editor.actions().postGuarded("Open the editor of " + typeName, lifetime(), [this, typeHash, typeName, id] {
                    m_editor.openPropertyWindow(typeHash, typeName, componentGetter(m_entities, typeHash, id));
                });
            }
        }
    }
}

SceneViewerWindow::SceneViewerWindow(std::shared_ptr<ArchetypeManager> archetypes, ImguiSystem& editor)
    : m_archetypes(std::move(archetypes)), m_editor(editor)
{
}

bool SceneViewerWindow::draw()
{
    placeFirstUse(0.01f, 0.69f, 0.28f, 0.29f);
    EditorUi::WindowScope window("Scenes###Scene", &m_open);
    for (const std::string& sceneName : sortedKeys(m_archetypes->m_scenes)) {
        EditorUi::IdScope id(sceneName);
        // Each scene gets a collapsing header, and its objects are drawn only while the header is
        // open.
        if (EditorUi::collapsingHeader(sceneName)) {
            drawScene(sceneName);
        }
    }
    return m_open;
}

void SceneViewerWindow::drawScene(const std::string& sceneName)
{
    // A scene that findScene cannot return is skipped quietly, header and all.
    std::shared_ptr<Scene> scene = m_archetypes->findScene(sceneName);
    if (!scene) {
        return;
    }
    if (EditorUi::button("Close")) {
        m_editor.actions().post("Close scene " + sceneName, [archetypes = m_archetypes, sceneName] {
            // Taken out of the map before it is released: releasing its objects may reach
            // back into the manager.
            auto found = archetypes->m_scenes.find(sceneName);
            if (found != archetypes->m_scenes.end()) {
                std::shared_ptr<Scene> closed = std::move(found->second);
                archetypes->m_scenes.erase(found);
            }
        });
    }
    ImGui::SameLine();
    if (EditorUi::button("Reload")) {
        m_editor.actions().post("Reload scene " + sceneName, [archetypes = m_archetypes, sceneName] {
            archetypes->reloadScene(archetypes, sceneName, true);
        });
    }
    ImGui::SameLine();
    if (EditorUi::button("Add")) {
        // OpenPopup and the PopupScope in drawCreateMenu both run under this scene's IdScope, so
        // each scene has its own create menu. The name field starts empty each time the menu is
        // opened.
        ImGui::OpenPopup("##CreateMenu");
        m_newObjectName.clear();
    }
    // An unloaded scene still lists its objects below this note.
    if (!scene->m_loaded) {
        ImGui::TextDisabled("Not loaded");
    }
    for (const std::string& objectName : sortedKeys(scene->m_objects)) {
        EditorUi::IdScope id(objectName);
        ImGui::TextUnformatted(objectName.c_str());
        // Positions are absolute and measured from the window's right edge: "Remove" sits at width
        // - 60 and "Editor" at width - 120.
        ImGui::SameLine(ImGui::GetWindowWidth() - 60);
        if (EditorUi::button("Remove")) {
            m_editor.actions().post("Remove object " + objectName, [scene, objectName] {
                // The value dies after the map is consistent again (an owning handle destroys
                // its entity, which may reach back into the scene).
                [[maybe_unused]] auto removed = scene->m_objects.extract(objectName);
            });
            // The object stays in the map until the action runs; continue only skips its "Editor"
            // button on the frame "Remove" is clicked.
            continue;
        }
        ImGui::SameLine(ImGui::GetWindowWidth() - 120);
        if (EditorUi::button("Editor")) {
            // The hash is read from the std::any at click time and used as the property factory
            // key.
            const std::size_t typeHash = scene->m_objects.at(objectName).type().hash_code();
            m_editor.actions().postGuarded("Open the editor of object " + objectName, lifetime(), [this, typeHash, sceneName, objectName] {
                m_editor.openPropertyWindow(typeHash, objectName, sceneObjectGetter(m_archetypes, sceneName, objectName));
            });
        }
    }
    drawCreateMenu(sceneName);
}

void SceneViewerWindow::drawCreateMenu(const std::string& sceneName)
{
    // The scope is false while the popup is closed, so nothing below is drawn.
    EditorUi::PopupScope popup("##CreateMenu");
    if (!popup) {
        return;
    }
    EditorUi::inputTextWithHint("##Search", "Search", &m_search);
    EditorUi::inputTextWithHint("##Name", "Name", &m_newObjectName);
    for (const std::string& archetypeName : sortedKeys(m_archetypes->m_archetypes)) {
        if (!EditorUi::matchesSearch(archetypeName, m_search)) {
            continue;
        }
        EditorUi::IdScope id("Archetype" + archetypeName);
        // A click does nothing while the name field is empty.
        if (!EditorUi::button(archetypeName) || m_newObjectName.empty()) {
            continue;
        }
        m_editor.actions().post("Add " + archetypeName + " to scene " + sceneName,
                                [archetypes = m_archetypes, sceneName, archetypeName, objectName = m_newObjectName] {
                                    std::shared_ptr<Scene> scene = archetypes->findScene(sceneName);
                                    if (!scene) {
                                        // Through runAll this becomes the status line "Add
                                        // <archetype> to scene <scene> failed: Scene <scene> is
                                        // closed".
                                        throw std::runtime_error("Scene " + sceneName + " is closed");
                                    }
                                    // An existing object of the same name is kept, and the click
                                    // is ignored without any status.
                                    if (scene->m_objects.count(objectName) != 0) {
                                        return;
                                    }
                                    // The archetype is instantiated only when the action runs,
                                    // with the manager's context.
                                    std::any instance = archetypes->getArchetype(archetypeName, archetypes->m_context);
                                    scene->m_objects.emplace(objectName, std::move(instance));
                                });
    }
}

// Starts in the process's working directory. current_path() without an error_code throws
// std::filesystem::filesystem_error if that directory cannot be read.
FileEditorWindow::FileEditorWindow(std::shared_ptr<ArchetypeManager> archetypes, ImguiSystem& editor)
    : m_pathInput(std::filesystem::current_path().string()),
      m_currentDirectory(m_pathInput),
      m_archetypes(std::move(archetypes)),
      m_editor(editor)
{
}

// Works on the text, not the file system: "/home/a" gives "/home", "/a" gives "/", "a" stays "a",
// and "x/./" gives "x/./../". A trailing slash is dropped first, so "/home/a/" gives "/home/a".
std::string FileEditorWindow::parentPath(const std::string& path)
{
    if (path.size() >= 2 && endsWith(path, "./")) {
        return path + "../";
    }
    const std::size_t separator = path.find_last_of('/');
    if (separator == std::string::npos) {
        return path;
    }
    // The root stays the root.
    return separator == 0 ? std::string("/") : path.substr(0, separator);
}

bool FileEditorWindow::draw()
{
    placeFirstUse(0.30f, 0.69f, 0.39f, 0.29f);
    EditorUi::WindowScope window("Files###File", &m_open);
    if (EditorUi::button("<")) {
        // "<" moves the typed path and the listed directory together.
        m_pathInput = parentPath(m_pathInput);
        m_currentDirectory = m_pathInput;
    }
    ImGui::SameLine();
    EditorUi::inputText("##input", &m_pathInput);
    ImGui::SameLine();
    // Typing alone does not change the listing; "Go" applies the typed path.
    if (EditorUi::button("Go")) {
        m_currentDirectory = m_pathInput;
    }
    ImGui::SameLine();
    if (EditorUi::button("=")) {
        // The error_code overload leaves both paths unchanged when the working directory cannot be
        // read.
        std::error_code error;
        std::filesystem::path working = std::filesystem::current_path(error);
        if (!error) {
            m_pathInput = working.string();
            m_currentDirectory = m_pathInput;
        }
    }
    drawListing();
    return m_open;
}

void FileEditorWindow::drawListing()
{
    struct Entry {
        std::filesystem::path m_path;
        bool m_folder = false;
        bool m_json = false;
    };
    // The listing is read whole before anything is drawn: a folder that cannot be read is
    // shown as one line instead of ending the window half way.
    std::vector<Entry> entries;
    std::error_code error;
    // Any error ends the loop, whether it comes from opening the directory or from advancing
    // through it.
    for (std::filesystem::directory_iterator listing(m_currentDirectory, error), end; !error && listing != end;
         listing.increment(error)) {
        Entry entry;
        entry.m_path = listing->path();
        // A failed per-entry check breaks out with error still set, so the whole listing is
        // replaced by the error line.
        entry.m_folder = listing->is_directory(error);
        if (error) {
            break;
        }
        // Folders skip the regular-file test. The ".json" match is case-sensitive, so "A.JSON"
        // gets no buttons.
        entry.m_json = !entry.m_folder && listing->is_regular_file(error) &&
                       endsWith(entry.m_path.filename().string(), ".json");
        if (error) {
            break;
        }
        entries.push_back(std::move(entry));
    }
    if (error) {
        const std::string text = "Cannot list " + m_currentDirectory + ": " + error.message();
        // The same error is logged once, not every frame, but it is still shown every frame.
        if (text != m_lastListingError) {
            logError.log(text);
            m_lastListingError = text;
        }
        ImGui::TextColored(ImVec4(1.0f, 0.4f, 0.4f, 1.0f), "%s", text.c_str());
        return;
    }
    // Clearing the last error after a good listing lets a later repeat of the same error be logged
    // again.
    m_lastListingError.clear();
    std::sort(entries.begin(), entries.end(), [](const Entry& left, const Entry& right) { return left.m_path < right.m_path; });

    EditorUi::TableScope table("##fileJsonViewer", 2, scrollingTableFlags);
    if (!table) {
        return;
    }
    setupColumns({"Filename", "Actions"});
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const Entry& entry = entries[index];
        const std::string fileName = entry.m_path.filename().string();
        const std::string path = entry.m_path.string();
        // The row index is the ID, since each index is unique within this frame's listing.
        EditorUi::IdScope id(static_cast<int>(index));
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(fileName.c_str());
        EditorUi::probeLastItem(fileName);
        ImGui::TableSetColumnIndex(1);
        if (entry.m_folder) {
            if (EditorUi::button(">")) {
                m_pathInput = path;
                m_currentDirectory = path;
                // The rows left in entries belong to the old directory, so drawing stops here. The
                // new folder is listed on the next frame, and this change touches only the
                // window's own state.
                break;
            }
        } else if (entry.m_json) {
            if (EditorUi::button("Archetype")) {
                // Reading the file is deferred; a file that throws becomes the status line instead
                // of breaking the frame.
                m_editor.actions().post("Read archetype file " + path,
                                        [archetypes = m_archetypes, path] { archetypes->loadArchetypeFile(path); });
            }
            ImGui::SameLine();
            if (EditorUi::button("Scene")) {
                m_editor.actions().post("Load scene " + path, [archetypes = m_archetypes, path, fileName] {
                    archetypes->loadScene(archetypes, path, fileName, false);
                });
            }
        }
    }
}

bool DemoWindow::draw()
{
    // Closing the demo window clears m_open, and the editor system then deletes this window.
    ImGui::ShowDemoWindow(&m_open);
    return m_open;
}
