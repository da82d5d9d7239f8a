// The game's own data, loaded the way the program loads it: every archetype file and level
// scene builds without a window through the real record types, each level holds what its
// rules need, its wave file fits its room, its room lets the player see and reach what the
// rules ask for, and every archetype, sound, effect and picture the data names exists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/JsonHelpers.h"
#include "engine/core/TimeChannels.h"
#include "engine/data/ChildComponent.h"
#include "engine/data/EntityRecord.h"
#include "engine/data/NameComponent.h"
#include "engine/services/gl/AnimationRecords.h"
#include "engine/services/gl/GraphicsComponent.h"
#include "engine/services/gl/ScreenShakeSystem.h"
#include "engine/services/gl/Material.h"
#include "engine/services/gl/Texture.h"
#include "engine/services/input/ButtonSystem.h"
#include "engine/services/physics/Collider.h"
#include "engine/services/physics/ColliderSystem.h"
#include "engine/services/physics/PhysicComponent.h"
#include "engine/services/physics/PhysicsRecords.h"
#include "engine/services/physics/PhysicsSystem.h"
#include "engine/services/sound/SoundSystem.h"
#include "engine/services/time/SceneTimer.h"
#include "engine/services/time/TimingSystem.h"
#include "game/AttackComponent.h"
#include "game/CustomerComponent.h"
#include "game/CustomerSystem.h"
#include "game/FoodStation.h"
#include "game/FoodType.h"
#include "game/GameRules.h"
#include "game/ParticleEffect.h"
#include "game/ParticleEmitterComponent.h"
#include "game/PlayerComponent.h"
#include "game/PlayerControllerSystem.h"
#include "game/ScoreComponent.h"
#include "game/ScoreSystem.h"
#include "game/SeatComponent.h"
#include "game/SeatPath.h"
#include "game/ThermometerDisplayUiSystem.h"
#include "tests/game/GameTestFixture.h"
#include "tests/game/ShippedLevelFixture.h"
#include "tests/support/SourcePath.h"

namespace {

using nlohmann::json;
using GameTest::HandlePointer;

using TestSupport::sourcePath;

json sourceJson(const std::string& relative) { return loadJsonFileOrThrow(sourcePath(relative)); }

// The archetype files of the levels, in the order the program reads them ("Data/youWinArchetypes.json"
// first: the customer system reads it before any other data).
const std::vector<std::string> levelArchetypeFiles = {"Data/youWinArchetypes.json", "Data/LevelBackgroundArchetypes.json",
                                                      "Data/gameplayArchetypes.json", "Data/reviewArchetypes.json"};

// Notes the wave files the level scenes start and how often a level is stopped.
class RecordingLevels : public LevelRunner {
public:
    std::vector<std::string> started;
    int stops = 0;

protected:
    void startLevel(const std::string& waveFile) override { started.push_back(waveFile); }
    void stopLevel() override { ++stops; }
};

class LevelData : public GameTest::GameFixture {
protected:
    LevelData() : LevelData(std::make_shared<RecordingLevels>()) {}

    explicit LevelData(std::shared_ptr<RecordingLevels> runner) : GameFixture(runner), levels(std::move(runner)) {
        registerSceneTimerRecord(*archetypes, timing);
        GameTest::loadShippedLevelArchetypes(archetypes);
    }

    // The record type a component of an entity archetype was read with ("" when it has none).
    std::string componentType(const std::string& entity, const std::string& key) {
        auto found = archetypes->m_archetypes.find(entity + " - " + key);
        return found == archetypes->m_archetypes.end() ? "" : found->second.m_type;
    }

    template <class T>
    std::vector<Core::EntityId> entitiesWith() {
        std::vector<Core::EntityId> found;
        entities->getTable<T>()->forEach([&](Core::EntityId id, T&) {
            found.push_back(id);
            return false;
        });
        return found;
    }

    std::vector<Core::EntityId> childrenOf(Core::EntityId parent) {
        std::vector<Core::EntityId> children;
        if (ChildComponent* list = component<ChildComponent>(parent)) {
            for (const HandlePointer& child : list->m_entities) {
                if (child && child->m_id) children.push_back(*child->m_id);
            }
        }
        return children;
    }

    std::string nameOf(Core::EntityId entity) {
        NameComponent* name = component<NameComponent>(entity);
        return name ? name->name : "";
    }

