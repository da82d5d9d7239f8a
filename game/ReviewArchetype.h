// Review cards: a "ReviewArchetype" record describes one reviewer (a face material, a name
// and the review texts to pick from); making it builds a card from the entity archetype
// "ReviewParent", whose first three children show the face (Graphics), the name and the
// review (Text). `ReviewSpawner` tags the entity the end screen's cards appear under.
//
//   {"Type": "ReviewArchetype", "Name": "GrumpyOrcReview",
//    "Data": {"faceMaterial": "OrcFaceMaterial", "reviews": ["...", "..."], "name": "Grok"}}
//   "ReviewSpawner": any value
#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/ComponentContainer.h"
#include "engine/core/EntityManager.h"
#include "engine/data/ChildComponent.h"
#include "engine/services/gl/GraphicsComponent.h"
#include "engine/services/text/TextComponent.h"

class ArchetypeManager;

struct ReviewSpawner {};

struct ReviewArchetype {
    // The name of the "Material" archetype of the reviewer's face.
    std::string faceMaterial;
    std::string name;
    std::vector<std::string> reviews;
};

// The containers a card is filled through, kept by the record type.
struct ReviewArchetypeData {
    std::shared_ptr<Core::ComponentContainer<TextComponent>> texts;
    std::shared_ptr<Core::ComponentContainer<GL::GraphicsComponent>> graphics;
    std::shared_ptr<Core::ComponentContainer<ChildComponent>> children;
};

// "faceMaterial", "reviews" and "name", all required, read in that order. An empty list
// of reviews is accepted: its card shows no review text.
ReviewArchetype readReviewArchetype(const nlohmann::json& data);

// Builds a "ReviewParent" card: the face material on child 0, the name on child 1 and one
// review, picked at random, on child 2. A "ReviewParent" with fewer than three children, or
// children without those components, is a runtime_error naming what is missing.
std::shared_ptr<Core::EntityHandle> makeReviewArchetype(const ReviewArchetype& read, ArchetypeManager& archetypes,
                                                        ReviewArchetypeData& context, std::monostate&);

// "ReviewArchetype" (with the containers as its context) and "C: ReviewSpawner".
void registerReviewRecords(ArchetypeManager& archetypes, ReviewArchetypeData context);
// A sparse ReviewSpawner container.
void addReviewContainers(Core::EntityManager& entities);
