#include "engine/services/gl/RandomComponent.h"

#include <random>

namespace {

std::uint32_t drawRandomValue() {
    static std::mt19937 generator{std::random_device{}()};
    return static_cast<std::uint32_t>(generator());
}

}  // namespace

RandomComponent::RandomComponent() : m_value(drawRandomValue()) {}
