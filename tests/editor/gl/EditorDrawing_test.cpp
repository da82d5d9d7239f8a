// The editor renderer's frames against the same records drawn with plain OpenGL calls:
// each material's records uploaded with one sub-data call into a buffer of the test's own
// and fed to binding points 3 to 6 at the 40-byte stride, colour input off, materials in
// layer order. Blending makes the order show; the two pictures must be the same to the
// pixel, over frames that grow the renderer's buffer and frames that reuse it.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "editor/EditorComposition.h"
#include "editor/EditorRenderer.h"
#include "engine/core/SubTexture.h"
#include "engine/core/TimeChannels.h"
#include "engine/core/Transform.h"
#include "engine/core/TransformSystem.h"
#include "engine/services/gl/RandomComponent.h"
#include "tests/support/XvfbDisplay.h"

extern double totalTime;

namespace {

std::string shaderPath(const std::string& file) { return std::string(TAVORA_SOURCE_DIR) + "/editor/Data/Shaders/" + file; }

std::vector<std::uint8_t> readBackBuffer() {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(EditorGL::GraphicsSystem::windowWidth) *
                                  EditorGL::GraphicsSystem::windowHeight * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, EditorGL::GraphicsSystem::windowWidth, EditorGL::GraphicsSystem::windowHeight, GL_RGB,
                 GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

class EditorDrawing : public ::testing::Test {
protected:
    EditorDrawing() {
        TestSupport::keepWindowLibrariesLoaded();
        Editor::addEditorContainers(*entities);
        transforms = std::make_shared<TransformSystem>(entities);
        graphics = std::make_shared<EditorGL::GraphicsSystem>(entities, transforms);
    }
    ~EditorDrawing() override {
        entities->clear();
        materials.clear();
        meshes.clear();
        if (m_referenceBuffer != 0) glDeleteBuffers(1, &m_referenceBuffer);
        graphics->run(Core::Phases::Shutdown);
    }

    // A square and a triangle in one package, their corners in different translucent
    // colours, so that a turn, a mirror or a wrong draw order changes the picture.
    void makeMeshes() {
        const auto vertex = [](float x, float y, glm::vec4 colour) { return GL::Vertex{{x, y}, {x + 0.5f, y + 0.5f}, colour}; };
        const glm::vec4 red{1, 0, 0, 0.6f}, green{0, 1, 0, 0.5f}, blue{0, 0, 1, 0.7f}, white{1, 1, 1, 0.4f};
        GL::MeshPackageRead package;
        package.m_meshes.push_back({"Square",
                                    {vertex(-0.5f, -0.5f, red), vertex(0.5f, -0.5f, green), vertex(0.5f, 0.5f, blue),
                                     vertex(-0.5f, -0.5f, red), vertex(0.5f, 0.5f, blue), vertex(-0.5f, 0.5f, white)},
                                    GL::glTriangles});
        package.m_meshes.push_back(
            {"Triangle", {vertex(-0.5f, -0.4f, blue), vertex(0.5f, -0.4f, white), vertex(0.0f, 0.6f, green)}, GL::glTriangles});
        meshes = GL::makeMeshPackage(package);
    }

    // Materials registered out of layer order; the last one draws squares on the left
    // and triangles on the right, two batches that never overlap each other.
    void makeMaterials() {
        const GL::ProgramKey program{{shaderPath("sprite.vert"), GL::glVertexShader},
                                     {shaderPath("color.frag"), GL::glFragmentShader}};
        for (const int layer : {2, 0, 5, 1}) {
            materials.push_back(std::make_shared<EditorGL::Material>(std::nullopt, GL::ProgramHandle::acquire(program), layer));
            graphics->addMaterial(materials.back());
        }
    }

    // `count` random sprites: places, sizes and turns across the window, some with an
    // atlas cell or random bits, a few disabled.
    void addSprites(int count) {
        std::uniform_real_distribution<float> place(-1.2f, 1.2f), size(0.05f, 0.6f), turn(-3.2f, 3.2f);
        for (int index = 0; index < count; ++index) {
            const Core::EntityId id = entities->createEntity();
            const std::size_t material = random() % materials.size();
            const bool split = material + 1 == materials.size();
            const bool triangle = split ? random() % 2 == 0 : material % 2 == 1;
            glm::vec2 position{place(random), place(random)};
            if (split) position.x = triangle ? 0.3f + std::abs(position.x) * 0.7f : -0.3f - std::abs(position.x) * 0.7f;
            const float scale = split ? 0.2f : size(random);
            entities->getTable<Transform>()->set(id, Transform{position, {scale, size(random)}, split ? 0.0f : turn(random)});
            entities->getTable<EditorGL::GraphicsComponent>()->set(
                id, EditorGL::GraphicsComponent(materials[material], meshes.at(triangle ? "Triangle" : "Square"),
                                                random() % 11 != 0));
            if (random() % 3 == 0) entities->getTable<RandomComponent>()->set(id, RandomComponent(static_cast<std::uint32_t>(random())));
            if (random() % 3 == 0) {
                SubTexture cell;
                cell.m_uv2 = {0.25f, 0.5f};
                cell.index = {static_cast<std::uint16_t>(random() % 4), static_cast<std::uint16_t>(random() % 2)};
                entities->getTable<SubTexture>()->set(id, cell);
            }
        }
    }

    // The frame the plain way: per material in layer order, per mesh, the enabled
    // sprites' records in entity order, uploaded and drawn by the test's own calls.
    std::vector<std::uint8_t> referenceFrame() {
        if (m_referenceBuffer == 0) glGenBuffers(1, &m_referenceBuffer);
        glClear(GL_COLOR_BUFFER_BIT);
        std::vector<std::shared_ptr<EditorGL::Material>> ordered = materials;
        std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a->m_layer < b->m_layer; });
        for (const auto& material : ordered) {
            const GLuint program = material->m_program.get().m_id;
            glUseProgram(program);
            glUniform2f(glGetUniformLocation(program, "worldScale"), graphics->m_worldScale.x, graphics->m_worldScale.y);
            glUniform2f(glGetUniformLocation(program, "cameraOffset"), graphics->m_cameraOffset.x, graphics->m_cameraOffset.y);
            glUniform1f(glGetUniformLocation(program, "time"), static_cast<float>(totalTime));
            std::map<int, std::vector<EditorGL::InstanceData>> byMesh;
            entities->getTable<EditorGL::GraphicsComponent>()->forEach([&](Core::EntityId id, EditorGL::GraphicsComponent& sprite) {
                if (sprite.m_enabled && sprite.m_material == material) byMesh[sprite.m_mesh.m_first].push_back(graphics->instanceOf(id));
                return false;
            });
            for (const auto& [first, records] : byMesh) {
                const GL::MeshHandle& mesh = meshes.at(first == 0 ? "Square" : "Triangle");
                glBindVertexArray(mesh.m_package->m_vertexArray);
                glDisableVertexAttribArray(7);
                glBindBuffer(GL_ARRAY_BUFFER, m_referenceBuffer);
                glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(records.size() * sizeof(EditorGL::InstanceData)),
                             records.data(), GL_DYNAMIC_DRAW);
                const GLsizei stride = sizeof(EditorGL::InstanceData);
                glBindVertexBuffer(3, m_referenceBuffer, 0, stride);
                glBindVertexBuffer(4, m_referenceBuffer, 12, stride);
                glBindVertexBuffer(5, m_referenceBuffer, 28, stride);
                glBindVertexBuffer(6, m_referenceBuffer, 36, stride);
                glDrawArraysInstanced(static_cast<GLenum>(mesh.m_mode), mesh.m_first, mesh.m_count,
                                      static_cast<GLsizei>(records.size()));
            }
        }
        return readBackBuffer();
    }

    std::mt19937 random{43};
    std::shared_ptr<Core::EntityManager> entities = std::make_shared<Core::EntityManager>();
    std::shared_ptr<TransformSystem> transforms;
    std::shared_ptr<EditorGL::GraphicsSystem> graphics;
    GL::MeshMap meshes;
    std::vector<std::shared_ptr<EditorGL::Material>> materials;

