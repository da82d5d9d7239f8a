/*
 * Reads reviewer records and builds review cards from the "ReviewParent" entity archetype.
 * makeReviewArchetype makes a card and checks its first three children before writing anything. It
 * then puts the face material on child 0, the name on child 1 and one randomly picked review on
 * child 2. registerReviewRecords stores the three containers as the record's context, and each is
 * dereferenced when a card is made, so none of them may be null. Type metadata for both structs is
 * registered when the program starts.
 */
#include "game/ReviewArchetype.h"

#include <any>
#include <cstddef>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/Logger.h"
#include "engine/core/TypeRegistry.h"
#include "engine/data/ArchetypeManager.h"
#include "engine/services/gl/Material.h"
#include "game/GameRandom.h"
#include "game/RecordBuilders.h"
#include "game/RequiredComponent.h"

namespace {

constexpr const char* cardArchetype = "ReviewParent";
// Only the first three children are used; a card may have more.
constexpr std::size_t cardChildren = 3;

using HandlePointer = std::shared_ptr<Core::EntityHandle>;

// getArchetypeAs throws bad_any_cast when the named archetype holds another type, and that case is
// rethrown as a runtime_error naming the material. Other exceptions from the lookup pass through
// unchanged.
GL::MaterialHandle faceMaterialNamed(const std::string& name, ArchetypeManager& archetypes) {
    try {
        return archetypes.getArchetypeAs<GL::MaterialHandle>(name);
    } catch (const std::bad_any_cast&) {
        throw std::runtime_error("The face material \"" + name + "\" of a review is not a \"Material\" archetype");
    }
}

// The card's three children, checked: data that leaves one out fails here, by name.
std::vector<Core::EntityId> cardChildIds(const ReviewArchetypeData& context, Core::EntityId card) {
    // Every error message starts with this quoted name, for example "\"ReviewParent\" needs three
    // children (face, name, review text); it has 2".
    const std::string what = std::string("\"") + cardArchetype + "\"";
    const ChildComponent& children = requireComponent(*context.children, card, "Child", what);
    if (children.m_entities.size() < cardChildren) {
        throw std::runtime_error(what + " needs three children (face, name, review text); it has " +
                                 std::to_string(children.m_entities.size()));
    }
    std::vector<Core::EntityId> ids;
    for (std::size_t index = 0; index < cardChildren; ++index) {
        const HandlePointer& child = children.m_entities[index];
        // A null handle and a handle without an id are both rejected.
        if (!child || !child->m_id) {
            throw std::runtime_error(what + " child " + std::to_string(index) + " has no entity");
        }
        ids.push_back(*child->m_id);
    }
    return ids;
}

void showText(TextComponent& text, std::string content) {
    text.m_text = std::move(content);
    text.m_dirty = true;
}

// ReviewSpawner is registered with no members, because it is a tag.
[[maybe_unused]] const bool reviewTypesRegistered = [] {
    registerTypeMetaData<ReviewSpawner>("ReviewSpawner", {});
    registerTypeMetaData<ReviewArchetype>(
        "ReviewArchetype", {memberMetaData<std::string>("faceMaterial", offsetof(ReviewArchetype, faceMaterial)),
                            memberMetaData<std::string>("name", offsetof(ReviewArchetype, name)),
                            memberMetaData<std::vector<std::string>>("reviews", offsetof(ReviewArchetype, reviews))});
    return true;
}();

}  // namespace

// at() throws the library's out_of_range for a missing key. get throws a type_error when "reviews"
// is not an array of strings or a field is not a string.
ReviewArchetype readReviewArchetype(const nlohmann::json& data) {
    ReviewArchetype review;
    review.faceMaterial = data.at("faceMaterial").get<std::string>();
    review.reviews = data.at("reviews").get<std::vector<std::string>>();
    review.name = data.at("name").get<std::string>();
    return review;
}

std::shared_ptr<Core::EntityHandle> makeReviewArchetype(const ReviewArchetype& read, ArchetypeManager& archetypes,
                                                        ReviewArchetypeData& context, std::monostate&) {
    HandlePointer card = archetypes.getArchetypeAs<HandlePointer>(cardArchetype);
    if (!card || !card->m_id) throw std::runtime_error(std::string("\"") + cardArchetype + "\" made no entity");
    // The children are checked before the material is looked up or any component is written, so a
    // malformed card fails before it is partly filled.
    const std::vector<Core::EntityId> children = cardChildIds(context, *card->m_id);
    const std::string child = std::string("Child of \"") + cardArchetype + "\"";

    GL::MaterialHandle face = faceMaterialNamed(read.faceMaterial, archetypes);
    requireComponent(*context.graphics, children[0], "Graphics", child).m_material = face;
    showText(requireComponent(*context.texts, children[1], "Text", child), read.name);

    TextComponent& review = requireComponent(*context.texts, children[2], "Text", child);
    if (read.reviews.empty()) {
        logWarn.log("The review card of ", read.name, " has no review texts to show");
        showText(review, std::string());
    } else {
        // last is the highest valid index: for example, three reviews give 2, which stays in range
        // of reviews.
        const auto last = static_cast<std::int32_t>(read.reviews.size()) - 1;
        // Up to the first zero character, as the text system shows it.
        showText(review, read.reviews[static_cast<std::size_t>(GameRandom::between(0, last))].c_str());
    }
    return card;
}

// The context is moved into the record type, and each make receives it by reference. The record is
// never written back.
void registerReviewRecords(ArchetypeManager& archetypes, ReviewArchetypeData context) {
    archetypes.registerType("ReviewArchetype",
                            archetypeInfoBuilder<ReviewArchetype, HandlePointer, ReviewArchetypeData>(
                                [](const nlohmann::json& data, ArchetypeManager&, const std::string&,
                                   ReviewArchetypeData&) { return readReviewArchetype(data); },
                                writeNothing<ReviewArchetype, ReviewArchetypeData>, makeReviewArchetype,
                                std::move(context)));
    // The spawner tag ignores its JSON value.
    registerDefaultRecord<ReviewSpawner>(archetypes, "C: ReviewSpawner");
}

void addReviewContainers(Core::EntityManager& entities) {
    entities.getOrCreateTable<Core::ComponentSparseTable<ReviewSpawner>>();
}
