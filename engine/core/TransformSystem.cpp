/*
 * Computes world transforms by walking parent links recursively through component lookups. From
 * each parent it takes only the parts the child's DeriveComponent mask allows. The system does
 * nothing per phase. A Reader fetches the three containers once, and each compose walks the chain
 * with a budget of maxParentLinks links. When the budget runs out, the walk stops and the system
 * logs that entity once. The transform-related types are also registered here at static
 * initialisation.
 */
#include "engine/core/TransformSystem.h"

#include <cmath>
#include <utility>

#include "engine/core/Logger.h"
#include "engine/core/TypeRegistry.h"

namespace {

// The parts of a world transform a query asks for.
enum Part : unsigned { RotationPart = 1, ScalePart = 2, PositionPart = 4 };
// Reader::allParts is the literal 7, so the three bits here must stay 1, 2 and 4.
static_assert((RotationPart | ScalePart | PositionPart) == 7, "the reader's allParts names all three");

using WorldParts = TransformSystem::WorldTransform;

// Computes only the parts asked for, and asks the parent only for what the entity
// takes from it; a position needs all three parts of the parent. Each part is the
// same float expression, in the same order, as composing one part at a time.
WorldParts composeWorld(const TransformSystem::Lookups& containers, Core::EntityId id, unsigned parts,
                        std::size_t linksLeft, bool& chainTooLong) {
    const Transform* transform = containers.transforms.find(id);
    // An entity without a Transform still passes its parent's values through, adding rotation 0,
    // scale (1, 1) and position (0, 0) of its own.
    WorldParts world{0.0f, glm::vec2(1.0f, 1.0f), glm::vec2(0.0f, 0.0f)};
    if (transform != nullptr) {
        world = WorldParts{transform->m_rotation, transform->m_scale, transform->m_pos};
    }

    const ParentComponent* parent = containers.parents.find(id);
    if (parent == nullptr) {
        return world;
    }
    const DeriveComponent* derive = containers.derives.find(id);
    // A missing DeriveComponent gives the default mask, which takes all three parts.
    const char mask = derive != nullptr ? derive->m_derive : DeriveComponent{}.m_derive;
    const bool takesRotation = (parts & RotationPart) && (mask & DeriveComponent::Rotation);
    const bool takesScale = (parts & ScalePart) && (mask & DeriveComponent::Scale);
    const bool takesPosition = (parts & PositionPart) && (mask & DeriveComponent::Position);

    unsigned parentParts = 0;
    parentParts |= takesRotation ? RotationPart : 0u;
    parentParts |= takesScale ? ScalePart : 0u;
    // Placing a position needs the parent's rotation and scale as well as its position, so all
    // three are asked for.
    parentParts |= takesPosition ? (RotationPart | ScalePart | PositionPart) : 0u;
    if (parentParts == 0) {
        return world;
    }
    // With maxParentLinks 1024, the 1025th link is not followed: this entity's own values come
    // back unchanged and the flag reaches compose.
    if (linksLeft == 0) {
        chainTooLong = true;
        return world;
    }

    const WorldParts parentWorld = composeWorld(containers, parent->m_entity, parentParts, linksLeft - 1, chainTooLong);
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
        // With parent rotation pi/2 (cosine about 0, sine 1), local (1, 0) turns to about (0, -1)
        // before the parent's scale applies.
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

// Runs during static initialisation, so the types are in the registry before main starts.
[[maybe_unused]] const bool transformTypesRegistered = registerTransformTypes();

}  // namespace

// The base constructor binds all four containers, so building the system throws if any of them is
// not yet registered.
TransformSystem::TransformSystem(std::shared_ptr<Core::EntityManager> manager)
    : Core::System<ParentComponent, DeriveComponent, SubTexture, Transform>(std::move(manager)) {}

Core::SystemStatus TransformSystem::run(Core::Phase) {
    return Core::SystemStatus::Continue;
}

// The containers are looked up for every reader rather than bound with the system,
// so that a container registered after the system was built is still the one used.
TransformSystem::Reader::Reader(const TransformSystem& system)
    : m_system(&system),
      m_transforms(system.m_entityManager->getTable<Transform>()),
      m_parents(system.m_entityManager->getOrCreateTable<Core::ComponentTable<ParentComponent>>()),
      m_derives(system.m_entityManager->getTable<DeriveComponent>()),
      m_lookups{Core::ComponentLookup<Transform>(m_transforms.get()),
                Core::ComponentLookup<ParentComponent>(m_parents.get()),
                Core::ComponentLookup<DeriveComponent>(m_derives.get())} {}

TransformSystem::WorldTransform TransformSystem::Reader::compose(Core::EntityId id, unsigned parts) const {
    bool chainTooLong = false;
    // The flag may be set at any depth of the recursion but is read only after the whole walk
    // returns, so one query logs at most once.
    const WorldTransform world = composeWorld(m_lookups, id, parts, maxParentLinks, chainTooLong);
    if (chainTooLong) {
        m_system->reportOverlongChain(id);
    }
    return world;
}

TransformSystem::Reader TransformSystem::reader() const {
    return Reader(*this);
}

TransformSystem::WorldTransform TransformSystem::getWorldTransform(Core::EntityId id) const {
    // Going through world() lets an entity without a parent skip the walk.
    return Reader(*this).world(id);
}

float TransformSystem::getWorldRotation(Core::EntityId id) const {
    // Only the rotation bit is asked for, so only links whose mask takes rotation are followed;
    // the other fields keep the entity's own values.
    return Reader(*this).compose(id, RotationPart).rotation;
}

glm::vec2 TransformSystem::getWorldScale(Core::EntityId id) const {
    return Reader(*this).compose(id, ScalePart).scale;
}

glm::vec2 TransformSystem::getWorldPosition(Core::EntityId id) const {
    return Reader(*this).compose(id, PositionPart).position;
}

void TransformSystem::reportOverlongChain(Core::EntityId id) const {
    // insert returns false for an id already logged; the set is mutable because the queries are
    // const.
    if (!m_reportedChains.insert(id).second) {
        return;
    }
    logError.log("Parent links from entity ", id, " go on for more than ", maxParentLinks,
                 " links (a cycle?); the chain is cut there");
}
