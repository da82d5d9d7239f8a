/*
 * Drives the editor's Archetype, Entity, Scene, File and Toolbar windows through the headless
 * fixture. Each test sets up data in the entity or archetype manager, opens windows, shows the
 * editor with F2, then clicks or types at items the probe reported in the last frame. It then
 * checks the managers, the property window names or the status line. Rows are picked by a part of
 * the probe path, such as an archetype name, an entity id written with std::to_string, or a scene
 * name. FileEditorTest also moves the working directory into the temporary directory so the File
 * window lists the files it writes.
 */
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "editor/ui/EditorWindows.h"
#include "editor/ui/PropertyWindows.h"
#include "engine/core/Logger.h"
#include "engine/core/Transform.h"
#include "engine/data/NameComponent.h"
#include "tests/editor/ui/EditorUiFixture.h"
#include "tests/support/TempDirectory.h"

namespace EditorTest {
namespace {

// An empty component; an entity holding one counts as a debug entity once its table is handed to
// m_windowContext.m_debugFlags.
struct DebugFlag {};

// A Transform record as JSON: position (x, y), unit scale and no rotation.
nlohmann::json transformData(float x, float y)
{
    return nlohmann::json{{"Position", {x, y}}, {"Scale", {1, 1}}, {"Rotation", 0}};
}

class EditorWindowsTest : public EditorUiTest {
protected:
    // Returns the new id so a test can build row paths from std::to_string of it.
    Core::EntityId namedEntity(const std::string& name)
    {
        const Core::EntityId id = m_entities->createEntity();
        m_entities->getTable<NameComponent>()->set(id, NameComponent{name});
        return id;
    }

    // An "Entity" archetype with a Transform, and scene files that place it.
    void addChefArchetype()
    {
        // Tests add this before loading a scene, since every file sceneFile writes places an
        // object "Chef" of the archetype ChefEntity.
        m_archetypes->addArchetype(nlohmann::json{{"Transform", transformData(1, 2)}}, "ChefEntity", "Entity");
    }

    std::string sceneFile(const std::string& name)
    {
        // The content is the same for every name, so two scene files differ only by file name; the
        // full path is returned for loading.
        return m_files.write(name, R"([{"Name": "Chef", "Archetype": "ChefEntity"}])").string();
    }

    void loadScene(const std::string& name)
    {
        // The file name is also the scene name, so "a.json" is the key in m_scenes and the prefix
        // of object keys such as "a.json=Chef".
        m_archetypes->loadScene(m_archetypes, sceneFile(name), name, false);
    }

