/*
 * Computes a sound frame by frame as 16-bit mono samples. Each frame gets a raw value between -1
 * and 1 from a sine, MelodyValue or a number generator, then is scaled by the fade and the level.
 * Nothing depends on time or outside state, so equal input gives an equal sound.
 */
#include "tools/qnsound/SampleSynth.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace QnSound {
namespace {

constexpr double Pi = 3.14159265358979323846;

// A melody's notes in semitones over its key note, a quarter second each;
// the tune repeats. Each note swells and dies away so that notes stand apart.
double MelodyValue(double hertz, uint32_t i, uint32_t rate) {
    static const int Steps[] = {0, 4, 7, 12, 9, 7, 4, 2, 0, 2, 4, 7, 5, 4, 2, -5};
    // The rate must be at least 4, or this divisor becomes 0. At 22050 a note has 5512 frames.
    const uint32_t noteFrames = rate / 4;
    const uint32_t note = i / noteFrames;
    const uint32_t at = i % noteFrames;
    // Twelve semitones double the pitch: over 440, step 12 gives 880 and step -5 about 329.6.
    const double pitch = hertz * std::pow(2.0, Steps[note % std::size(Steps)] / 12.0);
    const double t = static_cast<double>(i) / rate;
    // Rises over 10 ms while decaying to about 5% (e^-3) at the note's end.
    const double shape = std::min(1.0, at / (0.01 * rate)) * std::exp(-3.0 * at / noteFrames);
    return shape * (0.8 * std::sin(2.0 * Pi * pitch * t) + 0.2 * std::sin(4.0 * Pi * pitch * t));
}

}  // namespace

Mss::CPcmSound Synthesize(const CSampleLine& sample, uint32_t rate) {
    Mss::CPcmSound sound;
    sound.channels = 1;
    sound.rate = rate;
    const auto frames = static_cast<uint32_t>(sample.seconds * rate);
    const double fade = 0.005 * rate;
    uint32_t seed = 0x2545F491u;
    sound.samples.reserve(frames);
    for (uint32_t i = 0; i < frames; ++i) {
        double value = 0.0;
        if (sample.kind == "tone") {
            value = std::sin(2.0 * Pi * sample.hertz * i / rate);
        } else if (sample.kind == "melody") {
            value = MelodyValue(sample.hertz, i, rate);
        } else {
            // Relies on unsigned wrap-around; the top 24 bits are then mapped to -1 up to just
            // below 1.
            seed = seed * 1664525u + 1013904223u;
            value = static_cast<double>(seed >> 8) / static_cast<double>(1u << 23) - 1.0;
        }
        // The first and last frames become 0, which avoids clicks.
        const double envelope = std::min({1.0, i / fade, (frames - 1 - i) / fade});
        sound.samples.push_back(static_cast<int16_t>(std::lround(value * envelope * sample.level * 32767.0)));
    }
    return sound;
}

}  // namespace QnSound
