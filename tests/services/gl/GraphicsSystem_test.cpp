/*
 * Exercises the GL graphics system end to end through GlTest::Scene, where each test places
 * sprites, renders, and then reads pixels back at world positions or inspects the renderer's
 * state. The deepest check reads the uploaded instance buffer back from GL and compares it byte
 * for byte with records built independently from the entity tables, across several frames of
 * randomly built sprites. Helpers make colour-only and textured materials, write a 2 by 2 test
 * image and read the current log file so tests can look for logged messages. Fixture tests get a
 * scene already opened in SetUp, while tests that need another container kind or an unopened scene
 * build their own.
 */
#include "engine/services/gl/GraphicsSystem.h"

#include <gtest/gtest.h>

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <stb_image_write.h>

#include <array>
#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <fstream>
#include <thread>
#include <sstream>
#include <vector>

#include "engine/core/Logger.h"
#include "engine/services/gl/DrawPieces.h"
#include "tests/services/gl/GraphicsTestScene.h"
#include "tests/support/TempDirectory.h"

namespace {

using GlTest::near;

// Each call acquires a material with no texture and the colour program on the given layer; the
// layering test relies on the one acquired first getting the smaller id.
GL::MaterialHandle colorMaterial(int layer) {
    return GL::MaterialHandle::acquire(GL::MaterialKey{std::nullopt, GlTest::colorProgram(), layer});
}

// A 2 by 2 image: red, green on the top row; blue, white below.
std::string writeQuadrantImage(const TestSupport::TempDirectory& folder) {
    // Four RGBA pixels, row by row, so the row stride passed below is 2 pixels times 4 bytes.
    const unsigned char pixels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    const std::string path = (folder.path() / "quadrants.png").string();
    stbi_write_png(path.c_str(), 2, 2, 4, pixels, 2 * 4);
    return path;
}

// Nearest filtering keeps each texel a sharp quadrant on screen, so sampling near a quadrant's
// middle reads its exact colour with no blending from its neighbours.
GL::MaterialHandle texturedMaterial(const std::string& image, int layer = 0) {
    GL::TextureRead texture{image};
    texture.m_minFilter = GL::glNearest;
    texture.m_magFilter = GL::glNearest;
    return GL::MaterialHandle::acquire(GL::MaterialKey{GL::TextureKey(texture), GlTest::spriteProgram(), layer});
}

// Reads the whole current log file into one string; tests search it for a message rather than
// matching whole lines.
std::string logText() {
    std::ifstream file(currentLogFilePath());
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Every test using this fixture starts with a freshly opened scene, and a failed open in SetUp
// stops the test before it touches GL.
class GraphicsSystemTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(scene.open()); }
    GlTest::Scene scene;
};

// Sprites are placed in world units and sampled through scene.at, which returns the pixel at a
// world position.
TEST_F(GraphicsSystemTest, DrawsEachSpriteAtItsPlaceInItsColour) {
    const GL::MaterialHandle material = colorMaterial(0);
    scene.sprite(material, {-1.5f, 0.5f}, {1.0f, 1.0f}, glm::vec4(1, 0, 0, 1));
    scene.sprite(material, {1.5f, -0.5f}, {1.0f, 1.0f}, glm::vec4(0, 1, 0, 1));
    const Core::EntityId white = scene.sprite(material, {0.0f, 1.0f}, {0.5f, 0.5f});  // no colour: white
    scene.render();

    EXPECT_TRUE(near(scene.at({-1.5f, 0.5f}), 255, 0, 0)) << scene.at({-1.5f, 0.5f});
    EXPECT_TRUE(near(scene.at({1.5f, -0.5f}), 0, 255, 0)) << scene.at({1.5f, -0.5f});
    EXPECT_TRUE(near(scene.at({0.0f, 1.0f}), 255, 255, 255)) << scene.at({0.0f, 1.0f});
    EXPECT_TRUE(near(scene.at({0.0f, -1.0f}), 0, 0, 0)) << "the background is cleared";
    // At x -0.8 the point is 0.7 from the red sprite's centre at -1.5, past the half unit a
    // unit-wide sprite covers, so only the cleared background shows.
    EXPECT_TRUE(near(scene.at({-0.8f, 0.5f}), 0, 0, 0)) << "a unit sprite ends half a unit from its centre";

    // A disabled component is not drawn; enabled again it is.
    scene.m_entities->getTable<GL::GraphicsComponent>()->getRef(white).m_enabled = false;
    // The same entity keeps its components; only m_enabled decides whether it is drawn in this
    // frame.
    scene.render();
    EXPECT_TRUE(near(scene.at({0.0f, 1.0f}), 0, 0, 0));
    scene.m_entities->getTable<GL::GraphicsComponent>()->getRef(white).m_enabled = true;
    scene.render();
    EXPECT_TRUE(near(scene.at({0.0f, 1.0f}), 255, 255, 255));
}

