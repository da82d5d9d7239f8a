/*
 * Collects review card archetype names and turns them into cards on the end screen. On the Update
 * phase, run looks for an entity tagged ReviewSpawner. spawnReviews then picks names at random
 * without replacement and makes each card. Each card is shifted down by a growing offset and
 * attached as a child of the spawner, and the list is cleared afterwards. The spawner's tag is
 * removed once it has been served, so it gets cards only once.
 */
#include "game/ReviewSystem.h"

#include <optional>
#include <utility>

#include "engine/core/Logger.h"
#include "game/GameRandom.h"

namespace {

using HandlePointer = std::shared_ptr<Core::EntityHandle>;

}  // namespace

ReviewSystem::ReviewSystem(std::shared_ptr<Core::EntityManager> entities, std::shared_ptr<ArchetypeManager> archetypes)
    : Core::System<CustomerComponent, ScoreComponent, ParentComponent, ChildComponent, Transform, TextComponent,
                   ReviewSpawner>(std::move(entities)),
      m_archetypes(std::move(archetypes)) {}

Core::SystemStatus ReviewSystem::run(Core::Phase phase) {
    if (phase != Core::Phases::Update) return Core::SystemStatus::Continue;
    std::optional<Core::EntityId> spawner;
    table<ReviewSpawner>().forEach([&spawner](Core::EntityId id, ReviewSpawner&) {
        spawner = id;
        return true;
    });
    if (spawner) {
        spawnReviews(*spawner);
        // Removing the tag stops the same spawner from being served again on the next frame.
        table<ReviewSpawner>().remove(*spawner);
    }
    return Core::SystemStatus::Continue;
}

void ReviewSystem::addReview(std::string name) { reviewNames.push_back(std::move(name)); }

void ReviewSystem::spawnReviews(Core::EntityId parent) {
    float offset = 0.0f;
    std::size_t shown = 0;
    // A name whose card fails is still used up but does not count toward shown, so the loop goes
    // on to the next name.
    while (shown < cardsShown && !reviewNames.empty()) {
        const auto last = static_cast<std::int32_t>(reviewNames.size()) - 1;
        // The picked entry is erased, so it cannot be picked twice. A name handed over twice can
        // still appear on two cards.
        const auto picked = reviewNames.begin() + GameRandom::between(0, last);
        const std::string name = *picked;
        reviewNames.erase(picked);

        HandlePointer card;
        try {
            card = m_archetypes->getArchetypeAs<HandlePointer>(name);
        } catch (const std::exception& error) {
            // One bad card name costs that card, not the end screen.
            logError.log("Review card ", name, " could not be made: ", error.what());
            continue;
        }
        // A handle without an entity is skipped silently and not counted.
        if (!card || !card->m_id) continue;
        // Only a card with a Transform is moved; the offset still grows as if it had been.
        if (const std::optional<Transform*> transform = table<Transform>().get(*card->m_id)) {
            (*transform)->m_pos.y -= offset;
        }
        addChildHandle(table<ParentComponent>(), table<ChildComponent>(), parent, card);
        // The sum is taken in double and stored as float: the cards sit 0, 0.35 and 0.7 below
        // their own positions.
        offset = static_cast<float>(static_cast<double>(offset) + cardSpacing);
        ++shown;
    }
    // Names that were not picked are dropped here as well.
    reviewNames.clear();
}
