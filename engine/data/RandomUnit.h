// Draws from the C library generator (seeded from the clock at start-up) as a number in
// [0, 1], both ends included. Only the low 15 bits of rand() are used: RAND_MAX is 32767 on
// some platforms and 2^31 - 1 on Linux, and the jitters were tuned for the 15-bit range.
#pragma once

#include <cstdlib>

inline float randUnit()
{
    return static_cast<float>(std::rand() & 0x7FFF) / 32767.0f;
}

// A value between minimum and maximum, both included, in single precision.
inline float randInRange(float minimum, float maximum)
{
    return (randUnit() * (maximum - minimum)) + minimum;
}
