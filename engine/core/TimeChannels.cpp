/*
 * Keeps the frame time and channel scales as globals; getDeltaTime gives a first-seen channel
 * scale 1, setTimeScale overwrites.
 */
#include "engine/core/TimeChannels.h"

#include <stdexcept>
#include <string>

double frameTime = 0.0;
double totalTime = 0.0;
std::vector<TimeChannel> timeChannels;

namespace {

void growToHold(unsigned long long channel) {
    // Checked first, so channel + 1 can neither overflow nor exceed what the vector may hold.
    if (channel >= timeChannels.max_size()) {
        throw std::length_error("time channel " + std::to_string(channel) + " is out of range");
    }
    if (timeChannels.size() <= channel) {
        timeChannels.resize(channel + 1);
    }
}

}  // namespace

double getDeltaTime(unsigned long long channel) {
    // This tests whether the optional holds a value, so a stored scale of 0 still yields 0 and is
    // not reset to 1.
    if (channel < timeChannels.size() && timeChannels[channel]) {
        return frameTime * *timeChannels[channel];
    }
    growToHold(channel);
    timeChannels[channel] = 1.0;
    return frameTime;
}

void setTimeScale(unsigned long long channel, double scale) {
    growToHold(channel);
    timeChannels[channel] = scale;
}