    std::shared_ptr<RecordingLevels> levels;
    std::shared_ptr<Core::TimingSystem> timing = std::make_shared<Core::TimingSystem>(
        entities, archetypes, std::make_shared<ButtonSystem>(entities, nullptr), std::make_shared<SoundSystem>(entities));
};

std::set<std::string> soundNames() {
    std::set<std::string> names;
    const json list = sourceJson("Data/sounds.json");
    for (const json& sound : list.at("sounds")) names.insert(sound.at("name").get<std::string>());
    return names;
}

std::set<std::string> effectNames() {
    std::set<std::string> names;
    for (const auto& [name, effect] : readParticleEffects(sourceJson("Data/effectData.json"))) names.insert(name);
    return names;
}

// The records of one type in an archetype file, by name.
std::map<std::string, json> recordsOfType(const std::string& file, const std::string& type) {
    std::map<std::string, json> records;
    for (const json& record : sourceJson(file)) {
        if (record.at("Type") == type) records[record.at("Name").get<std::string>()] = record.at("Data");
    }
    return records;
}

TEST_F(LevelData, EveryArchetypeOfTheLevelFilesIsMade) {
    for (const std::string& file : levelArchetypeFiles) {
        for (const auto& [name, data] : recordsOfType(file, "Entity")) {
            HandlePointer made;
            ASSERT_NO_THROW(made = make(name)) << file << ": " << name;
            ASSERT_TRUE(made && made->m_id) << name;
        }
        for (const auto& [name, data] : recordsOfType(file, "FoodStation")) {
            HandlePointer station;
            ASSERT_NO_THROW(station = make(name)) << file << ": " << name;
            const FoodStationComponent* food = component<FoodStationComponent>(*station->m_id);
            ASSERT_NE(food, nullptr) << name;
            EXPECT_EQ(static_cast<int>(food->food), static_cast<int>(data.at("FoodType").get<FoodType>())) << name;
        }
        for (const auto& [name, data] : recordsOfType(file, "ReviewArchetype")) {
            HandlePointer card;
            ASSERT_NO_THROW(card = make(name)) << file << ": " << name;
            const std::vector<Core::EntityId> children = childrenOf(*card->m_id);
            ASSERT_GE(children.size(), 3u) << name;
            EXPECT_EQ(component<TextComponent>(children[1])->m_text, data.at("name").get<std::string>()) << name;
            EXPECT_FALSE(component<TextComponent>(children[2])->m_text.empty()) << name;
        }
    }
    // A component key no record type reads is only a warning, and the entity goes without it.
    EXPECT_EQ(log.count("Could not find component"), 0u);
}

TEST_F(LevelData, EveryPictureComesFromTheArtAndEveryMaterialResolves) {
    std::vector<std::string> files = levelArchetypeFiles;
    files.push_back("Data/basicArchetypes.json");
    for (const std::string& file : files) {
        for (const auto& [name, data] : recordsOfType(file, "Texture")) {
            const std::string filename = archetypes->requireArchetype<GL::TextureRead>(name).m_filename;
            const std::string prefix = "Assets/";
            ASSERT_EQ(filename.rfind(prefix, 0), 0u) << name << ": " << filename;
            std::filesystem::path art = sourcePath("assets/art/" + filename.substr(prefix.size()));
            art.replace_extension(".svg");
            EXPECT_TRUE(std::filesystem::exists(art)) << name << ": " << art;
        }
        for (const auto& [name, data] : recordsOfType(file, "Material")) {
            const GL::MaterialRead& material = archetypes->requireArchetype<GL::MaterialRead>(name);
            ASSERT_TRUE(material.m_textureName.has_value()) << name;
            EXPECT_NE(archetypes->findArchetype<GL::TextureRead>(*material.m_textureName), nullptr) << name;
        }
    }
    // The mood faces the score system swaps in by file name.
    for (const char* face : {"happyFace", "neutralFace", "upsetFace"}) {
        EXPECT_TRUE(std::filesystem::exists(sourcePath(std::string("assets/art/") + face + ".svg"))) << face;
    }
}

// What the customer, player, score and thermometer rules build by name, and the components
// each must carry.
TEST_F(LevelData, TheArchetypesTheRulesAskForCarryWhatTheRulesUse) {
    const std::map<std::string, std::vector<std::string>> asked = {
        {"TimerTextEntity", {"Transform", "Text"}},
        {"FishArchetype", {"Transform", "Graphics", "FoodFlagComponent"}},
        {"DrinkArchetype", {"Transform", "Graphics", "FoodFlagComponent"}},
        {"MeatArchetype", {"Transform", "Graphics", "FoodFlagComponent"}},
        {"MoodIndicatorEntity", {"Transform", "Graphics", "MoodIndicator"}},
        {"AttackIndicatorEntity", {"Transform", "Graphics", "CustomerIndicator"}},
        {"InventoryBoxEntity", {"Transform", "Graphics", "InventoryBox"}},
        {"FoodStationArchetype", {"Transform", "Graphics", "FoodStationComponent", "ColliderCircle", "Name"}},
        {"TrashBinEntity", {"Transform", "Graphics", "TrashComponent", "ColliderCircle", "Name"}},
        {"ThermometerEntity", {"Transform", "Graphics", "ThermometerComponent"}},
        {"MercuryEntity", {"Transform", "Graphics"}},
        {"ThermoBackgroundEntity", {"Transform", "Graphics", "Color"}},
        {"FireShadowFill", {"Transform", "Graphics"}},
        {"MercuryEndEntity", {"Transform", "Graphics"}},
        {"ReviewParent", {"Transform", "Child"}},
        {"ScoreMarkerEntity", {"Transform", "Text", "ScoreMarker"}},
    };
    for (const auto& [archetype, keys] : asked) {
        ASSERT_NE(archetypes->findArchetype<ReadEntityObj>(archetype), nullptr) << archetype;
        for (const std::string& key : keys) EXPECT_EQ(componentType(archetype, key), "C: " + key) << archetype;
    }
    // The face's texture is swapped per mood: its material must have one to swap.
    const auto& face = archetypes->requireArchetype<GL::GraphicsComponentRead>("MoodIndicatorEntity - Graphics");
    EXPECT_TRUE(archetypes->requireArchetype<GL::MaterialRead>(face.m_materialArchetype).m_textureName);
}

struct CustomerCase {
    const char* archetype;
    int attackType;  // -1: does not attack
};

TEST_F(LevelData, CustomersWalkInTalkReviewAndAttackByRace) {
    const std::set<std::string> sounds = soundNames();
    const std::set<std::string> effects = effectNames();
    for (const CustomerCase& race : {CustomerCase{"PeasantArchetype", -1}, CustomerCase{"OrcArchetype", 0},
                                     CustomerCase{"WizardArchetype", 1}, CustomerCase{"RogueArchetype", 2}}) {
        const std::string name = race.archetype;
        const HandlePointer made = make(name);
        const Core::EntityId customer = *made->m_id;
        const CustomerComponent* order = component<CustomerComponent>(customer);
        ASSERT_NE(order, nullptr) << name;
        EXPECT_TRUE(order->isActive) << name;  // an inactive customer never walks in
        EXPECT_NE(component<ScoreComponent>(customer), nullptr) << name;
        EXPECT_NE(component<AnimationComponent>(customer), nullptr) << name;
        EXPECT_NE(component<GL::GraphicsComponent>(customer), nullptr) << name;
        EXPECT_FALSE(nameOf(customer).empty()) << name;
        // Touched by the chef through a collider, but no body: a thrown projectile starts at
        // its thrower and would be spent on it.
        EXPECT_NE(component<ColliderCircle>(customer), nullptr) << name;
        EXPECT_EQ(component<PhysicComponent>(customer), nullptr) << name;

        const ParticleEmitterComponent* emitter = component<ParticleEmitterComponent>(customer);
        ASSERT_NE(emitter, nullptr) << name;
        EXPECT_EQ(effects.count(emitter->effectName), 1u) << name;

        const NamedCustComponent* voice = component<NamedCustComponent>(customer);
        ASSERT_NE(voice, nullptr) << name;
        for (const std::vector<std::string>* list : {&voice->happyGrunts, &voice->midGrunts, &voice->sadGrunts,
                                                     &voice->happyLines, &voice->midLines, &voice->sadLines}) {
            EXPECT_FALSE(list->empty()) << name;
            for (const std::string& sound : *list) EXPECT_EQ(sounds.count(sound), 1u) << name << ": " << sound;
        }
        for (const std::string& review : {voice->happyReviews, voice->midReviews, voice->badReviews}) {
            ASSERT_TRUE(archetypes->hasArchetype(review)) << name << ": " << review;
            EXPECT_EQ(archetypes->m_archetypes.at(review).m_type, "ReviewArchetype") << review;
        }

        const AttackComponent* attack = component<AttackComponent>(customer);
        if (race.attackType < 0) {
            EXPECT_EQ(attack, nullptr) << name;
        } else {
            ASSERT_NE(attack, nullptr) << name;
            EXPECT_EQ(attack->AttackType, race.attackType) << name;
            EXPECT_GT(attack->CalmDuration, 0.0f) << name;
        }
        // A rogue's dagger is kept in its tracker; without one its throw fails.
        EXPECT_EQ(component<BulletTracker>(customer) != nullptr, race.attackType == 2) << name;
    }
}

// A rectangle of the world, edges along the axes.
struct Box {
    glm::vec2 low;
    glm::vec2 high;

