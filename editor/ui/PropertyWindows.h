// The editor's value editors. Each edits one value in place through the address its getter
// gives every frame, and closes (a child window: stops drawing) when the getter gives none.
//   SimplePropertyWindow<T>   a typed field for float, int and the float vectors;
//   TransformPropertyWindow   drag fields for position, scale and rotation;
//   AutoPropertyWindow<T>     one child window per member the type registry lists for T
//                             (members whose type has no property factory are left out);
//   EntityPropertyWindow      a whole entity: its components, adding and removing them.
// Changes to the model that may throw or that change containers (adding or removing a
// component) are recorded as editor actions and carried out after the frame.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "editor/ui/EditorWindow.h"
#include "engine/core/EntityManager.h"
#include "engine/core/Types.h"

class ArchetypeManager;
class ImguiSystem;

template<class T>
class SimplePropertyWindow : public BasePropertyWindow {
public:
    SimplePropertyWindow(const std::string& name, PropertyGetter getter) : BasePropertyWindow(name, std::move(getter)) {}
    void drawProperty() override;
};

extern template class SimplePropertyWindow<float>;
extern template class SimplePropertyWindow<int>;
extern template class SimplePropertyWindow<glm::vec2>;
extern template class SimplePropertyWindow<glm::vec3>;
extern template class SimplePropertyWindow<glm::vec4>;

class TransformPropertyWindow : public BasePropertyWindow {
public:
    TransformPropertyWindow(const std::string& name, PropertyGetter getter)
        : BasePropertyWindow(name, std::move(getter))
    {
    }
    void drawProperty() override;
};

// The type-independent part of AutoPropertyWindow<T>: the children come from the type
// registry's record of the type hash.
class AutoPropertyWindowBase : public BasePropertyWindow {
public:
    AutoPropertyWindowBase(const std::string& name, PropertyGetter getter, ImguiSystem& editor,
                           std::size_t typeHash);
    void drawProperty() override;

    std::vector<std::unique_ptr<BasePropertyWindow>> m_children;

private:
    ImguiSystem& m_editor;
};

template<class T>
class AutoPropertyWindow : public AutoPropertyWindowBase {
public:
    AutoPropertyWindow(const std::string& name, PropertyGetter getter, ImguiSystem& editor)
        : AutoPropertyWindowBase(name, std::move(getter), editor, typeid(T).hash_code())
    {
    }
};

// Edits the entity of a std::shared_ptr<Core::EntityHandle>.
class EntityPropertyWindow : public BasePropertyWindow {
public:
    EntityPropertyWindow(const std::string& name, PropertyGetter getter,
                         std::shared_ptr<Core::EntityManager> entities, std::shared_ptr<ArchetypeManager> archetypes,
                         ImguiSystem& editor);
    void drawProperty() override;

    // One child per component type, in the order the children were made.
    std::vector<std::pair<Core::TypeHash, std::unique_ptr<BasePropertyWindow>>> m_children;
    std::string m_search;
    bool m_needsBuild = true;

private:
    void buildChildren(Core::EntityId id);
    void addChild(Core::TypeHash typeHash, const std::string& name, Core::EntityId id);
    void drawComponentList(Core::EntityId id, std::vector<Core::StaticComponentContainer*>& missing);
    void drawAddPopup(Core::EntityId id, const std::vector<Core::StaticComponentContainer*>& missing);
    // The containers in a fixed order (by readable type name), so lists do not jump.
    std::vector<Core::StaticComponentContainer*> sortedContainers() const;

    std::shared_ptr<Core::EntityManager> m_entities;
    std::shared_ptr<ArchetypeManager> m_archetypes;
    ImguiSystem& m_editor;
};

// The getter of a component of an entity: the container found by type hash each time, and
// nothing when the container or the entity's component is gone.
PropertyGetter componentGetter(std::weak_ptr<Core::EntityManager> entities, Core::TypeHash typeHash,
                               Core::EntityId id);
