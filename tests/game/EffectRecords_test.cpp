// The records of the patterned bullets, timed deletion and particle emitters: every key,
// its default and its bad values, then the records read from entity data into their
// containers and the members tools may edit.
#include "tests/game/EffectsFixture.h"

#include "engine/core/TypeRegistry.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using EffectsTest::EffectsWorld;

// The values a RogueBullet should hold after reading one case's JSON text.
struct RogueCase {
    const char* data;
    float radius, speed, startDir, timeToMax;
};

TEST(EffectRecords, RogueBulletReadsOnlyThePresentKeys)
{
    // Defaults are radius 0.5, speed 2, start direction 0 and time to max 2. Input that isn't an
    // object, keys of other spelling or case, and unknown keys all leave them; present keys are
    // taken as given, negative or zero included, and booleans read as 1 and 0.
    const RogueCase cases[] = {
        {"{}", 0.5f, 2.0f, 0.0f, 2.0f},
        {"null", 0.5f, 2.0f, 0.0f, 2.0f},
        {"3", 0.5f, 2.0f, 0.0f, 2.0f},
        {R"(["Radius", 9])", 0.5f, 2.0f, 0.0f, 2.0f},
        {R"({"Speed": 4})", 0.5f, 4.0f, 0.0f, 2.0f},
        {R"({"radius": 9, "Centre": [1, 1]})", 0.5f, 2.0f, 0.0f, 2.0f},
        {R"({"Radius": 1.5, "Speed": -1, "StartDir": 3.25, "TimeToMax": 0})", 1.5f, -1.0f, 3.25f, 0.0f},
        {R"({"Radius": true, "TimeToMax": false})", 1.0f, 2.0f, 0.0f, 0.0f},
    };
    for (const RogueCase& c : cases) {
        const RogueBullet bullet = readRogueBullet(json::parse(c.data));
        EXPECT_FLOAT_EQ(bullet.m_radius, c.radius) << c.data;
        EXPECT_FLOAT_EQ(bullet.m_speed, c.speed) << c.data;
        EXPECT_FLOAT_EQ(bullet.m_startDir, c.startDir) << c.data;
        EXPECT_FLOAT_EQ(bullet.m_timeToMax, c.timeToMax) << c.data;
        // The running time and centre are never read from data and start at zero in every case.
        EXPECT_EQ(bullet.m_currentTime, 0.0f) << c.data;
        EXPECT_EQ(bullet.center, glm::vec2(0.0f)) << c.data;
    }
}

struct WizardCase {
    const char* data;
    float amplitude, frequency, timeToMax;
};

TEST(EffectRecords, WizardBulletReadsOnlyThePresentKeys)
{
    // Each member defaults to 0.5; "Angle" and "Origin" aren't keys of this record, so angle and
    // origin stay zero as checked below.
    const WizardCase cases[] = {
        {"{}", 0.5f, 0.5f, 0.5f},
        {"null", 0.5f, 0.5f, 0.5f},
        {"\"fire\"", 0.5f, 0.5f, 0.5f},
        {R"({"TimeToMax": 1})", 0.5f, 0.5f, 1.0f},
        {R"({"Amplitude": 0.25, "Frequency": 2, "Angle": 3, "Origin": [1, 1]})", 0.25f, 2.0f, 0.5f},
    };
    for (const WizardCase& c : cases) {
        const WizardBullet bullet = readWizardBullet(json::parse(c.data));
        EXPECT_FLOAT_EQ(bullet.m_amplitude, c.amplitude) << c.data;
        EXPECT_FLOAT_EQ(bullet.m_frequency, c.frequency) << c.data;
        EXPECT_FLOAT_EQ(bullet.m_timeToMax, c.timeToMax) << c.data;
        EXPECT_EQ(bullet.m_currentTime, 0.0f) << c.data;
        EXPECT_EQ(bullet.origin, glm::vec2(0.0f)) << c.data;
        EXPECT_EQ(bullet.angle, 0.0f) << c.data;
    }
}

struct DeleteCase {
    const char* data;
    float timer;
    bool fade;
};

