#pragma once

#include "platform/devices/mss/WavCodec.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace QNTest {

// A sine tone as 16-bit samples (the same on every channel).
inline Mss::CPcmSound MakeTone(double hertz, double seconds, uint32_t channels = 1, uint32_t rate = 22050) {
    Mss::CPcmSound sound;
    sound.channels = channels;
    sound.rate = rate;
    const auto frames = static_cast<uint32_t>(seconds * rate);
    for (uint32_t i = 0; i < frames; ++i) {
        const double value = 12000.0 * std::sin(2.0 * 3.14159265358979 * hertz * i / rate);
        for (uint32_t c = 0; c < channels; ++c) {
            sound.samples.push_back(static_cast<int16_t>(value));
        }
    }
    return sound;
}

// The tone as a WAV image in the given format.
inline std::vector<uint8_t> MakeToneImage(double hertz, double seconds, uint32_t channels = 1,
                                          Mss::WavFormat format = Mss::WavPcm) {
    std::vector<uint8_t> image;
    Mss::EncodeWav(MakeTone(hertz, seconds, channels), format, image);
    return image;
}

}  // namespace QNTest
