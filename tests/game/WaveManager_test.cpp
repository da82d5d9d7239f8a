#include "game/WaveManager.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/game/GameTestFixture.h"

namespace {

class WaveManagers : public GameTest::LevelFixture {
protected:
    // The countdown text as it shows after this frame; empty when there is none.
    std::string countdownText() {
        if (!waves->timerText || !waves->timerText->m_id) return "";
        return component<TextComponent>(*waves->timerText->m_id)->m_text;
    }

    // What the countdown shows, one entry each time it changes, until the level timer starts.
    std::vector<std::string> countdownShown(int maxFrames, double seconds = step) {
        std::vector<std::string> shown;
        for (int count = 0; count < maxFrames && !timing->running; ++count) {
            frame(seconds);
            const std::string text = countdownText();
            if (shown.empty() || shown.back() != text) shown.push_back(text);
        }
        return shown;
    }

    std::size_t customersAlive() {
        std::size_t alive = 0;
        entities->getTable<CustomerComponent>()->forEach([&alive](Core::EntityId, CustomerComponent&) {
            ++alive;
            return false;
        });
        return alive;
    }
};

// A one-customer wave of the given duration.
std::string wave(int duration) {
    return R"({"Duration": )" + std::to_string(duration) + R"(, "c1": {"o1": {"Food": ["Fish"], "Time": 0}}})";
}
std::string levelOf(int waveCount, int duration) {
    std::string file = "[";
    for (int index = 0; index < waveCount; ++index) file += (index ? ", " : "") + wave(duration);
    return file + "]";
}

struct CountdownCase {
    int waveCount;
    int duration;
};

class StartCountdown : public WaveManagers, public ::testing::WithParamInterface<CountdownCase> {};

// The count runs on its own clock: whatever the number of waves, and also when the next
// wave comes during it, "3", "2", "1" and "Go" show one second each, then the text goes and
// the level timer starts.
TEST_P(StartCountdown, CountsThreeSecondsShowsGoAndStartsTheLevelTimer) {
    seatAt({1.0f, 0.0f});
    seatAt({1.0f, 0.5f});
    const auto level = startLevel(levelOf(GetParam().waveCount, GetParam().duration));
    EXPECT_EQ(waves->countdownState, WaveManager::countdownNotStarted);

    EXPECT_EQ(countdownShown(100), (std::vector<std::string>{"3", "2", "1", "Go", ""}));
    EXPECT_TRUE(timing->running);
    EXPECT_DOUBLE_EQ(totalTime, 4.0);
    EXPECT_EQ(waves->countdownState, WaveManager::countdownFinished);
}

INSTANTIATE_TEST_SUITE_P(Levels, StartCountdown,
                         ::testing::Values(CountdownCase{1, 0}, CountdownCase{2, 10}, CountdownCase{3, 10},
                                           CountdownCase{3, 1}));

TEST_F(WaveManagers, AFrameLongerThanTheWholeCountFinishesIt) {
    const auto level = startLevel(levelOf(3, 10));
    frame(5.0);
    EXPECT_TRUE(timing->running);
    EXPECT_EQ(countdownText(), "");
    EXPECT_EQ(waves->countdownState, WaveManager::countdownFinished);
}

TEST_F(WaveManagers, ThePausedGameClockHoldsTheCountAndTheWaves) {
    const auto level = startLevel(levelOf(2, 1));
    frame();
    setTimeScale(0, 0.0);
    frames(100);
    EXPECT_EQ(countdownText(), "3");
    EXPECT_EQ(waves->waveIndex, 0);
    EXPECT_FALSE(timing->running);
}

// A wave comes once the current one's duration has passed and all of it can sit down.
TEST_F(WaveManagers, TheNextWaveComesAfterTheDurationWhenItsSeatsAreFree) {
    seatAt({1.0f, 0.0f});
    seatAt({1.0f, 0.5f});
    const auto level =
        startLevel(R"([{"Duration": 2, "c1": {"o1": {"Food": ["Fish"], "Time": 0}}},
                       {"c1": {"o1": {"Food": ["Fish"], "Time": 0}}}])");
    frames(15);
    EXPECT_EQ(waves->waveIndex, 0);
    frame();
    EXPECT_EQ(waves->waveIndex, 1);
    EXPECT_EQ(waves->waveTimer, 0.0f);
    EXPECT_TRUE(customerOf(1, 0).has_value());
    EXPECT_TRUE(log.contains("Message", "Wave duration: 0"));
}

