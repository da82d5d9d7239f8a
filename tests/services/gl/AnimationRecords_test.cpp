/*
 * Tests for the reader and maker of animation records. The fixture registers the record types on a
 * fresh archetype manager and calls the readers with an empty context. Some tests read JSON
 * straight into frame lists or component reads and check the values or the JSON library's error
 * ids. Others load a small frame scene from disk and check that made components resolve a
 * "scene=object" reference to that scene's shared frame list.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/services/gl/AnimationRecords.h"
#include "tests/support/TempDirectory.h"

namespace {

using nlohmann::json;

// Every test gets its own manager with the animation records registered, and it is shut down after
// the test.
class AnimationRecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_archetypes = std::make_shared<ArchetypeManager>();
        registerAnimationRecords(*m_archetypes);
    }
    void TearDown() override { m_archetypes->shutdown(); }

    // Reads a component record under the name "TestAnimation"; an empty std::monostate stands in
    // for the reader's context.
    AnimationComponentRead readComponent(const json& data) {
        std::monostate none;
        return readAnimationComponent(data, *m_archetypes, "TestAnimation", none);
    }
    AnimationFrameList readFrames(const json& data) {
        std::monostate none;
        return readAnimationFrames(data, *m_archetypes, "TestFrames", none);
    }
    // Makes a component from a read; the same read can be made more than once, and each make
    // resolves its reference again.
    AnimationComponent make(const AnimationComponentRead& read) {
        std::monostate none;
        std::monostate instance;
        return makeAnimationComponent(read, *m_archetypes, none, instance);
    }

    // The frame lists as the game loads them: "Animation" archetypes made as scene objects.
    void loadFrameScene() {
        // The archetype file defines "Steam" as a three-frame "Animation". The scene file places
        // one object of it, also named "Steam", so "Animations.json=Steam" can be resolved
        // afterwards.
        m_archetypes->loadArchetypeFile(
            m_folder.write("frames.json", R"([{"Type": "Animation", "Name": "Steam",
                                              "Data": [[[0, 0], 0.2], [[1, 0], 0.2], [[2, 0], 0.2]]}])")
                .string());
        m_archetypes->loadScene(m_archetypes,
                                m_folder.write("Animations.json", R"([{"Name": "Steam", "Archetype": "Steam"}])").string(),
                                "Animations.json", true);
    }

    TestSupport::TempDirectory m_folder;
    std::shared_ptr<ArchetypeManager> m_archetypes;
};

// Passes only when read throws exactly Error with this id. Other exception types are not caught,
// so they fail the test on their own, and no throw at all is reported as a failure.
template <typename Error>
void expectJsonError(const std::function<void()>& read, int id) {
    try {
        read();
        ADD_FAILURE() << "no error, expected " << id;
    } catch (const Error& error) {
        EXPECT_EQ(error.id, id) << error.what();
    }
}

}  // namespace

TEST_F(AnimationRecordsTest, FrameListsReadBothCellForms) {
    // The first cell is written as [x, y] and the second as {"x", "y"}. A third element after the
    // duration is not read.
    const AnimationFrameList frames = readFrames(json::parse(R"([[[0, 0], 0.1], [{"x": 1, "y": 3}, 0.25, "ignored"]])"));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].first, glm::u16vec2(0, 0));
    EXPECT_FLOAT_EQ(frames[0].second, 0.1f);
    EXPECT_EQ(frames[1].first, glm::u16vec2(1, 3));
    EXPECT_FLOAT_EQ(frames[1].second, 0.25f);
    EXPECT_TRUE(readFrames(json::array()).empty());
}

TEST_F(AnimationRecordsTest, MalformedFrameListsRaiseTheLibraryErrors) {
    // A frame with a cell but no duration gives out_of_range. An object instead of an array, or a
    // bare number instead of a frame pair, gives type_error.
    expectJsonError<json::out_of_range>([&] { readFrames(json::parse("[[[0, 0]]]")); }, 401);
    expectJsonError<json::type_error>([&] { readFrames(json::object()); }, 302);
    expectJsonError<json::type_error>([&] { readFrames(json::parse("[5]")); }, 302);
}

TEST_F(AnimationRecordsTest, ListsWhoseLapTakesNoTimeAreRefusedByName) {
    // These laps add up to 0.1 - 0.1 = 0 and 0.1 - 0.3 + 0.1 = -0.1. The error must quote the
    // list's name so the bad record can be found.
    for (const char* refused : {R"([[[0, 0], 0.1], [[1, 0], -0.1]])", R"([[[0, 0], 0.1], [[1, 0], -0.3], [[2, 0], 0.1]])"}) {
        try {
            readFrames(json::parse(refused));
            ADD_FAILURE() << refused << " was read";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find("\"TestFrames\""), std::string::npos) << error.what();
        }
    }
    // A negative frame among longer ones still moves on, and frames that all last no time
    // never leave the first one: both read as they are.
    EXPECT_EQ(readFrames(json::parse(R"([[[0, 0], 0.1], [[1, 0], -0.05]])")).size(), 2u);
    // Here the lap sums to -0.1, yet no frame is positive, so the list is accepted.
    EXPECT_EQ(readFrames(json::parse(R"([[[0, 0], 0], [[1, 0], -0.1]])")).size(), 2u);
}

TEST_F(AnimationRecordsTest, EveryFrameListInstanceIsItsOwnCopy) {
    std::monostate none;
    std::monostate instance;
    const AnimationFrameList frames{{{1, 2}, 0.5f}};
    const auto first = makeAnimationFrames(frames, *m_archetypes, none, instance);
    const auto second = makeAnimationFrames(frames, *m_archetypes, none, instance);
    // The two pointers differ while their contents are equal, so changing one instance's frames
    // never touches another's.
    EXPECT_NE(first, second);
    EXPECT_EQ(*first, frames);
}

// Names are matched case by case: "loop" in lower case does not match and reads as Stop. Numbers
// map 1 to Play and 2 to Loop.
TEST_F(AnimationRecordsTest, StateIsANumberOrOneOfThreeNames) {
    const json base = {{"CurrentFrame", 2}, {"Speed", 1.5}, {"CurrentTime", 0.25}};
    const struct {
        json state;
        AnimationState expected;
    } cases[] = {{"Stop", AnimationState::Stop}, {"Play", AnimationState::Play}, {"Loop", AnimationState::Loop},
                 {2, AnimationState::Loop},      {1, AnimationState::Play},      {"loop", AnimationState::Stop}};
    for (const auto& row : cases) {
        json data = base;
        data["State"] = row.state;
        const AnimationComponentRead read = readComponent(data);
        EXPECT_EQ(read.m_state, row.expected) << row.state.dump();
        EXPECT_EQ(read.m_currentFrame, 2u);
        EXPECT_FLOAT_EQ(read.m_animationSpeed, 1.5f);
        EXPECT_FLOAT_EQ(read.m_currentTime, 0.25f);
        // Without an "AnimationDataName" key the read holds no frame-list reference.
        EXPECT_FALSE(read.m_anim.has_value());
    }
}

TEST_F(AnimationRecordsTest, MissingOrMistypedKeysRaiseTheLibraryErrors) {
    const json complete = {{"State", 2}, {"CurrentFrame", 0}, {"Speed", 1}, {"CurrentTime", 0}};
    // Each of the four keys is required: removing any one of them gives out_of_range with the same
    // id.
    for (const char* key : {"State", "CurrentFrame", "Speed", "CurrentTime"}) {
        json data = complete;
        data.erase(key);
        expectJsonError<json::out_of_range>([&] { readComponent(data); }, 403);
    }
    json textFrame = complete;
    textFrame["CurrentFrame"] = "0";
    // CurrentFrame must be a number; the text "0" is a type_error. Speed given as the integer 1 is
    // accepted, though.
    expectJsonError<json::type_error>([&] { readComponent(textFrame); }, 302);
}

TEST_F(AnimationRecordsTest, MakeResolvesTheFrameListAndMarksTheCellToBeWritten) {
    loadFrameScene();
    const AnimationComponentRead read =
        readComponent({{"State", "Loop"}, {"CurrentFrame", 1}, {"Speed", 2}, {"CurrentTime", 0.1},
                       {"AnimationDataName", "Animations.json=Steam"}});
    const AnimationComponent first = make(read);
    const AnimationComponent second = make(read);
    ASSERT_TRUE(first.m_anim.has_value());
    ASSERT_EQ((*first.m_anim)->size(), 3u);
    // The optionals hold shared pointers, so equality here means both components point at the one
    // list the scene owns.
    EXPECT_EQ(*first.m_anim, *second.m_anim);  // components share the scene's list
    EXPECT_EQ(first.m_state, AnimationState::Loop);
    EXPECT_EQ(first.m_currentFrame, 1u);
    EXPECT_FLOAT_EQ(first.m_animationSpeed, 2.0f);
    EXPECT_FLOAT_EQ(first.m_currentTime, 0.1f);
    // A made component starts dirty, so its first update writes the current frame's cell even if
    // no time passes.
    EXPECT_TRUE(first.m_dirty);

    const AnimationComponent without = make(readComponent({{"State", 2}, {"CurrentFrame", 0}, {"Speed", 1}, {"CurrentTime", 0}}));
    EXPECT_FALSE(without.m_anim.has_value());
}

TEST_F(AnimationRecordsTest, BadReferencesRaiseTheSceneErrors) {
    loadFrameScene();
    const struct {
        const char* reference;
        const char* message;
    } cases[] = {{"Nowhere.json=Steam", "Could not find refereced scene"},
                 {"Animations.json=Smoke", "Could not find referenced object in scene"}};
    for (const auto& row : cases) {
        // A default read with only the reference set is enough, because the failure happens while
        // the reference is resolved in make.
        AnimationComponentRead read;
        read.m_anim = row.reference;
        try {
            make(read);
            ADD_FAILURE() << row.reference;
        } catch (const std::runtime_error& error) {
            // The messages are compared exactly, character for character, so they must match the
            // scene errors' text as it stands.
            EXPECT_STREQ(error.what(), row.message);
        }
    }
}