// Sorting must go by layer before material id: here the layer-2 material has the smaller id yet
// must still cover the layer-1 sprite where they overlap.
TEST_F(GraphicsSystemTest, HigherLayersCoverLowerOnesWhateverTheirIds) {
    const GL::MaterialHandle top = colorMaterial(2);     // acquired first: the smaller id
    const GL::MaterialHandle bottom = colorMaterial(1);
    ASSERT_LT(top.id(), bottom.id());
    scene.sprite(top, {0.0f, 0.0f}, {1.0f, 1.0f}, glm::vec4(0, 0, 1, 1));
    scene.sprite(bottom, {0.25f, 0.0f}, {1.0f, 1.0f}, glm::vec4(1, 1, 0, 1));
    scene.render();
    // At x 0.1 both sprites overlap and blue from layer 2 wins; at 0.6 only the shifted yellow
    // sprite reaches.
    EXPECT_TRUE(near(scene.at({0.1f, 0.0f}), 0, 0, 255)) << scene.at({0.1f, 0.0f});
    EXPECT_TRUE(near(scene.at({0.6f, 0.0f}), 255, 255, 0)) << scene.at({0.6f, 0.0f});

    // On one layer the material with the larger id is drawn later, over the other.
    const GL::MaterialHandle sameLayer = GL::MaterialHandle::acquire(
        GL::MaterialKey{GL::TextureKey(GL::TextureRead{"none.png"}), GlTest::colorProgram(), 2});
    // The texture file need not exist: the key only has to differ from top's so a new material
    // with a larger id is made on the same layer.
    ASSERT_GT(sameLayer.id(), top.id());
    scene.sprite(sameLayer, {-0.25f, 0.0f}, {1.0f, 1.0f}, glm::vec4(1, 0, 1, 1));
    scene.render();
    // At x -0.1 the magenta sprite from the larger-id material overlaps the blue one and is drawn
    // over it.
    EXPECT_TRUE(near(scene.at({-0.1f, 0.0f}), 255, 0, 255)) << scene.at({-0.1f, 0.0f});
}

TEST_F(GraphicsSystemTest, AStopRequestLeavesTheRestOfTheFrameUndrawn) {
    // One draw of many instances: the first piece of them red on the left, the rest green on
    // the right, in the order they are drawn.
    const GL::MaterialHandle material = colorMaterial(0);
    // Three pieces' worth of instances of one material and mesh, so the draw is split into pieces
    // of this many instances each.
    const auto piece = static_cast<int>(GL::DrawPieces::firstPieceInstances);
    for (int index = 0; index < 3 * piece; ++index) {
        // The first piece of instances, in creation order, is red at x -1; the remaining two
        // pieces are green at x 1.
        const bool first = index < piece;
        scene.sprite(material, {first ? -1.0f : 1.0f, 0.0f}, {1.0f, 1.0f}, first ? glm::vec4(1, 0, 0, 1) : glm::vec4(0, 1, 0, 1));
    }
    struct Case {
        const char* what;
        std::function<bool(std::size_t asked)> request;
        bool restDrawn;
    };
    // The pieces keep their first size until a frame is drawn through to its second fence,
    // which only the request that never comes does: it goes last.
    const Case cases[] = {
        {"no request", {}, true},
        {"a request after the first piece", [](std::size_t asked) { return asked > 1; }, false},
        {"a request that never comes", [](std::size_t) { return false; }, true},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        // Checked before each case because a case that draws a frame through to its second fence
        // may change the piece size, which would shift which instances fall into the first piece.
        ASSERT_EQ(scene.m_graphics->drawPieces().pieceInstances(), GL::DrawPieces::firstPieceInstances);
        std::size_t asked = 0;
        // The wrapper counts each call in asked before handing it to the case; with the second
        // case the first call answers false and each later call true, so the frame stops after the
        // first piece. An empty std::function sets no request at all.
        scene.m_graphics->setStopRequest(each.request ? std::function<bool()>([&] { return each.request(++asked); })
                                                      : std::function<bool()>());
        scene.render();
        EXPECT_TRUE(near(scene.at({-1.0f, 0.0f}), 255, 0, 0)) << scene.at({-1.0f, 0.0f});
        if (each.restDrawn) {
            EXPECT_TRUE(near(scene.at({1.0f, 0.0f}), 0, 255, 0)) << scene.at({1.0f, 0.0f});
        } else {
            // With the rest cut off, the green sprites are not drawn and the cleared background
            // shows at x 1.
            EXPECT_TRUE(near(scene.at({1.0f, 0.0f}), 0, 0, 0)) << scene.at({1.0f, 0.0f});
        }
    }

    // Asked as the frame begins, the request leaves even the first piece out, and the next
    // frame without it draws everything again.
    scene.m_graphics->setStopRequest([] { return true; });
    // Answered true from the very first call, the request leaves even the red piece undrawn.
    scene.render();
    EXPECT_TRUE(near(scene.at({-1.0f, 0.0f}), 0, 0, 0)) << scene.at({-1.0f, 0.0f});
    scene.m_graphics->setStopRequest({});
    scene.render();
    // Clearing the request with an empty function restores full frames from the next render on.
    EXPECT_TRUE(near(scene.at({1.0f, 0.0f}), 0, 255, 0)) << scene.at({1.0f, 0.0f});
}

// Drives the instance buffer directly: one record more than a copy piece makes the upload take two
// pieces, with the request asked between them.
TEST(InstanceBufferUpload, AStopRequestCutsTheCopyOfQueuedRecordsShort) {
    GlTest::Scene scene;
    ASSERT_TRUE(scene.open());
    GL::InstanceBuffer buffer;
    const std::vector<InstanceData> records(GL::InstanceBuffer::copyPieceRecords + 1);
    std::size_t asked = 0;
    buffer.queue(records.data(), records.size());
    // The predicate answers false on its first call and true on its second, so upload stops after
    // copying one piece and returns false.
    EXPECT_FALSE(buffer.upload({}, [&] { return ++asked > 1; })) << "asked again after the first piece";
    EXPECT_EQ(asked, 2u);
    // Even a cut-short upload drops its queue, so records are not carried into the next frame.
    EXPECT_EQ(buffer.queuedCount(), 0u) << "the next frame starts empty";
    buffer.queue(records.data(), records.size());
    // A request that never answers true lets the full copy finish and upload returns true.
    EXPECT_TRUE(buffer.upload({}, [] { return false; }));
}

