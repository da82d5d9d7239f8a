// The game's own data, loaded the way the program loads it: every archetype file and level
// scene builds without a window through the real record types, each level holds what its
// rules need, its wave file fits its room, and every archetype, sound, effect and picture
// the data names exists.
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
#include <string>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/JsonHelpers.h"
#include "engine/core/TimeChannels.h"
#include "engine/data/ChildComponent.h"
#include "engine/data/EntityRecord.h"
#include "engine/data/NameComponent.h"
#include "engine/services/gl/AnimationRecords.h"
#include "engine/services/gl/GraphicsComponent.h"
#include "engine/services/gl/Material.h"
#include "engine/services/gl/Texture.h"
#include "engine/services/input/ButtonSystem.h"
#include "engine/services/physics/Collider.h"
#include "engine/services/physics/PhysicComponent.h"
#include "engine/services/physics/PhysicsRecords.h"
#include "engine/services/sound/SoundSystem.h"
#include "engine/services/time/SceneTimer.h"
#include "engine/services/time/TimingSystem.h"
#include "game/AttackComponent.h"
#include "game/CustomerComponent.h"
#include "game/FoodStation.h"
#include "game/FoodType.h"
#include "game/GameRules.h"
#include "game/ParticleEffect.h"
#include "game/ParticleEmitterComponent.h"
#include "game/PlayerComponent.h"
#include "game/ScoreComponent.h"
#include "game/ScoreSystem.h"
#include "game/SeatComponent.h"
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

    const std::map<std::string, std::string> archetypeOf = {
        {"PEASANT", "PeasantArchetype"}, {"ORC", "OrcArchetype"}, {"WIZARD", "WizardArchetype"}, {"ROGUE", "RogueArchetype"}};
    const std::set<std::string> foods = {"Fish", "Drink", "Meat"};
    std::set<std::string> races;
    for (std::size_t index = 0; index < waves.size(); ++index) {
        const Wave& wave = waves[index];
        // A wave waits for as many free seats as it has customers.
        EXPECT_GE(wave.customers.size(), 1u) << "wave " << index;
        EXPECT_LE(wave.customers.size(), seats) << "wave " << index;
        for (const Customer& customer : wave.customers) {
            ASSERT_EQ(archetypeOf.count(customer.race), 1u) << customer.race;
            EXPECT_TRUE(archetypes->hasArchetype(archetypeOf.at(customer.race)));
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

// The chef takes a dish from every station it touches when "Ok" is pressed, and drops what
// it carries in the bin it touches: standing where two of them reach, one press would give
// two dishes, or a dish straight into the bin.
TEST_P(Levels, NoSpotOfTheRoomReachesTwoStationsOrAStationAndTheBin) {
    loadLevel();
    const std::vector<Core::EntityId> players = entitiesWith<PlayerComponent>();
    ASSERT_EQ(players.size(), 1u);
    ASSERT_NE(component<ColliderCircle>(players.front()), nullptr);
    const float chefRadius = component<ColliderCircle>(players.front())->radius;
    std::vector<Core::EntityId> reachable = entitiesWith<FoodStationComponent>();
    for (Core::EntityId bin : entitiesWith<TrashComponent>()) reachable.push_back(bin);
    for (std::size_t first = 0; first < reachable.size(); ++first) {
        for (std::size_t second = first + 1; second < reachable.size(); ++second) {
            const Core::EntityId a = reachable[first];
            const Core::EntityId b = reachable[second];
            ASSERT_TRUE(component<ColliderCircle>(a) && component<ColliderCircle>(b) && component<Transform>(a) &&
                        component<Transform>(b));
            const float reach = component<ColliderCircle>(a)->radius + component<ColliderCircle>(b)->radius + 2.0f * chefRadius;
            EXPECT_GT(glm::distance(component<Transform>(a)->m_pos, component<Transform>(b)->m_pos), reach)
                << nameOf(a) << " and " << nameOf(b);
        }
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

// The picture a background scene shows, through its entity's material.
std::string backgroundPicture(ArchetypeManager& archetypes, const std::string& scene) {
    const std::string archetype = sourceJson("Data/" + scene).at(0).at("Archetype").get<std::string>();
    const auto& graphics = archetypes.requireArchetype<GL::GraphicsComponentRead>(archetype + " - Graphics");
    const auto& material = archetypes.requireArchetype<GL::MaterialRead>(graphics.m_materialArchetype);
    return archetypes.requireArchetype<GL::TextureRead>(material.m_textureName.value_or("")).m_filename;
}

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

// The lowest and highest y of a mesh of the program's mesh package.
std::pair<float, float> meshSpan(const std::string& mesh) {
    for (const json& record : sourceJson("Data/basicArchetypes.json")) {
        if (record.at("Name") != "BasicMeshPackage") continue;
        for (const json& entry : record.at("Data")) {
            if (entry.at("Name") != mesh) continue;
            float low = 1e9f;
            float high = -1e9f;
            for (const json& vertex : entry.at("Vertices")) {
                low = std::min(low, vertex.at("Position").at(1).get<float>());
                high = std::max(high, vertex.at("Position").at(1).get<float>());
            }
            return {low, high};
        }
    }
    ADD_FAILURE() << "no mesh " << mesh;
    return {0.0f, 0.0f};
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
