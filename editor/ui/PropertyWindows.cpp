/*
 * Draws the editor's value editors, each of which asks its getter for an address every frame and
 * closes itself when none comes back. Simple windows pick an ImGui input by type at compile time.
 * The auto window builds one child per registered member, each with a getter that adds the
 * member's offset to the parent's address. The entity window lists an entity's components in name
 * order, removes them or adds them from archetypes, and keeps one child per component type whose
 * getter finds the container afresh on every call. Changes to containers are posted as editor
 * actions rather than made while drawing.
 */
#include "editor/ui/PropertyWindows.h"

#include <algorithm>
#include <any>
#include <utility>

#include <imgui.h>

#include "editor/ui/ImguiScopes.h"
#include "editor/ui/ImguiSystem.h"
#include "editor/ui/TypeNames.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/data/ArchetypeManager.h"

namespace {

// Gives null for a hash the registry has no record of, so callers can skip such a type instead of
// calling getTypeMetaData with an unknown hash.
const TypeMetaData* findTypeMetaData(Core::TypeHash typeHash)
{
    return hasTypeMetaData(typeHash) ? &getTypeMetaData(typeHash) : nullptr;
}

}  // namespace

template<class T>
void SimplePropertyWindow<T>::drawProperty()
{
    // A null address means the value is gone: the window marks itself closed and draws nothing.
    T* edited = static_cast<T*>(value());
    if (edited == nullptr) {
        m_open = false;
        return;
    }
    // The "##" prefix hides the label in ImGui but keeps the name as the widget's id, so fields
    // with different names do not share state.
    const std::string label = "##" + m_name;
    if constexpr (std::is_same_v<T, float>) {
        // Steps of zero hide the +/- buttons, and CharsScientific lets the user type exponents
        // such as 1e-3.
        ImGui::InputFloat(label.c_str(), edited, 0.0f, 0.0f, "%.3f", ImGuiInputTextFlags_CharsScientific);
    } else if constexpr (std::is_same_v<T, int>) {
        // Each button press steps by 1, or by 100 when the fast step applies.
        ImGui::InputInt(label.c_str(), edited, 1, 100);
    } else if constexpr (std::is_same_v<T, glm::vec2>) {
        ImGui::InputFloat2(label.c_str(), &edited->x, "%.3f");
    } else if constexpr (std::is_same_v<T, glm::vec3>) {
        ImGui::InputFloat3(label.c_str(), &edited->x, "%.3f");
    } else {
        // Of the instantiated types, only glm::vec4 reaches this branch.
        ImGui::InputFloat4(label.c_str(), &edited->x, "%.3f");
    }
    EditorUi::probeLastItem(label);
}

// These match the header's extern declarations, so other files use only these five types; a new
// type needs a line here and another in the header.
template class SimplePropertyWindow<float>;
template class SimplePropertyWindow<int>;
template class SimplePropertyWindow<glm::vec2>;
template class SimplePropertyWindow<glm::vec3>;
template class SimplePropertyWindow<glm::vec4>;

void TransformPropertyWindow::drawProperty()
{
    // Edits the Transform in place. Position, scale and rotation each drag by 0.1 per pixel, and a
    // min and max of zero leave them unclamped.
    auto* transform = static_cast<Transform*>(value());
    if (transform == nullptr) {
        m_open = false;
        return;
    }
    ImGui::DragFloat2("##Pos", &transform->m_pos.x, 0.1f, 0.0f, 0.0f, "%.3f");
    EditorUi::probeLastItem("##Pos");
    ImGui::DragFloat2("##Scale", &transform->m_scale.x, 0.1f, 0.0f, 0.0f, "%.3f");
    EditorUi::probeLastItem("##Scale");
    ImGui::DragFloat("##r", &transform->m_rotation, 0.1f, 0.0f, 0.0f, "%.3f");
    EditorUi::probeLastItem("##r");
}

AutoPropertyWindowBase::AutoPropertyWindowBase(const std::string& name, PropertyGetter getter, ImguiSystem& editor,
                                               std::size_t typeHash)
    : BasePropertyWindow(name, std::move(getter)), m_editor(editor)
{
    // A value that is missing at construction closes the window at once and builds no children.
    if (value() == nullptr) {
        m_open = false;
        return;
    }
    const TypeMetaData* type = findTypeMetaData(typeHash);
    // A type with no registry record gives an open window with no children.
    if (type == nullptr) {
        return;
    }
    for (const ObjectMetaData& member : type->m_members) {
        const std::size_t memberType = member.m_type.hash_code();
        // Members whose type the editor has no factory for get no child.
        if (!m_editor.hasPropertyFactory(memberType)) {
            continue;
        }
        // Each call re-reads the parent through its copied getter, so the child follows the parent
        // if it moves. For example, a parent at address A and a member at offset 8 give A+8. If
        // the parent gives nothing or null, the child gets nothing.
        PropertyGetter memberGetter = [parent = m_getter, offset = member.m_offset]() -> std::optional<void*> {
            std::optional<void*> whole = parent();
            if (!whole || *whole == nullptr) {
                return std::nullopt;
            }
            return static_cast<void*>(static_cast<char*>(*whole) + offset);
        };
        // The factory may still return null, and then the member has no child.
        if (auto child = m_editor.makePropertyWindow(memberType, member.m_name, std::move(memberGetter))) {
            m_children.push_back(std::move(child));
        }
    }
}