TEST_F(GraphicsSystemTest, AnEmptyFrameIsClearedAndMakesNoBuffer) {
    // The clear colour is set to black so the pixel check below matches whatever colour a previous
    // test left set.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    scene.render();
    // With no sprites queued the renderer must not create its GL instance buffer at all.
    EXPECT_FALSE(scene.m_graphics->m_instanceBuffer.m_created);
    EXPECT_TRUE(near(scene.at({0.0f, 0.0f}), 0, 0, 0));
}

// The viewport follows a resize as soon as events are polled, while the cached window size and
// world scale wait for the Update phase.
TEST_F(GraphicsSystemTest, ResizingMovesTheViewportAtOnceAndTheSizeAtTheNextUpdate) {
    glfwSetWindowSize(scene.m_graphics->m_window, 320, 180);
    // Resize events may arrive late, so this polls up to 50 times, 10 ms apart, until the viewport
    // width reaches 320.
    for (int poll = 0; poll < 50; ++poll) {
        glfwPollEvents();
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        if (viewport[2] == 320) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 320);
    EXPECT_EQ(viewport[3], 180);
    // The cached size still holds the width the scene opened with until Update runs.
    EXPECT_EQ(scene.m_graphics->m_windowSize[0], GlTest::windowWidth) << "refreshed only in phase 3";
    scene.m_graphics->run(Core::Phases::Update);
    EXPECT_EQ(scene.m_graphics->m_windowSize[0], 320);
    // The scale expected at 320 by 180 is the same value the fullscreen test expects once the
    // window returns to 960 by 540.
    EXPECT_EQ(scene.m_graphics->m_worldScale, glm::vec2(0.375f, 0.6666667f));
}

// A raw pixel buffer registered as texture data becomes a 2D array texture with one layer per
// m_layers.
TEST_F(GraphicsSystemTest, PixelBuffersBecomeArrayTexturesAndShortBuffersAreRefused) {
    GL::TextureDataKey key;
    // Twelve bytes for a 2 by 2 image of 3 layers is accepted; the 5-byte buffer below is refused
    // by acquire throwing std::runtime_error.
    key.m_data = GL::registerTextureData(std::vector<unsigned char>(2 * 2 * 3, 200));
    key.m_width = 2;
    key.m_height = 2;
    key.m_layers = 3;
    const GL::TextureHandle texture = GL::TextureHandle::acquire(key);
    EXPECT_EQ(texture.get().m_target, GL::glTexture2DArray);
    EXPECT_EQ(texture.get().m_width, 2);
    EXPECT_NE(texture.get().m_id, 0u);

    GL::TextureDataKey tooShort = key;
    tooShort.m_data = GL::registerTextureData(std::vector<unsigned char>(5, 0));
    EXPECT_THROW(GL::TextureHandle::acquire(tooShort), std::runtime_error);
}

