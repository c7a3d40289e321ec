/*
 * Helpers the display effects share to clone a model's clump, put it into the display world, move
 * it and take it down again. An effect clones first, places the frame, then adds the clump, and
 * hands it to DestroyEffectClump at its end. The height queries and EffectPosition supply
 * coordinates for the placing. A context without resources, world or landscape is tolerated.
 */
#include "display/effects/EffectClump.h"

#include "display/Landscape.h"
#include "display/ModelClumpExtension.h"
#include "display/ModelLoad.h"
#include "display/ResourceManager.h"
#include "display/effects/Effect.h"
#include "logic/interfaces/EffectDisplay.h"
#include "render/core/RwFrame.h"
#include "render/core/RwMatrix.h"
#include "render/world/objects/RpClump.h"
#include "render/world/sectors/RpWorld.h"

namespace ED {

RpClump* CloneEffectModel(const SEffectContext& context, uint32_t modelId) {
    if (modelId == 0 || !context.resources)
        return nullptr;
    const CModel* model = context.resources->GetModel(modelId);
    return model ? CloneClump(*model) : nullptr;
}

void AddEffectClump(const SEffectContext& context, RpClump* clump) {
    if (clump && context.world)
        RpWorldAddClump(context.world, clump);
}

void DestroyEffectClump(RpClump* clump) {
    if (!clump)
        return;
    // The world must let go of the clump before it is destroyed, or it would keep a pointer to
    // freed memory. A clump that was never added has no world and skips this.
    if (RpWorld* world = RpClumpGetWorld(clump))
        RpWorldRemoveClump(world, clump);
    // An effect hung on another model's node leaves that hierarchy first, so
    // the model never walks a freed frame (its owner may be past detaching).
    if (RwFrame* frame = RpClumpGetFrame(clump))
        RwFrameRemoveChild(frame);
    RpClumpDestroy(clump);
}

void MoveFrameTo(RwFrame* frame, const RwV3d& position) {
    if (!frame)
        return;
    frame->modelling.pos = position;
    // The position was written straight into the matrix, so the matrix flags have to be
    // recomputed, and the frame marked dirty, before the world matrices follow.
    RwMatrixUpdate(&frame->modelling);
    RwFrameMarkDirty(frame);
}

void SetClumpGroundHeight(RpClump* clump, float height) {
    if (SClumpDisplayData* data = GetClumpDisplayData(clump)) {
        data->groundHeight = height;
        data->flags |= SClumpDisplayData::FlagGroundHeight;
    }
}

float GroundHeight(const SEffectContext& context, float x, float y) {
    return context.landscape ? context.landscape->GetTerrainHeight(x, y) : 0.0f;
}

float SurfaceHeight(const SEffectContext& context, float x, float y) {
    return context.landscape ? context.landscape->GetSurfaceHeight(x, y) : 0.0f;
}

void EffectPosition(const EGL::IEffectDisplay& logic, float& x, float& y) {
    // The turn and duration only fill the call's parameters and are dropped.
    uint32_t startTurn = 0;
    int32_t duration = 0;
    EGL::C2DVector position;
    logic.GetDisplayTimeAndPosition(startTurn, duration, position);
    x = position.x;
    y = position.y;
}

}  // namespace ED
