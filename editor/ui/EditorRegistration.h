// The editor's standard registrations, for the editor program's composition root:
//   addEditorPropertyFactories  Transform, the component types edited member by member
//                               (SubTexture, PlayerComponent, ColliderCircle, PhysicComponent,
//                               InventoryComponent, FoodStationComponent, CustomerComponent,
//                               DeriveComponent, and the "Entity" record ReadEntityObj) and
//                               whole entities (std::shared_ptr<Core::EntityHandle>). These are
//                               the game's types: a program whose components have forms of
//                               their own (the editor build's customer and inventory)
//                               registers factories for those beside;
//   addEditorWindowFactories    "Archetype", "Entity", "Scene", "File", "Demo", "Toolbar",
//                               "GameRender", in that order.
// Then open "Toolbar" and "GameRender": they are open from the start.
// The number and vector types get their factories from ImguiSystem::init.
#pragma once

#include <memory>
#include <vector>

#include "editor/ui/ToolbarWindows.h"
#include "engine/core/EntityManager.h"

class ArchetypeManager;
class ImguiSystem;

void addSimplePropertyFactories(ImguiSystem& editor);
void addEditorPropertyFactories(ImguiSystem& editor, const std::shared_ptr<Core::EntityManager>& entities,
                                const std::shared_ptr<ArchetypeManager>& archetypes);

struct EditorWindowContext {
    std::shared_ptr<Core::EntityManager> m_entities;
    std::shared_ptr<ArchetypeManager> m_archetypes;
    // Entities in this container (the editor's own debug entities) get no "Open Editor"; may be null.
    std::shared_ptr<Core::StaticComponentContainer> m_debugFlags;
    // The toolbar's "Toggles" menu, for example {false, "Collision Overlay", switch}.
    std::vector<ToolbarToggle> m_toggles;
};

void addEditorWindowFactories(ImguiSystem& editor, const EditorWindowContext& context);
