#pragma once

#include "render/world/anim/RtAnim.h"
#include "render/world/hanim/RpHAnimKeys.h"

#include <vector>

// Lays out the keys of N nodes as an animation of scheme 1 or 2, for our
// asset tool and the tests: first keys, second keys, then the rest in the
// order playback takes them on. A node's first key refers to its second key,
// so every previous key is a key of the animation and key 0 refers to no
// node's first key. Each node needs at least two keys, the first at time 0.
struct RpHAnimSourceKey {
    float time;
    RtQuat q;
    RwV3d t;
};

using RpHAnimSourceNodes = std::vector<std::vector<RpHAnimSourceKey>>;

// Null when a node has fewer than two keys or the scheme is not registered.
RtAnimAnimation* RpHAnimBuildStdAnimation(const RpHAnimSourceNodes& nodes, float duration);
// Compressed keys; the translation offset and scale map every axis onto [-1, 1].
RtAnimAnimation* RpHAnimBuildCompressedAnimation(const RpHAnimSourceNodes& nodes, float duration);
