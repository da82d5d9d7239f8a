// Once a frame, marks the hoverable entities under the mouse cursor. Only the
// highest hover layer in use can be hovered, so a pop-up on a higher layer hides
// the buttons beneath it. The test is a rectangle of the entity's world position
// and world scale; rotation is ignored. Several entities may be hovered at once.
//
// The cursor (window pixels, y down) and the view (window size, world scale, camera
// offset) come from two callables: the game wires them to the input state and the
// graphics system; tests give fixed values.
#pragma once

#include "engine/core/System.h"
#include "engine/core/Transform.h"
#include "engine/core/TransformSystem.h"
#include "engine/core/Types.h"
#include "engine/services/gl/GraphicsSystem.h"
#include "engine/services/input/InputState.h"
#include "engine/services/physics/HoverComponent.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <glm/vec2.hpp>

// What places the world in the window.
struct HoverView {
    // Client size of the window, pixels.
    glm::vec2 windowSize{960.0f, 540.0f};
    // World units to clip space.
    glm::vec2 worldScale{0.375f, 0.6666667f};
    // World position at the centre of the window.
    glm::vec2 cameraOffset{0.0f, 0.0f};
};

class HoverSystem : public Core::System<HoverComponent, Transform> {
public:
    using CursorSource = std::function<glm::dvec2()>;
    using ViewSource = std::function<HoverView()>;

    // The game's wiring: the cursor of the input state, the view of the graphics
    // system, world transforms through the graphics system's transform system.
    // Inline, so that only a program that wires the hover system this way links the
    // input state; tests and tools that inject their own sources need neither.
    inline HoverSystem(std::shared_ptr<Core::EntityManager> manager,
                       std::shared_ptr<GL::GraphicsSystem> graphicsSystem);
    // Injected sources; a null transform system is replaced by one of its own. Without
    // a cursor or a view nothing is hovered.
    HoverSystem(std::shared_ptr<Core::EntityManager> manager, std::shared_ptr<TransformSystem> transformSystem,
                CursorSource cursor, ViewSource view);

    // Phase 3 runs update(); nothing else.
    Core::SystemStatus run(Core::Phase phase) override;
    const char* name() const override { return "Hover System"; }

    void update();

    // The cursor in world units: pixels to clip space (y flipped), then through the
    // world scale and camera offset. Empty for a window without area (minimised).
    static std::optional<glm::vec2> cursorToWorld(glm::dvec2 cursor, const HoverView& view);

    // The highest layer among this frame's enabled components; empty when none has one.
    std::optional<std::int32_t> m_topLayer;

private:
    static std::shared_ptr<TransformSystem> transformSystemOf(const std::shared_ptr<Core::EntityManager>& manager,
                                                              const std::shared_ptr<GL::GraphicsSystem>& graphics);

    std::shared_ptr<TransformSystem> m_transformSystem;
    CursorSource m_cursor;
    ViewSource m_view;
    // Kept so the window and its values outlive this system; null when injected.
    std::shared_ptr<GL::GraphicsSystem> m_graphicsSystem;
};

inline HoverSystem::HoverSystem(std::shared_ptr<Core::EntityManager> manager,
                                std::shared_ptr<GL::GraphicsSystem> graphicsSystem)
    : HoverSystem(manager, transformSystemOf(manager, graphicsSystem), [] { return glm::dvec2(cursorX, cursorY); },
                  ViewSource())
{
    m_graphicsSystem = std::move(graphicsSystem);
    if (GL::GraphicsSystem* graphics = m_graphicsSystem.get()) {
        // Read afresh every frame: the window is resized and the camera shaken meanwhile.
        m_view = [graphics] {
            HoverView view;
            view.windowSize = glm::vec2(static_cast<float>(graphics->m_windowSize[0]),
                                        static_cast<float>(graphics->m_windowSize[1]));
            view.worldScale = graphics->m_worldScale;
            view.cameraOffset = graphics->m_cameraOffset;
            return view;
        };
    }
}
