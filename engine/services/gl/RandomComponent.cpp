/*
 * Registers the m_value member of RandomComponent with the type registry, and fills
 * default-constructed components from one generator, seeded once from std::random_device on first
 * use.
 */
#include "engine/services/gl/RandomComponent.h"

#include <cstddef>
#include <random>

#include "engine/core/TypeRegistry.h"

namespace {

std::uint32_t drawRandomValue() {
    static std::mt19937 generator{std::random_device{}()};
    return static_cast<std::uint32_t>(generator());
}

[[maybe_unused]] const bool randomComponentRegistered = registerTypeMetaData<RandomComponent>(
    "RandomComponent", {memberMetaData<std::uint32_t>("m_value", offsetof(RandomComponent, m_value))});

}  // namespace

RandomComponent::RandomComponent() : m_value(drawRandomValue()) {}
