/*
 * Each update clears every hovered flag, then sets it on enabled components of the top layer whose
 * entity's world box contains the cursor; the box is centred on the entity's position and sized by
 * its scale. The cursor comes from window pixels through the view source, and without a cursor or
 * view nothing is hovered. Components lacking a Transform are removed.
 */
#include "engine/services/physics/HoverSystem.h"

#include "engine/core/Logger.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

// Without a given transform system one is made on the same manager, so world lookups always have a
// target.
HoverSystem::HoverSystem(std::shared_ptr<Core::EntityManager> manager,
                         std::shared_ptr<TransformSystem> transformSystem, CursorSource cursor, ViewSource view)
    : Core::System<HoverComponent, Transform>(manager),
      m_transformSystem(transformSystem ? std::move(transformSystem) : std::make_shared<TransformSystem>(manager)),
      m_cursor(std::move(cursor)), m_view(std::move(view))
{
}

std::shared_ptr<TransformSystem> HoverSystem::transformSystemOf(const std::shared_ptr<Core::EntityManager>& manager,
                                                                const std::shared_ptr<GL::GraphicsSystem>& graphics)
{
    if (graphics && graphics->m_transformSystem) {
        return graphics->m_transformSystem;
    }
    return std::make_shared<TransformSystem>(manager);
}

Core::SystemStatus HoverSystem::run(Core::Phase phase)
{
    if (phase == Core::Phases::Update) {
        update();
    }
    return Core::SystemStatus::Continue;
}

std::optional<glm::vec2> HoverSystem::cursorToWorld(glm::dvec2 cursor, const HoverView& view)
{
    // A zero-size window or zero scale would divide by zero; the cursor then counts as absent and
    // nothing is hovered.
    if (!(view.windowSize.x > 0.0f && view.windowSize.y > 0.0f && view.worldScale.x != 0.0f &&
          view.worldScale.y != 0.0f)) {
        return std::nullopt;
    }
    // Example: window width 800, cursor x 600, scale x 0.5, offset 0 gives (0.75 − 0.5) × 2 / 0.5
    // = 1.
    const float x = ((static_cast<float>(cursor.x) / view.windowSize.x) - 0.5f) * 2.0f / view.worldScale.x +
                    view.cameraOffset.x;
    const float y = -((static_cast<float>(cursor.y) / view.windowSize.y) - 0.5f) * 2.0f / view.worldScale.y +
                    view.cameraOffset.y;
    return glm::vec2(x, y);
}

void HoverSystem::update()
{
    Core::ComponentContainer<HoverComponent>& hovers = table<HoverComponent>();
    Core::ComponentContainer<Transform>& transforms = table<Transform>();

    // Recomputed each frame, so a layer left with no enabled component stops being the top.
    m_topLayer.reset();
    hovers.forEach([&](Core::EntityId, HoverComponent& hover) {
        if (hover.Enabled && hover.Layer) {
            m_topLayer = std::max(m_topLayer.value_or(std::numeric_limits<std::int32_t>::min()), *hover.Layer);
        }
        return false;
    });

    const std::optional<glm::vec2> cursor =
        m_cursor && m_view ? cursorToWorld(m_cursor(), m_view()) : std::optional<glm::vec2>();

    std::vector<Core::EntityId> withoutTransform;
    hovers.forEach([&](Core::EntityId id, HoverComponent& hover) {
        hover.hovered = false;
        // Comparing has_value makes layered and unlayered components exclusive: an unlayered one
        // passes only when no enabled component has a layer.
        if (!hover.Enabled || hover.Layer.has_value() != m_topLayer.has_value() ||
            (hover.Layer && *hover.Layer != *m_topLayer)) {
            return false;
        }
        if (!transforms.has(id)) {
            withoutTransform.push_back(id);
            return false;
        }
        if (!cursor) {
            return false;
        }
        // World values, so a button placed inside a parent panel is hit where it is drawn.
        const glm::vec2 position = m_transformSystem->getWorldPosition(id);
        const glm::vec2 scale = m_transformSystem->getWorldScale(id);
        // Scale is the full width and height; fabs keeps a negative scale from inverting the box.
        // Edges count as hits.
        const glm::vec2 half(std::fabs(scale.x) / 2.0f, std::fabs(scale.y) / 2.0f);
        hover.hovered = position.x - half.x <= cursor->x && cursor->x <= position.x + half.x &&
                        position.y - half.y <= cursor->y && cursor->y <= position.y + half.y;
        return false;
    });

    // Removed after one warning: left in place it would be reported every frame.
    for (Core::EntityId id : withoutTransform) {
        logWarn.log("Hover component does not have a Transform attachted! Removing component. (", id, ")");
        hovers.remove(id);
    }
}