// The first row of the image must appear at the top of the sprite on screen, and a colour
// component must multiply the sampled texel.
TEST_F(GraphicsSystemTest, SamplesTheTextureTopRowUpAndTintsIt) {
    TestSupport::TempDirectory folder;
    const GL::MaterialHandle material = texturedMaterial(writeQuadrantImage(folder));
    scene.sprite(material, {0.0f, 0.0f}, {2.0f, 2.0f});
    const Core::EntityId tinted = scene.sprite(material, {-2.0f, 0.0f}, {1.0f, 1.0f}, glm::vec4(0.5f, 0.5f, 0.5f, 1));
    scene.render();

    // The 2 by 2 sprite centred at the origin shows one quadrant per quarter: red and green above,
    // blue and white below, as the image was written.
    EXPECT_TRUE(near(scene.at({-0.5f, 0.5f}), 255, 0, 0)) << scene.at({-0.5f, 0.5f});
    EXPECT_TRUE(near(scene.at({0.5f, 0.5f}), 0, 255, 0)) << scene.at({0.5f, 0.5f});
    EXPECT_TRUE(near(scene.at({-0.5f, -0.5f}), 0, 0, 255)) << scene.at({-0.5f, -0.5f});
    EXPECT_TRUE(near(scene.at({0.5f, -0.5f}), 255, 255, 255)) << scene.at({0.5f, -0.5f});
    // A 0.5 grey tint on a texel read from the image should give about 128; the tolerance of 10
    // allows for rounding and for which texel is sampled at that point.
    EXPECT_TRUE(near(scene.at({-1.75f, -0.25f}), 128, 128, 128, 10)) << scene.at({-1.75f, -0.25f});

    // An atlas cell: the lower right quarter of the image is white.
    scene.m_entities->getTable<SubTexture>()->set(tinted, SubTexture{{0.0f, 0.0f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {1, 1}});
    scene.render();
    EXPECT_TRUE(near(scene.at({-2.25f, 0.25f}), 128, 128, 128, 10)) << scene.at({-2.25f, 0.25f});
}

TEST_F(GraphicsSystemTest, TheRandomValueReachesTheShaderBitForBit) {
    // A program that shows the low three bytes of the random value as its colour.
    TestSupport::TempDirectory folder;
    std::ifstream spriteVertex(GlTest::shaderPath("sprite.vert"));
    std::stringstream vertexText;
    vertexText << spriteVertex.rdbuf();
    std::string vertex = vertexText.str();
    // Adds a flat uint output right after the 15-character declaration of color and assigns
    // instanceRandom to it before the shader's last closing brace; this relies on the sprite
    // vertex shader containing both pieces of text.
    vertex.replace(vertex.find("out vec4 color;"), 15, "out vec4 color;\nflat out uint randomBits;");
    vertex.replace(vertex.rfind('}'), 1, "    randomBits = instanceRandom;\n}");
    const auto vertexPath = folder.write("random.vert", vertex);
    const auto fragmentPath = folder.write(
        "random.frag",
        "#version 430 core\nflat in uint randomBits;\nout vec4 fragmentColor;\n"
        "void main() { fragmentColor = vec4(vec3(uvec3(randomBits, randomBits >> 8, randomBits >> 16) & 255u) / 255.0, 1.0); }\n");
    const GL::MaterialHandle material = GL::MaterialHandle::acquire(GL::MaterialKey{
        std::nullopt, GL::ProgramKey{{vertexPath.string(), GL::glVertexShader}, {fragmentPath.string(), GL::glFragmentShader}}, 0});
    ASSERT_TRUE(material.get().m_program.get().linked());

    const Core::EntityId id = scene.sprite(material, {0.0f, 0.0f}, {1.0f, 1.0f});
    // Read as a float this bit pattern is a NaN; the expected colour requires every bit to arrive
    // unchanged. Its low bytes give red 0xFF, green 0x40 and blue 0xC0.
    scene.m_entities->getTable<RandomComponent>()->set(id, RandomComponent(0x7FC040FFu));  // a NaN as a float
    scene.render();
    EXPECT_TRUE(near(scene.at({0.0f, 0.0f}), 0xFF, 0x40, 0xC0, 1)) << scene.at({0.0f, 0.0f});
}

TEST_F(GraphicsSystemTest, TheCameraOffsetMovesTheWorld) {
    const GL::MaterialHandle material = colorMaterial(0);
    scene.sprite(material, {1.5f, 0.5f}, {0.5f, 0.5f}, glm::vec4(1, 0, 0, 1));
    // With the camera offset set to the sprite's position, the sprite should land in the middle of
    // the window.
    scene.m_graphics->m_cameraOffset = {1.5f, 0.5f};
    scene.render();
    std::array<unsigned char, 4> centre{};
    // Reads the centre pixel straight from the framebuffer, without going through world
    // coordinates, so the check does not depend on the camera conversion itself.
    glReadPixels(GlTest::windowWidth / 2, GlTest::windowHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, centre.data());
    EXPECT_EQ(centre[0], 255);
    EXPECT_EQ(centre[1], 0);
}

// The record of one sprite built the plain way: each world value asked for on its own,
// each component looked up through its container.
GL::InstanceData referenceInstance(GlTest::Scene& scene, Core::EntityId id) {
    // Fields left unset keep whatever GL::InstanceData gives by default, which must equal what the
    // renderer writes for a sprite without that component.
    GL::InstanceData instance;
    const glm::vec2 position = scene.m_transforms->getWorldPosition(id);
    const glm::vec2 scale = scene.m_transforms->getWorldScale(id);
    instance.x = position.x;
    instance.y = position.y;
    instance.rotation = scene.m_transforms->getWorldRotation(id);
    instance.scaleX = scale.x;
    instance.scaleY = scale.y;
    if (const auto sub = scene.m_entities->getTable<SubTexture>()->get(id)) {
        // The step from one atlas cell to the next is the cell size plus padding, and the cell
        // index counts steps along each axis.
        const glm::vec2 step = (*sub)->m_uv2 - (*sub)->m_uv1 + (*sub)->m_padding;
        instance.u0 = (*sub)->m_uv1.x + step.x * static_cast<float>((*sub)->index.x);
        instance.u1 = (*sub)->m_uv2.x + step.x * static_cast<float>((*sub)->index.x);
        instance.v0 = (*sub)->m_uv1.y + step.y * static_cast<float>((*sub)->index.y);
        instance.v1 = (*sub)->m_uv2.y + step.y * static_cast<float>((*sub)->index.y);
    }
    if (const auto random = scene.m_entities->getTable<RandomComponent>()->get(id)) {
        // The stored value is cast to 32 bits, matching the record's random field.
        instance.random = static_cast<std::uint32_t>((*random)->m_value);
    }
    if (const auto color = scene.m_entities->getTable<ColorComponent>()->get(id)) {
        const glm::vec4& c = **color;
        instance.r = c.r;
        instance.g = c.g;
        instance.b = c.b;
        instance.a = c.a;
    }
    return instance;
}

// Records others (the text system) queue for a material and mesh before the sprites.
struct QueuedRecords {
    // Records added straight to the material for this mesh before the sprites are gathered.
    GL::MaterialHandle material;
    GL::MeshHandle mesh;
    std::vector<GL::InstanceData> records;
};

// The uploaded buffer holds, draw by draw in draw order, the records queued for that
// draw's material and mesh, then its sprites in entity order, each built as
// referenceInstance builds it.
void expectUploadedRecordsMatchTheReference(GlTest::Scene& scene, const std::vector<QueuedRecords>& queued = {}) {
    // Queued records are added first, then the sprites are queued and everything is collected and
    // uploaded without drawing a frame.
    GL::GraphicsSystem& graphics = *scene.m_graphics;
    for (const QueuedRecords& entry : queued) {
        for (const GL::InstanceData& record : entry.records) entry.material.get().addInstance(entry.mesh, record);
    }
    graphics.queueInstances();
    graphics.collectAndUpload();
    auto& materials = ResourceCache<GL::Material, GL::MaterialKey>::instance();
    auto graphicsTable = scene.m_entities->getTable<GL::GraphicsComponent>();

    std::uint64_t next = 0;
    std::vector<GL::InstanceData> expected;
    // m_drawOrder is walked as the renderer orders it, layer first, so expected records are
    // appended in the same order as the draws.
    for (const auto& layerAndMaterial : graphics.m_drawOrder) {
        // A named copy: a lambda cannot capture a structured binding in C++17.
        const auto materialId = layerAndMaterial.second;
        GL::Material& material = materials.get(materialId);
        for (const GL::DrawEntry& entry : material.m_drawList) {
            // Each draw must start exactly where the previous one ended in the buffer, with no
            // gaps or overlaps.
            EXPECT_EQ(entry.m_firstInstance, next) << "draws follow each other in draw order";
            int count = 0;
            for (const QueuedRecords& other : queued) {
                // Records queued by others for this material and mesh come first in the draw,
                // ahead of the sprites.
                if (other.material.id() == materialId && other.mesh == entry.m_mesh) {
                    expected.insert(expected.end(), other.records.begin(), other.records.end());
                    count += static_cast<int>(other.records.size());
                }
            }
            graphicsTable->forEach([&](Core::EntityId id, GL::GraphicsComponent& sprite) {
                // Disabled sprites, or sprites whose material or mesh differ from this draw's, add
                // no record.
                if (sprite.m_enabled && sprite.m_material.id() == materialId && sprite.m_mesh == entry.m_mesh) {
                    expected.push_back(referenceInstance(scene, id));
                    ++count;
                }
                return false;
            });
            // The draw's count must equal the queued records plus the matching enabled sprites.
            EXPECT_EQ(entry.m_instanceCount, count);
            next += static_cast<std::uint64_t>(entry.m_instanceCount);
        }
        // No frame is drawn between calls, so the draw lists are emptied here and the next call
        // starts with none.
        material.m_drawList.clear();
    }
    ASSERT_FALSE(expected.empty());
    std::vector<GL::InstanceData> uploaded(expected.size());
    // Reads back only as many bytes as the expected records fill, so any spare capacity in the
    // buffer is ignored.
    glBindBuffer(GL_ARRAY_BUFFER, graphics.m_instanceBuffer.m_buffer);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(uploaded.size() * sizeof(GL::InstanceData)),
                       uploaded.data());
    // memcmp compares raw bytes, so NaN bit patterns and any padding in InstanceData must match
    // too, not only the values as floats.
    EXPECT_EQ(std::memcmp(uploaded.data(), expected.data(), uploaded.size() * sizeof(GL::InstanceData)), 0);
}

