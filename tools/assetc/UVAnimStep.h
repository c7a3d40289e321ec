#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace QNTools {

// A UV animation dictionary (".uva") described in text; one directive a line,
// '#' starts a comment, times in seconds:
//   animation NAME linear|param DURATION   a new animation (names at most 31 characters)
//   node CHANNEL                           its next node, driving texture channel 0 or 1 (2: none)
//   key TIME V0 V1 V2 V3 V4 V5             a key of the last node
// Linear keys hold u scale, u shear, v shear, v scale, u offset, v offset;
// param keys angle (radians), u scale, v scale, shear, u offset, v offset.
// Every node needs two keys or more, the first at 0 and the last at the
// duration, in time order; an animation has at most 8 nodes.
struct CUVAnimDescription {
    struct Node {
        uint32_t channel = 0;
        std::vector<std::pair<float, std::array<float, 6>>> keys;
    };
    struct Animation {
        std::string name;
        bool param = false;
        float duration = 0;
        std::vector<Node> nodes;
    };
    std::vector<Animation> animations;
};

// False with "line N: what" in `error`.
bool ParseUVAnimDescription(const std::string& text, CUVAnimDescription& description, std::string& error);
// The dictionary chunk; the engine must be started with the UV animation
// plug-in. Empty with the reason in `error`.
std::string WriteUVAnimDictionary(const CUVAnimDescription& description, std::string& error);

}  // namespace QNTools
