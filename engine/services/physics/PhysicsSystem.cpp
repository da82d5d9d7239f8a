#include "engine/services/physics/PhysicsSystem.h"

#include "engine/core/MessageSystem.h"
#include "engine/core/TimeChannels.h"
#include "engine/data/NameComponent.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include <glm/common.hpp>

namespace {

constexpr std::uint32_t noEntry = ~std::uint32_t{0};
// The room a body is given around its way through a step for the pushes of its contacts,
// as a share of its half width. A circle pushed off another of its size moves by at most
// its radius squared, within this room up to a radius of a quarter unit; a body pushed
// further becomes a stray, which costs time, not results.
constexpr float pushRoom = 0.25f;
// Half the width of a shape, the most a push out of a rectangle moves it.
float reachOf(const ColliderShape& form)
{
    return form.form == ColliderShape::Form::Circle ? std::fabs(form.radius)
                                                    : std::max(std::fabs(form.size.x), std::fabs(form.size.y)) / 2.0f;
}

// How many gatherings a grid is kept through before it is built anew.
constexpr int stepsAGridIsKept = 30;

template<class T>
std::shared_ptr<Core::ComponentContainer<T>> findContainer(const Core::EntityManager& manager)
{
    return std::static_pointer_cast<Core::ComponentContainer<T>>(manager.findTable(Core::typeHashOf<T>()));
}

// A search's lists hold a few entries: sorting them in place beats the call of a general sort.
void sortAscending(std::vector<std::uint32_t>& list)
{
    constexpr std::size_t shortList = 16;
    if (list.size() > shortList) {
        std::sort(list.begin(), list.end());
        return;
    }
    for (std::size_t at = 1; at < list.size(); ++at) {
        const std::uint32_t value = list[at];
        std::size_t to = at;
        for (; to > 0 && list[to - 1] > value; --to) {
            list[to] = list[to - 1];
        }
        list[to] = value;
    }
}

} // namespace

PhysicsSystem::PhysicsSystem(std::shared_ptr<Core::EntityManager> manager,
                             std::shared_ptr<TransformSystem> transformSystem,
                             std::shared_ptr<ColliderSystem> colliderSystem,
                             std::shared_ptr<MessageSystem> messageSystem)
    : Core::System<PhysicComponent, Transform>(std::move(manager)), m_transformSystem(std::move(transformSystem)),
      m_colliderSystem(std::move(colliderSystem)), m_messageSystem(std::move(messageSystem))
{
}

Core::SystemStatus PhysicsSystem::run(Core::Phase phase)
{
    if (phase == Core::Phases::Update) {
        Update(static_cast<float>(getDeltaTime(0)));
    }
    return Core::SystemStatus::Continue;
}

void PhysicsSystem::Update(float dt)
{
    if (dt == 0.0f) {
        return;
    }
    // Every message this step posts goes through one burst of the queue, closed however the
    // step ends.
    struct CloseBurst {
        std::optional<MessageSystem::PostBurst>& burst;
        ~CloseBurst() { burst.reset(); }
    } closeBurst{m_burst};
    m_names = findContainer<NameComponent>(*entityManager());
    m_nameLookup = Core::ComponentLookup<NameComponent>(m_names.get());
    gatherQueuedPairs();
    gatherWorld(dt, std::nullopt);
    m_order.clear();
    for (const Placed& body : m_bodies) {
        m_order.push_back(body.id);
    }
    for (Core::EntityId id : m_order) {
        stepBody(id, dt);
    }
    postColliderContacts();
    expireMessages();
    m_bodies.clear();
    m_obstacles.clear();
    m_names.reset();
    m_nameLookup = Core::ComponentLookup<NameComponent>();
}