// Two frames of random sprites (three materials, two meshes, parents, atlas cells,
// random values, colours, disabled ones, records queued by others), the second after
// destroying, moving and switching some.
void expectRandomSpritesUploadedBitForBit(GlTest::Scene& scene) {
    // Layers 2, 0 and 1 in acquisition order, so material ids and layers disagree and ordering by
    // id alone would give the wrong draw order.
    const std::array<GL::MaterialHandle, 3> materials{colorMaterial(2), colorMaterial(0), colorMaterial(1)};
    GL::MeshPackageRead package;
    const GL::Vertex corner{{0.0f, 0.0f}, {0.0f, 0.0f}, {1, 1, 1, 1}};
    package.m_meshes.push_back({"Triangle", {corner, corner, corner}, GL::glTriangles});
    const std::array<GL::MeshHandle, 2> meshes{scene.quad(), GL::makeMeshPackage(package).at("Triangle")};

    // A fixed seed of 11 makes every run build the same scene and the same failures.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    auto graphicsTable = scene.m_entities->getTable<GL::GraphicsComponent>();
    std::vector<Core::EntityId> ids;
    for (int index = 0; index < 400; ++index) {
        const Core::EntityId id = scene.m_entities->createEntity();
        // About five in six entities get a transform; the rest rely on whatever the transform
        // system gives an entity without one.
        if (random() % 6 != 0) {
            scene.m_entities->getTable<Transform>()->set(
                id, Transform{{value(random), value(random)}, {value(random), value(random)}, value(random)});
        }
        if (!ids.empty() && random() % 3 == 0) {
            // Parents are always chosen from entities created earlier, and half of the children
            // also get a derive mode from 0 to 7.
            scene.m_entities->getTable<ParentComponent>()->set(id, ParentComponent(ids[random() % ids.size()]));
            if (random() % 2 == 0) {
                scene.m_entities->getTable<DeriveComponent>()->set(id, DeriveComponent{static_cast<char>(random() % 8)});
            }
        }
        if (random() % 3 == 0) {
            SubTexture sub;
            sub.m_uv1 = {value(random), value(random)};
            sub.m_uv2 = {value(random), value(random)};
            sub.m_padding = {value(random), value(random)};
            // Cell indices run from 0 to 6 on each axis, so the step computation is tested with
            // several multiples.
            sub.index = {static_cast<std::uint16_t>(random() % 7), static_cast<std::uint16_t>(random() % 7)};
            scene.m_entities->getTable<SubTexture>()->set(id, sub);
        }
        if (random() % 2 == 0) {
            scene.m_entities->getTable<RandomComponent>()->set(id, RandomComponent(static_cast<std::uint32_t>(random())));
        }
        if (random() % 2 == 0) {
            scene.m_entities->getTable<ColorComponent>()->set(
                id, ColorComponent(glm::vec4(value(random), value(random), value(random), value(random))));
        }
        if (random() % 8 != 0) {
            // About seven in eight entities get a graphics component, and about one in ten of
            // those starts disabled.
            graphicsTable->set(id, GL::GraphicsComponent{materials[random() % 3], meshes[random() % 2], random() % 10 != 0});
        }
        ids.push_back(id);
    }
    // Glyph-like records, one mesh with sprites of the same material and one without.
    GL::MeshPackageRead lines;
    lines.m_meshes.push_back({"Line", {corner, corner}, GL_LINES});
    // The first entry shares the quad and a material with sprites, so its records must precede
    // theirs in one draw; the second uses a line mesh no sprite has, so it forms a draw of its
    // own.
    std::vector<QueuedRecords> queued{{materials[1], meshes[0], {}}, {materials[2], GL::makeMeshPackage(lines).at("Line"), {}}};
    for (QueuedRecords& entry : queued) {
        for (int index = 0; index < 5; ++index) {
            GL::InstanceData record;
            record.x = value(random);
            // u0 of 3, 4, 5 and so on marks each record's place, so any reordering shows up in the
            // comparison.
            record.u0 = 3.0f + static_cast<float>(index);
            record.random = static_cast<std::uint32_t>(random());
            entry.records.push_back(record);
        }
    }
    {
        SCOPED_TRACE("first frame");
        expectUploadedRecordsMatchTheReference(scene, queued);
    }

    // A later frame reuses the batches of the first: fewer sprites, moved, switched.
    for (int index = 0; index < 150; ++index) {
        // Picks destroy ids at random, so some entities may be picked more than once and fewer
        // than 150 distinct ones go.
        scene.m_entities->destroyEntity(ids[random() % ids.size()]);
    }
    graphicsTable->forEach([&](Core::EntityId id, GL::GraphicsComponent& sprite) {
        sprite.m_enabled = random() % 4 != 0;
        // Every surviving sprite with a transform moves 0.25 to the right, so the reused batches
        // must carry new positions.
        if (auto transform = scene.m_entities->getTable<Transform>()->get(id)) (*transform)->m_pos.x += 0.25f;
        return false;
    });
    {
        SCOPED_TRACE("second frame");
        expectUploadedRecordsMatchTheReference(scene);
    }

    // Frames whose colour table holds still (colours only set in place) read the colours
    // through the renderer's index; a frame where colours come and go does not.
    auto colors = scene.m_entities->getTable<ColorComponent>();
    // Replaces about a third of the existing colours in place, without adding or removing any
    // entries.
    const auto recolour = [&] {
        colors->forEach([&](Core::EntityId, ColorComponent& colour) {
            if (random() % 3 == 0) colour = ColorComponent(glm::vec4(value(random), value(random), value(random), 1.0f));
            return false;
        });
    };
    const std::pair<const char*, std::function<void()>> laterFrames[] = {
        {"colours set in place", recolour},
        {"colours set in place again", recolour},
        {"colours added and removed",
         [&] {
             for (int index = 0; index < 40; ++index) {
                 const Core::EntityId id = ids[random() % ids.size()];
                 if (random() % 2 == 0) {
                     // Half the picks remove a colour, even from an entity that has none; the
                     // others set one only on living entities.
                     colors->remove(id);
                 } else if (scene.m_entities->isAlive(id)) {
                     colors->set(id, ColorComponent(glm::vec4(value(random), 0.5f, 0.5f, 1.0f)));
                 }
             }
         }},
        {"the colours held still again", recolour},
        {"and still", recolour},
    };
    // The frames run in order, so the steady frames after the one where colours come and go check
    // that the renderer reads correctly again once the table holds still.
    for (const auto& [name, change] : laterFrames) {
        SCOPED_TRACE(name);
        change();
        expectUploadedRecordsMatchTheReference(scene);
    }
}

