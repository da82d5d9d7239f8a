/*
 * Fills an ImguiSystem with factories. Property factories are keyed by a type's typeid hash and
 * map number, vector and Transform types to their own windows, the listed component types to
 * AutoPropertyWindow, and entity handles to EntityPropertyWindow. Window factories are keyed by
 * name and build each list window from shared pointers copied out of the context. Every factory
 * except "Demo" holds the ImguiSystem by reference, so it must outlive the factories it stores.
 */
#include "editor/ui/EditorRegistration.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "editor/ui/EditorWindows.h"
#include "editor/ui/ImguiSystem.h"
#include "editor/ui/PropertyWindows.h"
#include "engine/core/SubTexture.h"
#include "engine/core/Transform.h"
#include "engine/data/EntityRecord.h"
#include "engine/services/physics/Collider.h"
#include "engine/services/physics/PhysicComponent.h"
#include "game/CustomerComponent.h"
#include "game/FoodStation.h"
#include "game/PlayerComponent.h"

void addSimplePropertyFactories(ImguiSystem& editor)
{
    editor.addPropertyFactory<float, SimplePropertyWindow<float>>();
    editor.addPropertyFactory<int, SimplePropertyWindow<int>>();
    editor.addPropertyFactory<glm::vec2, SimplePropertyWindow<glm::vec2>>();
    editor.addPropertyFactory<glm::vec3, SimplePropertyWindow<glm::vec3>>();
    editor.addPropertyFactory<glm::vec4, SimplePropertyWindow<glm::vec4>>();
}

void addEditorPropertyFactories(ImguiSystem& editor, const std::shared_ptr<Core::EntityManager>& entities,
                                const std::shared_ptr<ArchetypeManager>& archetypes)
{
    editor.addPropertyFactory<Transform, TransformPropertyWindow>();
    // A reference to the editor system, which owns every window these factories make.
    auto automatic = [&editor](auto typeTag) {
        using T = typename decltype(typeTag)::type;
        // The key is typeid(T).hash_code(), the same value windows get from
        // std::any::type().hash_code() or a table's type hash when they ask hasPropertyFactory
        // before showing an "Editor" button.
        editor.addPropertyFactory(typeid(T).hash_code(), [&editor](const std::string& name, PropertyGetter getter) {
            return std::unique_ptr<BasePropertyWindow>(
                std::make_unique<AutoPropertyWindow<T>>(name, std::move(getter), editor));
        });
    };
    automatic(std::common_type<SubTexture>{});
    automatic(std::common_type<PlayerComponent>{});
    automatic(std::common_type<ColliderCircle>{});
    automatic(std::common_type<PhysicComponent>{});
    automatic(std::common_type<InventoryComponent>{});
    automatic(std::common_type<FoodStationComponent>{});
    automatic(std::common_type<CustomerComponent>{});
    automatic(std::common_type<DeriveComponent>{});
    automatic(std::common_type<ReadEntityObj>{});
    // Keyed by the hash of std::shared_ptr<Core::EntityHandle> itself; the entity list opens
    // windows with this key and a getter that yields the address of such a shared pointer.
    editor.addPropertyFactory(typeid(std::shared_ptr<Core::EntityHandle>).hash_code(),
                              [&editor, entities, archetypes](const std::string& name, PropertyGetter getter) {
                                  return std::unique_ptr<BasePropertyWindow>(std::make_unique<EntityPropertyWindow>(
                                      name, std::move(getter), entities, archetypes, editor));
                              });
}

void addEditorWindowFactories(ImguiSystem& editor, const EditorWindowContext& context)
{
    // The init-capture copies the shared pointer out of the context, so the factory does not need
    // the context to outlive registration.
    editor.addWindowFactory("Archetype", [&editor, archetypes = context.m_archetypes] {
        return std::unique_ptr<EditorWindow>(std::make_unique<ArchetypeWindow>(archetypes, editor));
    });
    editor.addWindowFactory("Entity", [&editor, entities = context.m_entities, debug = context.m_debugFlags] {
        return std::unique_ptr<EditorWindow>(std::make_unique<EntityViewerEditor>(entities, debug, editor));
    });
    editor.addWindowFactory("Scene", [&editor, archetypes = context.m_archetypes] {
        return std::unique_ptr<EditorWindow>(std::make_unique<SceneViewerWindow>(archetypes, editor));
    });
    editor.addWindowFactory("File", [&editor, archetypes = context.m_archetypes] {
        return std::unique_ptr<EditorWindow>(std::make_unique<FileEditorWindow>(archetypes, editor));
    });
    // The demo window takes nothing from the editor or the context.
    editor.addWindowFactory("Demo", [] { return std::unique_ptr<EditorWindow>(std::make_unique<DemoWindow>()); });
    editor.addWindowFactory("Toolbar", [&editor, toggles = context.m_toggles] {
        // editor.view() is read when the window is made, not at registration; toggles are copied
        // in once here.
        return std::unique_ptr<EditorWindow>(std::make_unique<ToolbarEditorWindow>(editor, editor.view(), toggles));
    });
    editor.addWindowFactory("GameRender", [&editor] {
        return std::unique_ptr<EditorWindow>(std::make_unique<GameRenderWindow>(editor.view()));
    });
}