void PhysicsSystem::gatherWorld(float dt, std::optional<Core::EntityId> stepping)
{
    m_bodies.clear();
    m_bodyStates.clear();
    m_obstacles.clear();
    const Core::ComponentLookup<Transform> transforms(&table<Transform>());
    ColliderSystem& colliders = *m_colliderSystem;
    const Core::ComponentLookup<ColliderCircle> circles(&colliders.table<ColliderCircle>());
    const Core::ComponentLookup<ColliderRect> rectangles(&colliders.table<ColliderRect>());
    const Core::ComponentLookup<ColliderEllipse> ellipses(&colliders.table<ColliderEllipse>());
    // ColliderSystem::getCollider on the bound containers.
    const auto colliderOf = [&](Core::EntityId id) -> Collider* {
        if (ColliderCircle* circle = circles.find(id)) {
            return circle;
        }
        if (ColliderRect* rectangle = rectangles.find(id)) {
            return rectangle;
        }
        return ellipses.find(id);
    };
    // Every id below the store's next one starts the step unfiled. Only the entries filed
    // last time are cleared, so a step costs what is alive, not the highest id ever used.
    const Filed unfiled{noEntry, noEntry, noEntry};
    m_filed.resize(static_cast<std::size_t>(entityManager()->nextId()), unfiled);
    for (const Core::EntityId id : m_filedIds) {
        if (id < m_filed.size()) {
            m_filed[id] = unfiled;
        }
    }
    m_filedIds.clear();
    const auto filed = [this](Core::EntityId id) -> Filed* {
        if (id >= m_filed.size()) {
            return nullptr;
        }
        m_filedIds.push_back(id);
        return &m_filed[id];
    };

    table<PhysicComponent>().each([&](Core::EntityId id, PhysicComponent& body) {
        if (Transform* transform = transforms.find(id)) {
            Collider* shape = colliderOf(id);
            if (Filed* entry = filed(id)) {
                entry->body = static_cast<std::uint32_t>(m_bodies.size());
            }
            m_bodies.push_back({id, &body, nullptr, shape, transform, shape ? shapeOf(*shape) : ColliderShape()});
            m_bodyStates.push_back({id, transform->m_pos, m_bodies.back().form, static_cast<std::int32_t>(body.type),
                                    shape != nullptr && shape->enable, shape != nullptr && shape->mobile, false,
                                    false});
        }
        return false;
    });
    // Obstacles that testObstacles would pass over whatever happens in the step are left out:
    // a body's collider, or a trigger (flags no step changes), or a collider without a shape.
    const auto canPush = [](const Collider& own) { return !own.physics && !own.noResolve; };
    const auto bodyOf = [&](const Filed* entry) {
        return entry != nullptr && entry->body != noEntry ? m_bodies[entry->body].body : nullptr;
    };
    colliders.table<ColliderRect>().each([&](Core::EntityId id, ColliderRect& rectangle) {
        if (!canPush(rectangle)) {
            return false;
        }
        Transform* transform = transforms.find(id);
        Collider* shape = colliderOf(id);
        if (transform != nullptr && shape != nullptr) {
            Filed* entry = filed(id);
            if (entry != nullptr) {
                entry->rectangle = static_cast<std::uint32_t>(m_obstacles.size());
            }
            m_obstacles.push_back({id, bodyOf(entry), &rectangle, shape, transform, shapeOf(*shape)});
        }
        return false;
    });
    colliders.table<ColliderCircle>().each([&](Core::EntityId id, ColliderCircle& circle) {
        if (!canPush(circle)) {
            return false;
        }
        if (Transform* transform = transforms.find(id)) {
            Filed* entry = filed(id);
            if (entry != nullptr) {
                entry->circle = static_cast<std::uint32_t>(m_obstacles.size());
            }
            m_obstacles.push_back({id, bodyOf(entry), &circle, &circle, transform, shapeOf(circle)});
        }
        return false;
    });

    if (!m_broadPhase) {
        return;
    }
    fileGrid(m_obstacleGrid, m_obstacles);
    sweepBodies(dt, stepping);
}

