/*
 * Checks the review system that turns queued review archetype names into cards on a board entity
 * carrying a ReviewSpawner. The fixture registers five one-line reviewer archetypes and a Board
 * archetype. Tests queue names with addReview, run the system's Update phase and read the board's
 * children back. In these tests each run serves one board: it stacks up to three different queued
 * reviews downward as cards, removes that board's spawner and empties the queue. Reviews that
 * cannot be built are logged and skipped.
 */
#include "game/ReviewSystem.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/game/GameTestFixture.h"

namespace {

using GameTest::HandlePointer;

class ReviewBoards : public GameTest::GameFixture {
protected:
    ReviewBoards() {
        archetypes->loadArchetypeFile(GameTest::fixturePath("reviewArchetypes.json"));
        // Each reviewer becomes an archetype named after them plus "Review" with the single text
        // "Fine.", so cards are told apart by their name line only.
        for (const char* reviewer : {"Ann", "Bo", "Cy", "Di", "Ed"}) {
            archetypes->addArchetype(
                {{"faceMaterial", "FaceMaterial"}, {"reviews", {"Fine."}}, {"name", reviewer}},
                std::string(reviewer) + "Review", "ReviewArchetype");
        }
        // The ReviewSpawner component marks the board as one still waiting for cards.
        addArchetypes(R"([{"Type": "Entity", "Name": "Board", "Data": {"ReviewSpawner": null}}])");
    }

    // The reviewers on the board's cards, in card order, with each card's height.
    std::vector<std::pair<std::string, float>> cardsOn(const HandlePointer& board) {
        std::vector<std::pair<std::string, float>> cards;
        const ChildComponent* children = component<ChildComponent>(*board->m_id);
        // A board that got no cards has no ChildComponent at all, which reads as an empty list.
        if (children == nullptr) return cards;
        for (const HandlePointer& card : children->m_entities) {
            // Index 1 is a card's name line, as the review archetype lays out its children.
            const Core::EntityId name = *component<ChildComponent>(*card->m_id)->m_entities[1]->m_id;
            cards.emplace_back(component<TextComponent>(name)->m_text, component<Transform>(*card->m_id)->m_pos.y);
        }
        return cards;
    }

    // Members are initialized before the constructor body runs, so the system is built before the
    // reviewer and board archetypes are added; it only meets them when run.
    std::shared_ptr<ReviewSystem> reviews = std::make_shared<ReviewSystem>(entities, archetypes);
};

TEST_F(ReviewBoards, TheBoardShowsTheCollectedReviewsStackedOnceAndEmptiesTheList) {
    const HandlePointer board = make("Board");
    reviews->addReview("AnnReview");
    reviews->addReview("BoReview");
    reviews->run(Core::Phases::Update);

    const auto cards = cardsOn(board);
    ASSERT_EQ(cards.size(), 2u);
    // The order between the two reviewers is not fixed, but the heights are: the first card at 1.0
    // and the next 0.35 lower.
    EXPECT_EQ((std::set<std::string>{cards[0].first, cards[1].first}), (std::set<std::string>{"Ann", "Bo"}));
    EXPECT_FLOAT_EQ(cards[0].second, 1.0f);
    EXPECT_FLOAT_EQ(cards[1].second, 0.65f);
    // Serving the board consumes the queue and removes its spawner, so the board is served once.
    EXPECT_TRUE(reviews->reviewNames.empty());
    EXPECT_EQ(component<ReviewSpawner>(*board->m_id), nullptr);

    // A review queued after the board was served finds no spawner, and the board keeps its two
    // cards.
    reviews->addReview("CyReview");
    reviews->run(Core::Phases::Update);
    EXPECT_EQ(cardsOn(board).size(), 2u);
}

TEST_F(ReviewBoards, OfMoreThanThreeReviewsThreeDifferentOnesArePicked) {
    const std::vector<std::string> reviewers{"Ann", "Bo", "Cy", "Di", "Ed"};
    std::set<std::string> everShown;
    for (int board = 0; board < 12; ++board) {
        const HandlePointer spawner = make("Board");
        // Five reviews are queued per board; three distinct ones must show, and over 12 boards
        // every reviewer is expected to appear at least once.
        for (const std::string& reviewer : reviewers) reviews->addReview(reviewer + "Review");
        reviews->run(Core::Phases::Update);
        std::set<std::string> shown;
        for (const auto& card : cardsOn(spawner)) shown.insert(card.first);
        EXPECT_EQ(shown.size(), 3u);
        everShown.insert(shown.begin(), shown.end());
        EXPECT_TRUE(reviews->reviewNames.empty());
    }
    EXPECT_EQ(everShown, std::set<std::string>(reviewers.begin(), reviewers.end()));
}

TEST_F(ReviewBoards, WithoutReviewsTheBoardStaysEmptyAndASecondBoardWaitsItsTurn) {
    const HandlePointer first = make("Board");
    const HandlePointer second = make("Board");
    // With nothing queued a run still serves a board, removing its spawner without adding cards.
    reviews->run(Core::Phases::Update);
    EXPECT_TRUE(cardsOn(first).empty());
    const bool firstServed = component<ReviewSpawner>(*first->m_id) == nullptr;
    const bool secondServed = component<ReviewSpawner>(*second->m_id) == nullptr;
    // Exactly one of the two boards must have lost its spawner after one run.
    EXPECT_NE(firstServed, secondServed) << "one board a frame";
    reviews->run(Core::Phases::Update);
    EXPECT_EQ(component<ReviewSpawner>(*second->m_id), nullptr);
    EXPECT_EQ(component<ReviewSpawner>(*first->m_id), nullptr);
}

TEST_F(ReviewBoards, AReviewThatCannotBeMadeIsLoggedAndTheOthersStillShow) {
    const HandlePointer board = make("Board");
    // The unknown name is queued first, so the card after it must still be made.
    reviews->addReview("NoSuchReview");
    reviews->addReview("AnnReview");
    reviews->run(Core::Phases::Update);
    ASSERT_EQ(cardsOn(board).size(), 1u);
    EXPECT_EQ(cardsOn(board)[0].first, "Ann");
    EXPECT_TRUE(log.contains("Error", "Review card NoSuchReview could not be made"));
}

}  // namespace