    bool overlaps(const Box& other) const {
        return low.x < other.high.x && other.low.x < high.x && low.y < other.high.y && other.low.y < high.y;
    }
    bool within(const Box& other) const {
        return low.x >= other.low.x && high.x <= other.high.x && low.y >= other.low.y && high.y <= other.high.y;
    }
};

std::ostream& operator<<(std::ostream& out, const Box& box) {
    return out << "(" << box.low.x << ", " << box.low.y << ")..(" << box.high.x << ", " << box.high.y << ")";
}

// The box around a mesh of the program's mesh package, in the mesh's own units.
Box meshBox(const std::string& mesh) {
    for (const json& record : sourceJson("Data/basicArchetypes.json")) {
        if (record.at("Name") != "BasicMeshPackage") continue;
        for (const json& entry : record.at("Data")) {
            if (entry.at("Name") != mesh) continue;
            Box box{glm::vec2(1e9f), glm::vec2(-1e9f)};
            for (const json& vertex : entry.at("Vertices")) {
                const glm::vec2 at(vertex.at("Position").at(0).get<float>(), vertex.at("Position").at(1).get<float>());
                box.low = glm::min(box.low, at);
                box.high = glm::max(box.high, at);
            }
            return box;
        }
    }
    ADD_FAILURE() << "no mesh " << mesh;
    return Box{};
}

// The lowest and highest y of a mesh of the program's mesh package.
std::pair<float, float> meshSpan(const std::string& mesh) {
    const Box box = meshBox(mesh);
    return {box.low.y, box.high.y};
}

// ---------------------------------------------------------------------------------------------
// Levels

struct Order {
    std::vector<std::string> foods;
};

struct Customer {
    std::string race = "PEASANT";
    std::vector<Order> orders;
};

struct Wave {
    double duration = 0;
    std::vector<Customer> customers;
};

// The wave file as the wave manager reads it: waves of customers of orders; "Duration",
// "Race", "ArchetypeOverride" and "ReviewArchetype" are the special members.
std::vector<Wave> readWaves(const json& file) {
    std::vector<Wave> waves;
    for (const json& wave : file) {
        Wave read;
        for (const auto& [member, value] : wave.items()) {
            if (member == "Duration") {
                read.duration = value.get<double>();
                continue;
            }
            Customer customer;
            for (const auto& [key, entry] : value.items()) {
                if (key == "Race") {
                    customer.race = entry.get<std::string>();
                } else if (key != "ArchetypeOverride" && key != "ReviewArchetype") {
                    customer.orders.push_back(Order{entry.at("Food").get<std::vector<std::string>>()});
                    EXPECT_GE(entry.at("Time").get<double>(), 0.0);
                }
            }
            read.customers.push_back(customer);
        }
        waves.push_back(read);
    }
    return waves;
}

// The archetype a wave file's "Race" comes as ("" for none).
std::string raceArchetype(const std::string& race) {
    static const std::map<std::string, std::string> archetypeOf = {
        {"PEASANT", "PeasantArchetype"}, {"ORC", "OrcArchetype"}, {"WIZARD", "WizardArchetype"}, {"ROGUE", "RogueArchetype"}};
    const auto found = archetypeOf.find(race);
    return found == archetypeOf.end() ? "" : found->second;
}

// A walker counts a point of its path as reached within this distance, and stops there.
constexpr float arrivalDistance = 0.05f;

struct Level {
    const char* scene;
    const char* background;
    const char* waves;
    float seconds;
    std::set<std::string> races;  // every race that comes, and no other
};

void PrintTo(const Level& level, std::ostream* out) { *out << level.scene; }

std::string caseName(const testing::TestParamInfo<Level>& info) {
    std::string name = info.param.scene;
    return name.substr(0, name.find('.'));
}

class Levels : public LevelData, public testing::WithParamInterface<Level> {
protected:
    void loadLevel() {
        const Level& level = GetParam();
        // As the level starts from the menus: the level, then its background.
        archetypes->loadScene(archetypes, sourcePath(std::string("Data/") + level.scene), level.scene, true);
        archetypes->loadScene(archetypes, sourcePath(std::string("Data/") + level.background), level.background,
                              true);
    }

    CustomerComponent& stateOf(Core::EntityId guest) { return *component<CustomerComponent>(guest); }

    Core::EntityId theChef() {
        const std::vector<Core::EntityId> players = entitiesWith<PlayerComponent>();
        if (players.size() != 1) throw std::runtime_error("The level has " + std::to_string(players.size()) + " chefs");
        return players.front();
    }

    // A guest of the race on the seat, walked along the seat's path as the wave manager walks
    // it (which also turns it to face the way it came), and done walking.
    HandlePointer seatGuest(Core::EntityId seat, const std::string& race) {
        std::vector<glm::vec2> path = component<SeatComponent>(seat)->Path;
        path.push_back(component<Transform>(seat)->m_pos);
        HandlePointer guest = make(raceArchetype(race));
        Transform& place = *component<Transform>(*guest->m_id);
        std::int32_t index = 0;
        for (int step = 0; step < 10000 && StepAlongPath(place, path, index, 0.125f * 1.7f); ++step) {
        }
        stateOf(*guest->m_id).walking = false;
        return guest;
    }

    // The chef's controller, the physics that moves it and the customer rules, run in the run
    // list's order by frame().
    void play() {
        colliders = std::make_shared<ColliderSystem>(entities, transforms);
        physics = std::make_shared<PhysicsSystem>(entities, transforms, colliders, messages);
        scores = std::make_shared<ScoreSystem>(entities, archetypes, nullptr);
        player = std::make_shared<PlayerControllerSystem>(entities, messages, archetypes, sound, scores,
                                                          std::make_shared<ScreenShakeSystem>(entities, graphics),
                                                          &controls);
        customers = std::make_shared<CustomerSystem>(entities, messages, archetypes, sound, scores, transforms, nullptr,
                                                     &controls);
        player->run(Core::Phases::AfterFirstLoad);
        setTimeScale(0, 1.0);
    }