void PhysicsSystem::sweepBodies(float dt, std::optional<Core::EntityId> stepping)
{
    // A body yet to move takes the room between where it stands and where its own move
    // will take it (the arena only holds it back along that way); a body that has moved
    // stays where it is. Around that, room for the small pushes of contacts, and for a push
    // out of each obstacle it may meet there (by at most its own half width). Whatever
    // takes a body further (a push by a rectangle body, a bounce before its move, data set
    // beyond the arena) makes it a stray.
    m_sweeps.clear();
    m_strays.clear();
    // Obstacles that are no bodies stay where they are through the step.
    m_obstaclesStill = std::none_of(m_obstacles.begin(), m_obstacles.end(),
                                    [](const Placed& obstacle) { return obstacle.body != nullptr; });
    for (const Placed& placed : m_bodies) {
        const glm::vec2 position = placed.transform->m_pos;
        std::optional<BodyGrid::Box> box = BodyGrid::boxOf(placed.form, position);
        if (box && (!stepping || placed.id > *stepping)) {
            const PhysicComponent& body = *placed.body;
            const glm::vec2 velocity = body.m_vel + body.m_accel * dt;
            const glm::vec2 moved(position.x + velocity.x * dt, position.y + velocity.y * dt);
            if (const std::optional<BodyGrid::Box> end = BodyGrid::boxOf(placed.form, moved)) {
                box = BodyGrid::Box{glm::min(box->low, end->low), glm::max(box->high, end->high)};
            }
        }
        if (box) {
            const float reach = reachOf(placed.form);
            const BodyGrid::Box pushed{box->low - glm::vec2(reach), box->high + glm::vec2(reach)};
            float obstacles = 0.0f;
            const BodyGrid& grid = m_obstacleGrid.grid;
            grid.forEachCandidate(grid.cellsOf(pushed), [&](std::uint32_t index) {
                const BodyGrid::Entry& obstacle = grid.entry(index);
                const std::optional<BodyGrid::Box> obstacleBox = BodyGrid::boxOf(obstacle.shape, obstacle.position);
                obstacles += obstacleBox && BodyGrid::mayTouch(pushed, *obstacleBox) ? 1.0f : 0.0f;
            });
            const glm::vec2 slack(reach * (pushRoom + obstacles));
            box = BodyGrid::Box{box->low - slack, box->high + slack};
            m_bodyStates[m_sweeps.size()].clearOfObstacles = obstacles == 0.0f && m_obstaclesStill;
        }
        m_sweeps.push_back(box);
    }
    m_sweepPairs.build(m_sweeps);
}

bool PhysicsSystem::withinSweep(std::uint32_t index, glm::vec2 position) const
{
    const std::optional<BodyGrid::Box>& sweep = m_sweeps[index];
    const std::optional<BodyGrid::Box> box = BodyGrid::boxOf(m_bodyStates[index].form, position);
    // Written so that a NaN anywhere answers false.
    return sweep && box && box->low.x >= sweep->low.x && box->low.y >= sweep->low.y &&
           box->high.x <= sweep->high.x && box->high.y <= sweep->high.y;
}

void PhysicsSystem::markStray(std::uint32_t index)
{
    BodyState& state = m_bodyStates[index];
    if (state.stray) {
        return;
    }
    state.stray = true;
    m_strays.insert(std::upper_bound(m_strays.begin(), m_strays.end(), index), index);
}

void PhysicsSystem::noteMoved(std::uint32_t index)
{
    BodyState& state = m_bodyStates[index];
    state.position = m_bodies[index].transform->m_pos;
    if (!state.stray && state.form.form != ColliderShape::Form::None && !withinSweep(index, state.position)) {
        markStray(index);
    }
}

void PhysicsSystem::fileGrid(FiledGrid& filed, const std::vector<Placed>& placed)
{
    // The same entities with the same shapes, in the same order: the grid is kept and only
    // what moved since is moved in it. It is built anew now and then all the same, since
    // its cells are sized and placed for where the entities stood when it was built.
    const auto sameEntry = [&filed](const Placed& entry, std::size_t index) {
        const ColliderShape& shape = filed.grid.entry(static_cast<std::uint32_t>(index)).shape;
        return filed.ids[index] == entry.id && shape.form == entry.form.form && shape.radius == entry.form.radius &&
               shape.size == entry.form.size;
    };
    bool same = filed.steps < stepsAGridIsKept && filed.ids.size() == placed.size();
    for (std::size_t index = 0; same && index < placed.size(); ++index) {
        same = sameEntry(placed[index], index);
    }
    if (same) {
        ++filed.steps;
        for (std::size_t index = 0; index < placed.size(); ++index) {
            filed.grid.move(static_cast<std::uint32_t>(index), placed[index].transform->m_pos);
        }
        return;
    }
    m_entries.clear();
    filed.ids.clear();
    for (const Placed& entry : placed) {
        m_entries.push_back({static_cast<std::uint32_t>(m_entries.size()), entry.transform->m_pos, entry.form});
        filed.ids.push_back(entry.id);
    }
    filed.grid.build(m_entries);
    filed.steps = 0;
}

void PhysicsSystem::refile(Core::EntityId id)
{
    if (!m_broadPhase || id >= m_filed.size()) {
        return;
    }
    const Filed& entry = m_filed[id];
    if (entry.body != noEntry) {
        noteMoved(entry.body);
    }
    for (const std::uint32_t index : {entry.rectangle, entry.circle}) {
        if (index != noEntry) {
            m_obstacleGrid.grid.move(index, m_obstacles[index].transform->m_pos);
        }
    }
}

void PhysicsSystem::refileIfMoved(const Placed& other, glm::vec2 was)
{
    // Most contacts move only the body searching; the other is filed again when it moved.
    if (std::memcmp(&was, &other.transform->m_pos, sizeof was) != 0) {
        refile(other.id);
    }
}

