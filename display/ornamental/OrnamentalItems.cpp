/*
 * Groups the ornamental entity types into batches by effect and draws their instances in instanced
 * calls. The constructor walks the type table, makes the batches, sorts them, and only then
 * prepares each one under its final position. In a frame, Collect has the regions fill m_lists,
 * which is indexed by batch and then by kind, and Render walks the same indices for the passes in
 * its mask. Each list is packed into m_buffer and sent as vertex-shader constants. The lists hold
 * plain pointers into the regions' own storage, so a region must not be rebuilt or destroyed
 * between Collect and the last Render that uses it.
 */
#include "display/ornamental/OrnamentalItems.h"

#include "display/GlobalsBase.h"
#include "display/ModelsProps.h"
#include "display/ResourceManager.h"
#include "logic/interfaces/DisplayEntityProps.h"
#include "logic/interfaces/DisplayTables.h"
#include "platform/devices/d3d9/D3D9.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/ext/Effects.h"
#include "render/ext/Engine.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace ED {

namespace {

// Four registers of four floats: twelve for the matrix rows, four for the colour.
// DrawOrnamentalInstances steps through the buffer by this size, so it has to agree with the size
// of m_buffer.
constexpr uint32_t FloatsPerInstance = 16;
constexpr uint32_t RegistersPerInstance = 4;

// The fourth column of the rows holds the instance's position. The result stays squared because it
// is compared with alphaDistanceSquared, which saves the root.
float SquaredDistance(const RwV3d& from, const SOrnamentalInstance& instance) {
    const float dx = instance.rows[0][3] - from.x;
    const float dy = instance.rows[1][3] - from.y;
    const float dz = instance.rows[2][3] - from.z;
    return dx * dx + dy * dy + dz * dz;
}

bool InFrustum(const RwCamera& camera, const SOrnamentalInstance& instance) {
    RwSphere sphere;
    sphere.center = {instance.rows[0][3], instance.rows[1][3], instance.rows[2][3]};
    sphere.radius = instance.kind->radius;
    return RwCameraFrustumTestSphere(&camera, &sphere) != RwFrustumOutside;
}

void DrawEntries(const SOrnamentalKind& kind, const float* buffer, uint32_t count) {
    D3D9::IDirect3DDevice9* device = RwD3D9GetDevice();
    if (!device || count == 0)
        return;
    // The size is counted in registers, not floats. A full draw of 20 instances takes 80
    // registers, 13 to 92.
    device->SetVertexShaderConstantF(OrnamentalFirstRegister, buffer, count * RegistersPerInstance);
    // The draw below goes straight to the device, so render states still held in the cache have to
    // reach it first.
    RwD3D9FlushStates();
    const SOrnamentalDraw draw = OrnamentalDrawOf(kind, count);
    device->DrawIndexedPrimitive(D3D9::D3DPT_TRIANGLELIST, draw.baseVertex, draw.minIndex, draw.vertexCount,
                                 draw.startIndex, draw.primitiveCount);
}

// Registers the name with the effect manager; 0 for the empty name or without a manager.
uint32_t EffectIdOf(QNRw::IEffects* effects, const std::string& name) {
    if (!effects || name.empty())
        return 0;
    effects->GetHandle(name.c_str());
    return effects->GetIDManager().GetIDByName(name.c_str());
}

bool Matches(const SOrnamentalKind& kind, const std::vector<const SOrnamentalInstance*>& list, uint32_t mask) {
    return (kind.flags & mask) != 0 && !list.empty();
}

}  // namespace

uint32_t DrawOrnamentalInstances(float* buffer, const RwCamera& camera,
                                 const std::vector<const SOrnamentalInstance*>& list, bool alphaTestPass) {
    if (list.empty() || !list.front()->kind)
        return 0;
    const SOrnamentalKind& kind = *list.front()->kind;
    if (kind.copies == 0)
        return 0;
    // The limit applies only in the alpha-test pass; the same kind drawn in another pass ignores
    // its distance.
    const bool distanceLimit = alphaTestPass && (kind.flags & SOrnamentalKind::FlagAlphaDistance);
    RwV3d eye{0.0f, 0.0f, 0.0f};
    if (const RwFrame* frame = RwCameraGetFrame(&camera))
        eye = RwFrameGetWorldMatrix(const_cast<RwFrame*>(frame))->pos;
    RwD3D9SetTexture(kind.texture, 0);
    uint32_t draws = 0;
    uint32_t count = 0;
    for (const SOrnamentalInstance* instance : list) {
        if (instance->brightness == 0)
            continue;
        if (distanceLimit && SquaredDistance(eye, *instance) > kind.alphaDistanceSquared)
            continue;
        if (!InFrustum(camera, *instance))
            continue;
        // The count advances only for instances that pass the tests, so skipped ones leave no gap.
        // With 8 copies and 19 survivors the draws hold 8, 8 and 3 instances. Since copies is at
        // most 20, the buffer cannot overrun.
        float* entry = buffer + count * FloatsPerInstance;
        std::memcpy(entry, &instance->rows[0][0], 12 * sizeof(float));
        std::memcpy(entry + 12, instance->color, 4 * sizeof(float));
        if (++count == kind.copies) {
            DrawEntries(kind, buffer, count);
            ++draws;
            count = 0;
        }
    }
    // The last group is usually smaller than the kind's copies and still needs its draw.
    if (count > 0) {
        DrawEntries(kind, buffer, count);
        ++draws;
    }
    return draws;
}