    void frame(double seconds, bool ok = false) {
        frameTime = seconds;
        controls.m_actionStates[static_cast<std::size_t>(ControlAction::Ok)] =
            ok ? ActionState::PressedThisFrame : ActionState::Up;
        messages->run(Core::Phases::FrameStart);
        physics->run(Core::Phases::Update);
        colliders->run(Core::Phases::Update);
        player->run(Core::Phases::Update);
        customers->run(Core::Phases::Update);
        controls.m_actionStates[static_cast<std::size_t>(ControlAction::Ok)] = ActionState::Up;
    }

    // The spots the chef's middle can reach: the box around where it stops, walking through
    // frame() as far as the room lets it up, down, left and right from all over the room.
    Box chefFloor() {
        Transform& place = *component<Transform>(theChef());
        Box floor{glm::vec2(1e9f), glm::vec2(-1e9f)};
        for (const glm::vec2 way : {glm::vec2(0, 1), glm::vec2(0, -1), glm::vec2(-1, 0), glm::vec2(1, 0)}) {
            for (float x = -2.0f; x <= 2.01f; x += 0.5f) {
                for (float y = -0.4f; y <= 0.31f; y += 0.35f) {
                    place.m_pos = glm::vec2(x, y);
                    controls.m_move = way;
                    for (int step = 0; step < 180; ++step) frame(1.0 / 60.0);
                    floor.low = glm::min(floor.low, place.m_pos);
                    floor.high = glm::max(floor.high, place.m_pos);
                }
            }
        }
        controls.m_move = glm::vec2(0.0f, 0.0f);
        return floor;
    }

