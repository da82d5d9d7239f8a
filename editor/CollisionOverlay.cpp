/*
 * Draws the collider shapes as instances on two debug materials. The AfterFirstLoad phase loads
 * the resources once. Each Update while m_enabled is set adds one instance per rectangle or circle
 * collider that has a Transform. loaded() requires all four resources, so a failed load leaves
 * update returning at once.
 */
#include "editor/CollisionOverlay.h"

#include <exception>
#include <stdexcept>
#include <string>

#include "engine/core/Logger.h"
#include "engine/data/ArchetypeManager.h"

namespace {

// The name the overlay scene is registered under; the error message of overlayMaterial uses it
// too.
constexpr const char* overlayScene = "collisionOverlayScene.json";

// Fetches a named scene object as a material. A missing name throws runtime_error, and any_cast
// throws bad_any_cast on a wrong type; loadResources catches both as std::exception.
std::shared_ptr<EditorGL::Material> overlayMaterial(Scene& scene, const std::string& name) {
    const auto found = scene.m_objects.find(name);
    if (found == scene.m_objects.end()) {
        throw std::runtime_error("Could not find " + name + " in " + overlayScene);
    }
    return std::any_cast<std::shared_ptr<EditorGL::Material>>(found->second);
}

// Copies the handle out of the mesh map, or throws when the name is absent.
GL::MeshHandle packageMesh(const GL::MeshMap& meshes, const std::string& name) {
    const auto found = meshes.find(name);
    if (found == meshes.end()) throw std::runtime_error("The base mesh package has no mesh " + name);
    return found->second;
}

}  // namespace

GameRenderCollisionOverlay::GameRenderCollisionOverlay(std::shared_ptr<Core::EntityManager> entities,
                                                       std::shared_ptr<ArchetypeManager> archetypes)
    : Core::System<ColliderCircle, ColliderRect, Transform>(std::move(entities)), m_archetypes(std::move(archetypes)) {}

Core::SystemStatus GameRenderCollisionOverlay::run(Core::Phase phase) {
    if (phase == Core::Phases::AfterFirstLoad) loadResources();
    if (phase == Core::Phases::Update && m_enabled) update();
    return Core::SystemStatus::Continue;
}

void GameRenderCollisionOverlay::loadResources() {
    try {
        m_archetypes->loadArchetypeFile("Data/collisionOverlayArchetypes.json");
        // The file path and the registered scene name differ here, unlike the cheat keys, which
        // use the path for both.
        const auto scene =
            m_archetypes->loadScene(m_archetypes, "Data/collisionOverlayScene.json", overlayScene, false);
        m_circleMaterial = overlayMaterial(*scene, "DebugCircleMaterial");
        m_rectMaterial = overlayMaterial(*scene, "DebugRectMaterial");
        // This dereferences the mesh package of the base scene without a check, so that scene
        // object must already exist when this phase runs.
        const GL::MeshMap& meshes = *m_archetypes->getSceneObject<GL::MeshMap>("baseScene.json=BasicMeshPackage");
        m_circleMesh = packageMesh(meshes, "BasicMesh");
        m_rectMesh = packageMesh(meshes, "BasicLineMesh");
    } catch (const std::exception& error) {
        // A later step can throw after earlier members were set; all four are cleared so the
        // overlay is either fully loaded or not loaded.
        m_circleMaterial.reset();
        m_rectMaterial.reset();
        m_circleMesh.reset();
        m_rectMesh.reset();
        logError.log("Collision overlay not available: ", error.what());
    }
}

void GameRenderCollisionOverlay::update() {
    if (!loaded()) return;
    auto& transforms = table<Transform>();
    table<ColliderRect>().forEach([&](Core::EntityId id, ColliderRect& rect) {
        const auto transform = transforms.get(id);
        if (!transform) return false;  // no place to draw it at
        EditorGL::InstanceData record;
        record.x = (*transform)->m_pos.x;
        record.y = (*transform)->m_pos.y;
        // A rectangle's instance scale is its width and height as they are, and no rotation is
        // set.
        record.scaleX = rect.m_wh.x;
        record.scaleY = rect.m_wh.y;
        m_rectMaterial->addInstance(*m_rectMesh, record);
        return false;
    });
    table<ColliderCircle>().forEach([&](Core::EntityId id, ColliderCircle& circle) {
        const auto transform = transforms.get(id);
        if (!transform) return false;
        EditorGL::InstanceData record;
        record.x = (*transform)->m_pos.x;
        record.y = (*transform)->m_pos.y;
        record.rotation = (*transform)->m_rotation;
        // The circle is scaled by its diameter, so radius 0.5 gives a 1.0 by 1.0 instance, and it
        // takes the entity's rotation.
        record.scaleX = circle.radius * 2.0f;
        record.scaleY = circle.radius * 2.0f;
        m_circleMaterial->addInstance(*m_circleMesh, record);
        return false;
    });
}
