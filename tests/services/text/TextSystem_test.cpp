/*
 * Draws text through a real GL window and measures the result by reading back the frame. TextWorld
 * builds the same chain the game builds: scene, archetype manager, data and graphics records, text
 * containers, text system, then text records. Entities are made from JSON archetypes. The drawing
 * tests share one world for the whole suite, and an entity that stays alive keeps the font atlas
 * loaded between tests. The start-up tests build their own world without base data to check the
 * errors raised when the text program, the font or the text mesh is missing.
 */
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/data/ArchetypeManager.h"
#include "engine/data/DataModelRecords.h"
#include "engine/services/gl/GraphicsRecords.h"
#include "engine/services/text/TextRecords.h"
#include "engine/services/text/TextSystem.h"
#include "tests/services/gl/GraphicsTestScene.h"
#include "tests/services/text/GameFont.h"
#include "tests/support/TempDirectory.h"

namespace {

using nlohmann::json;

// The default layer that textEntity gives records that do not name one.
constexpr int textLayer = 4;

// What the drawn frame shows: how many pixels are lit and where they lie.
struct Ink {
    // The number of pixels counted as lit in the frame.
    int count = 0;
    // The bounds start inverted, so an empty frame leaves min above max and count at 0.
    int minX = 1 << 20, maxX = -1, minY = 1 << 20, maxY = -1;
    // Channel sums are summed over lit pixels, so dividing by count gives the average red or
    // green.
    long long red = 0, green = 0;
};

// The world as the game builds it: data records, the base archetypes and mesh package,
// a text system that may or may not have run its phase 1.
struct TextWorld {
    // If the window cannot open, the constructor stops early and leaves archetypes and text null;
    // callers check opened, and the destructor checks archetypes. Text records are registered
    // after the TextSystem exists because they are given it.
    explicit TextWorld(bool loadBaseData) {
        scene = std::make_unique<GlTest::Scene>();
        opened = scene->open();
        if (!opened) return;
        archetypes = std::make_shared<ArchetypeManager>();
        registerDataModelRecords(*archetypes, scene->m_entities);
        GL::registerGraphicsRecords(*archetypes, *scene->m_entities, scene->m_graphics);
        registerTextContainers(*scene->m_entities);
        text = std::make_shared<TextSystem>(scene->m_entities, scene->m_graphics, scene->m_transforms, archetypes);
        registerTextRecords(*archetypes, text);
        // basicArchetypes.json supplies archetypes such as TextProgram, and baseScene.json loads
        // the mesh package that phase 1 looks in for the text mesh; the start-up tests skip both
        // to provoke those errors.
        if (loadBaseData) {
            archetypes->loadArchetypeFile("Data/basicArchetypes.json");
            archetypes->loadScene(archetypes, "Data/baseScene.json", "baseScene.json", true);
        }
    }

    // Handles go first, so their entities are released while the archetype manager, text system
    // and GL scene still exist; the scene, which owns the window, goes last.
    ~TextWorld() {
        handles.clear();
        if (archetypes) archetypes->shutdown();
        text.reset();
        scene.reset();
    }

    // An entity made from data, as a scene would make it.
    Core::EntityId textEntity(json data, glm::vec2 position = {0.0f, 0.0f}) {
        // Only missing keys are filled, so a test can still override Font or Layer.
        if (!data.contains("Font")) data["Font"] = gameFontSource;
        if (!data.contains("Layer")) data["Layer"] = textLayer;
        // serial gives each archetype a unique name, TextEntity0, TextEntity1 and so on, counted
        // per world.
        const std::string name = "TextEntity" + std::to_string(serial++);
        archetypes->addArchetype(
            json{{"Transform", {{"Position", {position.x, position.y}}, {"Scale", {1, 1}}, {"Rotation", 0}}},
                 {"Text", data}},
            name, "Entity");
        // The handle is kept in handles, so the entity lives until the handle is dropped from that
        // vector.
        handles.push_back(archetypes->getArchetypeAs<std::shared_ptr<Core::EntityHandle>>(name));
        return *handles.back()->m_id;
    }

    TextComponent& textOf(Core::EntityId id) { return scene->m_entities->getTable<TextComponent>()->getRef(id); }

