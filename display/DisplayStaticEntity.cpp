/*
 * Puts an entity's model into the display world and keeps its ground decal. Init does the work in
 * a fixed order: choose and clone the model, store the instance, place it, tint it, add it to the
 * world, lay the decal and pass the player to the atomics. Link, SetType and SetContext supply
 * what Init reads, so they have to come first. Place can be called again later to move the model,
 * while BindLogic copies the logic entity's id and player into the clump's display data.
 */
#include "display/DisplayStaticEntity.h"

#include "display/GlobalsLogic.h"
#include "display/Model.h"
#include "display/decals/TerrainDecals.h"
#include "display/ModelClumpExtension.h"
#include "display/ModelLoad.h"
#include "display/ResourceManager.h"
#include "logic/interfaces/EntityDisplay.h"
#include "logic/interfaces/DisplayEntityProps.h"
#include "render/core/RwFrame.h"
#include "render/ext/AtomicEffectData.h"
#include "render/world/objects/RpClump.h"
#include "render/world/sectors/RpWorld.h"

#include <algorithm>

namespace ED {

namespace {

constexpr float DegreesPerRadian = 57.295776f;

}  // namespace

// An entity holds at most one decal: with m_doodadDecal already set, nothing is created, so the
// earlier pointer is not lost before the destructor releases it.
void CDisplayStaticEntity::LayDoodadDecal(const CModel& model, const EGL::CEntityPlacement& placement) {
    const SDoodadDecalDescription* description = model.GetDoodadDecal();
    CGlobalsLogicEx* logic = GetLogicGlobals();
    if (!description || !logic || !logic->terrainDecals || m_doodadDecal)
        return;
    m_doodadDecal = logic->terrainDecals->CreateAlignedDecal(DecalKindDoodad, placement.x, placement.y, *description);
}

CDisplayStaticEntity::~CDisplayStaticEntity() {
    if (m_doodadDecal)
        m_doodadDecal->Release();
}

// The result is null while the entity has no decal, so a caller has to check it even for a known
// interface id.
void* CDisplayStaticEntity::CastToIdentifier(uint32_t interfaceId) {
    if (interfaceId == DoodadDecalInterface)
        return m_doodadDecal;
    return CEntity::CastToIdentifier(interfaceId);
}

void CDisplayStaticEntity::Init(const SEntityCreation& creation) {
    uint32_t modelId = creation.modelId ? creation.modelId : m_logicModel;
    if (!modelId && GetType())
        modelId = GetType()->model;
    IResourceManager* resources = GetContext().resources;
    CModel* model = resources ? resources->GetModel(modelId) : nullptr;
    if (!model)
        return;
    // Set before Place runs below, because Place reads this flag to choose between ground and
    // water height.
    if (model->flags & CModel::FlagSurfaceHeight)
        m_flags |= FlagSurfaceHeight;
    RpClump* clump = CloneClump(*model);
    if (!clump)
        return;
    // Place and Retint fetch the clump through the entity, so the instance has to be stored before
    // they are called.
    SetModelInstance(clump, model);
    if (SClumpDisplayData* data = GetClumpDisplayData(clump))
        data->entity = this;
    // The display logic then keeps this model's clumps off the logic globals' list.
    if (model->flags & CModel::FlagAlphaBlending)
        model->flags |= CModel::FlagOffLogicList;
    EGL::CEntityPlacement placement;
    EGL::CEntityInfo info;
    if (m_logic) {
        m_logic->GetPlacement(placement);
        m_logic->GetEntityInfo(info);
    }
    Place(placement);
    // Retint reads the clump's world position to find its terrain cell, so it must come after
    // Place.
    Retint();
    if (GetContext().world)
        RpWorldAddClump(GetContext().world, clump);
    LayDoodadDecal(*model, placement);
    uint8_t player = uint8_t(info.player);
    RpClumpForAllAtomics(clump, QNRw::SetAtomicPlayer, &player);
}

// Passing null clears the link but leaves the id and player already written in the display data.
void CDisplayStaticEntity::BindLogic(EGL::IEntityDisplay* logic) {
    m_logic = logic;
    SClumpDisplayData* data = GetClumpDisplayData(GetModelInstance());
    if (!data || !logic)
        return;
    EGL::CEntityInfo info;
    logic->GetEntityInfo(info);
    data->entityId = info.id;
    data->player = uint8_t(info.player);
}

// On false the four outputs are left untouched.
bool CDisplayStaticEntity::GetSelectionInfo(float& x, float& y, float& radius, uint32_t& texture) {
    const CModel* model = GetModel();
    RpClump* clump = GetModelInstance();
    if (!clump || !model)
        return false;
    const RwV3d& position = RwFrameGetWorldMatrix(RpClumpGetFrame(clump))->pos;
    x = position.x + model->selectionOffsetX;
    y = position.y + model->selectionOffsetY;
    radius = model->selectionRadius;
    texture = model->selectionTexture;
    return true;
}

void CDisplayStaticEntity::Place(const EGL::CEntityPlacement& placement) {
    RpClump* clump = GetModelInstance();
    RwFrame* frame = clump ? RpClumpGetFrame(clump) : nullptr;
    if (!frame)
        return;
    const RwV3d up{0.0f, 0.0f, 1.0f};
    // Replace discards the frame's earlier matrix, so repeated calls do not add up. Scale and
    // translation are then concatenated after it; translating before scaling would scale the
    // position as well. An orientation of 1.5708 radians becomes about 90 degrees.
    RwFrameRotate(frame, &up, placement.orientation * DegreesPerRadian, RwCombineReplace);
    if (placement.scale > 0.0f) {
        const RwV3d scale{placement.scale, placement.scale, placement.scale};
        RwFrameScale(frame, &scale, RwCombinePostConcat);
    }
    float height = 0.0f;
    if (const IEntityGround* ground = GetContext().ground) {
        height = ground->GetTerrainHeight(placement.x, placement.y);
        if (m_flags & FlagSurfaceHeight)
            height = std::max(height, ground->GetWaterHeight(placement.x, placement.y));
    }
    // The display data gets the height without m_heightOffset. With ground at 12, water at 15,
    // FlagSurfaceHeight set and an offset of 2, it stores 15 and the model stands at 17.
    if (SClumpDisplayData* data = GetClumpDisplayData(clump)) {
        data->groundHeight = height;
        data->flags |= SClumpDisplayData::FlagGroundHeight;
        data->placement = uint8_t(placement.numberOfAuras);
    }
    const RwV3d position{placement.x, placement.y, height + m_heightOffset};
    RwFrameTranslate(frame, &position, RwCombinePostConcat);
}

float CDisplayStaticEntity::GetModelHeight() {
    return GetModel() ? GetModel()->height : 0.0f;
}

// The layers are cleared after the base Init, so a repeated Init also starts with empty ones.
void CDisplayWaterfall::Init(const SEntityCreation& creation) {
    CDisplayStaticEntity::Init(creation);
    std::fill(std::begin(m_layers), std::end(m_layers), nullptr);
}

}  // namespace ED
