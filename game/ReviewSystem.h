// The reviews of a level: every customer that leaves hands over the name of the review card
// its visit earned; when the end screen's review board shows, the entity tagged
// `ReviewSpawner` receives three of the collected cards, picked at random, stacked one under
// the other. The list is emptied when a level starts and when the cards are shown.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/System.h"
#include "engine/core/Transform.h"
#include "engine/data/ArchetypeManager.h"
#include "engine/data/ChildComponent.h"
#include "engine/services/text/TextComponent.h"
#include "game/CustomerComponent.h"
#include "game/ReviewArchetype.h"
#include "game/ScoreComponent.h"

class ReviewSystem : public Core::System<CustomerComponent, ScoreComponent, ParentComponent, ChildComponent,
                                         Transform, TextComponent, ReviewSpawner> {
public:
    static constexpr std::size_t cardsShown = 3;
    // How far each card stands below the one before.
    static constexpr double cardSpacing = 0.35;

    ReviewSystem(std::shared_ptr<Core::EntityManager> entities, std::shared_ptr<ArchetypeManager> archetypes);

    // Phase 3: the first spawner found gets the cards and loses its tag, so each spawner is
    // served once and at most one per frame. Every phase goes on.
    Core::SystemStatus run(Core::Phase phase) override;
    const char* name() const override { return "ReviewSystem"; }

    void addReview(std::string name);
    // Up to three cards under the parent, then the list is emptied. A name whose card
    // cannot be made is logged and left out; the board shows the others.
    void spawnReviews(Core::EntityId parent);

    // Card archetype names in the order they were handed over, repeats allowed.
    std::vector<std::string> reviewNames;

private:
    std::shared_ptr<ArchetypeManager> m_archetypes;
};