    std::vector<std::string> sceneNames() const
    {
        // Sorted, so a comparison does not depend on the order of the scene map.
        std::vector<std::string> names;
        for (const auto& scene : m_archetypes->m_scenes) {
            names.push_back(scene.first);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Holds the scene files and, in FileEditorTest, the listed files.
    TestSupport::TempDirectory m_files;
};

// The three names differ only in case or content. "Trans" is a substring of "PlayerTransform"
// only: "playertransform" has a lower-case t, and "Table" lacks it.
TEST_F(EditorWindowsTest, TheArchetypeSearchIsACaseSensitiveSubstringTest)
{
    m_archetypes->addArchetype(transformData(0, 0), "PlayerTransform", "C: Transform");
    m_archetypes->addArchetype(transformData(0, 0), "playertransform", "C: Transform");
    m_archetypes->addArchetype(transformData(0, 0), "Table", "C: Transform");
    openWindow("Archetype");
    showEditor();
    for (const char* name : {"PlayerTransform", "playertransform", "Table"}) {
        EXPECT_TRUE(drawn("Editor", name)) << name << " is listed under an empty search";
    }
    // The checks below read the items of the frame drawn after the characters were typed.
    typeInto("##searchInput", "Trans");
    EXPECT_TRUE(drawn("Editor", "PlayerTransform"));
    EXPECT_FALSE(drawn("Editor", "playertransform"));
    EXPECT_FALSE(drawn("Editor", "Table"));
}

TEST_F(EditorWindowsTest, TheArchetypeEditorChangesTheStoredRecordForLaterInstances)
{
    m_archetypes->addArchetype(transformData(0, 0), "PlayerTransform", "C: Transform");
    openWindow("Archetype");
    showEditor();
    click("Editor", "PlayerTransform");
    EXPECT_EQ(m_editor->propertyWindowNames(), std::vector<std::string>{"C: Transform - PlayerTransform"});
    // The window's value points at the record inside the archetype manager, so writing through it
    // changes what getArchetypeAs returns.
    auto* stored = static_cast<Transform*>(m_editor->findPropertyWindow("C: Transform - PlayerTransform")->value());
    ASSERT_NE(stored, nullptr);
    stored->m_pos.x = 5.0f;
    EXPECT_EQ(m_archetypes->getArchetypeAs<Transform>("PlayerTransform").m_pos.x, 5.0f);

    // Erased straight from the map, with no editor call; the next frame must notice the loss and
    // close the window.
    m_archetypes->m_archetypes.erase("PlayerTransform");
    frame();
    EXPECT_TRUE(m_editor->propertyWindowNames().empty()) << "the window closes when its archetype is gone";
}

TEST_F(EditorWindowsTest, CreateEntityTakesAFreedIdFirst)
{
    // Seven creations give the ids 0 to 6, so nextId is 7 and freeing 5 leaves a gap.
    for (int index = 0; index < 7; ++index) {
        m_entities->createEntity();
    }
    m_entities->destroyEntity(5);
    openWindow("Entity");
    showEditor();
    click("Create Entity");
    EXPECT_TRUE(m_entities->isAlive(5));
    // Reusing 5 leaves nextId at 7; only the second click takes the fresh id 7.
    EXPECT_EQ(m_entities->nextId(), 7u);
    click("Create Entity");
    EXPECT_TRUE(m_entities->isAlive(7));
}

TEST_F(EditorWindowsTest, EntityRowsOfferEditorsExceptForDebugEntitiesAndRemoveEntities)
{
    auto debugFlags = m_entities->getOrCreateTable<Core::ComponentSparseTable<DebugFlag>>();
    // Set before openWindow, because the window factories read the context when the first window
    // is opened.
    m_windowContext.m_debugFlags = m_entities->findTable(Core::typeHashOf<DebugFlag>());
    const Core::EntityId chef = namedEntity("Chef");
    const Core::EntityId overlay = namedEntity("Overlay");
    debugFlags->set(overlay, DebugFlag{});
    openWindow("Entity");
    showEditor();
    const std::string chefRow = std::to_string(chef);
    const std::string overlayRow = std::to_string(overlay);
    EXPECT_TRUE(drawn("Open Editor", chefRow));
    EXPECT_FALSE(drawn("Open Editor", overlayRow));
    // The debug entity has no editor button but can still be removed.
    EXPECT_TRUE(drawn("Remove Entity", overlayRow));

    click("Open Editor", chefRow);
    EXPECT_EQ(m_editor->propertyWindowNames(), std::vector<std::string>{chefRow});
    click("Remove Entity", chefRow);
    EXPECT_FALSE(m_entities->isAlive(chef));
    frame();
    // The property window for the removed entity closes only after one more frame.
    EXPECT_TRUE(m_editor->propertyWindowNames().empty()) << "the removed entity's window closes";
    EXPECT_FALSE(drawn("Remove Entity", chefRow));
}

TEST_F(EditorWindowsTest, TheEntitySearchFiltersByNameAndATreeNodeListsTheComponents)
{
    const Core::EntityId chef = namedEntity("Chef");
    namedEntity("Waiter");
    m_entities->getTable<Transform>()->set(chef, Transform{});
    openWindow("Entity");
    showEditor();
    typeInto("##searchInput", "Che");
    // Takes the keyboard from the search field, so the counted items come from a frame with the
    // filter in place.
    clickAway();
    const std::string chefRow = std::to_string(chef);
    EXPECT_TRUE(drawn("Remove Entity", chefRow));
    // Exactly one entity row remains: "Waiter" does not contain "Che".
    EXPECT_EQ(std::count_if(m_items.begin(), m_items.end(),
                            [](const EditorUi::ProbedItem& item) { return item.m_label == "Remove Entity"; }),
              1);

    // The tree node is labelled by the entity id; opening it draws one row per component under the
    // path "id/id" followed by the component name.
    click(chefRow, chefRow);
    EXPECT_TRUE(drawn("Remove", chefRow + "/" + chefRow + "NameComponent"));
    click("Open Editor", chefRow + "/" + chefRow + "Transform");
    // A component editor window is named by its component, not by the entity.
    EXPECT_EQ(m_editor->propertyWindowNames(), std::vector<std::string>{"Transform"});
    click("Remove", chefRow + "/" + chefRow + "Transform");
    EXPECT_FALSE(m_entities->getTable<Transform>()->has(chef));
}

TEST_F(EditorWindowsTest, ClosingASceneRemovesItAndTheNextSceneIsStillDrawn)
{
    addChefArchetype();
    loadScene("a.json");
    loadScene("b.json");
    openWindow("Scene");
    showEditor();
    // Opening both tree nodes puts the Close buttons of both scenes in the same frame.
    click("a.json");
    click("b.json");
    ASSERT_TRUE(drawn("Close", "a.json"));
    // The id is read before closing, because the scene object goes away with the scene.
    const Core::EntityId chefOfA = *m_archetypes->getSceneObject<std::shared_ptr<Core::EntityHandle>>("a.json=Chef")
                                        ->get()
                                        ->m_id;
    click("Close", "a.json");
    EXPECT_EQ(sceneNames(), std::vector<std::string>{"b.json"});
    EXPECT_FALSE(m_entities->isAlive(chefOfA)) << "the closed scene's objects went with it";
    // Closing a while the list is drawn must not skip the row of the scene after it.
    EXPECT_TRUE(drawn("Close", "b.json"));
}

TEST_F(EditorWindowsTest, AddMakesANamedObjectOnlyWithANameAndKeepsAnExistingOne)
{
    addChefArchetype();
    loadScene("a.json");
    openWindow("Scene");
    showEditor();
    click("a.json");
    // "Add" opens a list of archetypes; each entry's path holds "Archetype" and the archetype
    // name.
    click("Add", "a.json");
    click("ChefEntity", "ArchetypeChefEntity");
    // The one object is the "Chef" placed by the file; with the name field empty, the click adds
    // nothing.
    EXPECT_EQ(m_archetypes->findScene("a.json")->m_objects.size(), 1u) << "no name, no object";

    typeInto("##Name", "Second Chef");
    click("ChefEntity", "ArchetypeChefEntity");
    EXPECT_EQ(m_archetypes->findScene("a.json")->m_objects.count("Second Chef"), 1u);

    const auto second = *m_archetypes->getSceneObject<std::shared_ptr<Core::EntityHandle>>("a.json=Second Chef");
    // A third click with the same name keeps the count at 2 and the handle of the first "Second
    // Chef".
    click("ChefEntity", "ArchetypeChefEntity");
    EXPECT_EQ(m_archetypes->findScene("a.json")->m_objects.size(), 2u);
    EXPECT_EQ(*m_archetypes->getSceneObject<std::shared_ptr<Core::EntityHandle>>("a.json=Second Chef"), second)
        << "an object of that name stays";
}

TEST_F(EditorWindowsTest, ObjectsAreRemovedAndEditedFromTheSceneList)
{
    addChefArchetype();
    loadScene("a.json");
    openWindow("Scene");
    showEditor();
    click("a.json");
    click("Editor", "a.json/Chef");
    EXPECT_EQ(m_editor->propertyWindowNames(), std::vector<std::string>{"Chef"});
    const Core::EntityId chef =
        *m_archetypes->getSceneObject<std::shared_ptr<Core::EntityHandle>>("a.json=Chef")->get()->m_id;
    click("Remove", "a.json/Chef");
    EXPECT_TRUE(m_archetypes->findScene("a.json")->m_objects.empty());
    EXPECT_FALSE(m_entities->isAlive(chef));
    frame();
    EXPECT_TRUE(m_editor->propertyWindowNames().empty());
}

TEST_F(EditorWindowsTest, ReloadingASceneWithoutItsFileShowsTheErrorAndTheEditorGoesOn)
{
    // A scene made in memory has no file, so reloading it must fail.
    m_archetypes->m_scenes.emplace("ghost", std::make_shared<Scene>("ghost", m_archetypes));
    openWindow("Scene");
    openWindow("Toolbar");
    showEditor();
    click("ghost");
    click("Reload", "ghost");
    EXPECT_EQ(m_editor->actions().statusLine(), "Reload scene ghost failed: Scene was not loaded from a file yet!");
    // The error reaches the log exactly once, and the window is still drawn a frame later.
    EXPECT_EQ(m_log.count("Scene was not loaded from a file yet!"), 1u);
    frame();
    EXPECT_TRUE(drawn("Close", "ghost"));
}

TEST(FileEditorPath, OneLevelUp)
{
    // Absolute paths lose their last part and "/" stays "/". A path starting with "./" gets one
    // more "../". A single relative name is kept, and "Data/levels" becomes "Data".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/home/cook/Data", "/home/cook"},
        {"/home", "/"},
        {"/", "/"},
        {"./", "./../"},
        {"./../", "./../../"},
        {"Data", "Data"},
        {"Data/levels", "Data"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(FileEditorWindow::parentPath(testCase.first), testCase.second) << testCase.first;
    }
}

class FileEditorTest : public EditorWindowsTest {
protected:
    // The log file is opened before the working directory changes, or its Log folder would
    // appear among the listed files.
    FileEditorTest() : m_logFile(currentLogFilePath()), m_working(m_files.path())
    {
        // A malformed file, an upper-case ending, a folder whose name ends in .json, a loadable
        // scene and a file that is not JSON.
        m_files.write("bad.json", "[{\"Type\": ");
        m_files.write("level.JSON", "[]");
        m_files.write("x.json/inner.json", "[]");
        m_files.write("scene.json", R"([{"Name": "Chef", "Archetype": "ChefEntity"}])");
        m_files.write("zz.txt", "");
    }

    // Whether the row of the file or folder has a button with the label.
    bool rowHas(const std::string& fileName, const std::string& label) const
    {
        // The row is found by the item labelled with the file name; its buttons share that item's
        // path.
        std::optional<EditorUi::ProbedItem> row = findItem(fileName);
        if (!row) {
            ADD_FAILURE() << "no row for " << fileName;
            return false;
        }
        return std::any_of(m_items.begin(), m_items.end(), [&](const EditorUi::ProbedItem& item) {
            return item.m_label == label && item.m_path == row->m_path;
        });
    }

    void clickInRow(const std::string& fileName, const std::string& label)
    {
        std::optional<EditorUi::ProbedItem> row = findItem(fileName);
        ASSERT_TRUE(row) << "no row for " << fileName;
        for (const EditorUi::ProbedItem& item : m_items) {
            if (item.m_label == label && item.m_path == row->m_path) {
                clickAt(centre(item));
                return;
            }
        }
        FAIL() << "no " << label << " in the row of " << fileName;
    }

    // Declared before m_working, since members are built in declaration order; that order puts the
    // log path ahead of the directory change.
    std::string m_logFile;
    TestSupport::ScopedWorkingDirectory m_working;
};

TEST_F(FileEditorTest, OnlyRegularJsonFilesGetLoadButtons)
{
    openWindow("File");
    showEditor();
    EXPECT_TRUE(rowHas("bad.json", "Archetype"));
    EXPECT_TRUE(rowHas("bad.json", "Scene"));
    EXPECT_FALSE(rowHas("level.JSON", "Archetype")) << "the ending is case-sensitive";
    // ">" is the button that enters a folder; plain files have none.
    EXPECT_TRUE(rowHas("x.json", ">"));
    EXPECT_FALSE(rowHas("x.json", "Archetype")) << "x.json is a folder";
    EXPECT_FALSE(rowHas("zz.txt", ">"));
    EXPECT_FALSE(rowHas("zz.txt", "Archetype"));
}

TEST_F(FileEditorTest, AMalformedFileShowsAnErrorLineAndTheNextLoadWorks)
{
    addChefArchetype();
    openWindow("File");
    openWindow("Toolbar");
    showEditor();
    clickInRow("bad.json", "Archetype");
    // The message names the kind of load and the failed file.
    EXPECT_NE(m_editor->actions().statusLine().find("Read archetype file"), std::string::npos);
    EXPECT_NE(m_editor->actions().statusLine().find("bad.json failed: "), std::string::npos);
    EXPECT_EQ(m_log.count("bad.json failed: "), 1u);

    clickInRow("scene.json", "Scene");
    // A successful load clears the error line left by the failed one.
    EXPECT_EQ(m_editor->actions().statusLine(), "");
    ASSERT_NE(m_archetypes->findScene("scene.json"), nullptr);
    EXPECT_EQ(m_archetypes->findScene("scene.json")->m_objects.count("Chef"), 1u);
}

TEST_F(FileEditorTest, FoldersAreEnteredAndLeftAndAFolderThatCannotBeListedIsOneLine)
{
    openWindow("File");
    showEditor();
    clickInRow("x.json", ">");
    EXPECT_TRUE(rowHas("inner.json", "Archetype"));
    // Inside the folder only its own entries are listed.
    EXPECT_FALSE(drawn("scene.json"));
    click("<");
    EXPECT_TRUE(rowHas("scene.json", "Scene"));

    // The path field takes "/missing", and "Go" moves the window there.
    typeInto("##input", "/missing");
    click("Go");
    // A folder that cannot be listed shows no file rows at all.
    EXPECT_FALSE(drawn("Archetype"));
    EXPECT_EQ(m_log.count("Cannot list"), 1u) << "logged once, not every frame";
    // "=" returns the window to the working directory.
    click("=");
    EXPECT_TRUE(rowHas("scene.json", "Scene")) << "back in the working directory";
}

}  // namespace
}  // namespace EditorTest
