#pragma once

#include "render/world/hanim/RpHAnimKeyBuilder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QNTools {

// A keyframe animation (".anm") in a few lines of text, one directive a line;
// "#" starts a comment, words are separated by blanks. Angles in degrees.
//
//   duration SECONDS            once, before the first node
//   scheme float|compressed     the keys' scheme (default float)
//   node ID [position X Y Z]    the next bone, in the hierarchy's node order;
//       position is the translation of its keys that give none
//   key TIME [rotate AX AY AZ DEGREES] [position X Y Z]
//       a key of the last node; no rotate: none
//
// Every node needs at least two keys, the first at 0 and the last at the
// duration, in time order.
struct CAnimationDescription {
    enum class Scheme { Float, Compressed };
    Scheme scheme = Scheme::Float;
    float duration = 0;
    std::vector<int32_t> ids;  // one a node
    RpHAnimSourceNodes nodes;
};

// Parses a description; false with "line N: what" in `error`.
bool ParseAnimationDescription(const std::string& text, CAnimationDescription& animation, std::string& error);

// The ".anm" file's bytes as RtAnimAnimationStreamWrite writes them; the
// engine must be started with both schemes. `scheme` overrides the
// description's. Empty with the reason in `error` on failure.
std::string WriteAnimation(const CAnimationDescription& animation, CAnimationDescription::Scheme scheme,
                           std::string& error);

}  // namespace QNTools