void AutoPropertyWindowBase::drawProperty()
{
    if (value() == nullptr) {
        m_open = false;
        return;
    }
    for (const std::unique_ptr<BasePropertyWindow>& child : m_children) {
        // Scoping ids by the child's pointer keeps same-named widgets such as "##Pos" in different
        // children apart.
        ImGui::TextUnformatted(child->m_name.c_str());
        EditorUi::IdScope id(child.get());
        child->draw();
    }
}

// Holds the manager weakly so the getter does not keep it alive. It looks the table up on every
// call and gives nothing if the manager or the table is gone; otherwise it gives getAny's result,
// which is empty when the entity lacks the component.
PropertyGetter componentGetter(std::weak_ptr<Core::EntityManager> entities, Core::TypeHash typeHash, Core::EntityId id)
{
    return [entities = std::move(entities), typeHash, id]() -> std::optional<void*> {
        std::shared_ptr<Core::EntityManager> manager = entities.lock();
        if (!manager) {
            return std::nullopt;
        }
        std::shared_ptr<Core::StaticComponentContainer> table = manager->findTable(typeHash);
        if (!table) {
            return std::nullopt;
        }
        return table->getAny(id);
    };
}

EntityPropertyWindow::EntityPropertyWindow(const std::string& name, PropertyGetter getter,
                                           std::shared_ptr<Core::EntityManager> entities,
                                           std::shared_ptr<ArchetypeManager> archetypes, ImguiSystem& editor)
    : BasePropertyWindow(name, std::move(getter)),
      m_entities(std::move(entities)),
      m_archetypes(std::move(archetypes)),
      m_editor(editor)
{
}

// Pairs each table with its demangled name, sorts the pairs by that name, then keeps only the
// pointers.
std::vector<Core::StaticComponentContainer*> EntityPropertyWindow::sortedContainers() const
{
    std::vector<std::pair<std::string, Core::StaticComponentContainer*>> named;
    for (const auto& entry : m_entities->tables()) {
        named.emplace_back(readableTypeName(entry.second->typeName()), entry.second.get());
    }
    std::sort(named.begin(), named.end(),
              [](const auto& left, const auto& right) { return left.first < right.first; });
    std::vector<Core::StaticComponentContainer*> containers;
    for (const auto& entry : named) {
        containers.push_back(entry.second);
    }
    return containers;
}

void EntityPropertyWindow::addChild(Core::TypeHash typeHash, const std::string& name, Core::EntityId id)
{
    // At most one child per type hash: a type that already has a child is skipped.
    for (const auto& child : m_children) {
        if (child.first == typeHash) {
            return;
        }
    }
    // The child's getter reads the component through componentGetter, so once the component is
    // removed the child finds nothing and closes.
    if (auto child = m_editor.makePropertyWindow(typeHash, name, componentGetter(m_entities, typeHash, id))) {
        m_children.emplace_back(typeHash, std::move(child));
    }
}

void EntityPropertyWindow::buildChildren(Core::EntityId id)
{
    for (Core::StaticComponentContainer* container : sortedContainers()) {
        const Core::TypeHash typeHash = container->typeHash();
        // Only components the entity has and the editor can draw get a child. Clearing
        // m_needsBuild makes this run once per window; later additions come through addChild.
        if (container->getAny(id) && m_editor.hasPropertyFactory(typeHash)) {
            addChild(typeHash, readableTypeName(container->typeName()), id);
        }
    }
    m_needsBuild = false;
}

