// Every malformed archetype or scene file gives its error and leaves nothing behind: no
// entity alive, the scene not registered, the file not recorded as read.
#include "tests/data/DataModelFixture.h"

#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using DataTest::DataModelTest;

// One entry of malformed.json: its "case" name, used as the test name, plus the whole definition.
// The definition holds the expected "error" text and the file keys that fileFor reads.
struct MalformedCase {
    std::string m_name;
    nlohmann::json m_definition;
};

// Prints only the case name so that failures stay readable.
void PrintTo(const MalformedCase& malformed, std::ostream* out)
{
    *out << malformed.m_name;
}

std::vector<MalformedCase> malformedCases()
{
    std::ifstream in(DataTest::fixturePath("malformed.json"));
    const nlohmann::json cases = nlohmann::json::parse(in);
    std::vector<MalformedCase> result;
    for (const nlohmann::json& definition : cases) {
        // Each entry must carry a string "case"; at() throws otherwise.
        result.push_back(MalformedCase{definition.at("case").get<std::string>(), definition});
    }
    return result;
}

class MalformedFile : public DataModelTest, public ::testing::WithParamInterface<MalformedCase> {
protected:
    MalformedFile()
    {
        // Registers a record type that reads a plain int, ahead of loading archetypes.json.
        m_archetypes->registerType("C: Uncontained", archetypeInfoBuilder<int, int>(
                                                         [](const nlohmann::json& data, ArchetypeManager&,
                                                            const std::string&, std::monostate&) { return data.get<int>(); },
                                                         writeNothing<int>, makeCopy<int>));
        loadArchetypes("archetypes.json");
    }

    // The file's path: written from "<kind>Text" (raw) or "<kind>" (a JSON value), or absent.
    std::string fileFor(const nlohmann::json& definition, const std::string& kind)
    {
        const std::string file = kind + ".json";
        if (definition.contains(kind + "Text")) {
            return m_folder.write(file, withNesting(definition, definition.at(kind + "Text").get<std::string>()))
                .string();
        }
        if (definition.contains(kind)) {
            return m_folder.write(file, definition.at(kind).dump()).string();
        }
        // With neither key the path points into the folder at a file never written, so the load
        // meets a missing file.
        return (m_folder.path() / file).string();
    }

    // "NEST" in a raw text stands for "nest": "open" repeated "times" times, then "inner", then
    // "close" as often; by default nested empty arrays.
    static std::string withNesting(const nlohmann::json& definition, std::string text)
    {
        // Only the first "NEST" is replaced. For example, times 3 with the defaults gives
        // "[[[]]]". A text without "NEST", or a definition without "nest", comes back unchanged.
        const std::size_t at = text.find("NEST");
        if (!definition.contains("nest") || at == std::string::npos) {
            return text;
        }
        const nlohmann::json& nest = definition.at("nest");
        const std::string open = nest.value("open", "[");
        const std::string close = nest.value("close", "]");
        std::string nested;
        for (int level = nest.at("times").get<int>(); level > 0; --level) {
            nested += open;
        }
        nested += nest.value("inner", "");
        for (int level = nest.at("times").get<int>(); level > 0; --level) {
            nested += close;
        }
        // 4 is the length of "NEST".
        return text.replace(at, 4, nested);
    }

    TestSupport::TempDirectory m_folder;
};

TEST_P(MalformedFile, GivesItsErrorAndLeavesNothingBehind)
{
    const nlohmann::json& definition = GetParam().m_definition;
    const std::string expected = definition.at("error").get<std::string>();
    // A case is a scene case when it gives a scene, or when it gives no archetype file at all, and
    // then the scene file is absent.
    const bool sceneCase = definition.contains("scene") || definition.contains("sceneText") ||
                           !(definition.contains("archetypes") || definition.contains("archetypesText") ||
                             definition.contains("archetypesMissing"));
    const std::string archetypePath = fileFor(definition, "archetypes");
    std::string message = "no error";
    try {
        if (definition.contains("archetypes") || definition.contains("archetypesText") ||
            definition.contains("archetypesMissing")) {
            if (sceneCase) {
                // In scene cases the archetype file must load without error so that the failure
                // comes from the scene; ASSERT_NO_THROW ends the test at once otherwise.
                ASSERT_NO_THROW(m_archetypes->loadArchetypeFile(archetypePath));
            } else {
                m_archetypes->loadArchetypeFile(archetypePath);
            }
        }
        if (sceneCase) {
            // The scene is registered under "bad.json" whatever its file is called, and the checks
            // below look up that name.
            m_archetypes->loadScene(m_archetypes, fileFor(definition, "scene"), "bad.json", false);
        }
    } catch (const std::exception& error) {
        message = error.what();
    }
    // The expected error need only be a substring of the message; "no error" remains when nothing
    // was thrown.
    EXPECT_NE(message.find(expected), std::string::npos) << "got: " << message;
    EXPECT_EQ(aliveCount(), 0u);
    // The scene was new to the failed load, so the load leaves it unregistered.
    EXPECT_EQ(m_archetypes->findScene("bad.json"), nullptr);
    // Only archetype cases check m_loadedFiles, because in scene cases the archetype file loaded
    // without error.
    if (!sceneCase) {
        EXPECT_EQ(m_archetypes->m_loadedFiles.count(archetypePath), 0u);
    }
}

// Case names become gtest test names, so each "case" value must be a valid gtest name.
INSTANTIATE_TEST_SUITE_P(Cases, MalformedFile, ::testing::ValuesIn(malformedCases()),
                         [](const ::testing::TestParamInfo<MalformedCase>& info) { return info.param.m_name; });

using FailedScene = DataModelTest;

TEST_F(FailedScene, IsBuiltAgainByTheNextLoad)
{
    loadArchetypes("archetypes.json");
    TestSupport::TempDirectory folder;
    const std::string path = folder.write("late.json", R"([{"Name": "A", "Archetype": "Table"},
        {"Name": "B", "Archetype": "LateArrival"}])").string();
    // LateArrival is not defined yet, so the second node fails; the already built node A is
    // destroyed and the scene is not kept.
    EXPECT_THROW(m_archetypes->loadScene(m_archetypes, path, "late.json", false), std::runtime_error);
    EXPECT_FALSE(m_archetypes->isSceneLoaded("late.json"));
    EXPECT_EQ(m_archetypes->findScene("late.json"), nullptr);
    EXPECT_EQ(aliveCount(), 0u);

    m_archetypes->addArchetype(nlohmann::json{{"Name", "late"}}, "LateArrival", "Entity");
    // Once the archetype exists, the same scene name builds the whole scene afresh.
    std::shared_ptr<Scene> scene = m_archetypes->loadScene(m_archetypes, path, "late.json", false);
    EXPECT_TRUE(scene->m_loaded);
    EXPECT_EQ(scene->m_objects.size(), 2u);
    EXPECT_EQ(nameOf(idOf("late.json=B")), "late");
}

} // namespace
