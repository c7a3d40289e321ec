#pragma once

#include <cstdint>
#include <vector>

// Triangle strips over the triangles of one material. Two triangles are
// neighbours only when they run through a shared edge in opposite directions,
// so every strip keeps the triangles' winding. Throws std::bad_alloc when
// memory runs out.

struct RpStripTriangle {
    uint16_t vertices[3];
};

using RpStrip = std::vector<uint16_t>;

// The strips covering the triangles, newest first.
std::vector<RpStrip> RpStripBuildGroup(const std::vector<RpStripTriangle>& triangles);
// One strip through all of them, joined by degenerate triangles; with
// `keepWinding` each strip starts at an even position so it keeps its winding.
RpStrip RpStripJoin(const std::vector<RpStrip>& strips, bool keepWinding);
