/*
 * Each update maps the cursor to a world point with the renderer's window size, scale and camera
 * offset, tests it against every hover entity's Transform box and runs the chosen task when
 * inside. Entities lacking a Transform or tasks are gathered during the walk and lose their hover
 * component after it.
 */
#include "editor/HoverTaskSystem.h"

#include <vector>

#include "editor/EditorRenderer.h"
#include "engine/core/Logger.h"
#include "engine/services/input/InputState.h"

namespace Editor {

// Pixels go to clip space with y flipped, then the renderer's mapping is undone: cursor (675, 225)
// in a 900 x 900 window is clip (0.5, 0.5), which at scale 0.75 and offset 0 is world (0.667,
// 0.667).
glm::vec2 cursorToWorld(glm::dvec2 cursor, glm::ivec2 windowSize, glm::vec2 worldScale, glm::vec2 cameraOffset) {
    const float clipX = (static_cast<float>(cursor.x) / static_cast<float>(windowSize.x) - 0.5f) * 2.0f;
    const float clipY = -(static_cast<float>(cursor.y) / static_cast<float>(windowSize.y) - 0.5f) * 2.0f;
    return {clipX / worldScale.x + cameraOffset.x, clipY / worldScale.y + cameraOffset.y};
}

HoverSystem::HoverSystem(std::shared_ptr<Core::EntityManager> entities, std::shared_ptr<EditorGL::GraphicsSystem> graphics)
    : Core::System<HoverComponent, TaskComponent, Transform>(std::move(entities)),
      m_graphicsSystem(std::move(graphics)) {}

Core::SystemStatus HoverSystem::run(Core::Phase phase) {
    if (phase == Core::Phases::Update) update();
    return Core::SystemStatus::Continue;
}

void HoverSystem::update() {
    const EditorGL::GraphicsSystem& graphics = *m_graphicsSystem;
    if (graphics.m_windowSize[0] <= 0 || graphics.m_windowSize[1] <= 0) return;  // minimised: no cursor maths
    const glm::vec2 world = cursorToWorld({cursorX, cursorY}, {graphics.m_windowSize[0], graphics.m_windowSize[1]},
                                          graphics.m_worldScale, graphics.m_cameraOffset);
    std::vector<Core::EntityId> broken;
    auto& tasks = table<TaskComponent>();
    auto& transforms = table<Transform>();
    table<HoverComponent>().forEach([&](Core::EntityId id, HoverComponent& hover) {
        const auto transform = transforms.get(id);
        if (!transform) {
            logWarn.log("Hover component does not have a Transform attachted! Removing component. (", id, ")");
            broken.push_back(id);
            return false;
        }
        const auto taskList = tasks.get(id);
        if (!taskList) {
            logWarn.log("Hover component does not have a Task attachted! Removing component. (", id, ")");
            broken.push_back(id);
            return false;
        }
        const Transform& box = **transform;
        const glm::vec2 half = box.m_scale * 0.5f;
        // The box is centred on m_pos with m_scale as its full size: pos (1, 1) and scale (2, 2)
        // cover 0 to 2 on both axes.
        const bool inside = box.m_pos.x - half.x <= world.x && world.x <= box.m_pos.x + half.x &&
                            box.m_pos.y - half.y <= world.y && world.y <= box.m_pos.y + half.y;
        if (!inside) return false;
        // Copied: the task may change the entity's components.
        const std::vector<Task> list = (*taskList)->m_tasks;
        // An index past the list runs nothing, but the positions are still logged.
        if (hover.taskIndex < list.size()) list[hover.taskIndex]();
        logMessage.log(world.x, " ", world.y, " ", cursorX, " ", cursorY);
        return false;
    });
    // Removal waits until forEach has finished, so the table being walked is not changed under it.
    for (Core::EntityId id : broken) table<HoverComponent>().remove(id);
}

}  // namespace Editor
