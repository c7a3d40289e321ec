#pragma once

#include <cstdint>

struct RpClump;
struct RwFrame;
struct RwV3d;

namespace EGL {
class IEffectDisplay;
}

namespace ED {

struct SEffectContext;

// A copy of the model's clump, in no world yet; null for model id 0, without
// resources, or when the model cannot be had.
RpClump* CloneEffectModel(const SEffectContext& context, uint32_t modelId);
// Adds the clump to the context's world, when there is one.
void AddEffectClump(const SEffectContext& context, RpClump* clump);
// Takes the clump out of the world it is in (if any) and destroys it; null does nothing.
void DestroyEffectClump(RpClump* clump);
// Replaces the translation of the frame's matrix.
void MoveFrameTo(RwFrame* frame, const RwV3d& position);
// Stores the ground height in the clump's display data, marked valid.
void SetClumpGroundHeight(RpClump* clump, float height);
// The ground and the surface (the higher of ground and water) under a
// point; 0 without a landscape.
float GroundHeight(const SEffectContext& context, float x, float y);
float SurfaceHeight(const SEffectContext& context, float x, float y);
// The x and y of the logic effect's record.
void EffectPosition(const EGL::IEffectDisplay& logic, float& x, float& y);

}  // namespace ED
