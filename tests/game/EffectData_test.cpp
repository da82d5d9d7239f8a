// The game's own effect and projectile data: every effect the game plays by name exists,
// every particle archetype and death effect it names is there, and every sprite they draw
// is made from art in the repository.
#include "game/ParticleEffect.h"

#include "tests/game/EffectsFixture.h"

#include "engine/core/JsonHelpers.h"
#include "engine/core/TransformSystem.h"
#include "engine/data/EntityRecord.h"
#include "engine/services/gl/GraphicsRecords.h"
#include "engine/services/gl/GraphicsSystem.h"
#include "tests/support/SourcePath.h"

#include <filesystem>
#include <string>

namespace {

using nlohmann::json;

using TestSupport::sourcePath;

// Loads the game's bullet archetypes and effect data from the source tree; the graphics containers
// and records are registered first so the Graphics, material and texture records in that data can
// be read.
class EffectData : public EffectsTest::EffectsWorld {
protected:
    EffectData()
    {
        GL::registerGraphicsContainers(*m_entities);
        auto transforms = std::make_shared<TransformSystem>(m_entities);
        GL::registerGraphicsRecords(*m_archetypes, *m_entities, std::make_shared<GL::GraphicsSystem>(m_entities, transforms));
        m_archetypes->loadArchetypeFile(sourcePath("Data/bulletArchetypes.json"));
        // loadJsonFileOrThrow throws on an unreadable file, so a data file that can't be read
        // fails every test at setup.
        m_effects = readParticleEffects(loadJsonFileOrThrow(sourcePath("Data/effectData.json")));
    }

    // The record type an entity archetype's component of this key was read with.
    std::string componentType(const std::string& entity, const std::string& key)
    {
        // Records are stored under "<entity> - <key>"; an absent one gives the empty string, which
        // fails the comparisons below with a readable value.
        auto found = m_archetypes->m_archetypes.find(entity + " - " + key);
        return found == m_archetypes->m_archetypes.end() ? "" : found->second.m_type;
    }

    // Every sprite drawn by the entity archetype comes from an SVG source of the art folder.
    void expectDrawnFromArt(const std::string& entity)
    {
        // Follows the chain from the entity's Graphics record to its material, its texture name
        // and the texture record; each ASSERT only ends this helper, so the calling test goes on.
        const auto* graphics = m_archetypes->findArchetype<GL::GraphicsComponentRead>(entity + " - Graphics");
        ASSERT_NE(graphics, nullptr) << entity;
        const auto* material = m_archetypes->findArchetype<GL::MaterialRead>(graphics->m_materialArchetype);
        ASSERT_NE(material, nullptr) << entity << ": " << graphics->m_materialArchetype;
        ASSERT_TRUE(material->m_textureName.has_value()) << entity;
        const auto* texture = m_archetypes->findArchetype<GL::TextureRead>(*material->m_textureName);
        ASSERT_NE(texture, nullptr) << entity << ": " << *material->m_textureName;
        const std::string prefix = "Assets/";
        // The filename must start with "Assets/"; the rest is looked up under assets/art with an
        // .svg extension, so "Assets/fish.png" must come from assets/art/fish.svg.
        ASSERT_EQ(texture->m_filename.rfind(prefix, 0), 0u) << texture->m_filename;
        std::filesystem::path art = sourcePath("assets/art/" + texture->m_filename.substr(prefix.size()));
        art.replace_extension(".svg");
        EXPECT_TRUE(std::filesystem::exists(art)) << art;
    }

    std::map<std::string, ParticleEffect> m_effects;
};

TEST_F(EffectData, EveryEffectTheGamePlaysIsDefined)
{
    for (const char* name :
         {"HappyFaceOrangeFireEffect", "NeutralFaceOrangeFireEffect", "UpsetFaceOrangeFireEffect", "ScoreExplosion",
          "ScoreStreakFireEffectOrange", "TorchSmoke", "ConfettiLeftRed", "ConfettiLeftBlue", "ConfettiLeftYellow",
          "ConfettiRightRed", "ConfettiRightBlue", "ConfettiRightYellow"}) {
        // ASSERT stops at the first absent effect, before at() could throw on it.
        ASSERT_EQ(m_effects.count(name), 1u) << name;
        EXPECT_GT(m_effects.at(name).particleAmount, 0) << name;
    }
    EXPECT_TRUE(m_effects.at("ScoreExplosion").scoreParticles);
    // An empty death effect name means none, so no effect may be named by the empty string.
    EXPECT_EQ(m_effects.count(""), 0u);
}

TEST_F(EffectData, EffectsNameLoadedParticlesAndDeathEffects)
{
    for (const auto& [name, effect] : m_effects) {
        EXPECT_NE(m_archetypes->findArchetype<ReadEntityObj>(effect.particleArchetype), nullptr)
            << name << ": " << effect.particleArchetype;
        // Each particle archetype needs a PhysicsComponent record, and those of fading effects a
        // Color record as well.
        EXPECT_EQ(componentType(effect.particleArchetype, "PhysicsComponent"), "C: PhysicsComponent") << name;
        if (effect.fade) {
            EXPECT_EQ(componentType(effect.particleArchetype, "Color"), "C: Color") << name;
        }
        if (!effect.deathEffect.empty()) {
            EXPECT_EQ(m_effects.count(effect.deathEffect), 1u) << name << ": " << effect.deathEffect;
        }
        // The lifetime range must be strictly increasing; equal ends fail.
        EXPECT_LT(effect.lifeRange.x, effect.lifeRange.y) << name;
        expectDrawnFromArt(effect.particleArchetype);
    }
}

TEST_F(EffectData, ProjectilesCarryWhatTheirRulesNeed)
{
    struct Thrown {
        const char* name;
        const char* pattern;  // the patterned bullet's record, or none
    };
    // AxeBullet has no patterned movement record; FireBullet carries a WizardBullet record and
    // RogueBullet one of its own name.
    for (const Thrown& projectile : {Thrown{"AxeBullet", nullptr}, Thrown{"FireBullet", "WizardBullet"},
                                     Thrown{"RogueBullet", "RogueBullet"}}) {
        const std::string name = projectile.name;
        ASSERT_NE(m_archetypes->findArchetype<ReadEntityObj>(name), nullptr) << name;
        for (const char* key : {"Transform", "Name", "PhysicsComponent", "ColliderCircle", "DeleteObjectComponent",
                                "Color"}) {
            EXPECT_EQ(componentType(name, key), std::string("C: ") + key) << name;
        }
        if (projectile.pattern != nullptr) {
            EXPECT_EQ(componentType(name, projectile.pattern), std::string("C: ") + projectile.pattern) << name;
        }
        const auto* body = m_archetypes->findArchetype<PhysicComponent>(name + " - PhysicsComponent");
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->type, entityType::Projectile);
        expectDrawnFromArt(name);
    }
    // The damage record belongs to the player's rules; the data gives it all the same.
    const json file = loadJsonFileOrThrow(sourcePath("Data/bulletArchetypes.json"));
    int damaging = 0;
    for (const json& element : file) {
        // Only elements whose Data is an object are asked for the key, so other entries count as
        // 0.
        damaging += element["Data"].is_object() && element["Data"].contains("DamageComponent") ? 1 : 0;
    }
    // Exactly three archetypes of the file carry a damage record.
    EXPECT_EQ(damaging, 3);
}

} // namespace
