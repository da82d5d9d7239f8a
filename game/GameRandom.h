// The one source of the gameplay's random draws (seat choice, review picks, streak flames,
// particles, shakes of hits). In play every draw seeds a fresh 32-bit Mersenne Twister from
// the system's random device, so no two runs repeat. A test seeds it instead: from then on
// every draw comes, in order, from one generator started with that seed, and a run of the
// rules repeats exactly:
//
//   GameRandom::seed(7);           // a test's first line
//   ... rules that draw ...
//   GameRandom::useRandomDevice(); // back to play (fixtures do this when they end)
#pragma once

#include <cstdint>

namespace GameRandom {

// A double in [0, 1), built from two outputs of the generator (53 random bits).
double unit();

// A whole number drawn uniformly from low to high, both included. low must not exceed high.
std::int32_t between(std::int32_t low, std::int32_t high);

void seed(std::uint32_t value);
void useRandomDevice();

}  // namespace GameRandom
