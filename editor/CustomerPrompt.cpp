/*
 * Shows or hides a player's prompt by setting m_enabled on the graphics of each child whose name
 * is exactly "CustomerPrompt".
 */
#include "editor/CustomerPrompt.h"

#include "editor/EditorRenderer.h"
#include "engine/data/ChildComponent.h"
#include "engine/data/NameComponent.h"

namespace Editor {

void setCustomerPromptVisible(Core::EntityManager& entities, Core::EntityId player, bool visible) {
    const auto children = entities.getTable<ChildComponent>()->get(player);
    if (!children) return;
    auto& names = *entities.getTable<NameComponent>();
    auto& graphics = *entities.getTable<EditorGL::GraphicsComponent>();
    for (const auto& child : (*children)->m_entities) {
        // Handles that are null or have no id are skipped, and so is a matching child without a
        // graphics component.
        if (!child || !child->m_id) continue;
        const auto name = names.get(*child->m_id);
        if (!name || (*name)->name != "CustomerPrompt") continue;
        if (const auto drawn = graphics.get(*child->m_id)) (*drawn)->m_enabled = visible;
    }
}

}  // namespace Editor