TEST_F(GraphicsSystemTest, UploadedRecordsAreTheSpritesInDrawOrderBitForBit) { expectRandomSpritesUploadedBitForBit(scene); }

// The renderer reads a dense graphics table on its own; other kinds go through their
// walk, in their order, to the same records.
TEST(GraphicsSystemContainersTest, UploadedRecordsAreTheSameWhateverKindHoldsTheGraphics) {
    using AddContainer = void (*)(Core::EntityManager&);
    // Each kind installs its own container for graphics components before the scene's systems read
    // it, and the same randomised check then runs on it.
    const std::pair<const char*, AddContainer> kinds[] = {
        {"sparse", [](Core::EntityManager& entities) {
             entities.addTable(std::make_shared<Core::ComponentSparseTable<GL::GraphicsComponent>>());
         }},
        {"slots", [](Core::EntityManager& entities) {
             entities.addTable(std::make_shared<Core::ComponentSlotTable<GL::GraphicsComponent>>());
         }},
    };
    for (const auto& [name, addContainer] : kinds) {
        SCOPED_TRACE(name);
        // A fresh scene per kind, so no state carries over from the previous container.
        GlTest::Scene scene(addContainer);
        ASSERT_TRUE(scene.open());
        expectRandomSpritesUploadedBitForBit(scene);
    }
}

