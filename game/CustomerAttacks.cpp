// The attack operations of the customer system. A customer with an order in progress stays
// calm for its calm time, then turns hostile: it winds up for the indicator time (the
// indicator shows), throws, cools down, and winds up again, until its order is complete.
// A rogue holds back while its one projectile still lives.
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/Logger.h"
#include "engine/core/TimeChannels.h"
#include "engine/data/EntityRecord.h"
#include "game/CustomerSystem.h"

namespace {

using HandlePointer = std::shared_ptr<Core::EntityHandle>;

constexpr std::int32_t axeAttack = 0;
constexpr std::int32_t fireAttack = 1;
constexpr std::int32_t rogueAttack = 2;

constexpr float fireBulletScale = 0.2f;

// The rogue's live projectile. Its container is registered after the systems are built,
// so it is looked up when needed.
Core::ComponentContainer<BulletTracker>& trackers(Core::EntityManager& entities) {
    return *entities.getOrCreateTable<Core::ComponentSlotTable<BulletTracker>>();
}

bool holdsLiveBullet(Core::EntityManager& entities, Core::EntityId customer) {
    const std::optional<BulletTracker*> tracker = trackers(entities).get(customer);
    return tracker && (*tracker)->bullet && (*tracker)->bullet->m_id;
}

}  // namespace

void CustomerSystem::updateAttack(Core::EntityId customer) {
    auto& attacks = table<AttackComponent>();
    if (!attacks.has(customer)) return;
    const auto deltaTime = static_cast<float>(getDeltaTime(0));
    AttackComponent& attack = attacks.getRef(customer);
    attack.calmTimer += deltaTime;

    if (const std::optional<Core::EntityId> player = findPlayer()) {
        const std::optional<Transform*> target = table<Transform>().get(*player);
        const std::optional<Transform*> thrower = table<Transform>().get(customer);
        if (target && thrower) {
            const double dy = static_cast<double>((*target)->m_pos.y) - static_cast<double>((*thrower)->m_pos.y);
            const double dx = static_cast<double>((*target)->m_pos.x) - static_cast<double>((*thrower)->m_pos.x);
            attack.angle = std::atan2(dy, dx);
        }
    }

    if (attack.calmTimer >= attack.CalmDuration) {
        attack.hostile = true;
    } else if (!attack.hostile) {
        return;
    }
    if (holdsLiveBullet(*m_entityManager, customer)) return;

    attack.attackTimer += deltaTime;
    if (attack.IndicatorDuration > attack.attackTimer && attack.attackTimer >= 0.0f) {
        setAttackIndicator(customer, true);
    }
    // Looked up again from here on: making the indicator or a projectile adds entities.
    if (attacks.getRef(customer).attackTimer > attacks.getRef(customer).IndicatorDuration) {
        fire(customer);
        setAttackIndicator(customer, false);
        attacks.getRef(customer).attackTimer = -attacks.getRef(customer).CooldownDuration;
    }
}

void CustomerSystem::setAttackIndicator(Core::EntityId customer, bool visible) {
    if (!table<ChildComponent>().has(customer)) table<ChildComponent>().insert(customer, ChildComponent{});
    std::optional<Core::EntityId> indicator =
        childWith(customer, [this](Core::EntityId child) { return table<CustomerIndicator>().has(child); });
    if (!indicator) {
        // Nothing to hide: the indicator is made the first time it shows.
        if (!visible) return;
        HandlePointer made;
        try {
            made = m_archetypes->getArchetypeAs<HandlePointer>(attackIndicatorArchetype);
        } catch (const std::exception& error) {
            reportOnce(attackIndicatorArchetype,
                       std::string("Attacks show no indicator: ") + attackIndicatorArchetype + ": " + error.what());
            return;
        }
        if (!made || !made->m_id) return;
        // Found by its tag from now on, even if the archetype forgot it.
        if (!table<CustomerIndicator>().has(*made->m_id)) table<CustomerIndicator>().emplaceDefault(*made->m_id);
        indicator = *made->m_id;
        addChildHandle(table<ParentComponent>(), table<ChildComponent>(), customer, made);
    }
    if (const std::optional<GL::GraphicsComponent*> graphics = table<GL::GraphicsComponent>().get(*indicator)) {
        (*graphics)->m_enabled = visible;
    }
}

