// The editor build's hover: every frame the cursor is over an entity's box (its own
// Transform, centred, scale as size, edges included) the entity's task at the hover
// component's index runs, and the cursor's world and window positions are logged. There
// is no layer order: overlapping boxes all run. A hover component without a Transform or
// tasks is reported once and removed.
#pragma once

#include <memory>

#include <glm/vec2.hpp>

#include "editor/EditorComponents.h"
#include "engine/core/System.h"
#include "engine/core/Transform.h"
#include "engine/data/Task.h"

namespace EditorGL {
class GraphicsSystem;
}

namespace Editor {

// The world point under a window pixel: the inverse of the renderer's
// clip = (world - cameraOffset) * worldScale.
glm::vec2 cursorToWorld(glm::dvec2 cursor, glm::ivec2 windowSize, glm::vec2 worldScale, glm::vec2 cameraOffset);

class HoverSystem : public Core::System<HoverComponent, TaskComponent, Transform> {
public:
    HoverSystem(std::shared_ptr<Core::EntityManager> entities, std::shared_ptr<EditorGL::GraphicsSystem> graphics);

    // Phase 3: update. Always Continue.
    Core::SystemStatus run(Core::Phase phase) override;
    const char* name() const override { return "Editor Hover System"; }
    void update();

private:
    std::shared_ptr<EditorGL::GraphicsSystem> m_graphicsSystem;
};

}  // namespace Editor
