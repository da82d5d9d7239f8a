/*
 * Checks the game's record types against the archetype and entity managers that GameFixture sets
 * up. Each type name must be registered and read sample data, and each component must sit in its
 * expected table kind. Malformed data must fail with the JSON library's error id and register
 * nothing, while good data must convert and take its defaults as listed. Each entity must get a
 * fresh copy of its archetype's components, and the type registry must list each component's
 * members in order.
 */
#include "game/GameRecords.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/TypeRegistry.h"
#include "game/AttackComponent.h"
#include "game/CustomerComponent.h"
#include "game/FoodStation.h"
#include "game/LevelFile.h"
#include "game/PlayerComponent.h"
#include "game/ReviewArchetype.h"
#include "game/ScoreComponent.h"
#include "game/SeatComponent.h"
#include "game/ThermometerComponent.h"
#include "tests/game/GameTestFixture.h"

namespace {

using GameTest::GameFixture;
using nlohmann::json;

using GameRecords = GameFixture;

// Every record type of the game, with data that reads.
const std::vector<std::pair<std::string, json>> everyRecord = {
    {"C: CustomerComponent", {{"OrderSize", 1}, {"Active", true}}},
    {"C: Customer", {{"OrderSize", 1}, {"Active", true}}},
    {"C: PlayerComponent",
     {{"Health", 3}, {"Stress", 0}, {"BaseSpeed", 1.5}, {"ActiveSpeed", 1.5}, {"StunTimer", 0}, {"Stunned", false}}},
    {"C: FoodStationComponent", {{"FoodType", "Fish"}}},
    {"C: CustomerIndicator", nullptr},
    {"C: MoodIndicator", nullptr},
    {"C: InventoryBox", nullptr},
    {"C: InventoryComponent", nullptr},
    {"C: DamageComponent", {{"Damage", 1}}},
    {"C: AttackComponent", {{"AttackType", 0}, {"CalmDuration", 5}, {"IndicatorDuration", 1}, {"CooldownDuration", 2}}},
    {"C: TrashComponent", nullptr},
    {"C: ScoreComponent", nullptr},
    {"C: FoodFlagComponent", nullptr},
    {"C: ThermometerComponent", nullptr},
    {"C: ScoreMarker", nullptr},
    {"C: BulletTracker", nullptr},
    {"FoodStation",
     {{"FoodType", "Meat"},
      {"Transform", {{"Position", {1, 2}}, {"Scale", {1, 1}}, {"Rotation", 0}}},
      {"Material", "FishMaterial"}}},
    {"LevelFile", "Data/Waves/level1.json"},
    {"C: SeatComponent", {{"Path", json::array()}}},
    {"C: NamedCustComponent",
     {{"happyGrunts", {"g"}},
      {"midGrunts", {"g"}},
      {"sadGrunts", {"g"}},
      {"happyLines", {"l"}},
      {"midLines", {"l"}},
      {"sadLines", {"l"}},
      {"happyReviews", "Happy"},
      {"midReviews", "Mid"},
      {"badReviews", "Bad"}}},
    {"C: ReviewSpawner", nullptr},
    {"ReviewArchetype", {{"faceMaterial", "FaceMaterial"}, {"reviews", {"Fine."}}, {"name", "Grok"}}},
};

// Each entry is both looked up and added as an archetype named after its type, so a type that is
// registered but cannot read its sample data fails on its own line.
TEST_F(GameRecords, EveryRecordTypeIsRegisteredAndReadsItsData) {
    for (const auto& [type, data] : everyRecord) {
        ASSERT_TRUE(archetypes->hasRecordType(type)) << type;
        EXPECT_NO_THROW(archetypes->addArchetype(data, "Probe " + type, type)) << type;
    }
}

// Each component in the container kind the systems expect.
template <class T, template <class> class Kind>
bool heldIn(Core::EntityManager& entities) {
    // findTable looks the table up by type hash, and the result is cast to the expected container
    // kind; a table of another kind, or no table, casts to null and the check fails.
    return std::dynamic_pointer_cast<Kind<T>>(entities.findTable(Core::typeHashOf<T>())) != nullptr;
}

TEST_F(GameRecords, EveryComponentHasItsContainerKind) {
    using Core::ComponentSlotTable;
    using Core::ComponentSparseTable;
    using Core::ComponentTable;
    Core::EntityManager& e = *entities;
    EXPECT_TRUE((heldIn<CustomerComponent, ComponentTable>(e)));
    EXPECT_TRUE((heldIn<PlayerComponent, ComponentTable>(e)));
    EXPECT_TRUE((heldIn<InventoryComponent, ComponentTable>(e)));
    EXPECT_TRUE((heldIn<FoodStationComponent, ComponentTable>(e)));
    EXPECT_TRUE((heldIn<TrashComponent, ComponentTable>(e)));
    EXPECT_TRUE((heldIn<ScoreComponent, ComponentTable>(e)));
    EXPECT_TRUE((heldIn<AttackComponent, ComponentTable>(e)));
    EXPECT_TRUE((heldIn<SeatComponent, ComponentTable>(e)));
    EXPECT_TRUE((heldIn<ThermometerComponent, ComponentTable>(e)));
    EXPECT_TRUE((heldIn<DamageComponent, ComponentTable>(e)));
    // FoodFlagComponent and the marker components below are kept in sparse tables, while
    // BulletTracker is the one component checked in a slot table.
    EXPECT_TRUE((heldIn<FoodFlagComponent, ComponentSparseTable>(e)));
    EXPECT_TRUE((heldIn<CustomerIndicator, ComponentSparseTable>(e)));
    EXPECT_TRUE((heldIn<MoodIndicator, ComponentSparseTable>(e)));
    EXPECT_TRUE((heldIn<NamedCustComponent, ComponentSparseTable>(e)));
    EXPECT_TRUE((heldIn<InventoryBox, ComponentSparseTable>(e)));
    EXPECT_TRUE((heldIn<ScoreMarker, ComponentSparseTable>(e)));
    EXPECT_TRUE((heldIn<ReviewSpawner, ComponentSparseTable>(e)));
    EXPECT_TRUE((heldIn<BulletTracker, ComponentSlotTable>(e)));
}

// Uses its own managers rather than the fixture, so the table made first is a plain
// ComponentTable; registration must keep that table and still add the record type.
TEST(BulletTrackerRegistration, KeepsAContainerThatAlreadyExists) {
    Core::EntityManager entities;
    ArchetypeManager archetypes;
    entities.getOrCreateTable<Core::ComponentTable<BulletTracker>>();
    registerBulletTrackerComponent(archetypes, entities);
    EXPECT_TRUE((heldIn<BulletTracker, Core::ComponentTable>(entities)));
    EXPECT_TRUE(archetypes.hasRecordType("C: BulletTracker"));
}

struct BadData {
    std::string type;
    json data;
    int error;  // the JSON library's error id
};

// Missing required keys are out_of_range 403, values of the wrong kind type_error 302, and
// keyed access into data that is not an object type_error 304.
TEST_F(GameRecords, BadDataFailsWithTheJsonLibrarysErrorAtTheFirstBadKey) {
    const json player = {{"Health", 3}, {"Stress", 0}, {"BaseSpeed", 1}, {"ActiveSpeed", 1}, {"StunTimer", 0}};
    const json attack = {{"AttackType", 0}, {"CalmDuration", 5}, {"IndicatorDuration", 1}};
    const json transform = {{"Position", {0, 0}}, {"Scale", {1, 1}}};
    // Index 19 of everyRecord is the NamedCustComponent entry, so reordering that list changes
    // this test. Dropping badReviews leaves one required key missing, so the read fails with 403.
    json named = everyRecord[19].second;
    named.erase("badReviews");
    // Each case fails at its first bad key: the player lacks Stunned, the attack lacks
    // CooldownDuration and the FoodStation transform lacks Rotation, all 403. DamageComponent
    // without Damage is 403 even though PhysicsBase is given. A boolean field given 1 is 302, and
    // LevelFile wants a bare string, so an object or a number is 302.
    const BadData cases[] = {
        {"C: CustomerComponent", {{"OrderSize", 2}}, 403},
        {"C: Customer", {{"OrderSize", 2}, {"Active", 1}}, 302},
        {"C: Customer", {{"OrderSize", "2"}, {"Active", true}}, 302},
        {"C: CustomerComponent", 5, 304},
        {"C: PlayerComponent", player, 403},
        {"C: PlayerComponent", {{"Health", "full"}}, 302},
        {"C: FoodStationComponent", json::object(), 403},
        {"C: FoodStationComponent", {{"FoodType", 1}}, 302},
        {"C: DamageComponent", {{"PhysicsBase", true}}, 403},
        {"C: DamageComponent", {{"Damage", 1}, {"PhysicsBase", 1}}, 302},
        {"C: AttackComponent", attack, 403},
        {"C: AttackComponent", {{"AttackType", true}}, 302},
        {"FoodStation", {{"FoodType", "Fish"}, {"Transform", transform}, {"Material", "FishMaterial"}}, 403},
        {"FoodStation", {{"FoodType", 2}}, 302},
        {"LevelFile", {{"path", "level.json"}}, 302},
        {"LevelFile", 3, 302},
        {"C: SeatComponent", json::object(), 403},
        {"C: SeatComponent", json::array(), 304},
        {"C: NamedCustComponent", named, 403},
        {"C: NamedCustComponent", {{"happyGrunts", "grunt"}}, 302},
        {"C: NamedCustComponent", nullptr, 304},
        {"ReviewArchetype", {{"faceMaterial", "FaceMaterial"}, {"reviews", "Fine."}}, 302},
        {"ReviewArchetype", {{"faceMaterial", "FaceMaterial"}, {"reviews", json::array()}}, 403},
    };
    for (const BadData& bad : cases) {
        try {
            archetypes->addArchetype(bad.data, "Bad", bad.type);
            // Reaching this line means the bad data was read without any exception, which counts
            // as a failure for that case.
            ADD_FAILURE() << bad.type << " read " << bad.data.dump();
        } catch (const json::exception& error) {
            EXPECT_EQ(error.id, bad.error) << bad.type << " " << bad.data.dump() << ": " << error.what();
        }
        // A read that throws must not leave a partial archetype behind, which also lets every case
        // reuse the name "Bad".
        EXPECT_FALSE(archetypes->hasArchetype("Bad")) << bad.type;
    }
}

TEST_F(GameRecords, CustomerAndPlayerReadTheirKeysAndStartEveryOtherFieldAtItsStartValue) {
    const json customerData = {{"OrderSize", 2.7}, {"Active", true}};
    // OrderSize 2.7 is stored as the integer 2 by truncation, and both "C: CustomerComponent" and
    // "C: Customer" read into the same component type.
    const auto customer = read<CustomerComponent>("C: CustomerComponent", customerData);
    const auto sameUnderOtherName = read<CustomerComponent>("C: Customer", customerData);
    for (const CustomerComponent& c : {customer, sameUnderOtherName}) {
        EXPECT_EQ(c.orderSize, 2);
        EXPECT_TRUE(c.isActive);
        // Only the two keys come from the data; walking starts true, and every order, path and
        // seat field starts empty or zero.
        EXPECT_TRUE(c.walking);
        EXPECT_TRUE(c.order.empty());
        EXPECT_TRUE(c.icons.empty());
        EXPECT_FALSE(c.ordered || c.served || c.pending);
        EXPECT_EQ(c.pathIndex, 0);
        EXPECT_FALSE(c.path.has_value());
        EXPECT_EQ(c.seat, 0u);
        EXPECT_EQ(c.orderStart, 0.0f);
        EXPECT_EQ(c.number, 0);
    }

    // Numeric fields accept booleans and truncate toward zero: Health true becomes 1, Stress -2.9
    // becomes -2 and StunTimer false becomes 0. The reverse is refused, since Active given 1 fails
    // with 302 in the bad-data test.
    const auto player = read<PlayerComponent>(
        "C: PlayerComponent",
        {{"Health", true}, {"Stress", -2.9}, {"BaseSpeed", 1.5}, {"ActiveSpeed", 2}, {"StunTimer", false}, {"Stunned", true}});
    EXPECT_EQ(player.health, 1);
    EXPECT_EQ(player.stress, -2);
    EXPECT_EQ(player.base_speed, 1.5f);
    EXPECT_EQ(player.active_speed, 2.0f);
    EXPECT_EQ(player.stunTimer, 0.0f);
    EXPECT_TRUE(player.stunned);
    EXPECT_EQ(player.stunLength, 0.0f);
    EXPECT_EQ(player.dropCooldownTimer, 0.0f);
    EXPECT_FALSE(player.dropCooldown);
}

TEST_F(GameRecords, AttackDamageAndFoodFieldsTakeTheirKeysOrStartValues) {
    const auto attack = read<AttackComponent>(
        "C: AttackComponent", {{"AttackType", 5.9}, {"CalmDuration", 5}, {"IndicatorDuration", 1.5}, {"CooldownDuration", 2}});
    // AttackType 5.9 is truncated to 5, while the three durations keep their fractions as floats.
    EXPECT_EQ(attack.AttackType, 5);
    EXPECT_EQ(attack.CalmDuration, 5.0f);
    EXPECT_EQ(attack.IndicatorDuration, 1.5f);
    EXPECT_EQ(attack.CooldownDuration, 2.0f);
    EXPECT_FALSE(attack.hostile);
    EXPECT_EQ(attack.calmTimer + attack.attackTimer, 0.0f);
    EXPECT_EQ(attack.angle, 0.0);
    EXPECT_EQ(attack.projectilesThrown, 0);

    // PhysicsBase is optional and defaults to false, unlike Damage, whose absence fails the read.
    EXPECT_FALSE(read<DamageComponent>("C: DamageComponent", {{"Damage", 1}}).physicsBase);
    EXPECT_TRUE(read<DamageComponent>("C: DamageComponent", {{"Damage", 1}, {"PhysicsBase", true}}).physicsBase);

    EXPECT_EQ(read<FoodStationComponent>("C: FoodStationComponent", {{"FoodType", "Drink"}}).food, FoodType::Drink);
    // A name that is no food leaves a station without food, and says so.
    EXPECT_EQ(read<FoodStationComponent>("C: FoodStationComponent", {{"FoodType", "fish"}}).food, FoodType::Empty);
    EXPECT_TRUE(log.contains("Warn", "Unknown food type \"fish\""));

    // The FoodStation record also maps the unknown name "Cake" to Empty. It reads Transform as
    // Position, Scale and Rotation into m_pos, m_scale and m_rotation.
    const auto station = read<FoodStationRead>(
        "FoodStation",
        {{"FoodType", "Cake"}, {"Transform", {{"Position", {1, 2}}, {"Scale", {3, 4}}, {"Rotation", 0.5}}}, {"Material", "M"}});
    EXPECT_EQ(station.m_food, FoodType::Empty);
    EXPECT_EQ(station.m_transform.m_pos, glm::vec2(1, 2));
    EXPECT_EQ(station.m_transform.m_scale, glm::vec2(3, 4));
    EXPECT_EQ(station.m_transform.m_rotation, 0.5f);
    EXPECT_EQ(station.m_material, "M");
}

TEST_F(GameRecords, RecordsThatIgnoreTheirDataStartEmptyWhateverTheyAreGiven) {
    // Null, a number, an array and an object with plausible keys are all accepted and ignored by
    // these record types.
    for (const json& data : {json(nullptr), json(3), json::array({1}), json{{"Inventory", {"Fish"}}, {"orderSize", 4}}}) {
        EXPECT_TRUE(read<InventoryComponent>("C: InventoryComponent", data).inventory.empty());
        const auto score = read<ScoreComponent>("C: ScoreComponent", data);
        EXPECT_EQ(score.orderSize + score.scoreDecrement, 0);
        EXPECT_EQ(score.scoreTimer, 0.0f);
        EXPECT_FALSE(read<FoodFlagComponent>("C: FoodFlagComponent", data).selfId.has_value());
        EXPECT_EQ(read<BulletTracker>("C: BulletTracker", data).bullet, nullptr);
        // These tag records hold no values to check, so only the absence of an exception is
        // tested.
        for (const char* tag : {"C: CustomerIndicator", "C: MoodIndicator", "C: InventoryBox", "C: TrashComponent",
                                "C: ThermometerComponent", "C: ScoreMarker", "C: ReviewSpawner"}) {
            EXPECT_NO_THROW(archetypes->addArchetype(data, "Tag", tag)) << tag << " " << data.dump();
        }
    }
}

TEST_F(GameRecords, SeatsNamedCustomersReviewsAndLevelFilesReadTheirKeys) {
    // Path points may be [x, y] arrays or objects with "x" and "y", and keys other than Path are
    // ignored.
    const auto seat = read<SeatComponent>("C: SeatComponent", {{"Path", {{0, 1}, {{"x", 2}, {"y", 3}}}}, {"Other", 1}});
    EXPECT_EQ(seat.Path, (std::vector<glm::vec2>{{0, 1}, {2, 3}}));
    EXPECT_FALSE(seat.pathExtended || seat.occupied);
    EXPECT_EQ(seat.number, 0);
    EXPECT_EQ(seat.occupant, 0u);
    // A Path that is not an array of points, such as a number, a string or an object, reads as an
    // empty path instead of failing, whereas a missing Path fails with 403.
    for (const json& notAList : {json(5), json("path"), json::object(), json::array()}) {
        EXPECT_TRUE(read<SeatComponent>("C: SeatComponent", {{"Path", notAList}}).Path.empty()) << notAList.dump();
    }

    json namedData = everyRecord[19].second;
    // An empty list is valid for a line or grunt field; only a missing key fails.
    namedData["sadLines"] = json::array();
    const auto named = read<NamedCustComponent>("C: NamedCustComponent", namedData);
    EXPECT_EQ(named.happyGrunts, std::vector<std::string>{"g"});
    EXPECT_TRUE(named.sadLines.empty());
    EXPECT_EQ(named.happyReviews + named.midReviews + named.badReviews, "HappyMidBad");
    EXPECT_EQ(named.moodSum, 0.0f);

    const auto review = read<ReviewArchetype>(
        "ReviewArchetype", {{"faceMaterial", "FaceMaterial"}, {"reviews", {"One.", "Two."}}, {"name", "Grok"}});
    EXPECT_EQ(review.faceMaterial, "FaceMaterial");
    EXPECT_EQ(review.name, "Grok");
    EXPECT_EQ(review.reviews, (std::vector<std::string>{"One.", "Two."}));

    // The path is stored as given, and the file need not exist when the record is read.
    EXPECT_EQ(read<WaveRead>("LevelFile", "Data/Waves/missing.json").path, "Data/Waves/missing.json");
}

// Every instance is a fresh copy of the read record, whatever earlier instances went through.
TEST_F(GameRecords, EachEntityGetsItsOwnCopyOfTheComponentsStartValues) {
    // Component keys in an entity's Data omit the "C: " prefix. ScoreComponent null and
    // MoodIndicator 5 show that records which ignore their data accept any value here too.
    addArchetypes(R"([{"Type": "Entity", "Name": "Diner", "Data": {
        "Customer": {"OrderSize": 1, "Active": true},
        "SeatComponent": {"Path": [[0, 0]]},
        "NamedCustComponent": {"happyGrunts": [], "midGrunts": [], "sadGrunts": [], "happyLines": [],
                               "midLines": [], "sadLines": [], "happyReviews": "H", "midReviews": "M",
                               "badReviews": "B"},
        "ScoreComponent": null, "MoodIndicator": 5}}])");
    const GameTest::HandlePointer first = make("Diner");
    const Core::EntityId firstId = *first->m_id;
    // The first entity's components are changed in ways that a shared or aliased start value would
    // pass on to the next entity.
    CustomerComponent& served = *component<CustomerComponent>(firstId);
    served.walking = false;
    served.order.push_back(FoodType::Fish);
    component<SeatComponent>(firstId)->Path.push_back({5, 5});
    component<NamedCustComponent>(firstId)->moodSum = 2.0f;

    const GameTest::HandlePointer second = make("Diner");
    const Core::EntityId secondId = *second->m_id;
    // Each field changed on the first entity reads its start value here: walking true, no order,
    // one path point and a moodSum of 0.
    EXPECT_TRUE(component<CustomerComponent>(secondId)->walking);
    EXPECT_TRUE(component<CustomerComponent>(secondId)->order.empty());
    EXPECT_EQ(component<SeatComponent>(secondId)->Path.size(), 1u);
    EXPECT_EQ(component<NamedCustComponent>(secondId)->moodSum, 0.0f);
    // MoodIndicator has no fields, so only its presence on the second entity is checked.
    EXPECT_NE(component<MoodIndicator>(secondId), nullptr);
}

