/*
 * Tests that a "LevelFile" archetype starts its wave file on a level runner when an object is made
 * and stops it when the object is released. A recording runner stands in for the wave manager, and
 * each fixture registers the record with it before any archetype is added. Objects come either
 * from a scene load or from adding and fetching an archetype directly. Only the newest level's
 * release stops the runner, and a registration without a runner refuses to build objects.
 */
#include "game/LevelFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/data/ArchetypeManager.h"

namespace {

// Fixtures live in the "game" folder under the data directory the build passes in as
// TAVORA_TEST_DATA_DIR.
std::string fixturePath(const std::string& name) { return std::string(TAVORA_TEST_DATA_DIR) + "/game/" + name; }

// Notes the levels it is asked to start and stop.
class RecordingRunner : public LevelRunner {
public:
    std::vector<std::string> started;
    int stops = 0;
    // Once set, every later start throws before anything is recorded, since the flag is never
    // cleared.
    bool failNext = false;

protected:
    void startLevel(const std::string& waveFile) override {
        if (failNext) throw std::runtime_error(waveFile + " failed to open");
        started.push_back(waveFile);
    }
    void stopLevel() override { ++stops; }
};

class LevelFiles : public ::testing::Test {
protected:
    // The runner member is already built here, because members initialize before the constructor
    // body runs.
    LevelFiles() { registerLevelFileRecord(*archetypes, runner); }
    ~LevelFiles() override { archetypes->shutdown(); }

    // Each call re-adds the name "Level" with a new path, and fetching it builds a fresh object,
    // which starts that path.
    std::shared_ptr<WaveObj> level(const std::string& path) {
        archetypes->addArchetype(path, "Level", "LevelFile");
        return archetypes->getArchetypeAs<std::shared_ptr<WaveObj>>("Level");
    }

    std::shared_ptr<RecordingRunner> runner = std::make_shared<RecordingRunner>();
    std::shared_ptr<ArchetypeManager> archetypes = std::make_shared<ArchetypeManager>();
};

TEST_F(LevelFiles, TheLevelRunsWhileItsSceneHoldsTheObject) {
    archetypes->addArchetype("Data/Waves/level1.json", "LevelOneWaves", "LevelFile");
    // Loading the scene builds the object the scene holds, which starts the wave file given to
    // "LevelOneWaves".
    archetypes->loadScene(archetypes, fixturePath("levelScene.json"), "levelScene.json", false);
    EXPECT_EQ(runner->started, std::vector<std::string>{"Data/Waves/level1.json"});
    EXPECT_EQ(runner->stops, 0);

    archetypes->unloadScene("levelScene.json");
    EXPECT_EQ(runner->stops, 1);
}

TEST_F(LevelFiles, ReleasingAnOlderLevelLeavesANewerOneRunning) {
    std::shared_ptr<WaveObj> first = level("one.json");
    std::shared_ptr<WaveObj> second = level("two.json");
    EXPECT_EQ(runner->started, (std::vector<std::string>{"one.json", "two.json"}));

    // The older object was superseded by the second start, so releasing it stops nothing.
    first.reset();
    EXPECT_EQ(runner->stops, 0);
    second.reset();
    EXPECT_EQ(runner->stops, 1);
}

TEST_F(LevelFiles, AStartThatFailsMakesNoObjectAndTheErrorReachesTheCaller) {
    std::shared_ptr<WaveObj> running = level("one.json");
    runner->failNext = true;
    EXPECT_THROW(level("missing.json"), std::runtime_error);
    // The failed start stopped the earlier level; its object no longer stops anything.
    running.reset();
    EXPECT_EQ(runner->stops, 0);
}

TEST(LevelFileWithoutRunner, MakingItIsAClearError) {
    ArchetypeManager archetypes;
    registerLevelFileRecord(archetypes, nullptr);
    archetypes.addArchetype("one.json", "Level", "LevelFile");
    try {
        archetypes.getArchetypeAs<std::shared_ptr<WaveObj>>("Level");
        ADD_FAILURE() << "made a level without a wave manager";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "\"LevelFile\" was registered without a wave manager");
    }
}

}  // namespace
