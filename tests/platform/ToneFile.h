// Writes short test tones as WAV files, so audio tests need no sound assets.
#pragma once

#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace TestSupport {

// A sine tone at full scale times amplitude, 44100 Hz, 16-bit, in every channel.
inline std::filesystem::path writeTone(const std::filesystem::path& path, double seconds, double frequency = 440.0,
                                       int channels = 1, double amplitude = 0.5)
{
    constexpr int rate = 44100;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        throw std::runtime_error("cannot write test tone " + path.string());
    }
    const auto frames = static_cast<sf_count_t>(seconds * rate);
    std::vector<float> samples(static_cast<std::size_t>(frames * channels));
    for (sf_count_t frame = 0; frame < frames; ++frame) {
        const float value = static_cast<float>(amplitude * std::sin(2.0 * M_PI * frequency * frame / rate));
        for (int channel = 0; channel < channels; ++channel) {
            samples[static_cast<std::size_t>(frame * channels + channel)] = value;
        }
    }
    sf_writef_float(file, samples.data(), frames);
    sf_close(file);
    return path;
}

// Root mean square of interleaved samples.
inline double rms(const std::vector<float>& samples)
{
    if (samples.empty()) {
        return 0.0;
    }
    double sum = 0.0;
    for (float sample : samples) {
        sum += static_cast<double>(sample) * sample;
    }
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

}  // namespace TestSupport