void PhysicsSystem::stepBody(Core::EntityId id, float dt)
{
    if (id >= m_filed.size() || m_filed[id].body == noEntry) {
        return;
    }
    Placed& self = m_bodies[m_filed[id].body];
    PhysicComponent& body = *self.body;
    glm::vec2& position = self.transform->m_pos;
    body.m_pPos = position;
    // The new velocity already moves the body in this step.
    body.m_vel += body.m_accel * dt;
    position.x += body.m_vel.x * dt;
    position.y += body.m_vel.y * dt;

    if (body.type == Projectile &&
        (std::fabs(position.x) > Arena::ProjectileHalfWidth || std::fabs(position.y) > Arena::ProjectileHalfHeight)) {
        entityManager()->destroyEntity(id);
        // Its components (and those of any entity it owned) are gone: the pointers
        // gathered for this step are gathered again.
        gatherWorld(dt, id);
        return;
    }

    Collider* collider = self.shape;
    if (collider == nullptr) {
        refile(id);
        return;
    }
    if (body.type == ArenaBody) {
        keepInArena(body, *collider, position);
    }
    if (collider->enable && !collider->noResolve) {
        // The body's record follows its moves once its contacts are done: no search of its
        // own reads it, and no other search runs meanwhile.
        testBodies(self);
        testObstacles(self);
    }
    refile(id);
}

void PhysicsSystem::keepInArena(PhysicComponent& body, const Collider& collider, glm::vec2& position)
{
    if (isRectangleShape(collider)) {
        // Only type 1 is an arena rectangle; other rectangle types have no arena rule.
        if (collider.type != 1) {
            return;
        }
        const glm::vec2 half = rectangleSizeOf(collider).value_or(glm::vec2(0.0f)) / 2.0f;
        // Held only once the whole rectangle is outside, so a wide body may hang
        // over the edge; its velocity is left alone.
        if (std::fabs(position.x) - half.x > Arena::RectangleHalfWidth) {
            position.x = position.x > 0.0f ? Arena::RectangleHalfWidth - half.x : -Arena::RectangleHalfWidth + half.x;
        }
        if (std::fabs(position.y) - half.y > Arena::RectangleHalfHeight) {
            position.y =
                position.y > 0.0f ? Arena::RectangleHalfHeight - half.y : -Arena::RectangleHalfHeight + half.y;
        }
        return;
    }
    const std::optional<float> radius = circleRadiusOf(collider);
    if (!radius) {
        return;
    }
    // The motion along an axis is stopped only when that axis hits a wall: a body
    // standing clear of the walls keeps moving up and down.
    if (position.y + *radius > Arena::Top) {
        position.y = Arena::Top - *radius;
        body.m_vel.y = 0.0f;
        body.m_accel.y = 0.0f;
    } else if (position.y - *radius < Arena::Bottom) {
        position.y = Arena::Bottom + *radius;
        body.m_vel.y = 0.0f;
        body.m_accel.y = 0.0f;
    }
    if (std::fabs(position.x) + *radius > Arena::HalfWidth) {
        position.x = position.x > 0.0f ? Arena::HalfWidth - *radius : -Arena::HalfWidth + *radius;
        body.m_vel.x = 0.0f;
        body.m_accel.x = 0.0f;
    }
}

