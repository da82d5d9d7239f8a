#include "engine/core/TransformSystem.h"

#include <cmath>
#include <utility>

#include "engine/core/Logger.h"
#include "engine/core/TypeRegistry.h"

namespace {

// The parts of a world transform a query asks for.
enum Part : unsigned { RotationPart = 1, ScalePart = 2, PositionPart = 4 };

struct WorldParts {
    float rotation;
    glm::vec2 scale;
    glm::vec2 position;
};

struct Containers {
    std::shared_ptr<Core::ComponentContainer<Transform>> transforms;
    std::shared_ptr<Core::ComponentContainer<ParentComponent>> parents;
    std::shared_ptr<Core::ComponentContainer<DeriveComponent>> derives;
};

// Looked up at every query rather than bound once, so that a container registered
// after the system was built is still the one used.
Containers lookUpContainers(Core::EntityManager& manager) {
    return Containers{manager.getTable<Transform>(),
                      manager.getOrCreateTable<Core::ComponentTable<ParentComponent>>(),
                      manager.getTable<DeriveComponent>()};
}

// Computes only the parts asked for, and asks the parent only for what the entity
// takes from it; a position needs all three parts of the parent. Each part is the
// same float expression, in the same order, as composing one part at a time.
WorldParts composeWorld(const Containers& containers, Core::EntityId id, unsigned parts, std::size_t linksLeft,
                        bool& chainTooLong) {
    const std::optional<const Transform*> transform = std::as_const(*containers.transforms).get(id);
    WorldParts world{0.0f, glm::vec2(1.0f, 1.0f), glm::vec2(0.0f, 0.0f)};
    if (transform) {
        world = WorldParts{(*transform)->m_rotation, (*transform)->m_scale, (*transform)->m_pos};
    }

    const std::optional<const ParentComponent*> parent = std::as_const(*containers.parents).get(id);
    if (!parent) {
        return world;
    }
    const std::optional<const DeriveComponent*> derive = std::as_const(*containers.derives).get(id);
    const char mask = derive ? (*derive)->m_derive : DeriveComponent{}.m_derive;
    const bool takesRotation = (parts & RotationPart) && (mask & DeriveComponent::Rotation);
    const bool takesScale = (parts & ScalePart) && (mask & DeriveComponent::Scale);
    const bool takesPosition = (parts & PositionPart) && (mask & DeriveComponent::Position);

    unsigned parentParts = 0;
    parentParts |= takesRotation ? RotationPart : 0u;
    parentParts |= takesScale ? ScalePart : 0u;
    parentParts |= takesPosition ? (RotationPart | ScalePart | PositionPart) : 0u;
    if (parentParts == 0) {
        return world;
    }
    if (linksLeft == 0) {
        chainTooLong = true;
        return world;
    }

    const WorldParts parentWorld = composeWorld(containers, (*parent)->m_entity, parentParts, linksLeft - 1, chainTooLong);
    if (takesRotation) {
        world.rotation = world.rotation + parentWorld.rotation;
    }
    if (takesScale) {
        world.scale = glm::vec2(world.scale.x * parentWorld.scale.x, world.scale.y * parentWorld.scale.y);
    }
    if (takesPosition) {
        // The local position turned by minus the parent's rotation, then scaled, then moved.
        const float cosine = std::cos(parentWorld.rotation);
        const float sine = std::sin(parentWorld.rotation);
        const glm::vec2 local = world.position;
        glm::vec2 turned(cosine * local.x + sine * local.y, cosine * local.y - sine * local.x);
        turned = glm::vec2(turned.x * parentWorld.scale.x, turned.y * parentWorld.scale.y);
        world.position = turned + parentWorld.position;
    }
    return world;
}

// Registered here because every program that places entities links this file.
bool registerTransformTypes() {
    registerTypeMetaData<DeriveComponent>(
        "DeriveComponent", {memberMetaData<char>("m_derive", offsetof(DeriveComponent, m_derive))});
    registerTypeMetaData<ParentComponent>(
        "ParentComponent", {memberMetaData<Core::EntityId>("m_entity", offsetof(ParentComponent, m_entity))});
    registerTypeMetaData<SubTexture>("SubTexture",
                                     {memberMetaData<glm::vec2>("m_uv1", offsetof(SubTexture, m_uv1)),
                                      memberMetaData<glm::vec2>("m_uv2", offsetof(SubTexture, m_uv2)),
                                      memberMetaData<glm::vec2>("m_padding", offsetof(SubTexture, m_padding)),
                                      memberMetaData<glm::u16vec2>("index", offsetof(SubTexture, index))});
    registerTypeMetaData<Transform>("Transform",
                                    {memberMetaData<glm::vec2>("m_pos", offsetof(Transform, m_pos)),
                                     memberMetaData<glm::vec2>("m_scale", offsetof(Transform, m_scale)),
                                     memberMetaData<float>("m_rotation", offsetof(Transform, m_rotation))});
    return true;
}

[[maybe_unused]] const bool transformTypesRegistered = registerTransformTypes();

}  // namespace

TransformSystem::TransformSystem(std::shared_ptr<Core::EntityManager> manager)
    : Core::System<ParentComponent, DeriveComponent, SubTexture, Transform>(std::move(manager)) {}

Core::SystemStatus TransformSystem::run(Core::Phase) {
    return Core::SystemStatus::Continue;
}

float TransformSystem::getWorldRotation(Core::EntityId id) const {
    bool chainTooLong = false;
    const float rotation =
        composeWorld(lookUpContainers(*m_entityManager), id, RotationPart, maxParentLinks, chainTooLong).rotation;
    if (chainTooLong) {
        reportOverlongChain(id);
    }
    return rotation;
}

glm::vec2 TransformSystem::getWorldScale(Core::EntityId id) const {
    bool chainTooLong = false;
    const glm::vec2 scale =
        composeWorld(lookUpContainers(*m_entityManager), id, ScalePart, maxParentLinks, chainTooLong).scale;
    if (chainTooLong) {
        reportOverlongChain(id);
    }
    return scale;
}

glm::vec2 TransformSystem::getWorldPosition(Core::EntityId id) const {
    bool chainTooLong = false;
    const glm::vec2 position =
        composeWorld(lookUpContainers(*m_entityManager), id, PositionPart, maxParentLinks, chainTooLong).position;
    if (chainTooLong) {
        reportOverlongChain(id);
    }
    return position;
}

void TransformSystem::reportOverlongChain(Core::EntityId id) const {
    if (!m_reportedChains.insert(id).second) {
        return;
    }
    logError.log("Parent links from entity ", id, " go on for more than ", maxParentLinks,
                 " links (a cycle?); the chain is cut there");
}
