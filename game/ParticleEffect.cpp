#include "game/ParticleEffect.h"

#include "engine/core/JsonHelpers.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

// A fraction is truncated toward zero; numbers beyond the int range are held at its ends.
int readCount(const nlohmann::json& value)
{
    if (!value.is_number_float()) {
        return value.get<int>();
    }
    const std::int64_t count = truncateJsonFloat(value, "a particle amount");
    return static_cast<int>(std::clamp<std::int64_t>(count, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

} // namespace

ParticleEffect readParticleEffect(const nlohmann::json& data)
{
    ParticleEffect effect;
    if (!data.is_object()) {
        return effect;
    }
    // Object keys come sorted: the order of the assignments below is the order of the keys.
    for (auto entry = data.begin(); entry != data.end(); ++entry) {
        const std::string& key = entry.key();
        const nlohmann::json& value = entry.value();
        if (key == "accelValues") {
            effect.accelValues = value.get<glm::vec2>();
        } else if (key == "angleRange") {
            effect.angleRange = value.get<glm::vec2>();
        } else if (key == "deathEffect") {
            effect.deathEffect = value.get<std::string>();
        } else if (key == "effectName") {
            effect.effectName = value.get<std::string>();
        } else if (key == "fade") {
            effect.fade = value.get<bool>();
        } else if (key == "lifeRange") {
            effect.lifeRange = value.get<glm::vec2>();
        } else if (key == "offsetPos") {
            effect.offsetPos = value.get<glm::vec2>();
        } else if (key == "particleAmount") {
            effect.particleAmount = readCount(value);
        } else if (key == "particleArchetype") {
            effect.particleArchetype = value.get<std::string>();
        } else if (key == "scoreParticles") {
            effect.scoreParticles = value.get<bool>();
            if (effect.scoreParticles) {
                effect.slow = true;
            }
        } else if (key == "sizeRange") {
            effect.sizeRange = value.get<glm::vec2>();
        } else if (key == "slow") {
            effect.slow = value.get<bool>();
        } else if (key == "speedRange") {
            effect.speedRange = value.get<glm::vec2>();
        }
    }
    return effect;
}

std::map<std::string, ParticleEffect> readParticleEffects(const nlohmann::json& document)
{
    std::map<std::string, ParticleEffect> effects;
    // The library walks an array's elements and an object's values in key order, hands a
    // single value (false, a number, a string) over as one element and null as none.
    for (const nlohmann::json& element : document) {
        ParticleEffect effect = readParticleEffect(element);
        const std::string name = effect.effectName;
        effects.emplace(name, std::move(effect));
    }
    return effects;
}