template<class Touch>
void PhysicsSystem::searchGrid(const BodyGrid& grid, const Placed& self, Touch&& touch)
{
    // The entries of the cells the body's box covers, in ascending index as the walk over
    // every entry would go, each tested where the body stands when the walk reaches it; the
    // shape and position the grid keeps are tested before touch reaches into the
    // components. A contact may move the body and the other: when the body changed cells
    // or some entry was filed again, the rest of the walk takes the entries anew.
    const auto cellsNow = [&]() -> std::optional<BodyGrid::Cells> {
        const std::optional<BodyGrid::Box> box = BodyGrid::boxOf(self.form, self.transform->m_pos);
        return box ? std::optional<BodyGrid::Cells>(grid.cellsOf(*box)) : std::nullopt;
    };
    const auto overlaps = [&](std::uint32_t index) {
        const BodyGrid::Entry& other = grid.entry(index);
        return shapesOverlap(self.form, other.shape, self.transform->m_pos, other.position);
    };
    // The candidates from index `from` on, in no order.
    const auto gather = [&](const BodyGrid::Cells& cells, std::uint32_t from) {
        m_candidates.clear();
        grid.forEachCandidate(cells, [&](std::uint32_t index) {
            if (index >= from) {
                m_candidates.push_back(index);
            }
        });
    };
    std::optional<BodyGrid::Cells> cells = cellsNow();
    if (!cells) {
        return;
    }
    gather(*cells, 0);
    std::uint64_t filing = grid.changes();
    for (;;) {
        // Until its first contact the body stands still, so the walk begins at the least
        // index it overlaps; most searches overlap nothing and need no order at all.
        std::uint32_t first = noEntry;
        for (const std::uint32_t index : m_candidates) {
            if (index < first && overlaps(index)) {
                first = index;
            }
        }
        if (first == noEntry) {
            return;
        }
        // The walk never goes back: the entries below the first are dropped before the sort.
        std::size_t kept = 0;
        for (const std::uint32_t index : m_candidates) {
            m_candidates[kept] = index;
            kept += index >= first ? 1 : 0;
        }
        m_candidates.resize(kept);
        sortAscending(m_candidates);
        bool gatheredAgain = false;
        for (auto at = m_candidates.begin(); at != m_candidates.end(); ++at) {
            const std::uint32_t index = *at;
            if (!overlaps(index) || !touch(index)) {
                continue;
            }
            std::optional<BodyGrid::Cells> now = cellsNow();
            if (grid.changes() != filing || now != cells) {
                cells = now;
                filing = grid.changes();
                if (!cells) {
                    return;
                }
                gather(*cells, index + 1);
                gatheredAgain = true;
                break;
            }
        }
        if (!gatheredAgain) {
            return;
        }
    }
}

void PhysicsSystem::testBodies(Placed& self)
{
    const ColliderShape& form = self.form;
    if (!m_broadPhase) {
        for (const Placed& other : m_bodies) {
            touchBody(self, form, other);
        }
        return;
    }
    if (form.form == ColliderShape::Form::None) {
        return;
    }
    // The bodies in ascending index, as the walk over every body would go, that may stand
    // where this one does: those whose room overlaps its room, while it keeps to it, and
    // the strays. Each is tested where both stand when the walk reaches it.
    const std::uint32_t selfIndex = m_filed[self.id].body;
    const glm::vec2& position = self.transform->m_pos;
    std::uint32_t from = 0;
    if (!withinSweep(selfIndex, position)) {
        markStray(selfIndex);
    }
    if (!m_bodyStates[selfIndex].stray && m_sweepPairs.complete()) {
        // Only the body and the other of a contact move in it, both passed already: the
        // strays of the walk are those of its start.
        m_walkedStrays = m_strays;
        const SweepPairs::List list = m_sweepPairs.touching(selfIndex);
        const std::uint32_t* listed = list.begin();
        auto stray = m_walkedStrays.cbegin();
        for (;;) {
            const std::uint32_t nextListed = listed != list.end() ? *listed : noEntry;
            const std::uint32_t nextStray = stray != m_walkedStrays.cend() ? *stray : noEntry;
            const std::uint32_t index = std::min(nextListed, nextStray);
            if (index == noEntry) {
                return;
            }
            listed += nextListed == index ? 1 : 0;
            stray += nextStray == index ? 1 : 0;
            if (index == selfIndex || !touchListedBody(self, selfIndex, index)) {
                continue;
            }
            if (!withinSweep(selfIndex, position)) {
                markStray(selfIndex);
                from = index + 1;
                break;
            }
        }
    }
    // A stray, or any body when the bodies are heaped too densely for lists: the bodies
    // whose room overlaps some room around where it stands (half its width, so that a heap
    // of pushes is needed to leave it), asked again once a contact moves it out of that,
    // and the strays.
    const glm::vec2 room(reachOf(form));
    for (;;) {
        const std::optional<BodyGrid::Box> box = BodyGrid::boxOf(form, position);
        if (!box) {
            return;
        }
        const BodyGrid::Box around{box->low - room, box->high + room};
        m_candidates.clear();
        m_sweepPairs.appendTouching(around, m_candidates);
        m_candidates.insert(m_candidates.end(), m_strays.begin(), m_strays.end());
        std::sort(m_candidates.begin(), m_candidates.end());
        m_candidates.erase(std::unique(m_candidates.begin(), m_candidates.end()), m_candidates.end());
        bool movedOut = false;
        for (auto at = std::lower_bound(m_candidates.begin(), m_candidates.end(), from); at != m_candidates.end();
             ++at) {
            if (*at == selfIndex || !touchListedBody(self, selfIndex, *at)) {
                continue;
            }
            from = *at + 1;
            const std::optional<BodyGrid::Box> now = BodyGrid::boxOf(form, position);
            // Written so that a NaN anywhere asks again.
            movedOut = !(now && now->low.x >= around.low.x && now->low.y >= around.low.y &&
                         now->high.x <= around.high.x && now->high.y <= around.high.y);
            if (movedOut) {
                break;
            }
        }
        if (!movedOut) {
            return;
        }
    }
}

