// The editor renderer's parts that need no window: the 40-byte record of an entity, the
// UV rectangle of an atlas cell without gaps, the buffer's growth, the layer order and
// the batches a material hands to the shared buffer.
#include <gtest/gtest.h>

#include <glm/vec3.hpp>

#include "engine/core/SubTexture.h"
#include "engine/services/gl/RandomComponent.h"
#include "tests/editor/EditorTestFixture.h"

namespace {

// The cases fit a cell whose size is uv2 - uv1 and whose corner is uv1 + index × size. For
// example, size (0.25,0.5) at index (2,1) gives (0.5,0.5) to (0.75,1.0), and uv1 (0.1,0.2) with
// size (0.2,0.1) at index (1,2) gives (0.3,0.4) to (0.5,0.5).
TEST(EditorRenderer, CellRectanglesStepByTheFirstCellsSize) {
    const struct {
        glm::vec2 uv1, uv2;
        glm::u16vec2 index;
        glm::vec4 rectangle;
    } cases[] = {
        {{0, 0}, {0.25f, 0.5f}, {2, 1}, {0.5f, 0.5f, 0.75f, 1.0f}},
        {{0, 0}, {0.25f, 0.5f}, {0, 0}, {0, 0, 0.25f, 0.5f}},
        {{0.1f, 0.2f}, {0.3f, 0.3f}, {1, 2}, {0.3f, 0.4f, 0.5f, 0.5f}},
    };
    for (const auto& c : cases) {
        SubTexture cell;
        cell.m_uv1 = c.uv1;
        cell.m_uv2 = c.uv2;
        cell.m_padding = {5, 5};  // the editor's atlases have no gaps: ignored
        cell.index = c.index;
        EditorGL::InstanceData record;
        EditorGL::subTextureRectangle(cell, record);
        EXPECT_NEAR(record.u0, c.rectangle.x, 1e-6f);
        EXPECT_NEAR(record.v0, c.rectangle.y, 1e-6f);
        EXPECT_NEAR(record.u1, c.rectangle.z, 1e-6f);
        EXPECT_NEAR(record.v1, c.rectangle.w, 1e-6f);
    }
}

// The cases fit ceil(1.3 × records) + 64. For example, 5 records give 6.5, rounded up to 7, plus
// 64, which is 71; 1000 give 1300 + 64 = 1364.
TEST(EditorRenderer, TheBufferGrowsToAWholeNumberOfRecordsPastThirtyPercent) {
    const struct {
        std::uint64_t records;
        std::uint64_t capacity;
    } cases[] = {{1, 66}, {3, 68}, {5, 71}, {10, 77}, {100, 194}, {1000, 1364}, {100000, 130064}};
    for (const auto& c : cases) EXPECT_EQ(EditorGL::InstanceBuffer::grownCapacity(c.records), c.capacity) << c.records;
}

class EditorRendererRecords : public EditorTest::EditorFixture {};

// Without a SubTexture the record covers the whole texture, 0 to 1, and without a RandomComponent
// its random field is 0.
TEST_F(EditorRendererRecords, AnEntityRecordCarriesItsWorldPlacementCellAndRandomBits) {
    const Core::EntityId plain = entityAt({1, 2}, {3, 4});
    component<Transform>(plain).m_rotation = 0.5f;
    EditorGL::InstanceData record = editor.graphics->instanceOf(plain);
    EXPECT_EQ(glm::vec3(record.x, record.y, record.rotation), glm::vec3(1, 2, 0.5f));
    EXPECT_EQ(glm::vec2(record.scaleX, record.scaleY), glm::vec2(3, 4));
    EXPECT_EQ(glm::vec4(record.u0, record.v0, record.u1, record.v1), glm::vec4(0, 0, 1, 1));
    EXPECT_EQ(record.random, 0u);

    // The random value must arrive with its bits unchanged, which a trip through a float could
    // alter.
    editor.entities->getTable<RandomComponent>()->set(plain, RandomComponent(0xFFC00001u));  // a NaN as a float
    SubTexture cell;
    // With uv1 left at its default, the cell is half the texture, and index (1,1) selects the
    // upper half on both axes: 0.5 to 1.
    cell.m_uv2 = {0.5f, 0.5f};
    cell.index = {1, 1};
    editor.entities->getTable<SubTexture>()->set(plain, cell);
    record = editor.graphics->instanceOf(plain);
    EXPECT_EQ(record.random, 0xFFC00001u);
    EXPECT_EQ(glm::vec4(record.u0, record.v0, record.u1, record.v1), glm::vec4(0.5f, 0.5f, 1, 1));
}

TEST(EditorMaterials, LayerOrderPutsReleasedMaterialsLastAndBatchesMoveIntoTheBuffer) {
    auto low = std::make_shared<EditorGL::Material>(std::nullopt, GL::ProgramHandle{}, 1);
    auto high = std::make_shared<EditorGL::Material>(std::nullopt, GL::ProgramHandle{}, 7);
    std::weak_ptr<EditorGL::Material> gone;
    // Lower layers come first, and an expired material sorts after any live one, so it never comes
    // before a drawable material.
    EXPECT_TRUE(EditorGL::materialLayerLess(low, high));
    EXPECT_FALSE(EditorGL::materialLayerLess(high, low));
    EXPECT_TRUE(EditorGL::materialLayerLess(high, gone));
    EXPECT_FALSE(EditorGL::materialLayerLess(gone, low));

    EditorGL::InstanceBuffer buffer;
    // Three records already in the buffer make collectBatches append after them: the size grows to
    // 6, and each draw entry starts at index 3 or later.
    buffer.m_instances.resize(3);
    const GL::MeshHandle quad{nullptr, 0, 6, 4};
    const GL::MeshHandle lines{nullptr, 6, 4, 2};
    // Three instances on two distinct meshes become two draw entries whose counts add up to 3, and
    // the material's batches are empty after collection.
    high->addInstance(quad, EditorGL::InstanceData{});
    high->addInstance(lines, EditorGL::InstanceData{});
    high->addInstance(quad, EditorGL::InstanceData{});
    high->collectBatches(buffer);
    EXPECT_EQ(buffer.m_instances.size(), 6u);
    EXPECT_TRUE(high->m_batches.empty());
    ASSERT_EQ(high->m_drawList.size(), 2u);
    std::uint64_t drawn = 0;
    for (const auto& entry : high->m_drawList) {
        EXPECT_GE(entry.m_firstInstance, 3u);
        drawn += static_cast<std::uint64_t>(entry.m_instanceCount);
    }
    EXPECT_EQ(drawn, 3u);
}

}  // namespace