HandlePointer CustomerSystem::throwProjectile(Core::EntityId customer, const char* archetype) {
    // An unknown archetype is logged by emitEntity and throws nothing.
    HandlePointer projectile = emitEntity(*m_entityManager, *m_archetypes, archetype, customer);
    if (!projectile || !projectile->m_id) return nullptr;
    return projectile;
}

void CustomerSystem::fire(Core::EntityId customer) {
    AttackComponent& attack = table<AttackComponent>().getRef(customer);
    ++attack.projectilesThrown;
    const std::int32_t type = attack.AttackType;
    const double angle = attack.angle;
    const auto flightAngle = static_cast<float>(-angle);

    if (type == axeAttack) {
        if (m_sound) m_sound->playSound("axe_throw", "");
        const HandlePointer axe = throwProjectile(customer, "AxeBullet");
        logMessage.log("Orc Firing");
        if (!axe) return;
        if (const std::optional<Transform*> transform = table<Transform>().get(*axe->m_id)) {
            (*transform)->m_rotation = flightAngle;
        }
        const auto direction = static_cast<float>(angle);
        if (const std::optional<PhysicComponent*> body = table<PhysicComponent>().get(*axe->m_id)) {
            (*body)->m_vel = glm::normalize(glm::vec2(std::cos(direction), std::sin(direction)));
        } else {
            reportOnce("AxeBullet body", "\"AxeBullet\" has no PhysicsComponent: thrown axes do not fly");
        }
    } else if (type == fireAttack) {
        const HandlePointer fireBall = throwProjectile(customer, "FireBullet");
        logMessage.log("Wizard Firing");
        if (!fireBall) return;
        if (const std::optional<Transform*> transform = table<Transform>().get(*fireBall->m_id)) {
            (*transform)->m_rotation = flightAngle;
            (*transform)->m_scale = glm::vec2(fireBulletScale, fireBulletScale);
        }
        if (const std::optional<WizardBullet*> pattern = table<WizardBullet>().get(*fireBall->m_id)) {
            (*pattern)->origin = m_transforms->getWorldPosition(customer);
            (*pattern)->angle = flightAngle;
        } else {
            reportOnce("FireBullet pattern", "\"FireBullet\" has no WizardBullet: thrown fire does not fly");
        }
    } else if (type == rogueAttack) {
        HandlePointer dagger = throwProjectile(customer, "RogueBullet");
        logMessage.log("Rogue Firing");
        if (!dagger) return;
        if (const std::optional<RogueBullet*> pattern = table<RogueBullet>().get(*dagger->m_id)) {
            (*pattern)->center = m_transforms->getWorldPosition(customer);
        } else {
            reportOnce("RogueBullet pattern", "\"RogueBullet\" has no RogueBullet: thrown daggers do not circle");
        }
        // The tracker owns the dagger: releasing it when the order is served ends the dagger.
        Core::ComponentContainer<BulletTracker>& tracked = trackers(*m_entityManager);
        if (!tracked.has(customer)) tracked.emplaceDefault(customer);
        dagger->m_owning = true;
        tracked.getRef(customer).bullet = std::move(dagger);
    }
}

void CustomerSystem::releaseBulletTracker(Core::EntityId customer) {
    if (const std::optional<BulletTracker*> tracker = trackers(*m_entityManager).get(customer)) {
        HandlePointer bullet = std::move((*tracker)->bullet);
        if (bullet) bullet->m_owning = true;
        // The last copy goes here, which destroys the projectile.
    }
    setAttackIndicator(customer, false);
}

void CustomerSystem::turnIndicators() {
    const std::optional<Core::EntityId> player = findPlayer();
    if (!player) return;
    const std::optional<Transform*> playerTransform = table<Transform>().get(*player);
    if (!playerTransform) return;
    const glm::vec2 target = (*playerTransform)->m_pos;
    auto& transforms = table<Transform>();
    table<CustomerIndicator>().forEach([&](Core::EntityId indicator, CustomerIndicator&) {
        if (const std::optional<Transform*> transform = transforms.get(indicator)) {
            const glm::vec2 at = m_transforms->getWorldPosition(indicator);
            // Measured from the y axis: the indicator's art points up.
            (*transform)->m_rotation = std::atan2(target.x - at.x, target.y - at.y);
        }
        return false;
    });
}