void EntityPropertyWindow::drawProperty()
{
    auto* handle = static_cast<std::shared_ptr<Core::EntityHandle>*>(value());
    // The value must be a std::shared_ptr<Core::EntityHandle>. The window closes if the pointer is
    // null, the handle is empty, or the handle has no id.
    if (handle == nullptr || !*handle || !(*handle)->m_id) {
        m_open = false;
        return;
    }
    const Core::EntityId id = *(*handle)->m_id;
    if (m_needsBuild) {
        buildChildren(id);
    }

    // The popup opened here is drawn by drawAddPopup under the same id in this window.
    if (EditorUi::button("Add Component")) {
        ImGui::OpenPopup("##ComponentPopup");
    }
    // drawComponentList fills this with the containers that lack this entity, and drawAddPopup
    // offers exactly those.
    std::vector<Core::StaticComponentContainer*> missing;
    drawComponentList(id, missing);
    drawAddPopup(id, missing);

    for (const auto& child : m_children) {
        // The type hash, cast to int, scopes each child's widgets so that equal widget ids in
        // different children stay apart.
        EditorUi::IdScope scope(static_cast<int>(child.first));
        if (EditorUi::collapsingHeader(child.second->m_name)) {
            child.second->draw();
        }
    }
}

void EntityPropertyWindow::drawComponentList(Core::EntityId id, std::vector<Core::StaticComponentContainer*>& missing)
{
    for (Core::StaticComponentContainer* container : sortedContainers()) {
        if (!container->getAny(id)) {
            missing.push_back(container);
            continue;
        }
        if (!hasTypeMetaData(container->typeHash())) {
            // "!!!" marks a component the registry has no record of; it gets no Remove button.
            ImGui::Text("!!! %s", readableTypeName(container->typeName()).c_str());
            continue;
        }
        const std::string typeName = readableTypeName(getTypeMetaData(container->typeHash()).m_name);
        EditorUi::IdScope scope(typeName + "##Component");
        ImGui::TextUnformatted(typeName.c_str());
        // Places the button 60 pixels left of the window's right edge.
        ImGui::SameLine(ImGui::GetWindowWidth() - 60);
        if (EditorUi::button("Remove")) {
            const Core::TypeHash typeHash = container->typeHash();
            std::weak_ptr<Core::EntityManager> entities = m_entities;
            // Removal is posted rather than done during the container walk. The action holds the
            // manager weakly, so it does nothing if the manager is gone by the time it runs.
            m_editor.actions().post("Remove " + typeName + " from entity " + std::to_string(id), [entities, typeHash, id] {
                if (auto manager = entities.lock()) {
                    if (auto table = manager->findTable(typeHash)) {
                        table->remove(id);
                    }
                }
            });
        }
    }
}

void EntityPropertyWindow::drawAddPopup(Core::EntityId id, const std::vector<Core::StaticComponentContainer*>& missing)
{
    // The popup exists only after "Add Component" opened it; while it is closed, nothing is drawn.
    EditorUi::PopupScope popup("##ComponentPopup");
    if (!popup) {
        return;
    }
    for (Core::StaticComponentContainer* container : missing) {
        if (!hasTypeMetaData(container->typeHash())) {
            ImGui::Text("!!! %s", readableTypeName(container->typeName()).c_str());
            continue;
        }
        const std::string typeName = readableTypeName(getTypeMetaData(container->typeHash()).m_name);
        // Each component type has its own archetype popup id, so each type opens its own list.
        const std::string archetypePopup = "##CompoenntArchetypePopup" + typeName;
        if (EditorUi::button(typeName)) {
            ImGui::OpenPopup(archetypePopup.c_str());
        }
        EditorUi::PopupScope archetypes(archetypePopup);
        if (!archetypes) {
            continue;
        }
        // One m_search serves every type's popup, so typed text carries over between them.
        EditorUi::inputTextWithHint("##ComponentArchetypeSearch", "Search", &m_search);
        std::vector<std::string> names;
        for (const auto& archetype : m_archetypes->m_archetypes) {
            // Lists the archetypes whose stored value has the container's type hash and match the
            // search; sorting keeps their order fixed from frame to frame.
            if (archetype.second.m_value.type().hash_code() == container->typeHash() &&
                EditorUi::matchesSearch(archetype.first, m_search)) {
                names.push_back(archetype.first);
            }
        }
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            if (!EditorUi::button(name)) {
                continue;
            }
            const Core::TypeHash typeHash = container->typeHash();
            // The action captures this. setFromAny throws std::bad_any_cast if the archetype holds
            // another type, and then no child is added.
            m_editor.actions().postGuarded(
                "Add " + name + " to entity " + std::to_string(id), lifetime(), [this, name, typeHash, id] {
                    std::shared_ptr<Core::StaticComponentContainer> table = m_entities->getTable(typeHash);
                    std::any instance = m_archetypes->getArchetype(name, m_archetypes->m_context);
                    table->setFromAny(id, instance);
                    if (m_editor.hasPropertyFactory(typeHash)) {
                        // addChild skips a type that already has a child.
                        addChild(typeHash, m_name, id);
                    }
                });
        }
    }
}