TEST_F(GraphicsSystemTest, ReleasedMaterialsLeaveTheDrawOrderAndTheBufferGrowsOnce) {
    // Seven sprites on layer 5, so the first upload grows the buffer from nothing.
    GL::MaterialHandle material = colorMaterial(5);
    std::vector<Core::EntityId> sprites;
    for (int i = 0; i < 7; ++i) sprites.push_back(scene.sprite(material, {0.1f * i, 0.0f}, {0.1f, 0.1f}));
    scene.render();
    // Seven records grow the capacity to 74, as the growth rule below gives, and the CPU-side
    // record list is emptied once uploaded.
    EXPECT_EQ(scene.m_graphics->m_instanceBuffer.m_capacity, 74u);
    EXPECT_TRUE(scene.m_graphics->m_instanceBuffer.m_instances.empty());
    // Draw order entries are keyed by layer and material id.
    EXPECT_EQ(scene.m_graphics->m_drawOrder.count({5, material.id()}), 1u);

    for (Core::EntityId id : sprites) scene.m_entities->destroyEntity(id);
    // The id is saved before release so the draw order can still be searched for it afterwards.
    const ResourceId id = material.id();
    material.release();
    scene.render();
    // Once the material is released and no sprite uses it, the next frame drops its entry from the
    // draw order.
    EXPECT_EQ(scene.m_graphics->m_drawOrder.count({5, id}), 0u);
    EXPECT_EQ(scene.m_graphics->m_instanceBuffer.m_capacity, 74u) << "the buffer never shrinks";
}

TEST(InstanceBufferTest, GrowsByThirtyPercentPlusSixtyFourRecords) {
    // Growth is 30 percent plus 64 records: 100 grows by 30 and then 64 to 194, and 7 grows to 74.
    EXPECT_EQ(GL::InstanceBuffer::grownCapacity(7), 74u);
    EXPECT_EQ(GL::InstanceBuffer::grownCapacity(100), 194u);
    // 56 bytes is fourteen four-byte fields, the fields referenceInstance fills, so the layout has
    // no padding between them.
    EXPECT_EQ(sizeof(GL::InstanceData), 56u);
}

TEST_F(GraphicsSystemTest, PhasesZeroTwiceAndAClosedWindow) {
    // The fixture already ran Initialize in open, so a second call is refused with
    // AlreadyInitialized and a message is logged.
    EXPECT_EQ(scene.m_graphics->run(Core::Phases::Initialize), Core::SystemStatus::AlreadyInitialized);
    EXPECT_NE(logText().find("Graphics system reinitialized"), std::string::npos);
    EXPECT_EQ(scene.m_graphics->run(Core::Phases::Update), Core::SystemStatus::Continue);
    EXPECT_EQ(scene.m_graphics->m_windowSize[0], GlTest::windowWidth);

    glfwSetWindowShouldClose(scene.m_graphics->m_window, GLFW_TRUE);
    // Once the window is flagged to close, Update returns Stop and logs that this is no error.
    EXPECT_EQ(scene.m_graphics->run(Core::Phases::Update), Core::SystemStatus::Stop);
    EXPECT_NE(logText().find("Window was closed (non issue)"), std::string::npos);
}

TEST_F(GraphicsSystemTest, FullscreenSwitchesAndComesBackAtTheWindowedSize) {
    // Moves the window before the switch so the return from fullscreen can be checked against a
    // window that is not at its default spot.
    glfwSetWindowPos(scene.m_graphics->m_window, 40, 30);
    scene.m_graphics->setFullscreen(false);  // already windowed: nothing
    EXPECT_FALSE(scene.m_graphics->isFullscreen());

    scene.m_graphics->setFullscreen(true);
    EXPECT_TRUE(scene.m_graphics->isFullscreen());
    const GLFWvidmode* mode = glfwGetVideoMode(glfwGetPrimaryMonitor());
    // In fullscreen the cached size is the primary monitor's current video mode.
    EXPECT_EQ(scene.m_graphics->m_windowSize[0], mode->width);
    EXPECT_EQ(scene.m_graphics->m_windowSize[1], mode->height);
    scene.m_graphics->setFullscreen(true);  // twice: nothing more
    EXPECT_TRUE(scene.m_graphics->isFullscreen());

    scene.m_graphics->setFullscreen(false);
    EXPECT_FALSE(scene.m_graphics->isFullscreen());
    // Leaving fullscreen restores the windowed size of 960 by 540 and the world scale that goes
    // with it.
    EXPECT_EQ(scene.m_graphics->m_windowSize[0], 960);
    EXPECT_EQ(scene.m_graphics->m_windowSize[1], 540);
    EXPECT_EQ(scene.m_graphics->m_worldScale, glm::vec2(0.375f, 0.6666667f));
}

TEST_F(GraphicsSystemTest, AnUnreadableImageIsAnEmptyTextureAndALoggedError) {
    // An image path that does not exist gives a texture of width 0 instead of a failure, with an
    // error in the log.
    const GL::MaterialHandle material = texturedMaterial("no/such/image.png", 1);
    EXPECT_EQ(material.get().m_texture->get().m_width, 0);
    EXPECT_NE(logText().find("Couldn't read image no/such/image.png"), std::string::npos);

    // A texture with no image samples as opaque black, whatever the tint: the sprite
    // still covers the red one on the layer beneath, and only where it stands.
    scene.sprite(colorMaterial(0), {0.0f, 0.0f}, {3.0f, 1.5f}, glm::vec4(1, 0, 0, 1));
    scene.sprite(material, {0.0f, 0.0f}, {1.0f, 1.0f}, glm::vec4(0, 1, 0, 1));
    // Drains errors left by earlier GL calls so the check after render sees only errors raised
    // while drawing.
    while (glGetError() != GL_NO_ERROR) {
    }
    scene.render();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(near(scene.at({0.0f, 0.0f}), 0, 0, 0)) << scene.at({0.0f, 0.0f});
    EXPECT_TRUE(near(scene.at({0.3f, -0.3f}), 0, 0, 0)) << scene.at({0.3f, -0.3f});
    // At x 1 and at (-1, 0.5) the points lie outside the unit sprite but inside the 3 by 1.5 red
    // one, so red shows there.
    EXPECT_TRUE(near(scene.at({1.0f, 0.0f}), 255, 0, 0)) << scene.at({1.0f, 0.0f});
    EXPECT_TRUE(near(scene.at({-1.0f, 0.5f}), 255, 0, 0)) << scene.at({-1.0f, 0.5f});
}

