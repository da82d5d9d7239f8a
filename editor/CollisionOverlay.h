// A debugging view of the collision shapes: while enabled, every rectangle collider is
// outlined with the debug rectangle material on the line mesh and every circle collider
// drawn with the debug circle material on the quad, at the entity's own Transform
// position, in the scene itself. Disabled colliders are drawn too. The toolbar's
// "Collision Overlay" toggle sets m_enabled; it starts off.
#pragma once

#include <memory>
#include <optional>

#include "editor/EditorRenderer.h"
#include "engine/core/System.h"
#include "engine/core/Transform.h"
#include "engine/services/gl/Mesh.h"
#include "engine/services/physics/Collider.h"

class ArchetypeManager;

// Marks the overlays of the editor's game view.
class GameRenderWindowOverlay {};

class GameRenderCollisionOverlay : public Core::System<ColliderCircle, ColliderRect, Transform>,
                                   public GameRenderWindowOverlay {
public:
    GameRenderCollisionOverlay(std::shared_ptr<Core::EntityManager> entities, std::shared_ptr<ArchetypeManager> archetypes);

    // Phase 1 loads the materials and meshes; phase 3 adds the outlines while enabled.
    Core::SystemStatus run(Core::Phase phase) override;
    const char* name() const override { return "Collision Overlay"; }

    // Reads "Data/collisionOverlayArchetypes.json", loads "collisionOverlayScene.json" and
    // takes its "DebugCircleMaterial" and "DebugRectMaterial" and the meshes "BasicMesh" and
    // "BasicLineMesh" of "baseScene.json=BasicMeshPackage". A data error is logged and
    // leaves the overlay drawing nothing; the editor goes on without it.
    void loadResources();
    void update();
    bool loaded() const { return m_circleMaterial && m_rectMaterial && m_circleMesh && m_rectMesh; }

    bool m_enabled = false;
    std::shared_ptr<ArchetypeManager> m_archetypes;
    std::shared_ptr<EditorGL::Material> m_circleMaterial;
    std::shared_ptr<EditorGL::Material> m_rectMaterial;
    std::optional<GL::MeshHandle> m_circleMesh;
    std::optional<GL::MeshHandle> m_rectMesh;
};