COrnamentalItems::COrnamentalItems(const SOrnamentalItemsSources& sources) : m_sources(sources) {
    // Entry 0 is a null placeholder that keeps index 0 free to mean "no batch". Every search, sort
    // and loop over the batches therefore has to start at 1.
    m_batches.push_back(nullptr);
    const GGlue::CEntitiesDisplayTable* types = m_sources.types;
    const uint32_t count = types ? static_cast<uint32_t>(types->props.size()) : 0;
    for (uint32_t type = 1; type < count; ++type) {
        const CDisplayEntityProps* record = types->props[type];
        const SModelProps* model = record && m_sources.models ? m_sources.models->Find(record->model) : nullptr;
        if (!model || !model->ornamentalItem)
            continue;
        // Models without an effect name all get id 0 and so share one batch.
        const uint32_t effectId = EffectIdOf(m_sources.effects, model->ornamentalItemEffect);
        auto found = std::find_if(m_batches.begin() + 1, m_batches.end(),
                                  [effectId](const auto& batch) { return batch->effectId == effectId; });
        if (found == m_batches.end()) {
            auto batch = std::make_unique<SOrnamentalBatch>();
            InitOrnamentalBatch(*batch, effectId, m_sources.effects);
            m_batches.push_back(std::move(batch));
            found = m_batches.end() - 1;
        }
        (*found)->entityTypes.push_back(type);
    }
    // Sorting has to come before preparing, because PrepareOrnamentalBatch is given the batch's
    // position and RenderBatch later uses batch.index to find its lists. Being stable, the sort
    // keeps batches of equal key in the order their first entity type appeared.
    std::stable_sort(m_batches.begin() + 1, m_batches.end(),
                     [](const auto& a, const auto& b) { return a->sortKey > b->sortKey; });
    m_lists.resize(m_batches.size());
    for (uint32_t index = 1; index < m_batches.size(); ++index) {
        PrepareOrnamentalBatch(*m_batches[index], index, *this);
        // One list per kind. Regions check their indices against these sizes before appending.
        m_lists[index].resize(m_batches[index]->kinds.size());
    }
}

COrnamentalItems::~COrnamentalItems() = default;

CModel* COrnamentalItems::GetModelOfType(uint32_t entityType) {
    const GGlue::CEntitiesDisplayTable* types = m_sources.types;
    if (!types || !m_sources.resources || entityType >= types->props.size() || !types->props[entityType])
        return nullptr;
    return m_sources.resources->GetModel(types->props[entityType]->model);
}

// Clearing first matters: the lists would otherwise keep last frame's pointers, and each instance
// would be drawn again.
void COrnamentalItems::Collect(const std::vector<IOrnamentalItemsRegion*>& regions) {
    Clear();
    m_active = true;
    for (IOrnamentalItemsRegion* region : regions)
        if (region)
            region->CollectInstances(m_lists);
}

uint32_t COrnamentalItems::Render(uint32_t mask, const RwCamera* camera) {
    if (!camera)
        return 0;
    uint32_t draws = 0;
    for (uint32_t index = 1; index < m_batches.size(); ++index)
        draws += RenderBatch(*m_batches[index], mask, *camera);
    return draws;
}

uint32_t COrnamentalItems::RenderBatch(SOrnamentalBatch& batch, uint32_t mask, const RwCamera& camera) {
    const std::vector<std::vector<const SOrnamentalInstance*>>& lists = m_lists[batch.index];
    const size_t kinds = std::min(batch.kinds.size(), lists.size());
    size_t first = 0;
    // Looks for the first kind with something to draw before beginning the effect, so a batch that
    // is idle in this pass costs no effect or buffer changes.
    while (first < kinds && !Matches(batch.kinds[first], lists[first], mask))
        ++first;
    // A batch that fails to begin is skipped without a matching end.
    if (first == kinds || !BeginOrnamentalBatch(batch))
        return 0;
    const bool alphaTestPass = (mask & SOrnamentalKind::FlagAlphaTest) != 0;
    uint32_t draws = 0;
    for (size_t k = first; k < kinds; ++k)
        if (Matches(batch.kinds[k], lists[k], mask))
            draws += DrawOrnamentalInstances(m_buffer, camera, lists[k], alphaTestPass);
    EndOrnamentalBatch(batch);
    return draws;
}

COrnamentalItems* CreateOrnamentalItems(const CGlobalsBaseEx& globals) {
    QNRw::IEffects* effects = globals.engine ? globals.engine->effects.get() : nullptr;
    if (!effects || effects->UsesFixedFunction())
        return nullptr;
    SOrnamentalItemsSources sources;
    sources.types = static_cast<const GGlue::CEntitiesDisplayTable*>(globals.entityTypeFlagsView);
    sources.models = globals.modelsProps;
    sources.resources = globals.resourceManager;
    sources.effects = effects;
    return new COrnamentalItems(sources);
}

void COrnamentalItems::Clear() {
    m_active = false;
    // Empties only the innermost lists. The outer two levels keep the sizes the constructor gave
    // them, which the regions and RenderBatch index into.
    for (auto& batch : m_lists)
        for (auto& list : batch)
            list.clear();
}

}  // namespace ED
