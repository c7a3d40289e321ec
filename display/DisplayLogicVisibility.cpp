/*
 * Sorts the atomics of the camera's world into the lists that drawing works from. SortAtomics
 * empties the results of the last walk, fixes the light direction and camera position, then visits
 * the world sectors; SortSector hands their atomics to SortAtomic, which tests them against the
 * frustum. Visible atomics go on to HandleVisibleClump and QueueVisible, while shadow casters
 * beside the view may still reach the shadow queue. The helpers read the walk camera, light
 * direction and pass marks from members, so they depend on SortAtomics having set these first.
 */
#include "display/DisplayLogic.h"

#include "display/Auras.h"
#include "display/Light.h"
#include "display/ModelClumpExtension.h"
#include "display/GlobalsBase.h"
#include "display/RenderOptions.h"
#include "display/RenderSettings.h"

#include "display/GlobalsLogic.h"
#include "display/PassMarks.h"
#include "display/RenderStatistics.h"
#include "render/core/RpGeometry.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/ext/AtomicEffectData.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"
#include "render/world/sectors/RpWorld.h"
#include "render/world/sectors/RpWorldExtensions.h"
#include "render/world/uvanim/RpUVAnim.h"

#include <algorithm>
#include <cmath>

namespace ED {

namespace {

constexpr uint8_t AtomicShadowCaster = 0x02;
constexpr uint8_t AtomicRenderable = 0x04;
constexpr uint8_t AtomicParticles = 0x08;
constexpr uint8_t AtomicUVAnimated = 0x10;
// These two bits form one value: 0 is opaque, 0x40 goes to the blend queue alone, 0x80 to the
// blend and alpha-test queues, and 0xC0 lets the distance decide about alpha test.
constexpr uint8_t AlphaModeMask = 0xC0;
constexpr uint8_t AlphaModeTwoPasses = 0x80;
constexpr uint8_t AlphaModeBoth = 0xC0;
// The Data bits belong to the effect data's flags, not to the atomic's own. The same value means
// different things in the two: 0x10 is DataUnit here but AtomicUVAnimated there.
constexpr uint8_t DataUVAnimDone = 0x01;
constexpr uint8_t DataUnit = 0x10;
constexpr uint8_t DataDecal = 0x20;
constexpr uint8_t AdditiveParticles = 2;
constexpr uint32_t ModelKeptOffLogicList = 0x80;

// Positive means outside the frustum. With normal (1,0,0) and plane distance 50, a point at x = 53
// gives 3, so a sphere of radius 5 around it still reaches inside.
float Distance(const RwFrustumPlane& plane, const RwV3d& point) {
    return plane.plane.normal.x * point.x + plane.plane.normal.y * point.y + plane.plane.normal.z * point.z -
           plane.plane.distance;
}

// True when the point lies beyond one of the five planes after the far one by more than `margin`.
bool BeyondSidePlanes(const RwCamera* camera, const RwV3d& point, float margin) {
    for (int i = 1; i < 6; ++i) {
        if (Distance(camera->frustumPlanes[i], point) > margin)
            return true;
    }
    return false;
}

float FrameHeight(RwFrame* frame) {
    const RwMatrix* matrix = frame ? RwFrameGetWorldMatrix(frame) : nullptr;
    return matrix ? matrix->pos.z : 0.0f;
}

}  // namespace

void CDisplayLogic::ClearQueues() {
    const CGlobalsBaseEx* globals = GetDisplayGlobals();
    m_queueShared.nextGroup = 0;
    m_queueShared.clumpInfo = m_clumpInfo;
    // Without render settings the viewing player of the previous walk stays in place.
    if (globals && globals->renderSettings)
        m_queueShared.viewingPlayer = globals->renderSettings->GetViewingPlayer();
    m_queueShared.smallShadowMap =
        globals && globals->renderOptions && globals->renderOptions->Get(CRenderOptions::ShadowMapSize) == 1;
    for (std::unique_ptr<CRenderQueue>& queue : m_queues)
        queue->Begin();
}

void CDisplayLogic::KeepLightDirection() {
    // The global light's at vector; a light that does not shine down counts as straight down.
    const CGlobalsBaseEx* globals = GetDisplayGlobals();
    const CLight* light = globals ? globals->light : nullptr;
    // The strict test keeps the stored z below zero, which CastsShadowFromOutside needs because it
    // divides by it. A horizontal light therefore also falls back to straight down.
    if (light && light->GetEffectiveDirection()[2] < 0.0f) {
        for (int i = 0; i < 3; ++i)
            m_lightDirection[i] = light->GetEffectiveDirection()[static_cast<size_t>(i)];
        return;
    }
    m_lightDirection[0] = 0.0f;
    m_lightDirection[1] = 0.0f;
    m_lightDirection[2] = -1.0f;
}

void CDisplayLogic::SortAtomics(RwCamera* camera) {
    // Emptying comes before the world check below, so a camera without a world leaves empty lists
    // rather than those of the last walk.
    ClearQueues();
    m_particles[0].clear();
    m_particles[1].clear();
    m_visibleClumps.clear();
    m_uvMaterials.clear();
    if (m_globals)
        m_globals->clumps.clear();
    ++m_passMarker;
    // Starts a fresh set of marks; without it, atomics and clumps marked in the previous walk
    // would be skipped in this one.
    m_clumpMarks->NewPass();
    KeepLightDirection();
    m_walkCamera = camera;
    if (const RwMatrix* matrix = RwFrameGetWorldMatrix(RwCameraGetFrame(camera))) {
        m_cameraPosition[0] = matrix->pos.x;
        m_cameraPosition[1] = matrix->pos.y;
        m_cameraPosition[2] = matrix->pos.z;
    }
    RpWorld* world = RwCameraGetWorld(camera);
    if (!world)
        return;
    RpWorldForAllWorldSectors(
        world,
        [](RpWorldSector* sector, void* data) {
            static_cast<CDisplayLogic*>(data)->SortSector(sector);
            // Returning the sector keeps the iteration going; null would end it early.
            return sector;
        },
        this);
}

void CDisplayLogic::SortSector(RpWorldSector* sector) {
    RwLinkList& ties = sector->collAtomicsInWorldSector;
    for (RwLLLink* link = ties.link.next; link != &ties.link; link = link->next) {
        // The link sits inside the tie that joins sector and atomic, so the tie is recovered from
        // the link's address. In the circular list of the atomic's sectors, next and prev differ
        // once there are two or more entries, so an atomic in a single sector needs no mark.
        auto* atomic = static_cast<RpAtomic*>(RW_LINK_OWNER(link, RpTie, lInSector)->object);
        // An atomic in several sectors is sorted once.
        if (atomic->llWorldSectorsInAtomic.link.next != atomic->llWorldSectorsInAtomic.link.prev &&
            !m_clumpMarks->MarkOnce(atomic))
            continue;
        SortAtomic(atomic);
    }
}

void CDisplayLogic::SortAtomic(RpAtomic* atomic) {
    ++m_statistics->counters[CRenderStatistics::AtomicsInWorld];
    const RwSphere& sphere = *RpAtomicGetWorldBoundingSphere(atomic);
    // An atomic wholly beyond the far plane is dropped here, even as a shadow caster. One that
    // just touches the plane is kept.
    if (Distance(m_walkCamera->frustumPlanes[0], sphere.center) > sphere.radius)
        return;
    SClumpDisplayInfo info;
    if (m_clumpInfo && atomic->clump)
        m_clumpInfo->Get(atomic->clump, info);
    const uint8_t flags = atomic->object.object.flags;
    if (BeyondSidePlanes(m_walkCamera, sphere.center, sphere.radius)) {
        if ((flags & AtomicShadowCaster) && CastsShadowFromOutside(atomic, sphere, info))
            m_queues[ShadowCaster]->Add(atomic);
        return;
    }
    HandleVisibleClump(atomic, info);
    QueueVisible(atomic, info);
    if (flags & AtomicUVAnimated) {
        const QNRw::SAtomicEffectData* data = QNRw::GetAtomicEffectData(atomic);
        if (!data || !(data->flags & DataUVAnimDone))
            AddUVMaterials(atomic);
    }
    // This does not depend on what QueueVisible chose: an atomic that is not renderable, or was
    // left out for its detail mark, can still cast a shadow.
    if (flags & AtomicShadowCaster)
        m_queues[ShadowCaster]->Add(atomic);
}

// Slides the bounding sphere along the light to ground height and tests it there. With centre
// height 10, ground 0 and light (0.8, 0, -0.6), along is about 16.7, so the centre moves about
// 13.3 in x. The radius is divided by 0.6 because a slanting light stretches the shadow; under a
// vertical light it stays unchanged.
bool CDisplayLogic::CastsShadowFromOutside(RpAtomic* atomic, const RwSphere& sphere,
                                           const SClumpDisplayInfo& info) const {
    const float lightZ = m_lightDirection[2];
    if (lightZ >= 0.0f)
        return false;
    const float ground = info.hasGroundHeight
                             ? info.groundHeight
                             : FrameHeight(atomic->clump ? RpClumpGetFrame(atomic->clump) : RpAtomicGetFrame(atomic));
    const float along = (ground - sphere.center.z) / lightZ;
    const RwV3d moved{sphere.center.x + m_lightDirection[0] * along, sphere.center.y + m_lightDirection[1] * along,
                      ground};
    return !BeyondSidePlanes(m_walkCamera, moved, sphere.radius / -lightZ);
}

void CDisplayLogic::HandleVisibleClump(RpAtomic* atomic, const SClumpDisplayInfo& info) {
    RpClump* clump = atomic->clump;
    // A clump is handled at its first visible atomic, so the lists hold it once per walk however
    // many atomics it has.
    if (!clump || !m_clumpMarks->MarkOnce(clump))
        return;
    m_visibleClumps.push_back(clump);
    if (m_globals && !(info.modelFlags & ModelKeptOffLogicList))
        m_globals->clumps.push_back(clump);
    const SClumpDisplayData* display = GetClumpDisplayData(clump);
    CGlobalsBaseEx* globals = GetDisplayGlobals();
    if (display && display->auraCount && globals && globals->auras)
        globals->auras->Add(clump);
    const QNRw::SAtomicEffectData* data = QNRw::GetAtomicEffectData(atomic);
    // Tested on the atomic that brought the clump in, so a clump adds at most one to this counter
    // per walk.
    if (data && (data->flags & DataUnit))
        ++m_statistics->counters[CRenderStatistics::UnitAtomics];
}

void CDisplayLogic::QueueVisible(RpAtomic* atomic, const SClumpDisplayInfo& info) {
    const uint8_t flags = atomic->object.object.flags;
    const QNRw::SAtomicEffectData* data = QNRw::GetAtomicEffectData(atomic);
    if (!(flags & AtomicRenderable)) {
        // An atomic without the renderable bit can still be drawn as a decal; otherwise it enters
        // none of the queues here.
        if (data && (data->flags & DataDecal))
            m_queues[Decal]->Add(atomic);
        return;
    }
    if (flags & AtomicParticles) {
        // List 0 takes the additive particles; list 1 takes the rest, including atomics without
        // effect data.
        m_particles[data && data->dstBlend == AdditiveParticles ? 0 : 1].push_back(atomic);
        return;
    }
    const uint8_t mode = flags & AlphaModeMask;
    if (mode == 0) {
        m_queues[Opaque]->Add(atomic);
        return;
    }
    // The mark's value, 32, is itself compared with the threshold: at the default of 32 the atomic
    // stays, at 31 it is dropped. Opaque atomics and particles have already returned, so the mark
    // does not affect them.
    if ((flags & HighQualityMark) && HighQualityMark > m_detailThreshold)
        return;
    m_queues[AlphaBlend]->Add(atomic);
    bool alphaTest = mode == AlphaModeTwoPasses;
    if (mode == AlphaModeBoth) {
        const RwMatrix* matrix = RwFrameGetWorldMatrix(RpAtomicGetFrame(atomic));
        const float dx = matrix ? matrix->pos.x - m_cameraPosition[0] : 0.0f;
        const float dy = matrix ? matrix->pos.y - m_cameraPosition[1] : 0.0f;
        const float dz = matrix ? matrix->pos.z - m_cameraPosition[2] : 0.0f;
        // The limit is compared with the squared distance, so it must be given squared. An offset
        // of (12, 16, 0) gives 400 and passes a limit of 400; beyond that the atomic is blended
        // without the alpha-test pass.
        alphaTest = dx * dx + dy * dy + dz * dz <= info.onePassDistance;
    }
    if (alphaTest)
        m_queues[AlphaTest]->Add(atomic);
}

void CDisplayLogic::AddUVMaterials(RpAtomic* atomic) {
    const RpGeometry* geometry = atomic->geometry;
    if (!geometry)
        return;
    for (int32_t i = 0; i < geometry->matList.numMaterials; ++i) {
        RpMaterial* material = geometry->matList.materials[i];
        // Atomics may share a material, so the search keeps it from being listed twice. It is
        // linear, which makes the cost grow with the number of animated materials in view.
        if (material && RpUVAnimMaterialIsAnimated(material) &&
            std::find(m_uvMaterials.begin(), m_uvMaterials.end(), material) == m_uvMaterials.end())
            m_uvMaterials.push_back(material);
    }
}

}  // namespace ED
