/*
 * Holds what display entities share: the logic link, the owned model instance, the tint and the
 * turn-driven behaviours. Update compares the turn with the last one seen and sends every
 * behaviour the same kind of call. Derived classes hand their clump over through SetModelInstance,
 * after which SetAlpha and Retint can work on it. The remaining virtual methods are neutral
 * defaults for classes without that feature.
 */
#include "display/Entity.h"

#include "display/EntityBehavior.h"
#include "display/Model.h"
#include "logic/interfaces/EntityDisplay.h"
#include "render/core/RwFrame.h"
#include "render/ext/AtomicEffectData.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"
#include "render/world/sectors/RpWorld.h"

#include <algorithm>
#include <climits>

namespace ED {

namespace {

// Before the first update every turn is a jump.
constexpr int32_t NeverUpdated = INT32_MIN;
constexpr uint8_t AlphaModeMask = 0xC0;
constexpr uint8_t AlphaModeBlended = 0x40;
constexpr float CellSize = 100.0f;

// Callback for RpClumpForAllAtomics, which goes on only while it gets the atomic back. Only the
// two top flag bits change: flags 0xC5 become 0x45 for alpha 128 and 0x05 for alpha 255.
RpAtomic* SetAtomicAlpha(RpAtomic* atomic, void* data) {
    const uint8_t alpha = *static_cast<const uint8_t*>(data);
    if (QNRw::SAtomicEffectData* record = QNRw::GetAtomicEffectData(atomic))
        record->colour[3] = alpha;
    uint8_t& flags = atomic->object.object.flags;
    flags = uint8_t((flags & ~AlphaModeMask) | (alpha < 255 ? AlphaModeBlended : 0));
    return atomic;
}

float Portion(float value, float portion) {
    return value * portion + (1.0f - portion);
}

}  // namespace

void ComputeTerrainTint(float lightPortion, float vertexPortion, const float vertex[3], const float light[3],
                        uint8_t out[3]) {
    for (int i = 0; i < 3; ++i) {
        const float value = Portion(light[i], lightPortion) * Portion(vertex[i], vertexPortion) * 255.0f;
        // A vertex colour above 1 can push the product past 255, so it is clamped before the cast
        // to a byte. Light 0.5 at portion 0.5 with a neutral vertex gives 191.25, stored as 191.
        out[i] = uint8_t(std::clamp(value, 0.0f, 255.0f));
    }
}

CEntity::CEntity() : m_lastTurn(NeverUpdated) {}

CEntity::~CEntity() {
    // Popping one by one fixes the order, which the vector's own destructor does not promise, and
    // the behaviours go while the model instance still exists.
    while (!m_behaviors.empty())
        m_behaviors.pop_back();
    DestroyModelInstance();
}

void* CEntity::CastToIdentifier(uint32_t interfaceId) {
    return interfaceId == ClassId ? this : QN::IObject::CastToIdentifier(interfaceId);
}

void CEntity::Init(const SEntityCreation&) {}

void CEntity::Update(int32_t turn, float gameTime) {
    if (turn == m_lastTurn) {
        for (const auto& behavior : m_behaviors)
            behavior->UpdateFrame(turn, gameTime);
        return;
    }
    // The check for NeverUpdated makes the first update a Resync, whatever turn it starts with.
    const bool next = m_lastTurn != NeverUpdated && turn == m_lastTurn + 1;
    for (const auto& behavior : m_behaviors) {
        if (next)
            behavior->UpdateTurn(turn, gameTime);
        else
            behavior->Resync(turn, gameTime);
    }
    m_lastTurn = turn;
}

bool CEntity::GetSelectionInfo(float&, float&, float&, uint32_t&) {
    return false;
}

RpHAnimHierarchy* CEntity::AttachToNode(int32_t, RwFrame*) {
    return nullptr;
}

void CEntity::DetachFromNode(int32_t, RwFrame*) {}

void CEntity::SetHeightOffset(float) {}

RpHAnimHierarchy* CEntity::GetHierarchy() {
    return nullptr;
}

void CEntity::Place(const EGL::CEntityPlacement&) {}

float CEntity::GetModelHeight() {
    return 0.0f;
}

void CEntity::SetAlpha(uint8_t alpha) {
    m_tint[3] = alpha;
    if (m_clump)
        RpClumpForAllAtomics(m_clump, SetAtomicAlpha, &alpha);
}

// The alpha byte is left alone, as SetAlpha owns it. A position of x 250 falls in cell 2.
void CEntity::Retint() {
    if (!m_clump || !m_model || !(m_model->flags & CModel::FlagTerrainColor))
        return;
    const RwV3d& position = RwFrameGetWorldMatrix(RpClumpGetFrame(m_clump))->pos;
    float vertex[3] = {1.0f, 1.0f, 1.0f};
    float light[3] = {1.0f, 1.0f, 1.0f};
    if (m_context.ground)
        m_context.ground->GetTintSources(int32_t(position.x / CellSize), int32_t(position.y / CellSize), vertex, light);
    uint8_t rgb[3];
    ComputeTerrainTint(m_model->terrainLightPortion, m_model->terrainVertexPortion, vertex, light, rgb);
    // ComputeTerrainTint answers red first while m_tint stores blue first, hence the swapped
    // indices.
    m_tint[0] = rgb[2];
    m_tint[1] = rgb[1];
    m_tint[2] = rgb[0];
}

// A null link keeps the id and model taken from the previous logic entity.
void CEntity::Link(EGL::IEntityDisplay* logic) {
    m_logic = logic;
    if (!logic)
        return;
    EGL::CEntityDisplayIdentity identity;
    logic->GetDisplayIdentity(identity);
    m_entityId = identity.id;
    m_logicModel = identity.model;
}

void CEntity::AddBehavior(std::unique_ptr<IDisplayBehavior> behavior) {
    // Null is dropped here because Update calls through each stored pointer without checking it.
    if (behavior)
        m_behaviors.push_back(std::move(behavior));
}

void CEntity::SetModelInstance(RpClump* clump, CModel* model) {
    // The old instance is destroyed first, so passing the clump already held would leave a
    // dangling pointer.
    DestroyModelInstance();
    m_clump = clump;
    m_model = model;
}

void CEntity::DestroyModelInstance() {
    if (!m_clump)
        return;
    // The clump is taken out of its world before it is destroyed, so the world does not keep a
    // pointer to it.
    if (RpWorld* world = RpClumpGetWorld(m_clump))
        RpWorldRemoveClump(world, m_clump);
    RpClumpDestroy(m_clump);
    m_clump = nullptr;
}

}  // namespace ED
