/*
 * Shows one particle model at a node of an entity's model and takes it away again. Attach drops
 * the former effect, records the new request, builds the effect and then either hangs its frame on
 * the node or puts it once on the surface below. Release reads the stored entity, node and
 * placement to undo this, so Attach must call it before overwriting those fields.
 */
#include "display/behaviors/ParticleAttachment.h"

#include "display/Entity.h"
#include "display/behaviors/HierarchyPose.h"
#include "display/effects/EffectParticleSystem.h"
#include "render/core/RwFrame.h"
#include "render/world/hanim/RpHAnim.h"

#include <algorithm>

namespace ED {

namespace {

// The higher of ground and water at x, y; 0 without ground.
float SurfaceHeight(const CEntity& entity, float x, float y) {
    const IEntityGround* ground = entity.GetContext().ground;
    return ground ? std::max(ground->GetTerrainHeight(x, y), ground->GetWaterHeight(x, y)) : 0.0f;
}

}  // namespace

CParticleAttachment::CParticleAttachment() = default;

CParticleAttachment::~CParticleAttachment() {
    Release();
}

void CParticleAttachment::Attach(CEntity& entity, uint32_t modelId, int32_t nodeId, bool worldPlaced) {
    if (m_entity == &entity && m_model == modelId && m_node == nodeId)
        return;
    Release();
    // The request is stored before the node is looked up, so repeating one that found no node
    // returns early above.
    m_entity = &entity;
    m_model = modelId;
    m_node = nodeId;
    m_worldPlaced = worldPlaced;
    RwFrame* node = modelId ? BoundNodeFrame(entity.GetHierarchy(), nodeId) : nullptr;
    if (!node)
        return;
    SEffectContext context;
    context.resources = entity.GetContext().resources;
    context.world = entity.GetContext().world;
    m_effect = std::make_unique<CEffectParticleSystem>(modelId, RwV3d{0.0f, 0.0f, 0.0f}, context);
    RwFrame* frame = m_effect->GetFrame();
    if (!frame)
        return;
    if (worldPlaced) {
        const RwV3d& at = RwFrameGetWorldMatrix(node)->pos;
        const RwV3d place{at.x, at.y, SurfaceHeight(entity, at.x, at.y)};
        RwFrameTranslate(frame, &place, RwCombineReplace);
    } else {
        entity.AttachToNode(nodeId, frame);
    }
}

void CParticleAttachment::Release() {
    // A world-placed frame was never hung on the node, so only the other kind is detached, while
    // m_effect still exists to give its frame.
    if (m_effect && !m_worldPlaced) {
        if (RwFrame* frame = m_effect->GetFrame(); frame && m_entity)
            m_entity->DetachFromNode(m_node, frame);
    }
    m_effect.reset();
    m_model = 0;
    m_node = -1;
}

}  // namespace ED