    Ink drawFrame() {
        // The text system's render phase runs before the scene renders and reads back.
        text->run(Core::Phases::Render);
        scene->render();
        std::vector<unsigned char> pixels(GlTest::windowWidth * GlTest::windowHeight * 4);
        glReadBuffer(GL_BACK);
        // glReadPixels fills rows from the bottom of the window, so a larger y is higher on
        // screen.
        glReadPixels(0, 0, GlTest::windowWidth, GlTest::windowHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        Ink ink;
        for (int y = 0; y < GlTest::windowHeight; ++y) {
            for (int x = 0; x < GlTest::windowWidth; ++x) {
                const unsigned char* pixel = &pixels[(y * GlTest::windowWidth + x) * 4];
                // A pixel counts as ink when its brightest channel is at least 128; the dark
                // background and faint edges are left out.
                if (std::max({pixel[0], pixel[1], pixel[2]}) < 128) continue;
                ++ink.count;
                ink.red += pixel[0];
                ink.green += pixel[1];
                ink.minX = std::min(ink.minX, x);
                ink.maxX = std::max(ink.maxX, x);
                ink.minY = std::min(ink.minY, y);
                ink.maxY = std::max(ink.maxY, y);
            }
        }
        return ink;
    }

    std::unique_ptr<GlTest::Scene> scene;
    bool opened = false;
    std::shared_ptr<ArchetypeManager> archetypes;
    std::shared_ptr<TextSystem> text;
    std::vector<std::shared_ptr<Core::EntityHandle>> handles;
    int serial = 0;
};

// Building the atlas (a 256-layer texture with mipmaps) is the slow part, so the drawing
// tests share one window, and the first text entity's material keeps font and atlas
// alive between tests.
class TextSystemTest : public ::testing::Test {
protected:
    // The working directory moves to the source tree so the relative Data/ and Assets/ paths
    // resolve. If the window fails, setup stops here, and each test's SetUp then fails with "no
    // window".
    static void SetUpTestSuite() {
        s_workingDirectory = new TestSupport::ScopedWorkingDirectory(TAVORA_SOURCE_DIR);
        s_world = new TextWorld(true);
        if (!s_world->opened) return;
        // Phase 1 runs once for the whole suite.
        s_world->text->run(Core::Phases::AfterFirstLoad);
        // The comma expression makes the first entity, an empty text, and then looks up the
        // archetype by the name that serial 0 gives it, TextEntity0. The handle this returns is
        // kept in s_keepAtlas.
        s_keepAtlas = s_world->archetypes->getArchetypeAs<std::shared_ptr<Core::EntityHandle>>(
            (s_world->textEntity({{"Text", ""}}), "TextEntity0"));
    }
    static void TearDownTestSuite() {
        // The kept handle is dropped before the world, which owns the GL scene, is deleted. The
        // working directory is restored last.
        s_keepAtlas.reset();
        delete s_world;
        delete s_workingDirectory;
        s_world = nullptr;
        s_workingDirectory = nullptr;
    }

    void SetUp() override { ASSERT_TRUE(s_world && s_world->opened) << "no window"; }
    // Each test ends by dropping its own texts, so the next test starts with only the suite's
    // first entity.
    void TearDown() override { clearTexts(); }

    void clearTexts() {
        // The suite's first entity stays: it holds the font and the atlas.
        s_world->handles.resize(1);
    }

    TextWorld& world() { return *s_world; }

    // Entities placed at the origin anchor here; the justification tests compare their ink against
    // this column.
    static constexpr int anchorColumn = GlTest::windowWidth / 2;