TEST(EffectRecords, DeleteObjectStartsIdleWhateverTheData)
{
    // Timer defaults to 0 and fade to false; remaining starts equal to the timer, and an "Active"
    // key is ignored, so a countdown read from data is always switched off.
    const DeleteCase cases[] = {
        {"{}", 0.0f, false},
        {"null", 0.0f, false},
        {"[1.5, true]", 0.0f, false},
        {R"({"Timer": 1.5})", 1.5f, false},
        {R"({"Timer": -2, "Fade": true})", -2.0f, true},
        {R"({"Timer": true, "Active": true})", 1.0f, false},
    };
    for (const DeleteCase& c : cases) {
        const DeleteObjectComponent component = readDeleteObjectComponent(json::parse(c.data));
        EXPECT_FLOAT_EQ(component.timer, c.timer) << c.data;
        EXPECT_FLOAT_EQ(component.remaining, c.timer) << c.data;
        EXPECT_EQ(component.fade, c.fade) << c.data;
        EXPECT_FALSE(component.active) << c.data;
    }
}

TEST(EffectRecords, EmitterReadsItsEffectName)
{
    // Keys beside effectName are ignored, and an empty name is read as it is.
    EXPECT_EQ(readParticleEmitterComponent(json::parse(R"({"effectName": "TorchSmoke", "x": 1})")).effectName,
              "TorchSmoke");
    EXPECT_EQ(readParticleEmitterComponent(json::parse(R"({"effectName": ""})")).effectName, "");
}

// label names the case in messages, read performs one record read, and errorId with message give
// the nlohmann exception id and a fragment its text must contain.
struct BadRecord {
    const char* label;
    std::function<void()> read;
    int errorId;
    const char* message;
};

class BadEffectRecord : public testing::TestWithParam<BadRecord> {};

// FAIL only records a failure and returns, so a read that doesn't throw ends the test without
// reaching the catch.
TEST_P(BadEffectRecord, RaisesTheLibrarysError)
{
    const BadRecord& c = GetParam();
    try {
        c.read();
        FAIL() << c.label << ": no error";
    } catch (const json::exception& error) {
        EXPECT_EQ(error.id, c.errorId) << c.label;
        EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.label << ": " << error.what();
    }
}

// Id 302 is a type error for a value of the wrong kind; 403 is a key not found, so the emitter
// requires effectName where the other records fall back to defaults; 304 comes from key lookup on
// a value that isn't an object, and its empty fragment matches any text. Cases are named by index
// because the labels hold spaces, which test names can't.
INSTANTIATE_TEST_SUITE_P(
    Records, BadEffectRecord,
    testing::Values(
        BadRecord{"rogue radius as string", [] { readRogueBullet(json::parse(R"({"Radius": "big"})")); }, 302,
                  "type must be number, but is string"},
        BadRecord{"rogue start direction null", [] { readRogueBullet(json::parse(R"({"StartDir": null})")); }, 302,
                  "type must be number, but is null"},
        BadRecord{"wizard frequency as array", [] { readWizardBullet(json::parse(R"({"Frequency": [1]})")); }, 302,
                  "type must be number, but is array"},
        BadRecord{"wizard time as object", [] { readWizardBullet(json::parse(R"({"TimeToMax": {}})")); }, 302,
                  "type must be number, but is object"},
        BadRecord{"fade as number", [] { readDeleteObjectComponent(json::parse(R"({"Fade": 1})")); }, 302,
                  "type must be boolean, but is number"},
        BadRecord{"timer as string", [] { readDeleteObjectComponent(json::parse(R"({"Timer": "2"})")); }, 302,
                  "type must be number, but is string"},
        BadRecord{"effect name as number", [] { readParticleEmitterComponent(json::parse(R"({"effectName": 5})")); },
                  302, "type must be string, but is number"},
        BadRecord{"effect name missing", [] { readParticleEmitterComponent(json::parse(R"({"EffectName": "X"})")); },
                  403, "effectName"},
        BadRecord{"emitter not an object", [] { readParticleEmitterComponent(json::parse("null")); }, 304, ""}),
    [](const testing::TestParamInfo<BadRecord>& info) { return "case" + std::to_string(info.index); });

using EffectRecordsFromData = EffectsWorld;

