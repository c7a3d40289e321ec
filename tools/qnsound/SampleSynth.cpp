#include "tools/qnsound/SampleSynth.h"

#include <algorithm>
#include <cmath>

namespace QnSound {

Mss::CPcmSound Synthesize(const CSampleLine& sample, uint32_t rate) {
    Mss::CPcmSound sound;
    sound.channels = 1;
    sound.rate = rate;
    const auto frames = static_cast<uint32_t>(sample.seconds * rate);
    const double fade = 0.005 * rate;
    const double pi = 3.14159265358979323846;
    uint32_t seed = 0x2545F491u;
    sound.samples.reserve(frames);
    for (uint32_t i = 0; i < frames; ++i) {
        double value = 0.0;
        if (sample.kind == "tone") {
            value = std::sin(2.0 * pi * sample.hertz * i / rate);
        } else {
            seed = seed * 1664525u + 1013904223u;
            value = static_cast<double>(seed >> 8) / static_cast<double>(1u << 23) - 1.0;
        }
        const double envelope = std::min({1.0, i / fade, (frames - 1 - i) / fade});
        sound.samples.push_back(static_cast<int16_t>(std::lround(value * envelope * sample.level * 32767.0)));
    }
    return sound;
}

}  // namespace QnSound