struct Members {
    Core::TypeHash type;
    std::string friendlyName;
    std::vector<std::string> members;
};

TEST(GameTypeRegistry, EveryComponentRecordsItsMembers) {
    // Member lists compare as vectors, so both the names and their registration order must match;
    // an empty list means the type registers no members.
    const Members expected[] = {
        {Core::typeHashOf<CustomerComponent>(), "CustomerComponent", {"order", "isActive"}},
        {Core::typeHashOf<PlayerComponent>(), "PlayerComponent",
         {"health", "stress", "base_speed", "active_speed", "stunTimer", "stunLength"}},
        {Core::typeHashOf<InventoryComponent>(), "InventoryComponent", {"inventory"}},
        {Core::typeHashOf<FoodStationComponent>(), "FoodStationComponent", {"food"}},
        {Core::typeHashOf<FoodStationRead>(), "FoodStationRead", {"m_food", "m_transform", "m_material"}},
        {Core::typeHashOf<DamageComponent>(), "DamageComponent", {"damage", "physicsbase"}},
        {Core::typeHashOf<ScoreComponent>(), "ScoreComponent", {"orderSize", "scoreTimer", "scoreDecrement"}},
        {Core::typeHashOf<SeatComponent>(), "SeatComponent", {"Path", "pathExtended", "number", "occupied", "occupant"}},
        {Core::typeHashOf<FoodFlagComponent>(), "FoodFlagComponent", {"selfId"}},
        {Core::typeHashOf<BulletTracker>(), "BulletTracker", {"bullet"}},
        {Core::typeHashOf<ReviewArchetype>(), "ReviewArchetype", {"faceMaterial", "name", "reviews"}},
        {Core::typeHashOf<ThermometerComponent>(), "ThermometerComponent", {}},
        {Core::typeHashOf<TrashComponent>(), "TrashComponent", {}},
        {Core::typeHashOf<CustomerIndicator>(), "CustomerIndicator", {}},
        {Core::typeHashOf<MoodIndicator>(), "MoodIndicator", {}},
        {Core::typeHashOf<ScoreMarker>(), "ScoreMarker", {}},
        {Core::typeHashOf<InventoryBox>(), "InventoryBox", {}},
        {Core::typeHashOf<ReviewSpawner>(), "ReviewSpawner", {}},
    };
    const TypeRegistry& registry = typeRegistry();
    for (const Members& type : expected) {
        // m_types is keyed by type hash and m_names maps each friendly name back to that hash, and
        // the two must agree for every type.
        ASSERT_EQ(registry.m_types.count(type.type), 1u) << type.friendlyName;
        EXPECT_EQ(registry.m_names.at(type.friendlyName), type.type) << type.friendlyName;
        std::vector<std::string> names;
        for (const ObjectMetaData& member : registry.m_types.at(type.type).m_members) names.push_back(member.m_name);
        EXPECT_EQ(names, type.members) << type.friendlyName;
    }
    // NamedCustComponent and AttackComponent are checked only for a registered name, not for their
    // member lists.
    EXPECT_EQ(registry.m_names.count("NamedCustComponent"), 1u);
    EXPECT_EQ(registry.m_names.count("AttackComponent"), 1u);
}

}  // namespace