    std::shared_ptr<ColliderSystem> colliders;
    std::shared_ptr<PhysicsSystem> physics;
    std::shared_ptr<ScoreSystem> scores;
    std::shared_ptr<PlayerControllerSystem> player;
    std::shared_ptr<CustomerSystem> customers;
};

TEST_P(Levels, TheSceneHoldsARunningLevelWithEverythingItsRulesNeed) {
    ASSERT_NO_THROW(loadLevel());
    const Level& level = GetParam();
    EXPECT_EQ(levels->started, std::vector<std::string>{level.waves});
    EXPECT_TRUE(timing->active);
    EXPECT_EQ(timing->remaining, level.seconds);
    EXPECT_EQ(timing->action, "LoadEndScreen");

    const std::vector<Core::EntityId> players = entitiesWith<PlayerComponent>();
    ASSERT_EQ(players.size(), 1u);
    const Core::EntityId player = players.front();
    EXPECT_NE(component<InventoryComponent>(player), nullptr);
    EXPECT_NE(component<AnimationComponent>(player), nullptr);
    EXPECT_NE(component<ColliderCircle>(player), nullptr);
    ASSERT_NE(component<PhysicComponent>(player), nullptr);
    EXPECT_EQ(component<PhysicComponent>(player)->type, entityType::ArenaBody);
    EXPECT_FALSE(nameOf(player).empty());
    const std::vector<Core::EntityId> children = childrenOf(player);
    EXPECT_EQ(std::count_if(children.begin(), children.end(),
                            [&](Core::EntityId child) {
                                return nameOf(child) == "CustomerPrompt" &&
                                       component<GL::GraphicsComponent>(child) != nullptr;
                            }),
              1);

    std::multiset<int> foods;
    for (Core::EntityId station : entitiesWith<FoodStationComponent>()) {
        foods.insert(static_cast<int>(component<FoodStationComponent>(station)->food));
        EXPECT_FALSE(nameOf(station).empty());
        EXPECT_NE(component<ColliderCircle>(station), nullptr);
    }
    EXPECT_EQ(foods, (std::multiset<int>{static_cast<int>(FoodType::Fish), static_cast<int>(FoodType::Drink),
                                         static_cast<int>(FoodType::Meat)}));
    const std::vector<Core::EntityId> bins = entitiesWith<TrashComponent>();
    ASSERT_EQ(bins.size(), 1u);
    EXPECT_FALSE(nameOf(bins.front()).empty());
    EXPECT_NE(component<ColliderCircle>(bins.front()), nullptr);
    const std::vector<Core::EntityId> markers = entitiesWith<ScoreMarker>();
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_NE(component<TextComponent>(markers.front()), nullptr);

    for (Core::EntityId seat : entitiesWith<SeatComponent>()) {
        const std::vector<glm::vec2>& path = component<SeatComponent>(seat)->Path;
        // Without a path a customer never leaves; it leaves where the path starts, and is
        // removed there, so that is beyond the edge of the screen.
        ASSERT_FALSE(path.empty()) << "seat " << seat;
        EXPECT_GT(std::abs(path.front().x), 2.67f) << "seat " << seat;
        EXPECT_NE(component<Transform>(seat), nullptr);
    }

    archetypes->unloadScene(level.scene);
    EXPECT_EQ(levels->stops, 1);
    EXPECT_TRUE(entitiesWith<SeatComponent>().empty());
    EXPECT_TRUE(entitiesWith<PlayerComponent>().empty());
}

TEST_P(Levels, TheWavesFitTheRoomAndBringOnlyTheLevelsRaces) {
    loadLevel();
    const std::size_t seats = entitiesWith<SeatComponent>().size();
    const std::vector<Wave> waves = readWaves(sourceJson(GetParam().waves));
    // Fewer and the start countdown never finishes, nor does the level timer start.
    ASSERT_GE(waves.size(), 3u);
    // Wave 1 coming before "3", "2", "1" are shown would start the count again.
    EXPECT_GE(waves.front().duration, 4.0);

    const std::set<std::string> foods = {"Fish", "Drink", "Meat"};
    std::set<std::string> races;
    for (std::size_t index = 0; index < waves.size(); ++index) {
        const Wave& wave = waves[index];
        // A wave waits for as many free seats as it has customers.
        EXPECT_GE(wave.customers.size(), 1u) << "wave " << index;
        EXPECT_LE(wave.customers.size(), seats) << "wave " << index;
        for (const Customer& customer : wave.customers) {
            ASSERT_FALSE(raceArchetype(customer.race).empty()) << customer.race;
            EXPECT_TRUE(archetypes->hasArchetype(raceArchetype(customer.race)));
            races.insert(customer.race);
            ASSERT_FALSE(customer.orders.empty()) << "wave " << index;
            for (const Order& order : customer.orders) {
                EXPECT_FALSE(order.foods.empty()) << "wave " << index;
                for (const std::string& food : order.foods) EXPECT_EQ(foods.count(food), 1u) << food;
            }
        }
    }
    EXPECT_EQ(races, GetParam().races);
}

// The chef takes a dish from every station it touches when "Ok" is pressed, drops what it
// carries in the bin it touches and hands it to every seated guest it touches, all on the
// same press: standing where two of them reach, one press would give two dishes, throw a
// dish away as it takes or serves one, offer the guest what it had just taken, or play
// "incorrect_order" for the guest beside the one it serves. The chef reaches from where its
// middle can be, which the walls, the counter and the thermometer's stand keep on the floor.
TEST_P(Levels, NoSpotOfTheRoomReachesTwoOfItsStationsBinAndSeats) {
    loadLevel();
    ASSERT_NE(component<ColliderCircle>(theChef()), nullptr);
    const float chefRadius = component<ColliderCircle>(theChef())->radius;

    struct Reachable {
        std::string name;
        glm::vec2 at;
        float radius;
    };
    std::vector<Reachable> reachable;
    std::vector<Core::EntityId> fixed = entitiesWith<FoodStationComponent>();
    for (Core::EntityId bin : entitiesWith<TrashComponent>()) fixed.push_back(bin);
    for (Core::EntityId thing : fixed) {
        ASSERT_TRUE(component<ColliderCircle>(thing) && component<Transform>(thing)) << nameOf(thing);
        const glm::vec2 at = component<Transform>(thing)->m_pos;
        reachable.push_back({nameOf(thing) + " at " + std::to_string(at.x) + ", " + std::to_string(at.y), at,
                             component<ColliderCircle>(thing)->radius});
    }
    // A guest sits where the seat is, give or take the 0.05 within which a walker counts a
    // point as reached; the widest of the level's guests.
    float guestRadius = 0.0f;
    for (const std::string& race : GetParam().races) {
        const HandlePointer guest = make(raceArchetype(race));
        ASSERT_NE(component<ColliderCircle>(*guest->m_id), nullptr) << race;
        guestRadius = std::max(guestRadius, component<ColliderCircle>(*guest->m_id)->radius);
    }
    for (Core::EntityId seat : entitiesWith<SeatComponent>()) {
        ASSERT_NE(component<Transform>(seat), nullptr);
        const glm::vec2 at = component<Transform>(seat)->m_pos;
        reachable.push_back({"the seat at " + std::to_string(at.x) + ", " + std::to_string(at.y), at,
                             guestRadius + arrivalDistance});
    }

    // Every spot of the floor, 0.01 apart; each reach is widened by half the grid's diagonal,
    // so that a spot between the grid's points that reaches two is not missed.
    play();
    const Box floor = chefFloor();
    const float grid = 0.01f;
    std::map<std::pair<std::size_t, std::size_t>, glm::vec2> shared;
    const glm::ivec2 steps(glm::ceil((floor.high - floor.low) / grid));
    for (int column = 0; column <= steps.x; ++column) {
        for (int row = 0; row <= steps.y; ++row) {
            const glm::vec2 spot = glm::min(floor.low + grid * glm::vec2(column, row), floor.high);
            std::vector<std::size_t> inReach;
            for (std::size_t index = 0; index < reachable.size(); ++index) {
                const Reachable& thing = reachable[index];
                if (glm::distance(spot, thing.at) <= thing.radius + chefRadius + grid * 0.71f) inReach.push_back(index);
            }
            for (std::size_t first = 0; first < inReach.size(); ++first) {
                for (std::size_t second = first + 1; second < inReach.size(); ++second) {
                    shared.emplace(std::make_pair(inReach[first], inReach[second]), spot);
                }
            }
        }
    }
    for (const auto& [pair, spot] : shared) {
        ADD_FAILURE() << reachable[pair.first].name << " and " << reachable[pair.second].name
                      << " are both in reach at " << spot.x << ", " << spot.y << " (the chef's floor is " << floor
                      << ")";
    }
}

// The same through the rules, on every seat of the room taken: the chef carries a fish, which
// one guest wants next, over a dish no guest wants, and stands anywhere between that guest
// and any other, where the physics lets it; a press of "Ok" that serves the one must play no
// "incorrect_order" for the other. Somewhere between them the chef does serve it.
TEST_P(Levels, AnOkThatServesAGuestTriesNoOtherGuest) {
    loadLevel();
    play();
    TestSupport::SoundRecorder sounds(*sound);
    using Play = TestSupport::SoundRecorder::Play;
    const Core::EntityId chef = theChef();
    const std::vector<Core::EntityId> seatIds = entitiesWith<SeatComponent>();
    const std::vector<std::string> races(GetParam().races.begin(), GetParam().races.end());
    const double step = 1.0 / 60.0;  // the attacking races stay calm through every try

    for (std::size_t served = 0; served < seatIds.size(); ++served) {
        std::vector<HandlePointer> guests;
        for (std::size_t seat = 0; seat < seatIds.size(); ++seat) {
            guests.push_back(seatGuest(seatIds[seat], races[seat % races.size()]));
            customers->addOrderItem(*guests.back()->m_id, FoodType::Drink);
        }
        const Core::EntityId guest = *guests[served]->m_id;
        const glm::vec2 at = component<Transform>(guest)->m_pos;
        int serves = 0;
        for (std::size_t other = 0; other < guests.size(); ++other) {
            if (other == served) continue;
            const glm::vec2 otherAt = component<Transform>(*guests[other]->m_id)->m_pos;
            for (int tenth = 0; tenth <= 10; ++tenth) {
                // Two fish over its drink: the order is never done, and the guest stays.
                while (stateOf(guest).order.size() < 3) customers->addOrderItem(guest, FoodType::Fish);
                component<InventoryComponent>(chef)->inventory = {FoodType::Meat, FoodType::Fish};
                component<PlayerComponent>(chef)->dropCooldown = false;
                component<Transform>(chef)->m_pos = glm::mix(at, otherAt, 0.1f * static_cast<float>(tenth));
                // The physics posts a contact the step after the colliders find it.
                frame(step);
                frame(step);
                sounds.clear();
                frame(step, true);
                const std::vector<TestSupport::SoundRecorder::Play> plays = sounds.plays();
                if (std::count(plays.begin(), plays.end(), Play{"dropoff", "DropGroup"}) == 0) continue;
                ++serves;
                const glm::vec2 stood = component<Transform>(chef)->m_pos;
                EXPECT_EQ(std::count(plays.begin(), plays.end(), Play{"incorrect_order", "DropGroup"}), 0)
                    << "serving the guest at " << at.x << ", " << at.y << " from " << stood.x << ", " << stood.y
                    << ", on the way to the guest at " << otherAt.x << ", " << otherAt.y << ", tried another too";
            }
        }
        EXPECT_GT(serves, 0) << "the guest at " << at.x << ", " << at.y << " was never served";
    }
}

// The picture a background scene shows, through its entity's material.
std::string backgroundPicture(ArchetypeManager& archetypes, const std::string& scene) {
    const std::string archetype = sourceJson("Data/" + scene).at(0).at("Archetype").get<std::string>();
    const auto& graphics = archetypes.requireArchetype<GL::GraphicsComponentRead>(archetype + " - Graphics");
    const auto& material = archetypes.requireArchetype<GL::MaterialRead>(graphics.m_materialArchetype);
    return archetypes.requireArchetype<GL::TextureRead>(material.m_textureName.value_or("")).m_filename;
}

// A rectangle, given by its id, of a level background's art, which is drawn over the whole
// screen at 180 pixels to a world unit, in world units: "counterFoot" is the foot of the
// counter along the back wall, where the floor begins (its lower edge); "frontWall" the front
// wall along the bottom, where it ends (its upper edge); "multiplierPlate" and "timerSign"
// the plates the multiplier and the level timer are written on.
Box artBox(const std::string& picture, const std::string& id) {
    std::filesystem::path art = sourcePath("assets/art/" + picture.substr(std::string("Assets/").size()));
    art.replace_extension(".svg");
    std::ifstream file(art);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::size_t element = text.find("id=\"" + id + "\"");
    if (element == std::string::npos) {
        ADD_FAILURE() << art << " has no " << id;
        return Box{};
    }
    const auto attribute = [&](const std::string& name) {
        const std::size_t at = text.find(" " + name + "=\"", element);
        return std::stof(text.substr(at + name.size() + 3));
    };
    const glm::vec2 corner(attribute("x"), attribute("y"));
    const glm::vec2 size(attribute("width"), attribute("height"));
    const auto world = [](glm::vec2 pixel) { return glm::vec2(pixel.x - 480.0f, 270.0f - pixel.y) / 180.0f; };
    return Box{world(corner + glm::vec2(0.0f, size.y)), world(corner + glm::vec2(size.x, 0.0f))};
}

float artEdge(const std::string& picture, const std::string& id, bool lower) {
    const Box box = artBox(picture, id);
    return lower ? box.low.y : box.high.y;
}

// The chef walks as far as the room lets it, up, down, left and right from all over the
// room, through the real controller and physics, at the frame clock's quickest and longest
// steps: its picture must stay on the floor, between the counter's foot and the front
// wall, and the five dishes it can carry, stacked over its head where it stood highest,
// must stay on screen.
TEST_P(Levels, TheChefStaysOnTheFloorWhereFiveDishesOverItStillShow) {
    loadLevel();
    const std::vector<Core::EntityId> players = entitiesWith<PlayerComponent>();
    ASSERT_EQ(players.size(), 1u);
    const Core::EntityId chef = players.front();

    auto colliders = std::make_shared<ColliderSystem>(entities, transforms);
    PhysicsSystem physics(entities, transforms, colliders, messages);
    auto scores = std::make_shared<ScoreSystem>(entities, archetypes, nullptr);
    auto player = std::make_shared<PlayerControllerSystem>(entities, messages, archetypes, sound, scores,
                                                           std::make_shared<ScreenShakeSystem>(entities, graphics),
                                                           &controls);
    player->run(Core::Phases::AfterFirstLoad);
    setTimeScale(0, 1.0);
    const auto frame = [&](double seconds) {
        frameTime = seconds;
        messages->run(Core::Phases::FrameStart);
        player->run(Core::Phases::Update);
        physics.run(Core::Phases::Update);
        colliders->run(Core::Phases::Update);
    };

    const std::pair<float, float> mesh = meshSpan("BasicMesh");
    const std::string picture = backgroundPicture(*archetypes, GetParam().background);
    const float floorTop = artEdge(picture, "counterFoot", true);
    const float floorBottom = artEdge(picture, "frontWall", false);
    Transform& place = *component<Transform>(chef);
    glm::vec2 highest(0.0f, -10.0f);
    for (const double seconds : {1.0 / 60.0, Core::TimingSystem::maxFrameTime}) {
        for (const glm::vec2 way : {glm::vec2(0, 1), glm::vec2(0, -1), glm::vec2(-1, 0), glm::vec2(1, 0)}) {
            for (float x = -2.0f; x <= 2.01f; x += 0.5f) {
                for (float y = -0.4f; y <= 0.31f; y += 0.35f) {
                    place.m_pos = glm::vec2(x, y);
                    controls.m_move = way;
                    for (double walked = 0.0; walked < 3.0; walked += seconds) {
                        frame(seconds);
                        const glm::vec2 at = place.m_pos;
                        const float feet = at.y + std::abs(place.m_scale.y) * mesh.first;
                        ASSERT_LE(feet, floorTop) << "from " << x << ", " << y << " the chef reaches " << at.x << ", " << at.y;
                        ASSERT_GE(feet, floorBottom) << "from " << x << ", " << y << " the chef reaches " << at.x << ", " << at.y;
                        if (at.y > highest.y) highest = at;
                    }
                }
            }
        }
    }
    controls.m_move = glm::vec2(0.0f, 0.0f);

    // Five dishes from a station, taken where the chef stood highest.
    place.m_pos = highest;
    const std::vector<Core::EntityId> stations = entitiesWith<FoodStationComponent>();
    ASSERT_FALSE(stations.empty());
    for (int dish = 0; dish < 5; ++dish) {
        messages->run(Core::Phases::FrameStart);
        postContact(chef, stations.front());
        controls.m_actionStates[static_cast<std::size_t>(ControlAction::Ok)] = ActionState::PressedThisFrame;
        player->run(Core::Phases::Update);
        controls.m_actionStates[static_cast<std::size_t>(ControlAction::Ok)] = ActionState::Up;
    }
    const InventoryComponent& carried = *component<InventoryComponent>(chef);
    ASSERT_EQ(carried.icons.size(), 5u);
    const float screenTop = 1.0f / graphics->m_worldScale.y;
    const TransformSystem::WorldTransform drawn = transforms->getWorldTransform(chef);
    const float head = drawn.position.y + std::abs(drawn.scale.y) * mesh.second;
    for (std::size_t dish = 0; dish < carried.icons.size(); ++dish) {
        const TransformSystem::WorldTransform world = transforms->getWorldTransform(*carried.icons[dish]->m_id);
        EXPECT_LE(world.position.y + world.scale.y * mesh.second, screenTop) << "dish " << dish;
        // Over the chef, not on its face.
        EXPECT_GE(world.position.y + world.scale.y * mesh.first, head) << "dish " << dish;
    }
}

// Where a guest of any race sits, the guest, its order (the level's longest, the next dish on
// top), its mood face and, for a race that attacks, its attack indicator must show whole: on
// screen, clear of the thermometer, its row of streak flames and the plates of the multiplier
// and the timer, which are all drawn over the room, and clear of whatever the guests on the
// other seats show, or a player cannot tell whose order, mood or threat it is. The renderer
// stretches the world scale's view over the whole window, so this holds at 960 x 540 and
// fullscreen alike. The indicator turns toward the chef; its art is round, so it stays within
// its square at any turn.
TEST_P(Levels, EverySeatedGuestShowsWholeOnScreenClearOfThePanelsAndOfTheOtherGuests) {
    loadLevel();
    const Box mesh = meshBox("BasicMesh");
    const auto drawn = [&](Core::EntityId entity) {
        const TransformSystem::WorldTransform world = transforms->getWorldTransform(entity);
        const glm::vec2 a = world.position + world.scale * mesh.low;
        const glm::vec2 b = world.position + world.scale * mesh.high;
        return Box{glm::min(a, b), glm::max(a, b)};
    };
    const glm::vec2 halfScreen = 1.0f / graphics->m_worldScale;
    const Box screen{-halfScreen, halfScreen};

    std::vector<std::pair<std::string, Box>> panels;
    const HandlePointer glass = make("ThermometerEntity");
    panels.emplace_back("the thermometer", drawn(*glass->m_id));
    for (Core::EntityId part : childrenOf(*glass->m_id)) panels.emplace_back("a part of the thermometer", drawn(part));
    // One flame for every ten streak points, 0.1 apart to the right, every other one 0.1 higher.
    const HandlePointer flame = make("FireShadowFill");
    const Box firstFlame = drawn(*flame->m_id);
    panels.emplace_back("the streak flames", Box{firstFlame.low, glm::vec2(screen.high.x, firstFlame.high.y + 0.1f)});
    const std::string picture = backgroundPicture(*archetypes, GetParam().background);
    panels.emplace_back("the multiplier's plate", artBox(picture, "multiplierPlate"));
    panels.emplace_back("the timer's sign", artBox(picture, "timerSign"));

    std::vector<FoodType> longest;
    for (const Wave& wave : readWaves(sourceJson(GetParam().waves))) {
        for (const Customer& customer : wave.customers) {
            for (const Order& order : customer.orders) {
                if (order.foods.size() <= longest.size()) continue;
                longest.clear();
                for (const std::string& food : order.foods) longest.push_back(json(food).get<FoodType>());
            }
        }
    }
    ASSERT_FALSE(longest.empty());

    play();
    struct Shown {
        std::string what;
        Box box;
    };
    std::vector<std::vector<Shown>> seats;
    for (Core::EntityId seat : entitiesWith<SeatComponent>()) {
        const glm::vec2 at = component<Transform>(seat)->m_pos;
        const std::string seatName = "the seat at " + std::to_string(at.x) + ", " + std::to_string(at.y);
        std::vector<Shown> shown;
        for (const std::string& race : GetParam().races) {
            const HandlePointer guest = seatGuest(seat, race);
            const Core::EntityId id = *guest->m_id;
            ASSERT_LE(glm::distance(component<Transform>(id)->m_pos, at), arrivalDistance) << seatName;
            for (FoodType food : longest) customers->addOrderItem(id, food);
            scores->setMood(id, 0);
            if (component<AttackComponent>(id) != nullptr) customers->setAttackIndicator(id, true);

            std::vector<std::pair<std::string, Core::EntityId>> parts = {{"face", id}};
            for (const HandlePointer& icon : stateOf(id).icons) parts.emplace_back("order", *icon->m_id);
            ASSERT_EQ(parts.size(), longest.size() + 1);
            for (Core::EntityId child : childrenOf(id)) {
                if (component<MoodIndicator>(child) != nullptr) parts.emplace_back("mood face", child);
                if (component<CustomerIndicator>(child) != nullptr) parts.emplace_back("attack indicator", child);
            }
            const std::size_t indicators = component<AttackComponent>(id) != nullptr ? 1 : 0;
            ASSERT_EQ(parts.size(), longest.size() + 2 + indicators) << race << ": no mood face or attack indicator";
            for (const auto& [part, entity] : parts) {
                const Shown item{race + "'s " + part + " at " + seatName, drawn(entity)};
                EXPECT_TRUE(item.box.within(screen)) << item.what << ": " << item.box;
                for (const auto& [panel, covers] : panels) {
                    EXPECT_FALSE(item.box.overlaps(covers)) << item.what << ": " << item.box << " under " << panel;
                }
                shown.push_back(item);
            }
        }
        seats.push_back(shown);
    }
    for (std::size_t first = 0; first < seats.size(); ++first) {
        for (std::size_t second = first + 1; second < seats.size(); ++second) {
            for (const Shown& a : seats[first]) {
                for (const Shown& b : seats[second]) {
                    EXPECT_FALSE(a.box.overlaps(b.box)) << a.what << " " << a.box << " and " << b.what << " " << b.box;
                }
            }
        }
    }
}

// What the chef carries, five dishes and the box that says its hands are full, is drawn over
// everything the room shows around it: the level's own scenes (the stations and their signs
// among them) and the smoke of the torch.
TEST_P(Levels, WhatTheChefCarriesIsDrawnOverTheWholeRoom) {
    loadLevel();
    const std::vector<Core::EntityId> players = entitiesWith<PlayerComponent>();
    ASSERT_EQ(players.size(), 1u);
    const Core::EntityId chef = players.front();
    std::set<Core::EntityId> notRoom = {chef};
    for (Core::EntityId child : childrenOf(chef)) notRoom.insert(child);

    const auto layerOf = [&](Core::EntityId entity) {
        return component<GL::GraphicsComponent>(entity)->m_material.getKey().m_layer;
    };
    int roomTop = 0;
    std::string highest;
    const auto seeRoom = [&](Core::EntityId entity, const std::string& what) {
        if (component<GL::GraphicsComponent>(entity) != nullptr && layerOf(entity) >= roomTop) {
            roomTop = layerOf(entity);
            highest = what;
        }
    };
    for (Core::EntityId entity : entitiesWith<GL::GraphicsComponent>()) {
        if (notRoom.count(entity) > 0) continue;
        const ParentComponent* parent = component<ParentComponent>(entity);
        seeRoom(entity, parent != nullptr ? "a part of " + nameOf(parent->m_entity) : nameOf(entity));
    }
    const std::map<std::string, ParticleEffect> effects = readParticleEffects(sourceJson("Data/effectData.json"));
    ASSERT_EQ(effects.count("TorchSmoke"), 1u);
    const HandlePointer smoke = make(effects.at("TorchSmoke").particleArchetype);
    seeRoom(*smoke->m_id, "the torch's smoke");

    auto scores = std::make_shared<ScoreSystem>(entities, archetypes, nullptr);
    PlayerControllerSystem player(entities, messages, archetypes, sound, scores,
                                  std::make_shared<ScreenShakeSystem>(entities, graphics), &controls);
    player.run(Core::Phases::AfterFirstLoad);
    // A running clock, so that each frame's start clears the contacts handled before it.
    gameFrames(0.125);
    const std::vector<Core::EntityId> stations = entitiesWith<FoodStationComponent>();
    ASSERT_FALSE(stations.empty());
    for (std::size_t dish = 0; dish < 5; ++dish) {
        messages->run(Core::Phases::FrameStart);
        postContact(chef, stations[dish % stations.size()]);
        controls.m_actionStates[static_cast<std::size_t>(ControlAction::Ok)] = ActionState::PressedThisFrame;
        player.run(Core::Phases::Update);
        controls.m_actionStates[static_cast<std::size_t>(ControlAction::Ok)] = ActionState::Up;
    }
    std::vector<Core::EntityId> carried;
    for (const HandlePointer& icon : component<InventoryComponent>(chef)->icons) carried.push_back(*icon->m_id);
    ASSERT_EQ(carried.size(), 5u);
    for (Core::EntityId child : childrenOf(chef)) {
        if (component<InventoryBox>(child) != nullptr) carried.push_back(child);
    }
    ASSERT_EQ(carried.size(), 6u) << "no full box";
    for (Core::EntityId thing : carried) {
        EXPECT_GT(layerOf(thing), roomTop) << nameOf(thing) << " " << thing << " is drawn under " << highest;
    }
}

INSTANTIATE_TEST_SUITE_P(
    ThreeLevels, Levels,
    testing::Values(Level{"gameplayScene.json", "backgroundScene.json", "Data/Waves/level1.json", 120.0f, {"PEASANT"}},
                    Level{"levelTwo.json", "Level2BackgroundScene.json", "Data/Waves/level2.json", 150.0f,
                          {"PEASANT", "ORC", "WIZARD"}},
                    Level{"levelThree.json", "Level3BackgroundScene.json", "Data/Waves/level3.json", 180.0f,
                          {"PEASANT", "ORC", "WIZARD", "ROGUE"}}),
    caseName);

TEST_F(LevelData, EachLevelHasARoomOfItsOwn) {
    const std::set<std::string> pictures = {backgroundPicture(*archetypes, "backgroundScene.json"),
                                            backgroundPicture(*archetypes, "Level2BackgroundScene.json"),
                                            backgroundPicture(*archetypes, "Level3BackgroundScene.json")};
    EXPECT_EQ(pictures, (std::set<std::string>{"Assets/Backgrounds/tavern.png", "Assets/Backgrounds/seaside.png",
                                               "Assets/Backgrounds/castle.png"}));
}

// ---------------------------------------------------------------------------------------------
// The thermometer: its columns are placed by the rules, the glass and the meshes by the data;
// each band's level must meet that band's mark on the glass.

// The y of the band marks drawn on the glass, in pixels from the top: S first, F last.
std::vector<float> glassMarks() {
    std::vector<float> marks;
    std::ifstream file(sourcePath("assets/art/Thermometer/thermoTube.svg"));
    const std::string art((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string prefix = "d=\"M34 ";
    for (std::size_t at = art.find(prefix); at != std::string::npos; at = art.find(prefix, at + 1)) {
        marks.push_back(std::stof(art.substr(at + prefix.size())));
    }
    return marks;
}

class ThermometerData : public LevelData {
protected:
    ThermometerData() {
        setTimeScale(0, 1.0);
        frameTime = 0.25;
    }

    // World y of a mark of the glass archetype (the glass image is 256 pixels high).
    float markY(const std::string& glassArchetype, float pixel) {
        const Transform& glass = *archetypes->findArchetype<Transform>(glassArchetype + " - Transform");
        return glass.m_pos.y + (128.0f - pixel) / 256.0f * glass.m_scale.y;
    }

    // Bottom and top of a column in world y.
    static std::pair<float, float> columnSpan(const Transform& column, std::pair<float, float> mesh) {
        return {column.m_pos.y + column.m_scale.y * mesh.first, column.m_pos.y + column.m_scale.y * mesh.second};
    }

    std::int32_t maxScore = 30;
    std::shared_ptr<ScoreSystem> scores = std::make_shared<ScoreSystem>(entities, archetypes, nullptr);
    std::shared_ptr<ThermometerDisplayUiSystem> thermometer =
        std::make_shared<ThermometerDisplayUiSystem>(entities, archetypes, scores, [this] { return maxScore; });
};

TEST_F(ThermometerData, EachBandFillsTheColumnUpToItsMarkOnTheGlass) {
    const std::vector<float> marks = glassMarks();
    ASSERT_EQ(marks.size(), static_cast<std::size_t>(gradeCount));
    const std::pair<float, float> mesh = meshSpan("MercuryMesh");
    const std::pair<float, float> endMesh = meshSpan("MercuryEndMesh");
    thermometer->update();
    ASSERT_TRUE(thermometer->setUp());
    const float foot = markY("ThermometerEntity", marks.back());
    const float endFoot = markY("EndThermometerEntity", marks.back());

    for (int band = 0; band < gradeCount; ++band) {
        const float mark = marks[static_cast<std::size_t>(gradeCount - 1 - band)];
        scores->score = thermometer->thresholds()[static_cast<std::size_t>(band)];
        thermometer->update();  // finds the band
        thermometer->update();  // fills up to it
        ASSERT_EQ(thermometer->currentGrade(), band);
        const auto [bottom, top] = columnSpan(*component<Transform>(*thermometer->mercury()), mesh);
        EXPECT_NEAR(bottom, foot, 1e-4f) << "band " << band;
        EXPECT_NEAR(top, markY("ThermometerEntity", mark), 1e-4f) << "band " << band;

        thermometer->resetEndAnimation();
        thermometer->startEndAnimation();
        for (int step = 0; step < 20; ++step) thermometer->update();  // five seconds: risen
        const auto [endBottom, endTop] = columnSpan(*component<Transform>(*thermometer->endColumn()), endMesh);
        EXPECT_NEAR(endBottom, endFoot, 1e-4f) << "band " << band;
        EXPECT_NEAR(endTop, markY("EndThermometerEntity", mark), 1e-4f) << "band " << band;
    }
}

}  // namespace
