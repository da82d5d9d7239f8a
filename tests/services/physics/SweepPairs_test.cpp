#include "engine/services/physics/SweepPairs.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Box = SweepPairs::Box;

Box boxAt(glm::vec2 centre, glm::vec2 half)
{
    return Box{centre - half, centre + half};
}

// What the lists stand for: every other present box that may touch, ascending.
std::vector<std::uint32_t> touchingByHand(const std::vector<std::optional<Box>>& boxes, const Box& box,
                                          std::optional<std::uint32_t> self)
{
    std::vector<std::uint32_t> touching;
    for (std::uint32_t index = 0; index < boxes.size(); ++index) {
        if (index != self && boxes[index] && BodyGrid::mayTouch(box, *boxes[index])) {
            touching.push_back(index);
        }
    }
    return touching;
}

void expectListsAsByHand(const SweepPairs& pairs, const std::vector<std::optional<Box>>& boxes)
{
    for (std::uint32_t index = 0; index < boxes.size(); ++index) {
        const SweepPairs::List list = pairs.touching(index);
        const std::vector<std::uint32_t> found(list.begin(), list.end());
        if (!boxes[index]) {
            EXPECT_TRUE(found.empty()) << index;
            continue;
        }
        EXPECT_EQ(found, touchingByHand(boxes, *boxes[index], index)) << index;
    }
}

void expectQueryAsByHand(const SweepPairs& pairs, const std::vector<std::optional<Box>>& boxes, const Box& box)
{
    std::vector<std::uint32_t> found;
    pairs.appendTouching(box, found);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, touchingByHand(boxes, box, std::nullopt));
}

} // namespace

// Crowds of small boxes of a few sizes, with boxes far wider than the rest, boxes that
// are not finite, absent ones, boxes on a lattice so that edges meet exactly, and heaps
// on one spot; each world built twice into the same object, as the physics does step
// after step.
TEST(SweepPairsTest, ListsEveryPairThatMayTouchOnceEachWayInAscendingOrder)
{
    SweepPairs pairs;
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> across(-3.0f, 3.0f);
        std::uniform_real_distribution<float> size(0.002f, 0.05f);
        const auto chance = [&random](unsigned outOf) { return random() % outOf == 0; };
        const float infinity = std::numeric_limits<float>::infinity();
        const float notANumber = std::numeric_limits<float>::quiet_NaN();
        std::vector<std::optional<Box>> boxes;
        const std::size_t count = seed == 5 ? 0 : 1500;
        for (std::size_t index = 0; index < count; ++index) {
            glm::vec2 centre(across(random), across(random) / 2.0f);
            if (chance(5)) {
                centre = glm::round(centre * 20.0f) / 20.0f;
            }
            if (chance(8)) {
                centre = glm::vec2(0.7f, -0.3f);
            }
            glm::vec2 half(size(random), size(random));
            if (chance(50)) {
                half *= 40.0f;
            }
            if (chance(12)) {
                boxes.emplace_back();
                continue;
            }
            Box box = boxAt(centre, half);
            if (chance(80)) {
                box.low.x = chance(2) ? notANumber : -infinity;
            }
            if (chance(80)) {
                box.high.y = infinity;
            }
            boxes.emplace_back(box);
        }
        for (int build = 0; build < 2; ++build) {
            pairs.build(boxes);
            expectListsAsByHand(pairs, boxes);
            for (int query = 0; query < 50; ++query) {
                expectQueryAsByHand(pairs, boxes,
                                    boxAt({across(random), across(random) / 2.0f}, {size(random), size(random)}));
            }
            expectQueryAsByHand(pairs, boxes, boxAt({0.7f, -0.3f}, {0.01f, 0.01f}));
            expectQueryAsByHand(pairs, boxes, boxAt({1e30f, 0.0f}, {0.01f, 0.01f}));
            expectQueryAsByHand(pairs, boxes, Box{{notANumber, 0.0f}, {0.0f, 0.0f}});
            // Boxes move between builds, some go and some come.
            for (std::optional<Box>& box : boxes) {
                if (chance(10)) {
                    box = boxAt({across(random), across(random)}, {size(random), size(random)});
                } else if (chance(30)) {
                    box.reset();
                }
            }
        }
    }
}

