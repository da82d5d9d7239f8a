/*
 * Checks how a review-card archetype builds a card entity whose three children are, in order, a
 * face with graphics, a name text and one review text drawn at random from the archetype's list.
 * The fixture loads the review archetypes from a fixture file, and its helpers read a card's
 * children and their text components. The tests pin the face texture, the random pick and its
 * repeatability under a seed, and the cut at a zero character. They also pin the warning for an
 * empty review list. Every malformed card definition must throw a runtime_error naming the problem
 * and leave no entity alive.
 */
#include "game/ReviewArchetype.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/services/gl/GraphicsComponent.h"
#include "engine/services/text/TextComponent.h"
#include "tests/game/GameTestFixture.h"

namespace {

using GameTest::HandlePointer;

class ReviewCards : public GameTest::GameFixture {
protected:
    ReviewCards() { archetypes->loadArchetypeFile(GameTest::fixturePath("reviewArchetypes.json")); }

    // Returns the card's child entity ids in the order its ChildComponent holds them, which the
    // tests index as face, name, review.
    std::vector<Core::EntityId> childrenOf(const HandlePointer& card) {
        std::vector<Core::EntityId> ids;
        for (const HandlePointer& child : component<ChildComponent>(*card->m_id)->m_entities) ids.push_back(*child->m_id);
        return ids;
    }

    TextComponent& textOf(Core::EntityId entity) { return *component<TextComponent>(entity); }
};

TEST_F(ReviewCards, ACardShowsTheFaceTheNameAndOneOfTheReviews) {
    const HandlePointer card = make("OrcReview");
    const std::vector<Core::EntityId> children = childrenOf(card);
    ASSERT_EQ(children.size(), 3u);

    // The face child's material must read its texture from the face image file.
    const GL::MaterialKey& face = component<GL::GraphicsComponent>(children[0])->m_material.getKey();
    EXPECT_EQ(std::get<GL::TextureRead>(*face.m_texture).m_filename, "Assets/face.png");
    EXPECT_EQ(textOf(children[1]).m_text, "Grok");
    // Both text components must come out flagged dirty, not only filled in.
    EXPECT_TRUE(textOf(children[1]).m_dirty);
    const std::set<std::string> reviews{"Loud.", "Tasty.", "Too slow."};
    EXPECT_EQ(reviews.count(textOf(children[2]).m_text), 1u) << textOf(children[2]).m_text;
    EXPECT_TRUE(textOf(children[2]).m_dirty);
}

TEST_F(ReviewCards, EveryReviewTextCanBePickedAndASeedRepeatsThePicks) {
    // Makes 30 cards and collects their review texts; under seed 3 these 30 draws from three texts
    // are expected to reach all three.
    auto picks = [this] {
        std::vector<std::string> texts;
        for (int card = 0; card < 30; ++card) texts.push_back(textOf(childrenOf(make("OrcReview"))[2]).m_text);
        return texts;
    };
    GameRandom::seed(3);
    const std::vector<std::string> first = picks();
    EXPECT_EQ(std::set<std::string>(first.begin(), first.end()), (std::set<std::string>{"Loud.", "Tasty.", "Too slow."}));
    // Reseeding with the same value must reproduce the exact sequence of 30 picks.
    GameRandom::seed(3);
    EXPECT_EQ(picks(), first);
}

TEST_F(ReviewCards, AReviewEndsAtItsFirstZeroCharacterAndNoReviewsShowNoneWithAWarning) {
    // The JSON escape puts a zero character inside the only review of CutReview, while
    // SilentReview gets an empty review list.
    addArchetypes(R"([
        {"Type": "ReviewArchetype", "Name": "CutReview", "Data": {"faceMaterial": "FaceMaterial", "reviews": ["Good\u0000 hidden"], "name": "Ann"}},
        {"Type": "ReviewArchetype", "Name": "SilentReview", "Data": {"faceMaterial": "FaceMaterial", "reviews": [], "name": "Bo"}}
    ])");
    EXPECT_EQ(textOf(childrenOf(make("CutReview"))[2]).m_text, "Good");
    EXPECT_EQ(textOf(childrenOf(make("SilentReview"))[2]).m_text, "");
    EXPECT_TRUE(log.contains("Warn", "review card of Bo has no review texts"));
}

TEST_F(ReviewCards, ACardArchetypeThatCannotShowAReviewFailsByNameAndLeavesNothing) {
    struct Case {
        std::string archetypes;
        std::string message;
    };
    // Each case overrides the parent or the card archetype so that OrcReview cannot be built,
    // paired with a fragment its error must contain: a parent with two children, a parent with no
    // children at all, a face child without graphics, and a face material naming a texture
    // archetype.
    const Case cases[] = {
        {R"([{"Type": "Entity", "Name": "ReviewParent", "Data": {"Child": [
                {"Name": "Face", "Archetype": "ReviewFace"}, {"Name": "Who", "Archetype": "ReviewLine"}]}}])",
         "needs three children (face, name, review text); it has 2"},
        {R"([{"Type": "Entity", "Name": "ReviewParent", "Data": {"Transform": {"Position": [0, 0], "Scale": [1, 1], "Rotation": 0}}}])",
         "\"ReviewParent\" (entity"},
        {R"([{"Type": "Entity", "Name": "ReviewParent", "Data": {"Child": [
                {"Name": "Face", "Archetype": "ReviewLine"}, {"Name": "Who", "Archetype": "ReviewLine"},
                {"Name": "What", "Archetype": "ReviewLine"}]}}])",
         "has no Graphics"},
        {R"([{"Type": "ReviewArchetype", "Name": "OrcReview", "Data": {"faceMaterial": "FaceTexture", "reviews": ["x"], "name": "Grok"}}])",
         "The face material \"FaceTexture\" of a review is not a \"Material\" archetype"},
    };
    for (const Case& bad : cases) {
        // The fixture file is loaded again before every case, and only that case's definitions are
        // added on top.
        archetypes->loadArchetypeFile(GameTest::fixturePath("reviewArchetypes.json"));
        addArchetypes(bad.archetypes);
        try {
            make("OrcReview");
            // Reaching this line means the bad card was built without throwing.
            ADD_FAILURE() << bad.message;
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(bad.message), std::string::npos) << error.what();
        }
        // Checked after the throw too: a failed build must not leave the card or any of its
        // children alive.
        EXPECT_EQ(aliveCount(), 0u) << bad.message;
    }
}

}  // namespace
