#include "engine/services/gl/DrawPieces.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "tests/services/gl/GraphicsTestScene.h"

namespace {

TEST(DrawPiecesSize, IsTheWorkOfAPieceAtTheMeasuredRateWithinItsBounds) {
    constexpr std::uint64_t first = GL::DrawPieces::firstPieceInstances;
    struct Case {
        const char* what;
        std::uint64_t current;
        std::uint64_t drawn;
        double seconds;
        std::uint64_t next;
    };
    const Case cases[] = {
        {"a piece that took its time keeps its size", first, first, GL::DrawPieces::pieceSeconds, first},
        {"a fast piece grows no more than fourfold", first, first, 0.001, 4 * first},
        {"a piece too fast to time grows fourfold", first, first, 0.0, 4 * first},
        {"a slow piece shrinks to the rate at once", 10000, 10000, 10 * GL::DrawPieces::pieceSeconds, 1000},
        {"the rate is the drawn instances', not the size's", 4000, 1000, GL::DrawPieces::pieceSeconds, 1000},
        {"however slow, a piece holds one instance", first, 2, 1000.0, 1},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        EXPECT_EQ(GL::DrawPieces::nextPieceInstances(each.current, each.drawn, each.seconds), each.next);
    }
}

// Small sprites: each piece of them is far less than a piece's worth of work.
void addSmallSprites(GlTest::Scene& scene, const GL::MaterialHandle& material, int count) {
    for (int index = 0; index < count; ++index) {
        scene.sprite(material, {-1.5f + 0.004f * static_cast<float>(index), 0.0f}, {0.05f, 0.05f}, glm::vec4(0, 0, 1, 1));
    }
}

TEST(DrawPiecesWaits, AFrameOfLessThanAPieceNeverWaitsAndPiecesGrowToHoldACheapFrame) {
    GlTest::Scene scene;
    ASSERT_TRUE(scene.open());
    const GL::MaterialHandle material =
        GL::MaterialHandle::acquire(GL::MaterialKey{std::nullopt, GlTest::colorProgram(), 0});
    // Never answers true, as in a run nobody stops.
    scene.m_graphics->setStopRequest([] { return false; });
    constexpr auto first = static_cast<int>(GL::DrawPieces::firstPieceInstances);

    addSmallSprites(scene, material, first - 1);
    scene.render();
    EXPECT_EQ(scene.m_graphics->drawPieces().waits(), 0u);

    // Three pieces: the second's fence is placed before the first's is waited for.
    addSmallSprites(scene, material, 2 * first + 1);
    scene.render();
    EXPECT_GE(scene.m_graphics->drawPieces().waits(), 1u);

    // Pieces grow with each fence that finds the GPU done, until the frame fits one.
    unsigned frames = 1;
    while (scene.m_graphics->drawPieces().waits() > 0 && frames < 6) {
        scene.render();
        ++frames;
    }
    EXPECT_EQ(scene.m_graphics->drawPieces().waits(), 0u) << "after " << frames << " frames";
    EXPECT_GT(scene.m_graphics->drawPieces().pieceInstances(), static_cast<std::uint64_t>(3 * first));
}

}  // namespace