TEST_F(EffectRecordsFromData, EveryInstanceStartsFromTheReadValues)
{
    // "WizardBullet": null still adds the record, read with its defaults.
    defineEntity("Bullet", json::parse(R"({
        "Transform": {"Position": [0, 0], "Scale": [1, 1], "Rotation": 0},
        "RogueBullet": {"Speed": 4},
        "WizardBullet": null,
        "DeleteObjectComponent": {"Timer": 1.5, "Fade": true},
        "ParticleEmitterComponent": {"effectName": "TorchSmoke"}})"));
    // Each request makes a new entity from the archetype; first stays in scope so its entity lives
    // on while the second is made.
    auto first = m_archetypes->getArchetypeAs<std::shared_ptr<Core::EntityHandle>>("Bullet");
    const Core::EntityId id = first->m_id.value();
    EXPECT_FLOAT_EQ(component<RogueBullet>(id).m_speed, 4.0f);
    EXPECT_FLOAT_EQ(component<WizardBullet>(id).m_amplitude, 0.5f);
    EXPECT_FLOAT_EQ(component<DeleteObjectComponent>(id).remaining, 1.5f);
    EXPECT_TRUE(component<DeleteObjectComponent>(id).fade);
    EXPECT_EQ(component<ParticleEmitterComponent>(id).effectName, "TorchSmoke");

    // Changes to the first instance's components must not reach later instances: the second starts
    // again from the values read.
    component<RogueBullet>(id).m_currentTime = 3.0f;
    component<DeleteObjectComponent>(id).active = true;
    component<DeleteObjectComponent>(id).remaining = 0.25f;
    auto second = m_archetypes->getArchetypeAs<std::shared_ptr<Core::EntityHandle>>("Bullet");
    const Core::EntityId next = second->m_id.value();
    EXPECT_EQ(component<RogueBullet>(next).m_currentTime, 0.0f);
    EXPECT_FALSE(component<DeleteObjectComponent>(next).active);
    EXPECT_FLOAT_EQ(component<DeleteObjectComponent>(next).remaining, 1.5f);
}

TEST_F(EffectRecordsFromData, ContainersHaveTheirKinds)
{
    // Each dynamic_cast succeeds only if the table is of that concrete kind: the two bullet
    // records and the emitter go in sparse tables, while the countdown gets a ComponentTable.
    EXPECT_NE(dynamic_cast<Core::ComponentSparseTable<RogueBullet>*>(m_entities->getTable<RogueBullet>().get()), nullptr);
    EXPECT_NE(dynamic_cast<Core::ComponentSparseTable<WizardBullet>*>(m_entities->getTable<WizardBullet>().get()),
              nullptr);
    EXPECT_NE(dynamic_cast<Core::ComponentTable<DeleteObjectComponent>*>(
                  m_entities->getTable<DeleteObjectComponent>().get()),
              nullptr);
    EXPECT_NE(dynamic_cast<Core::ComponentSparseTable<ParticleEmitterComponent>*>(
                  m_entities->getTable<ParticleEmitterComponent>().get()),
              nullptr);
}

TEST(EffectRecords, ToolsSeeTheEditableMembers)
{
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
        {"RogueBullet", {"m_radius", "m_speed", "m_currentTime", "m_startDir", "m_timeToMax"}},
        {"WizardBullet", {"m_amplitude", "m_frequency", "m_currentTime", "m_timeToMax"}},
        {"DeleteObjectComponent", {"timer", "remaining", "active", "fade"}},
        {"ParticleEmitterComponent", {"effectName"}},
    };
    for (const auto& [name, members] : expected) {
        // m_names maps a type name to its hash, and m_types by hash lists the members in the order
        // tools see them.
        const auto hash = typeRegistry().m_names.find(name);
        ASSERT_NE(hash, typeRegistry().m_names.end()) << name;
        std::vector<std::string> found;
        for (const ObjectMetaData& member : typeRegistry().m_types.at(hash->second).m_members) {
            found.push_back(member.m_name);
        }
        EXPECT_EQ(found, members) << name;
    }
    // Index 3 is m_startDir in the order above; its recorded offset must match the real one, or an
    // edit would land in another member.
    const auto& rogue = typeRegistry().m_types.at(Core::typeHashOf<RogueBullet>()).m_members;
    EXPECT_EQ(rogue[3].m_offset, offsetof(RogueBullet, m_startDir));
}

} // namespace