TEST_F(WaveManagers, AWaveLargerThanTheFreeSeatsWaitsUntilEnoughCustomersHaveLeft) {
    seatAt({1.0f, 0.0f});
    seatAt({1.0f, 0.5f});
    const auto level =
        startLevel(R"([{"Duration": 1, "c1": {"o1": {"Food": ["Fish"], "Time": 0}}},
                       {"c1": {"o1": {"Food": ["Fish"], "Time": 0}}, "c2": {"o1": {"Food": ["Drink"], "Time": 0}}}])");
    frames(80);
    ASSERT_EQ(waves->waveIndex, 0);
    EXPECT_EQ(waves->CheckAvailableSeats(), 1);

    // The first customer's order is done: it walks out and frees its seat.
    const Core::EntityId first = *customerOf(0, 0);
    stateOf(first).order.clear();
    for (int count = 0; count < 200 && waves->waveIndex == 0; ++count) frame();
    EXPECT_EQ(waves->waveIndex, 1);
    EXPECT_FALSE(customerOf(0, 0).has_value());
    EXPECT_TRUE(log.contains("Message", "Remaining seats: 2"));
}

TEST_F(WaveManagers, ALongFrameBringsOneWaveAtATime) {
    seatAt({1.0f, 0.0f});
    seatAt({1.0f, 0.5f});
    seatAt({1.0f, -0.5f});
    const auto level = startLevel(levelOf(3, 1));
    frame(10.0);
    EXPECT_EQ(waves->waveIndex, 1);
    frame(10.0);
    EXPECT_EQ(waves->waveIndex, 2);
}

TEST_F(WaveManagers, CustomerNumbersCountOnAcrossLevelsWithoutWrapping) {
    waves->nextCustomerNumber = 127;
    auto first = startLevel(R"([{"c1": {"o1": {"Food": ["Fish"], "Time": 0}}}])");
    EXPECT_EQ(stateOf(*customerOf(0, 0)).number, 127);
    first.reset();
    const auto second = startLevel(R"([{"c1": {"o1": {"Food": ["Fish"], "Time": 0}},
                                         "c2": {"o1": {"Food": ["Fish"], "Time": 0}}}])");
    EXPECT_EQ(stateOf(*customerOf(0, 0)).number, 128);
    EXPECT_EQ(stateOf(*customerOf(0, 1)).number, 129);
}

TEST_F(WaveManagers, ALevelStartsFromNothingAndCountsItsCustomers) {
    messages->m_ordersCompleted = 4;
    messages->m_itemsDelivered = 9;
    messages->m_highestStreak = 12;
    scores->score = 30.0f;
    scores->streak = 12;
    reviews->reviewNames = {"HappyReview"};

    const auto level = startLevel(levelOf(2, 5));
    EXPECT_EQ(waves->customerCount, 2);
    EXPECT_EQ(waves->maxScore, 6);
    EXPECT_EQ(messages->m_ordersCompleted, 0);
    EXPECT_EQ(messages->m_itemsDelivered, 0);
    EXPECT_EQ(messages->m_highestStreak, 0);
    EXPECT_EQ(scores->score, 0.0f);
    EXPECT_TRUE(reviews->reviewNames.empty());
    EXPECT_TRUE(log.contains("Message", "Total Num of Customers for this wave: 2"));

    frame();
    EXPECT_EQ(messages->m_grade, 'F');
    scores->score = 6.0f * 1.9f;
    scores->streak = 3;
    frame();
    EXPECT_EQ(messages->m_grade, 'S');
    EXPECT_EQ(messages->m_highestStreak, 3);
}

// Dropping an older level's object (its scene went after the next level was loaded) must
// leave the newer level running; dropping the newer one ends it and all its customers.
TEST_F(WaveManagers, OnlyTheLatestLevelsObjectStopsTheWaves) {
    seatAt({1.0f, 0.0f});
    auto older = startLevel(levelOf(1, 0));
    frames(3);
    auto newer = startLevel(levelOf(3, 5));
    frames(3);
    older.reset();
    EXPECT_TRUE(waves->levelRunning());
    EXPECT_EQ(waves->waves.size(), 3u);
    EXPECT_EQ(customersAlive(), 1u);

    newer.reset();
    EXPECT_FALSE(waves->levelRunning());
    EXPECT_EQ(customersAlive(), 0u);
    EXPECT_EQ(waves->CheckAvailableSeats(), 1);
    // The pause is refused until the next level counts down.
    EXPECT_EQ(waves->countdownState, WaveManager::countdownNotStarted);
    EXPECT_FALSE(waves->timerText);
}

TEST_F(WaveManagers, ARefusedWaveFileStartsNoLevel) {
    const std::vector<std::string> refused = {
        "[]",
        R"([{"c1": {"ArchetypeOverride": "NoSuchArchetype", "o1": {"Food": ["Fish"], "Time": 0}}}])",
        R"([{"c1": {"ArchetypeOverride": "FishMaterial", "o1": {"Food": ["Fish"], "Time": 0}}}])",
        R"([{"c1": {"o1": {"Food": ["Caviar"], "Time": 0}}}])",
    };
    for (const std::string& file : refused) {
        SCOPED_TRACE(file);
        EXPECT_THROW(startLevel(file), std::runtime_error);
        EXPECT_FALSE(waves->levelRunning());
        EXPECT_EQ(customersAlive(), 0u);
        frame();
    }
}

}  // namespace
