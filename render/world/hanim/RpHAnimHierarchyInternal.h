#pragma once

#include "render/world/hanim/RpHAnim.h"

#include <cstdint>

// Shared by the hierarchy functions and the plug-in's frame extension.
namespace RpHAnimInternal {

// The extension of a frame; null before the plug-in is attached.
RpHAnimFrameExtension* Extension(RwFrame* frame);
// A cleared record from the engine's free list; null when it cannot grow.
RpHAnimHierarchy* TakeRecord();
void GiveBack(RpHAnimHierarchy* hierarchy);
// True when the node flags never keep more than `depth` pushed parents.
bool NestingFits(const RpHAnimNodeInfo* nodes, int32_t count, int32_t depth);

}  // namespace RpHAnimInternal