bool PhysicsSystem::touchListedBody(Placed& self, std::uint32_t selfIndex, std::uint32_t index)
{
    // touchBody, with the other's shape, position, flags and type taken from its record.
    // Its components are reached only for a contact that needs them.
    Collider& collider = *self.shape;
    BodyState& other = m_bodyStates[index];
    glm::vec2& position = self.transform->m_pos;
    if (!collider.enable || !other.enable || !shapesOverlap(self.form, other.form, position, other.position)) {
        return false;
    }
    const std::int32_t type = self.body->type;
    // The most common contact, two mobile circles of one kind, only pushes the searching
    // body away (resolveContact's first case).
    using Form = ColliderShape::Form;
    if (self.form.form == Form::Circle && other.form.form == Form::Circle && collider.mobile && other.mobile &&
        type == other.type) {
        position = ColliderSystem::pushedAway(self.form.radius, position, other.position);
    } else {
        const Placed& placed = m_bodies[index];
        const glm::vec2 otherWas = placed.transform->m_pos;
        resolveContact(self, placed);
        refileIfMoved(placed, otherWas);
    }
    reportContact(self.id, other.id, type, other.type);
    // A projectile does its harm once: the first body it meets disarms it.
    if (type == Projectile) {
        collider.enable = false;
        m_bodyStates[selfIndex].enable = false;
    }
    if (other.type == Projectile) {
        m_bodies[index].shape->enable = false;
        other.enable = false;
    }
    return true;
}

bool PhysicsSystem::touchBody(Placed& self, const ColliderShape& form, const Placed& other)
{
    // collide() on the shapes taken for this step; the flags are read live, as a
    // projectile is disarmed during the pass.
    Collider& collider = *self.shape;
    if (other.id == self.id || other.shape == nullptr || !collider.enable || !other.shape->enable ||
        !shapesOverlap(form, other.form, self.transform->m_pos, other.transform->m_pos)) {
        return false;
    }
    resolveContact(self, other);
    reportContact(self.id, other.id, self.body->type, other.body->type);
    // A projectile does its harm once: the first body it meets disarms it.
    if (self.body->type == Projectile) {
        collider.enable = false;
    }
    if (other.body->type == Projectile && other.shape != nullptr) {
        other.shape->enable = false;
    }
    return true;
}

void PhysicsSystem::testObstacles(Placed& self)
{
    const ColliderShape& form = self.form;
    if (!m_broadPhase) {
        for (const Placed& obstacle : m_obstacles) {
            if (touchObstacle(self, form, obstacle)) {
                refile(self.id);
                refile(obstacle.id);
            }
        }
        return;
    }
    // A body in its room, which no obstacle reaches, meets none.
    const std::uint32_t selfIndex = m_filed[self.id].body;
    if (m_bodyStates[selfIndex].clearOfObstacles && withinSweep(selfIndex, self.transform->m_pos)) {
        return;
    }
    searchGrid(m_obstacleGrid.grid, self, [&](std::uint32_t index) {
        const Placed& obstacle = m_obstacles[index];
        const glm::vec2 obstacleWas = obstacle.transform->m_pos;
        if (!touchObstacle(self, form, obstacle)) {
            return false;
        }
        refileIfMoved(obstacle, obstacleWas);
        return true;
    });
}

bool PhysicsSystem::touchObstacle(Placed& self, const ColliderShape& form, const Placed& obstacle)
{
    const Collider& own = *obstacle.own;
    const Collider& collider = *self.shape;
    if (obstacle.id == self.id || own.physics || own.noResolve || !own.enable || obstacle.shape == nullptr ||
        !collider.enable || !obstacle.shape->enable ||
        !shapesOverlap(form, obstacle.form, self.transform->m_pos, obstacle.transform->m_pos)) {
        return false;
    }
    resolveContact(self, obstacle);
    reportContact(self.id, obstacle.id, self.body->type, 0);
    return true;
}