TEST(SweepPairsTest, FewOrFarApartBoxes)
{
    struct Case {
        const char* label;
        std::vector<std::optional<Box>> boxes;
    };
    // Small boxes in touching pairs, the pairs far apart: fewer cells than the span holds.
    std::vector<std::optional<Box>> scattered;
    for (int pair = 0; pair < 30; ++pair) {
        const glm::vec2 at(static_cast<float>(pair * 37 % 101) - 50.0f, static_cast<float>(pair * 13 % 29) - 14.0f);
        scattered.emplace_back(boxAt(at, {0.01f, 0.01f}));
        scattered.emplace_back(boxAt(at + glm::vec2(0.015f, 0.012f), {0.01f, 0.01f}));
    }
    const Case cases[] = {
        {"small pairs far apart", scattered},
        {"one box", {boxAt({0, 0}, {0.1f, 0.1f})}},
        {"none present", {std::nullopt, std::nullopt}},
        {"far apart",
         {boxAt({-1e6f, 0}, {0.1f, 0.1f}), boxAt({1e6f, 3}, {0.1f, 0.1f}), boxAt({1e6f, 3.1f}, {0.1f, 0.1f})}},
        {"on one spot", std::vector<std::optional<Box>>(40, boxAt({0.5f, 0.5f}, {0.01f, 0.01f}))},
        {"touching edges only",
         {Box{{0, 0}, {1, 1}}, Box{{1, 0}, {2, 1}}, Box{{2, 1}, {3, 2}}, Box{{3.5f, 1}, {4, 2}}}},
    };
    // Each world is built into a new object too: one that never listed a pair holds no
    // storage at all, as at the first step of a level whose bodies stand apart.
    SweepPairs reused;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        SweepPairs fresh;
        for (SweepPairs* pairs : {&fresh, &reused}) {
            pairs->build(test.boxes);
            expectListsAsByHand(*pairs, test.boxes);
            expectQueryAsByHand(*pairs, test.boxes, boxAt({0.5f, 0.5f}, {0.6f, 0.6f}));
        }
    }
}

// A heap whose pairs would overrun the budget gets no lists, yet every box is still found
// where it stands; the next build, of a sparse world, lists again.
TEST(SweepPairsTest, AHeapTooDenseForListsIsStillFoundByPlace)
{
    std::mt19937 random(9);
    std::uniform_real_distribution<float> jitter(-0.001f, 0.001f);
    std::vector<std::optional<Box>> boxes;
    for (int index = 0; index < 600; ++index) {
        boxes.emplace_back(boxAt({0.3f + jitter(random), -0.2f + jitter(random)}, {0.01f, 0.01f}));
    }
    boxes.emplace_back(boxAt({2.0f, 2.0f}, {0.5f, 0.01f}));
    boxes.emplace_back(Box{{std::numeric_limits<float>::quiet_NaN(), 0.0f}, {1.0f, 1.0f}});
    SweepPairs pairs;
    pairs.build(boxes);
    EXPECT_FALSE(pairs.complete());
    expectQueryAsByHand(pairs, boxes, boxAt({0.3f, -0.2f}, {0.005f, 0.005f}));
    expectQueryAsByHand(pairs, boxes, boxAt({2.4f, 2.0f}, {0.05f, 0.05f}));

    boxes.resize(100);
    for (std::size_t index = 0; index < boxes.size(); ++index) {
        boxes[index] = boxAt({static_cast<float>(index) * 0.1f, 0.0f}, {0.06f, 0.01f});
    }
    pairs.build(boxes);
    EXPECT_TRUE(pairs.complete());
    expectListsAsByHand(pairs, boxes);
}
