#include "game/GameRandom.h"

#include <optional>
#include <random>
#include <stdexcept>

namespace GameRandom {

namespace {

// Set while a test has seeded the draws; empty in play.
std::optional<std::mt19937>& seededGenerator() {
    static std::optional<std::mt19937> generator;
    return generator;
}

template <typename Draw>
auto drawWith(Draw&& draw) {
    if (std::optional<std::mt19937>& seeded = seededGenerator()) return draw(*seeded);
    std::random_device device;
    std::mt19937 fresh(device());
    return draw(fresh);
}

}  // namespace

double unit() {
    return drawWith([](std::mt19937& generator) {
        // 27 high bits of the first output and 26 of the second make a 53-bit fraction,
        // so 1.0 itself can never come out.
        const std::uint32_t high = generator() >> 5;
        const std::uint32_t low = generator() >> 6;
        return (static_cast<double>(high) * 67108864.0 + static_cast<double>(low)) / 9007199254740992.0;
    });
}

std::int32_t between(std::int32_t low, std::int32_t high) {
    if (low > high) throw std::invalid_argument("GameRandom::between: the low bound is above the high bound");
    return drawWith([low, high](std::mt19937& generator) {
        return std::uniform_int_distribution<std::int32_t>(low, high)(generator);
    });
}

void seed(std::uint32_t value) { seededGenerator().emplace(value); }

void useRandomDevice() { seededGenerator().reset(); }

}  // namespace GameRandom
