/*
 * Hangs a copy of a model's atomic below a node's frame and takes it down again, and picks which
 * banner model to show. Attach releases the old copy before building the new one, so at most one
 * is held at a time.
 */
#include "display/behaviors/NodeModelAttachment.h"

#include "core/IDManagerGroups.h"
#include "display/Entity.h"
#include "display/GameGlobals.h"
#include "display/Model.h"
#include "display/ResourceManager.h"
#include "display/behaviors/HierarchyPose.h"
#include "logic/interfaces/EntityDisplay.h"
#include "render/core/RwFrame.h"
#include "render/ext/AtomicEffectData.h"
#include "render/world/hanim/RpHAnim.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/sectors/RpWorld.h"

namespace ED {

namespace {

constexpr uint8_t AtomicShadowCaster = 0x02;

}  // namespace

CNodeModelAttachment::~CNodeModelAttachment() {
    Release();
}

void CNodeModelAttachment::Attach(CEntity& entity, uint32_t modelId, int32_t nodeId) {
    if (m_model == modelId && m_node == nodeId)
        return;
    Release();
    // The request is stored before anything can fail, so a model or node that is not found is not
    // looked up again on each call with the same pair.
    m_model = modelId;
    m_node = nodeId;
    IResourceManager* resources = entity.GetContext().resources;
    CModel* model = modelId && resources ? resources->GetModel(modelId) : nullptr;
    RwFrame* node = model && model->firstAtomic ? BoundNodeFrame(entity.GetHierarchy(), nodeId) : nullptr;
    if (!node)
        return;
    RpAtomic* atomic = AtomicClone(model->firstAtomic);
    RwFrame* frame = atomic ? RwFrameCreate() : nullptr;
    // Either both the atomic and its frame are kept or neither is.
    if (!frame) {
        if (atomic)
            RpAtomicDestroy(atomic);
        return;
    }
    m_atomic = atomic;
    m_frame = frame;
    // The flag is cleared on the copy, so the shared model keeps its own shadow setting.
    if (entity.GetModel() && (entity.GetModel()->flags & CModel::FlagNoShadow))
        m_atomic->object.object.flags &= uint8_t(~AtomicShadowCaster);
    EGL::CEntityInfo info;
    if (EGL::IEntityDisplay* logic = entity.GetLogic())
        logic->GetEntityInfo(info);
    uint8_t player = uint8_t(info.player);
    QNRw::SetAtomicPlayer(m_atomic, &player);
    RpAtomicSetFrame(m_atomic, m_frame);
    RwFrameAddChild(node, m_frame);
    if (RpWorld* world = entity.GetContext().world)
        RpWorldAddAtomic(world, m_atomic);
}

void CNodeModelAttachment::Release() {
    if (m_atomic) {
        // The atomic has to leave its world before it is destroyed, or the world would still refer
        // to it.
        if (RpWorld* world = RpAtomicGetWorld(m_atomic))
            RpWorldRemoveAtomic(world, m_atomic);
        RpAtomicDestroy(m_atomic);
    }
    // Destroying the frame takes it off the node.
    if (m_frame)
        RwFrameDestroy(m_frame);
    m_atomic = nullptr;
    m_frame = nullptr;
    // Resetting the pair lets a later Attach of the same model and node build it afresh.
    m_model = 0;
    m_node = -1;
}

int32_t BannerStatus(int32_t count, int32_t limit) {
    if (count <= 0)
        return 1;
    // With a limit of 10, a count of 4 gives 2 and a count of 10 gives 3.
    return count < limit ? 2 : 3;
}

uint32_t BannerModel(uint32_t banner, int32_t status) {
    const GD::CGlobalsBase* globals = GD::GetGameGlobals();
    const auto* table = globals ? static_cast<const QN::IIDGroups*>(globals->GetEntitiesDisplayView()) : nullptr;
    return table ? table->GetValue(banner, static_cast<uint32_t>(status)) : 0;
}

}  // namespace ED