void PhysicsSystem::resolveContact(Core::EntityId a, Core::EntityId b)
{
    const auto placed = [this](Core::EntityId id) {
        std::optional<Transform*> transform = table<Transform>().get(id);
        std::optional<PhysicComponent*> body = table<PhysicComponent>().get(id);
        Collider* shape = m_colliderSystem->getCollider(id);
        return Placed{id, body ? *body : nullptr, shape, shape, transform ? *transform : nullptr,
                      shape ? shapeOf(*shape) : ColliderShape()};
    };
    const Placed placedA = placed(a);
    const Placed placedB = placed(b);
    if (placedA.shape == nullptr || placedB.shape == nullptr || placedA.transform == nullptr ||
        placedB.transform == nullptr) {
        return;
    }
    resolveContact(placedA, placedB);
}

void PhysicsSystem::resolveContact(const Placed& a, const Placed& b)
{
    Collider& colliderA = *a.shape;
    Collider& colliderB = *b.shape;
    PhysicComponent* bodyA = a.body;
    PhysicComponent* bodyB = b.body;
    const bool arenaBodyA = bodyA != nullptr && bodyA->type == ArenaBody;
    const bool arenaBodyB = bodyB != nullptr && bodyB->type == ArenaBody;
    const bool rectangleA = isRectangleShape(colliderA);
    const bool rectangleB = isRectangleShape(colliderB);
    const glm::vec2 still(0.0f, 0.0f);

    if (rectangleA && rectangleB) {
        return;
    }
    if (rectangleA) {
        if (arenaBodyB) {
            const glm::vec2 normal = ColliderSystem::pushCircleOutOfRect(static_cast<const ColliderRect&>(colliderA),
                                                                         a.transform->m_pos, colliderB,
                                                                         b.transform->m_pos);
            if (normal != still) {
                bodyB->bounce(normal);
            }
        }
        return;
    }
    if (rectangleB) {
        if (arenaBodyA) {
            const glm::vec2 normal = ColliderSystem::pushCircleOutOfRect(static_cast<const ColliderRect&>(colliderB),
                                                                         b.transform->m_pos, colliderA,
                                                                         a.transform->m_pos);
            if (normal != still) {
                bodyA->bounce(normal);
            }
        }
        return;
    }

    glm::vec2& positionA = a.transform->m_pos;
    const glm::vec2& positionB = b.transform->m_pos;
    // Two mobile circles never bounce, so their separations are not worked out: A is pushed
    // away, and bodies of different kinds exchange their velocities.
    if (colliderA.mobile && colliderB.mobile) {
        positionA = ColliderSystem::pushedAway(circleRadiusOf(colliderA).value_or(0.0f), positionA, positionB);
        if (bodyA != nullptr && bodyB != nullptr && bodyA->type != bodyB->type) {
            bodyA->exchangeVelocities(positionA, *bodyB, positionB);
        }
        return;
    }
    const auto [separationA, separationB] = ColliderSystem::separateCircles(colliderA, colliderB, positionA, positionB);
    if (!colliderB.mobile && arenaBodyA) {
        bodyA->bounce(separationA);
        return;
    }
    if (colliderA.mobile) {
        return;
    }
    if (arenaBodyB) {
        bodyB->bounce(separationB);
    }
}

void PhysicsSystem::gatherQueuedPairs()
{
    // The partners of each entity in the queue, grouped by entity (counted, then placed).
    // Messages are large: their pairs are read from the queue once.
    // The tables reach just past the highest entity in the queue (not the store's highest
    // id): entities above it have no partners, which queuedAtStart reads from the size.
    const std::size_t ids = static_cast<std::size_t>(entityManager()->nextId());
    m_queuedPairs.clear();
    std::size_t entities = 0;
    for (const Message& message : m_messageSystem->m_messages) {
        if (message.entityA < ids && message.entityB < ids) {
            m_queuedPairs.emplace_back(message.entityA, message.entityB);
            entities = std::max<std::size_t>(entities, std::max(message.entityA, message.entityB) + std::size_t{1});
        }
    }
    m_partnerStart.assign(entities + 1, 0);
    for (const auto& [a, b] : m_queuedPairs) {
        ++m_partnerStart[a + 1];
        ++m_partnerStart[b + 1];
    }
    for (std::size_t entity = 0; entity < entities; ++entity) {
        m_partnerStart[entity + 1] += m_partnerStart[entity];
    }
    m_partners.resize(m_partnerStart[entities]);
    // Marks left from earlier steps are below every stamp to come.
    m_marks.resize(entities, 0);
    m_markedEntity.reset();
    m_partnerFill.assign(m_partnerStart.begin(), m_partnerStart.end() - 1);
    for (const auto& [a, b] : m_queuedPairs) {
        m_partners[m_partnerFill[a]++] = b;
        m_partners[m_partnerFill[b]++] = a;
    }
}

