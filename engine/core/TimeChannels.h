// The frame time and the numbered time channels. Every moving or counting
// thing takes its step from getDeltaTime(channel): the frame time times the
// channel's scale. Channel 0 is the game clock (scale 0 while paused).
#pragma once

#include <optional>
#include <vector>

// The two channels the game names: the game clock, which stands still while the game is
// paused, and the interface clock, which never does.
constexpr unsigned long long gameChannel = 0;
constexpr unsigned long long interfaceChannel = 1;

// A channel's scale; empty for a channel below one in use that was never asked for or set.
using TimeChannel = std::optional<double>;

// Seconds the last frame took, unscaled; written by the timing system only.
extern double frameTime;
// Seconds summed over all frames, unscaled; it keeps running while the game is paused.
extern double totalTime;
// Indexed by channel number; grows as channels are first used, never shrinks.
extern std::vector<TimeChannel> timeChannels;

// The frame time times the channel's scale. A channel never used before gets scale 1.
double getDeltaTime(unsigned long long channel);

// Stores a channel's scale, growing timeChannels when the channel is new.
void setTimeScale(unsigned long long channel, double scale);
