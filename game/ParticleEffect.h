// A named particle effect as the effects file ("Data/effectData.json") describes it: what
// each particle is made from, how many, and the ranges its launch, life and motion are
// drawn from. The file is an array of effect objects, or an object whose values are effect
// objects (read in key order). Every key is optional and compared exactly; others are
// ignored. Keys are visited in sorted order, so a "slow": false overrides the slowing that
// "scoreParticles": true implies. The first effect of a name wins.
#pragma once

#include <map>
#include <string>

#include <glm/vec2.hpp>
#include <nlohmann/json.hpp>

struct ParticleEffect {
    std::string effectName;
    std::string particleArchetype;    // "Entity" archetype of each particle
    glm::vec2 offsetPos{0.0f, 0.0f};  // added to each particle's start position
    glm::vec2 sizeRange{1.0f, 1.0f};  // read; no particle uses it
    glm::vec2 angleRange{0.0f, 0.0f}; // launch angle in degrees, drawn from [x, y)
    glm::vec2 speedRange{0.0f, 0.0f}; // launch speed, drawn from [x, y)
    glm::vec2 accelValues{0.0f, 0.0f};
    glm::vec2 lifeRange{0.0f, 0.0f};  // seconds, drawn from [x, y)
    bool fade = false;                // alpha falls from 1 to 0 over the lifetime
    int particleAmount = 0;           // particles per emission
    std::string deathEffect;          // emitted where a particle dies
    bool slow = false;                // speed falls linearly to 0 over the lifetime
    bool scoreParticles = false;      // the particles fly to the thermometer at the end
};

// One effect object. Anything that is not an object reads as an effect with every default
// (and an empty name). A key of the wrong kind is the JSON library's type_error 302 (a
// vector that is neither {"x","y"} nor [x, y] fails as the vector reader does).
ParticleEffect readParticleEffect(const nlohmann::json& data);

// Every effect of a whole file by name, the first of a name kept. A document that is
// neither an array nor an object (the false of a file that could not be opened) reads as
// one effect without keys: the map then holds one default effect named "".
std::map<std::string, ParticleEffect> readParticleEffects(const nlohmann::json& document);