bool PhysicsSystem::queuedAtStart(Core::EntityId a, Core::EntityId b)
{
    if (a + 1 >= m_partnerStart.size() || b + 1 >= m_partnerStart.size()) {
        return false;
    }
    // Either entity lists the other. A step's contacts come grouped by entity (a body's one
    // after another, the collider search's circle by circle), so the partners of the entity
    // asked about are marked once and each later question about it is one look; a short
    // list is searched instead.
    if (m_markedEntity == b) {
        std::swap(a, b);
    }
    if (m_markedEntity != a) {
        constexpr std::uint32_t shortList = 8;
        const std::uint32_t first = m_partnerStart[a];
        const std::uint32_t last = m_partnerStart[a + 1];
        if (last - first <= shortList) {
            return std::find(m_partners.begin() + first, m_partners.begin() + last, b) != m_partners.begin() + last;
        }
        markPartners(a);
    }
    return m_marks[b] == m_markStamp;
}

void PhysicsSystem::markPartners(Core::EntityId entity)
{
    if (++m_markStamp == 0) {
        std::fill(m_marks.begin(), m_marks.end(), 0);
        m_markStamp = 1;
    }
    for (std::uint32_t at = m_partnerStart[entity]; at < m_partnerStart[entity + 1]; ++at) {
        m_marks[m_partners[at]] = m_markStamp;
    }
    m_markedEntity = entity;
}

void PhysicsSystem::reportContact(Core::EntityId a, Core::EntityId b, std::int32_t typeA, std::int32_t typeB)
{
    // Most contacts go on from step to step: their pair is queued already and the queue
    // would keep the queued message, so none is made.
    if (queuedAtStart(a, b)) {
        return;
    }
    if (!m_burst) {
        m_burst.emplace(*m_messageSystem, MessageSystem::PostBurst::NoQueuedPairs{});
    }
    postContact(a, b, typeA, typeB);
}

void PhysicsSystem::postContact(Core::EntityId a, Core::EntityId b, std::int32_t typeA, std::int32_t typeB)
{
    const NameComponent* nameA = m_nameLookup.find(a);
    const NameComponent* nameB = m_nameLookup.find(b);
    if ((nameA == nullptr || nameB == nullptr) && !m_postUnnamedContacts) {
        return;
    }
    Message message;
    message.entityA = a;
    message.entityB = b;
    message.kind = 0;
    message.typeA = typeA;
    message.typeB = typeB;
    if (nameA != nullptr) {
        message.nameA = nameA->name;
    }
    if (nameB != nullptr) {
        message.nameB = nameB->name;
    }
    message.pendingA = true;
    message.pendingB = true;
    m_messageSystem->post(std::move(message));
}

void PhysicsSystem::postColliderContacts()
{
    while (std::optional<ColliderSystem::Contact> contact = m_colliderSystem->takeContact()) {
        reportContact(contact->first, contact->second, 0, 0);
    }
}

void PhysicsSystem::expireMessages()
{
    const Core::ComponentLookup<Transform> transforms(&table<Transform>());
    const Core::ComponentLookup<ColliderCircle> circles(&m_colliderSystem->table<ColliderCircle>());
    const Core::ComponentLookup<ColliderRect> rectangles(&m_colliderSystem->table<ColliderRect>());
    const Core::ComponentLookup<ColliderEllipse> ellipses(&m_colliderSystem->table<ColliderEllipse>());
    // ColliderSystem::getCollider on the bound containers.
    const auto colliderOf = [&](Core::EntityId id) -> const Collider* {
        if (const ColliderCircle* circle = circles.find(id)) {
            return circle;
        }
        if (const ColliderRect* rectangle = rectangles.find(id)) {
            return rectangle;
        }
        return ellipses.find(id);
    };
    for (Message& message : m_messageSystem->m_messages) {
        if (message.kind != 0) {
            continue;
        }
        const Transform* transformA = transforms.find(message.entityA);
        const Transform* transformB = transforms.find(message.entityB);
        if (transformA == nullptr || transformB == nullptr ||
            !ColliderSystem::collide(colliderOf(message.entityA), colliderOf(message.entityB), transformA->m_pos,
                                     transformB->m_pos)) {
            message.pendingA = false;
            message.pendingB = false;
        }
    }
}