private:
    GLuint m_referenceBuffer = 0;
};

TEST_F(EditorDrawing, FramesShowTheirRecordsAsPlainCallsDrawThem) {
    ASSERT_EQ(graphics->run(Core::Phases::Initialize), Core::SystemStatus::Continue);
    makeMeshes();
    makeMaterials();
    // 40 sprites, then 260 (the buffer grows), then fewer (it is reused, longer than needed).
    for (const int added : {40, 220, 0}) {
        SCOPED_TRACE(added);
        addSprites(added);
        if (added == 0) {
            std::vector<Core::EntityId> ids;
            entities->getTable<EditorGL::GraphicsComponent>()->forEach([&](Core::EntityId id, EditorGL::GraphicsComponent&) {
                ids.push_back(id);
                return false;
            });
            for (std::size_t index = 0; index < ids.size(); index += 2) entities->destroyEntity(ids[index]);
        }
        graphics->renderGraphics();
        const std::vector<std::uint8_t> drawn = readBackBuffer();
        const std::vector<std::uint8_t> expected = referenceFrame();
        ASSERT_EQ(drawn.size(), expected.size());
        std::size_t lit = 0;
        std::size_t differing = 0;
        for (std::size_t index = 0; index < drawn.size(); ++index) {
            lit += drawn[index] != 0 ? 1 : 0;
            differing += drawn[index] != expected[index] ? 1 : 0;
        }
        EXPECT_GT(lit, drawn.size() / 20) << "the sprites cover the picture";
        EXPECT_EQ(differing, 0u) << "bytes of the picture that differ from the plain draw";
    }
}

}  // namespace
