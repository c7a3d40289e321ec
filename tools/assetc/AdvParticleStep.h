#pragma once

#include "tools/assetc/ParticleStep.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct RpClump;
struct RwFrame;

namespace QNTools {

// The advanced particle plug-in's settings of one emitter: a shape that
// places new particles, triggers of the next emitter on the atomic, keys
// over the particles' lives and texture frames. Times in seconds, key and
// frame times fractions of a life (0-1), angles in radians. A description's
// "advanced KEY VALUES..." lines set the last emitter:
//   points random|sequential X Y Z...      a point list (three numbers a point)
//   pointdirections X Y Z...               a direction for each point
//   circle RADIUS RADIUSVAR HEIGHT [directions TILT]   a ring in the frame's x-y plane
//   sphere RADIUS RADIUSVAR [radial]
//   trigger DELAY DELAYVAR INTERVAL INTERVALVAR   each particle triggers the next emitter
//   triggered                              emits only when triggered
//   colourkey TIME TIMEVAR R G B A RVAR GVAR BVAR AVAR        (needs "colours")
//   uvkey TIME TIMEVAR UA VA UAVAR VAVAR UB VB UBVAR VBVAR    (needs "uvs")
//   sizekey TIME TIMEVAR W H WVAR HVAR                        (needs "sizes")
//   frame TIME TIMEVAR UA VA UAVAR VAVAR UB VB UBVAR VBVAR    (needs "uvs")
struct SAdvEmitterDescription {
    size_t emitter = 0;  // index among the model's emitters
    int32_t shape = 0;   // 0 none, 1 point list, 2 circle, 3 sphere
    bool randomOrder = false;
    std::vector<float> points;      // x, y, z each
    std::vector<float> directions;  // as many as points, or none
    std::array<float, 5> circle{};  // radius, variation, height, uses directions (0/1), tilt
    std::array<float, 3> sphere{};  // radius, variation, radial (0/1)
    std::vector<float> trigger;     // 4 when asked for
    bool triggered = false;
    std::vector<std::array<float, 10>> colourKeys;
    std::vector<std::array<float, 10>> uvKeys;
    std::vector<std::array<float, 6>> sizeKeys;
    std::vector<std::array<float, 10>> frames;
};

// The advanced settings of emitter `emitter`, made when it has none yet.
SAdvEmitterDescription& AdvancedSettingsOf(std::vector<SAdvEmitterDescription>& all, size_t emitter);

// Applies one "advanced" line's words; the reason on failure, else "".
std::string ParseAdvancedSetting(const std::string& words, SAdvEmitterDescription& settings);

// Gives every emitter to the first atomic of its frame in the order
// declared: those with advanced settings with classes that carry them, the
// others as the standard step makes them. False with the reason in `error`.
bool AddAllEmitters(const std::vector<SEmitterDescription>& emitters,
                    const std::vector<SAdvEmitterDescription>& advanced, RpClump* clump,
                    const std::vector<RwFrame*>& frames, std::string& error);

}  // namespace QNTools