    static TestSupport::ScopedWorkingDirectory* s_workingDirectory;
    static TextWorld* s_world;
    static std::shared_ptr<Core::EntityHandle> s_keepAtlas;
};

TestSupport::ScopedWorkingDirectory* TextSystemTest::s_workingDirectory = nullptr;
TextWorld* TextSystemTest::s_world = nullptr;
std::shared_ptr<Core::EntityHandle> TextSystemTest::s_keepAtlas;

}  // namespace

// The same string is drawn three times, alone each time: justified right of the anchor, left of
// it, and centred across it.
TEST_F(TextSystemTest, GlyphsAreDrawnOnTheSideTheJustificationNames) {
    world().textEntity({{"Text", "HHH"}, {"Size", {0.6, 0.6}}, {"XJustification", "Positive"}});
    const Ink right = world().drawFrame();
    clearTexts();
    world().textEntity({{"Text", "HHH"}, {"Size", {0.6, 0.6}}, {"XJustification", "Negative"}});
    const Ink left = world().drawFrame();
    clearTexts();
    world().textEntity({{"Text", "HHH"}, {"Size", {0.6, 0.6}}});
    const Ink centre = world().drawFrame();

    // The tolerances allow a pixel either side of the anchor, and a quarter of the count for
    // rasterisation differences.
    ASSERT_GT(right.count, 100);
    EXPECT_GE(right.minX, anchorColumn - 1);
    EXPECT_LE(left.maxX, anchorColumn + 1);
    EXPECT_LT(centre.minX, anchorColumn - 5);
    EXPECT_GT(centre.maxX, anchorColumn + 5);
    // The same three glyphs each time, give or take the pixel grid.
    EXPECT_NEAR(right.count, left.count, right.count / 4);
    EXPECT_NEAR(centre.count, right.count, right.count / 4);
    EXPECT_NEAR(right.maxX - right.minX, left.maxX - left.minX, 3);
}

// A record with an empty Text produces no lit pixels at all.
TEST_F(TextSystemTest, GlyphsTakeTheTextColourAndEmptyTextDrawsNothing) {
    world().textEntity({{"Text", ""}});
    EXPECT_EQ(world().drawFrame().count, 0);
    clearTexts();

    world().textEntity({{"Text", "Tavora"}, {"Size", {0.6, 0.6}}, {"Color", {1, 0, 0, 1}}});
    const Ink red = world().drawFrame();
    ASSERT_GT(red.count, 50);
    // With Color (1, 0, 0, 1), the average red of the lit pixels stays high and the average green
    // stays near zero.
    EXPECT_GT(red.red / red.count, 150);
    EXPECT_LT(red.green / red.count, 20);
}

TEST_F(TextSystemTest, AStopRequestLeavesTheFramesLaterTextsOut) {
    // A request's first question comes with the first text, the next one a poll later: the
    // texts on the right all come after it.
    for (std::size_t index = 0; index < TextSystem::stopPollTexts; ++index) world().textEntity({{"Text", "X"}}, {-1.5f, 0.0f});
    for (int index = 0; index < 50; ++index) world().textEntity({{"Text", "X"}}, {1.5f, 0.0f});
    EXPECT_GT(world().drawFrame().maxX, anchorColumn) << "without a request every text is drawn";

    std::size_t asked = 0;
    // The callback answers no on its first call and yes on every later one, so drawing stops at
    // the second poll.
    world().text->setStopRequest([&] { return ++asked > 1; });
    const Ink cut = world().drawFrame();
    // The empty function clears the request, so later tests draw every text.
    world().text->setStopRequest({});
    // Two calls: one at the first text and one after stopPollTexts texts.
    EXPECT_EQ(asked, 2u);
    EXPECT_GT(cut.count, 0) << "the texts before the request are drawn";
    EXPECT_LT(cut.maxX, anchorColumn) << "the later ones are not";
}

// The text is changed directly in the component table, and marking it dirty makes the render phase
// lay it out again; after that frame m_dirty is false.
TEST_F(TextSystemTest, ChangedTextIsLaidOutAgainOnceMarkedDirty) {
    const Core::EntityId id =
        world().textEntity({{"Text", "H"}, {"Size", {0.6, 0.6}}, {"XJustification", "Positive"}});
    const Ink one = world().drawFrame();
    world().textOf(id).m_text = "HHHH";
    world().textOf(id).m_dirty = true;
    const Ink four = world().drawFrame();
    ASSERT_GT(one.count, 20);
    // Four glyphs give more than three times the ink of one, and, being positively justified,
    // reach further right.
    EXPECT_GT(four.count, 3 * one.count);
    EXPECT_GT(four.maxX, one.maxX + 20);
    EXPECT_FALSE(world().textOf(id).m_dirty);
}

// Byte 233 is drawn as a single glyph of its own.
TEST_F(TextSystemTest, HighBytesAreDrawnFromTheirOwnAtlasLayer) {
    world().textEntity({{"Text", "e"}, {"Size", {1.0, 1.0}}});
    const Ink plain = world().drawFrame();
    clearTexts();
    world().textEntity({{"Text", std::string(1, static_cast<char>(233))}, {"Size", {1.0, 1.0}}});  // é in Latin-1
    const Ink accented = world().drawFrame();
    ASSERT_GT(plain.count, 50);
    EXPECT_GT(accented.count, plain.count);
    // Because the read-back rows run upwards, a larger maxY means the ink reaches higher on
    // screen.
    EXPECT_GT(accented.maxY, plain.maxY + 5);  // the accent stands above the letter
    EXPECT_NEAR(accented.minY, plain.minY, 1);  // on the same baseline
}

// Two texts with the same font and layer share one material. A different layer gets its own
// material, but the same font and the same 2D-array atlas texture, and each material records its
// own layer.
TEST_F(TextSystemTest, TextsShareMaterialsByFontAndLayer) {
    const Core::EntityId first = world().textEntity({{"Text", "a"}, {"Layer", textLayer}});
    const Core::EntityId second = world().textEntity({{"Text", "b"}, {"Layer", textLayer}});
    const Core::EntityId other = world().textEntity({{"Text", "c"}, {"Layer", 9}});
    EXPECT_EQ(world().textOf(first).m_material, world().textOf(second).m_material);
    EXPECT_EQ(world().textOf(first).m_font, world().textOf(other).m_font);
    ASSERT_NE(world().textOf(first).m_material, world().textOf(other).m_material);
    const GL::Material& near = world().textOf(first).m_material.get();
    const GL::Material& far = world().textOf(other).m_material.get();
    ASSERT_TRUE(near.m_texture && far.m_texture);
    EXPECT_EQ(*near.m_texture, *far.m_texture);  // one atlas texture for both layers
    EXPECT_EQ(near.m_texture->get().m_target, GL::glTexture2DArray);
    EXPECT_EQ(near.m_layer, textLayer);
    EXPECT_EQ(far.m_layer, 9);
}

// makeTextComponent is given a new text system that never ran phase 1. The material it returns is
// still non-empty, and its program key equals the program of the suite's main text system.
TEST_F(TextSystemTest, TextMadeBeforePhaseOneFindsItsProgramItself) {
    // A second text system that never ran phase 1, as a scene loaded before it would see it.
    auto early = std::make_shared<TextSystem>(world().scene->m_entities, world().scene->m_graphics,
                                              world().scene->m_transforms, world().archetypes);
    TextComponentRead read;
    read.m_font = gameFontSource;
    read.m_layer = textLayer;
    read.m_text = "early";
    std::monostate instance;
    const TextComponent text = makeTextComponent(read, *world().archetypes, early, instance);
    EXPECT_FALSE(text.m_material.empty());
    EXPECT_EQ(text.m_material.getKey().m_program, world().text->textProgram());
}

// Without basicArchetypes.json, making a text fails naming TextProgram, and phase 1 throws. The
// render phase still returns Continue.
TEST(TextSystemStartUp, MissingProgramOrFontIsAClearError) {
    TestSupport::ScopedWorkingDirectory workingDirectory(TAVORA_SOURCE_DIR);
    TextWorld world(false);
    ASSERT_TRUE(world.opened);
    try {
        world.textEntity({{"Text", "no program"}});
        ADD_FAILURE() << "made a text without a text program";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Couldn't find archetype named TextProgram");
    }
    EXPECT_THROW(world.text->run(Core::Phases::AfterFirstLoad), std::runtime_error);
    EXPECT_EQ(world.text->run(Core::Phases::Render), Core::SystemStatus::Continue);  // logs, draws nothing

    // Once the program archetypes are loaded, the next failure is the missing font file.
    world.archetypes->loadArchetypeFile("Data/basicArchetypes.json");
    try {
        world.textEntity({{"Text", "no font"}, {"Font", "Assets/Fonts/Missing.ttf"}});
        ADD_FAILURE() << "made a text on a missing font";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Font could not be read");
    }
}

// The fake package keeps the name BasicMeshPackage but holds only OtherMesh, and it is loaded
// under the scene name baseScene.json. Phase 1 then fails naming both the mesh and where it looked
// for it.
TEST(TextSystemStartUp, PackageWithoutTheTextMeshIsAClearError) {
    TestSupport::ScopedWorkingDirectory workingDirectory(TAVORA_SOURCE_DIR);
    TextWorld world(false);
    ASSERT_TRUE(world.opened);
    TestSupport::TempDirectory folder;
    world.archetypes->loadArchetypeFile(folder.write("meshes.json", R"([{"Type": "MeshPackage", "Name": "BasicMeshPackage",
        "Data": [{"Name": "OtherMesh", "Primative": 4, "Vertices": [
            {"Position": [0, 0], "UV": [0, 0], "Color": [1, 1, 1, 1]}]}]}])")
                                                .string());
    world.archetypes->loadScene(world.archetypes,
                                folder.write("base.json", R"([{"Name": "BasicMeshPackage", "Archetype": "BasicMeshPackage"}])")
                                    .string(),
                                "baseScene.json", true);
    try {
        world.text->run(Core::Phases::AfterFirstLoad);
        ADD_FAILURE() << "phase 1 went on without the text mesh";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Text mesh \"BasicMesh\" is missing from baseScene.json=BasicMeshPackage");
    }
}
