// The collision overlay's records: one per collider at the entity's own place, rectangles
// unturned on the line mesh, circles at their diameter with the entity's rotation,
// disabled colliders included, nothing while switched off; broken data leaves it off.
#include <gtest/gtest.h>

#include <glm/vec3.hpp>

#include "tests/editor/EditorTestFixture.h"
#include "tests/support/TempDirectory.h"

namespace {

class CollisionOverlay : public EditorTest::EditorFixture {
protected:
    // Giving the overlay its materials and meshes directly lets the Update phase run without the
    // AfterFirstLoad load from Data/.
    CollisionOverlay() {
        overlay.m_rectMaterial = std::make_shared<EditorGL::Material>(std::nullopt, GL::ProgramHandle{}, 0);
        overlay.m_circleMaterial = std::make_shared<EditorGL::Material>(std::nullopt, GL::ProgramHandle{}, 0);
        overlay.m_rectMesh = GL::MeshHandle{nullptr, 6, 4, 2};
        overlay.m_circleMesh = GL::MeshHandle{nullptr, 0, 6, 4};
    }

    // Returns the instance records a material batches under one mesh; operator[] adds an empty
    // list if the mesh has none yet.
    std::vector<EditorGL::InstanceData>& records(EditorGL::Material& material, const GL::MeshHandle& mesh) {
        return material.m_batches[mesh];
    }

    GameRenderCollisionOverlay& overlay = *editor.overlay;
};

TEST_F(CollisionOverlay, OneRecordPerColliderAtTheEntitysOwnPlace) {
    const Core::EntityId box = entityAt({2, 3});
    component<Transform>(box).m_rotation = 1.0f;
    ColliderRect rect;
    rect.m_wh = {1.0f, 0.5f};
    rect.enable = false;  // drawn all the same
    editor.entities->getTable<ColliderRect>()->set(box, rect);
    const Core::EntityId ball = entityAt({-1, 0.5f});
    component<Transform>(ball).m_rotation = 0.25f;
    ColliderCircle circle;
    circle.radius = 0.25f;
    editor.entities->getTable<ColliderCircle>()->set(ball, circle);
    // A collider without a place is skipped.
    editor.entities->getTable<ColliderCircle>()->set(editor.entities->createEntity(), circle);

    // The overlay is off by default, so it has to be switched on before it records anything.
    overlay.m_enabled = true;
    overlay.run(Core::Phases::Update);
    const auto& rects = records(*overlay.m_rectMaterial, *overlay.m_rectMesh);
    ASSERT_EQ(rects.size(), 1u);
    // The rectangle sits at the entity's position with rotation 0, even though the entity is
    // turned by 1.0.
    EXPECT_EQ(glm::vec3(rects[0].x, rects[0].y, rects[0].rotation), glm::vec3(2, 3, 0));
    // The rectangle's scale is m_wh unchanged.
    EXPECT_EQ(glm::vec2(rects[0].scaleX, rects[0].scaleY), glm::vec2(1.0f, 0.5f));
    // Each record spans the whole texture, and its random value is 0.
    EXPECT_EQ(glm::vec4(rects[0].u0, rects[0].v0, rects[0].u1, rects[0].v1), glm::vec4(0, 0, 1, 1));
    EXPECT_EQ(rects[0].random, 0u);
    const auto& circles = records(*overlay.m_circleMaterial, *overlay.m_circleMesh);
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_EQ(glm::vec3(circles[0].x, circles[0].y, circles[0].rotation), glm::vec3(-1, 0.5f, 0.25f));
    // A circle of radius 0.25 is scaled to its diameter, 0.5 on both axes, and keeps the entity's
    // rotation of 0.25.
    EXPECT_EQ(glm::vec2(circles[0].scaleX, circles[0].scaleY), glm::vec2(0.5f, 0.5f));
}

TEST_F(CollisionOverlay, SwitchedOffItAddsNothing) {
    const Core::EntityId ball = entityAt({0, 0});
    editor.entities->getTable<ColliderCircle>()->set(ball, ColliderCircle{});
    // When switched off, not even an empty record list is created, so the batch map stays empty.
    overlay.run(Core::Phases::Update);
    EXPECT_TRUE(overlay.m_circleMaterial->m_batches.empty());
}

TEST_F(CollisionOverlay, DataThatCannotBeReadLeavesItUnloadedAndSaysWhy) {
    // The working directory has no Data/ folder, so the overlay's data cannot be read.
    TestSupport::TempDirectory folder;  // no Data/ here
    TestSupport::ScopedWorkingDirectory inside(folder.path());
    overlay.run(Core::Phases::AfterFirstLoad);
    EXPECT_FALSE(overlay.loaded());
    EXPECT_TRUE(log.contains("Error", "Collision overlay not available"));
    // Switching it on afterwards still lets Update run without throwing, even though nothing is
    // loaded.
    overlay.m_enabled = true;
    EXPECT_NO_THROW(overlay.run(Core::Phases::Update));
}

}  // namespace
