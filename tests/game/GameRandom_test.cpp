/*
 * Checks that reseeding GameRandom with one value replays the same mix of unit() and between()
 * draws, that another seed changes it, and that both draw kinds keep their ranges under either
 * source.
 */
#include "game/GameRandom.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <vector>

namespace {

class GameRandomTest : public ::testing::Test {
protected:
    // Puts the random device back so that a seed set by one test never fixes the draws of the
    // next.
    ~GameRandomTest() override { GameRandom::useRandomDevice(); }

    static std::vector<double> draws() {
        std::vector<double> values;
        for (int draw = 0; draw < 4; ++draw) {
            values.push_back(GameRandom::unit());
            values.push_back(GameRandom::between(0, 1000));
        }
        return values;
    }
};

TEST_F(GameRandomTest, ASeedRepeatsTheWholeSequenceOfDraws) {
    GameRandom::seed(7);
    const std::vector<double> first = draws();
    GameRandom::seed(7);
    EXPECT_EQ(draws(), first);
    GameRandom::seed(8);
    EXPECT_NE(draws(), first);
}

TEST_F(GameRandomTest, DrawsStayInTheirRangesSeededOrNot) {
    for (const bool seeded : {true, false}) {
        if (seeded) GameRandom::seed(1);
        else GameRandom::useRandomDevice();
        std::set<int> seen;
        for (int draw = 0; draw < 300; ++draw) {
            const double unit = GameRandom::unit();
            ASSERT_GE(unit, 0.0);
            ASSERT_LT(unit, 1.0);
            // Three hundred draws over -1..1 must hit both ends, so between() includes both low
            // and high.
            seen.insert(GameRandom::between(-1, 1));
        }
        EXPECT_EQ(seen, (std::set<int>{-1, 0, 1})) << (seeded ? "seeded" : "random device");
        EXPECT_EQ(GameRandom::between(5, 5), 5);
    }
    EXPECT_THROW(GameRandom::between(1, 0), std::invalid_argument);
}

}  // namespace