TEST_F(GraphicsSystemTest, ABrokenShaderIsCachedWithTheCompilerMessageLogged) {
    TestSupport::TempDirectory folder;
    const auto broken = folder.write("broken.frag", "#version 430 core\nvoid main() { this is not glsl }\n");
    // A shader that fails to compile is still returned, with compiled() false and the compiler
    // message logged.
    const GL::ShaderHandle shader = GL::ShaderHandle::acquire(GL::ShaderRead{broken.string(), GL::glFragmentShader});
    EXPECT_FALSE(shader.get().compiled());
    EXPECT_NE(logText().find("Couldn't create shader: "), std::string::npos);
    const GL::ProgramHandle program = GL::ProgramHandle::acquire(
        GL::ProgramKey{{GlTest::shaderPath("sprite.vert"), GL::glVertexShader}, {broken.string(), GL::glFragmentShader}});
    // A program linked from the broken shader reports linked() false and logs its own message.
    EXPECT_FALSE(program.get().linked());
    EXPECT_NE(logText().find("Couldn't create program: "), std::string::npos);
}

TEST_F(GraphicsSystemTest, AMaterialWhoseProgramDidNotLinkDrawsNothingAndIsReportedOnce) {
    TestSupport::TempDirectory folder;
    // Compiles, but a program without main() does not link.
    const auto noMain = folder.write("nomain.frag", "#version 430 core\nout vec4 colour;\nvoid paint() { colour = vec4(1); }\n");
    const GL::ProgramKey unlinked{{GlTest::shaderPath("sprite.vert"), GL::glVertexShader},
                                  {noMain.string(), GL::glFragmentShader}};
    const GL::MaterialHandle good = colorMaterial(0);
    // On a higher layer, so it comes right after the good material's program was made current.
    const GL::MaterialHandle bad = GL::MaterialHandle::acquire(GL::MaterialKey{std::nullopt, unlinked, 1});
    ASSERT_FALSE(bad.get().m_program.get().linked());
    scene.sprite(good, {-1.5f, 0.0f}, {1.0f, 1.0f}, glm::vec4(1, 0, 0, 1));
    scene.sprite(bad, {1.5f, 0.0f}, {1.0f, 1.0f}, glm::vec4(0, 1, 0, 1));
    // Errors raised while the broken program was built are drained so only render's errors are
    // checked below.
    while (glGetError() != GL_NO_ERROR) {
    }

    for (int frame = 0; frame < 3; ++frame) {
        scene.render();
        EXPECT_TRUE(near(scene.at({-1.5f, 0.0f}), 255, 0, 0)) << scene.at({-1.5f, 0.0f});
        // Black means the bad material drew nothing; green would mean it drew with the good
        // material's program.
        EXPECT_TRUE(near(scene.at({1.5f, 0.0f}), 0, 0, 0)) << "drawn with another material's program: "
                                                            << scene.at({1.5f, 0.0f});
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    const std::string line = "Material " + std::to_string(bad.id()) + " is not drawn";
    const std::string log = logText();
    const std::size_t first = log.find(line);
    ASSERT_NE(first, std::string::npos);
    // Searching again from one past the first match finds no second report across the three
    // frames.
    EXPECT_EQ(log.find(line, first + 1), std::string::npos) << "reported once, not every frame";
    // The report, or something after it in the log, names the shader file that caused the failure.
    EXPECT_NE(log.find(noMain.string(), first), std::string::npos);
}

TEST(GraphicsSystemLifetimeTest, NoFramesWithoutAWindowAndGLObjectsGoBeforeTheContext) {
    GlTest::Scene scene;
    // Without Initialize there is no window, so Update and Render both return Stop.
    EXPECT_EQ(scene.m_graphics->run(Core::Phases::Update), Core::SystemStatus::Stop) << "phase 0 never ran";
    EXPECT_EQ(scene.m_graphics->run(Core::Phases::Render), Core::SystemStatus::Stop);

    ASSERT_TRUE(scene.open());
    GL::MaterialHandle material = GL::MaterialHandle::acquire(GL::MaterialKey{std::nullopt, GlTest::colorProgram(), 0});
    scene.sprite(material, {0.0f, 0.0f}, {1.0f, 1.0f});
    scene.render();
    scene.m_graphics->run(Core::Phases::Shutdown);
    EXPECT_EQ(scene.m_graphics->m_window, nullptr);
    EXPECT_FALSE(GL::hasContext());
    // A program id of 0 after Shutdown shows it was deleted while the context still existed.
    EXPECT_EQ(material.get().m_program.get().m_id, 0u) << "the program was deleted while the context existed";
    EXPECT_EQ(scene.m_graphics->run(Core::Phases::Update), Core::SystemStatus::Stop);
    // Released after the context is gone; this must make no GL call and must not crash.
    material.release();  // after the context: no GL call, no crash
}

}  // namespace
