#pragma once

#include "render/core/RwMatrix.h"

#include <cstdint>

struct RpAtomic;
struct RpHAnimHierarchy;
struct RpSkin;
struct RwFrame;

// The bone palette of a skinned atomic: per hierarchy node i the matrix
// S_i x H_i x W^-1 (skin inverse, node matrix, inverse of the atomic's world
// matrix; local-space hierarchies leave W out, hierarchies without matrices
// take the node frames' world matrices), written into the skin plug-in's
// 256-slot buffer. Nodes at or past the skin's bone count keep their slots.
// One cache record (hierarchy, frame number, atomic frame) skips the rebuild
// when the request repeats; shader palettes use the complemented frame
// number so the kinds never match each other. Nothing is allocated.

enum class RpSkinPaletteKind {
    Plain,   // 64-byte slots of three rows (x, y, z), each (right, up, at, pos) of one coordinate
    Sse,     // whole matrices, the pad words 0
    Shader,  // the plain rows packed at 48 bytes a bone
};

// A hierarchy with more nodes than this overflows the palette: not skinned.
constexpr int32_t RpSkinPaletteSlots = 256;

// The palette for this frame, rebuilt only when the request differs from the
// cached one; null (and one log line) for a hierarchy too large, or no buffer.
const float* RpSkinBuildPalette(const RpAtomic* atomic, const RpSkin* skin, RpHAnimHierarchy* hierarchy,
                                RpSkinPaletteKind kind, uint16_t renderFrame);
// Palette builds since the engine started (counted for tests and benchmarks).
uint32_t RpSkinPaletteBuildCount();
// Forgets the cached request.
void RpSkinPaletteInvalidate();

// Writes the palette of `numNodes` nodes into `palette` without the cache (for tests and tools).
void RpSkinWritePalette(float* palette, RpSkinPaletteKind kind, const RwMatrix* atomicWorld, const RpSkin* skin,
                        RpHAnimHierarchy* hierarchy);
