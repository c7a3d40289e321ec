/*
 * Runs a display frame in two calls. Update works out the game time step, syncs the frames and
 * finds the visible regions; Render then goes through steps numbered 1 to 30. RenderBegin clears
 * the image, draws the sky and opens the display camera's update, RenderPasses draws from the
 * sorted queues and the regions, and EndFrame closes the update and empties the queues. The shadow
 * map and the ice reflections draw with other cameras, so they close the display camera's update
 * and open it again. Most steps read the display globals afresh and skip what is missing there.
 */
#include "display/DisplayLogic.h"

#include "display/Auras.h"
#include "display/CameraEx.h"
#include "display/CommandAcknowledgements.h"
#include "display/GlobalsBase.h"
#include "display/GlobalsLogic.h"
#include "display/Landscape.h"
#include "display/LandscapeRegions.h"
#include "display/Light.h"
#include "display/ModelClumpExtension.h"
#include "display/ModelLoad.h"
#include "display/OcclusionEffect.h"
#include "display/PassMarks.h"
#include "display/RenderStatistics.h"
#include "display/RenderOptions.h"
#include "display/RenderSettings.h"
#include "display/ResourceManager.h"
#include "display/SkyBox.h"
#include "display/SelectionList.h"
#include "display/Synchronizer.h"
#include "display/decals/TerrainDecals.h"
#include "display/shadow/ShadowMap.h"
#include "display/effects/DebugVisualization.h"
#include "display/effects/VisibleEffectManager.h"
#include "display/ornamental/OrnamentalItems.h"
#include "display/VisibleEntityManager.h"
#include "display/AnimatedWaterTextures.h"
#include "display/terrain/WaterRenderResources.h"
#include "display/water/WaterIceReflections.h"
#include "display/water/WaterRegion.h"
#include "display/water/WaterShoreWaves.h"
#include "render/ext/Effect.h"
#include "logic/interfaces/TerrainDisplay.h"
#include "platform/devices/d3d9/Types.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/core/RwRaster.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/ext/Effects.h"
#include "render/ext/Engine.h"
#include "render/ext/FrameCounter.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"
#include "render/world/objects/RpLight.h"
#include "render/world/particles/RpPrtStd.h"
#include "render/world/sectors/RpWorld.h"
#include "render/world/uvanim/RpUVAnim.h"

#include <algorithm>
#include <array>
#include <bit>
#include <iterator>
#include <cmath>
#include <set>

namespace ED {

namespace {

using Phase = CRenderStatistics::EPhase;
using namespace D3D9;

// One step of a 24-bit depth buffer: 1 / 16777216 = 5.960465e-8.
constexpr float DepthUnit24 = 5.960465e-8f;
constexpr float ParticleStepCap = 0.1f;
// Together with the greater-than compare of SetBlendAndDepthStates, pixels with an alpha of 161 to
// 255 pass.
constexpr uint32_t ObjectAlphaRef = 160;
// Given to the object queues while the occlusion effect is off, and to the ice reflection whatever
// the option says.
constexpr uint32_t QueueFlagsWithoutOcclusion = 0x500;
constexpr uint32_t QueueFlagDepthEqualPass = 0x200;
constexpr uint32_t AllPasses = 0xFFFFFFFF;
constexpr D3DCOLOR ParticleFogColor = 0xFF000000;
constexpr int32_t SelectionDecals = 2;

// Counted in units of DepthUnit24. ComputeDepthBias reads them each frame, so a change made
// through SetDepthBias32 shows from the next frame's step 8 on, unless the depth buffer has 16
// bits.
float g_depthBias32[2] = {-4.0f, -4.0f};

// A step from the last time: 0 without a last time or when time went back.
float StepFrom(float& last, float now) {
    // The new time is stored even when time went back, so the following step counts from there:
    // after a start at 0, the times 5, 5.5, 3 and 3.25 give the steps 0, 0.5, 0 and 0.25.
    const float step = last > 0.0f && now - last >= 0.0f ? now - last : 0.0f;
    last = now;
    return step;
}

void SetState(uint32_t state, uint32_t value) {
    RwD3D9SetRenderStateCached(state, value);
}

// Alpha test greater than 0, blending source alpha over the rest, depth test and writes less-or-equal.
void SetBlendAndDepthStates() {
    // Blending itself stays off here; the two factors only take effect once a pass turns it on, as
    // RenderDecals does. With a reference of 0, the alpha test drops just the fully transparent
    // pixels.
    SetState(D3DRS_ALPHABLENDENABLE, 0);
    SetState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    SetState(D3DRS_ALPHAREF, 0);
    SetState(D3DRS_ALPHATESTENABLE, 1);
    SetState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    SetState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

void SetDepthStates() {
    SetState(D3DRS_ZENABLE, 1);
    SetState(D3DRS_ZWRITEENABLE, 1);
    SetState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
}

// The display's light, or its starting values (ambient 0.3, diffuse 1,
// shining along (1, 0, -1)) without one: without a light the effects draw
// black. `ambient` replaces the light's ambient colour when given.
void SetGlobalLight(QNRw::IEffects& effects, const CLight* light, const float* ambient = nullptr) {
    static constexpr float Ambient[4] = {0.3f, 0.3f, 0.3f, 0.3f};
    static constexpr float Diffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // The direction (1, 0, -1) brought to length 1: 1 / sqrt(2) = 0.70710678.
    static constexpr float Direction[3] = {0.70710678f, 0.0f, -0.70710678f};
    if (light)
        effects.SetGlobalLight(ambient ? ambient : light->GetAmbient().data(), light->GetDiffuse().data(),
                               light->GetEffectiveDirection().data());
    else
        effects.SetGlobalLight(ambient ? ambient : Ambient, Diffuse, Direction);
}

// The sky model's placement: centred over the landscape, its x and y scaled
// by the landscape's size / 1000, its z by their mean, raised by the sky-box height.
RwMatrix SkyPlacement(float width, float depth, float height) {
    // A landscape of 2000 x 1000 gives the scales 2, 1 and 1.5 and the centre (1000, 500). The
    // flags start at 0, so the scaled matrix is not taken for a plain rotation.
    RwMatrix placement{};
    const float scaleZ = (width + depth) * 0.5f * 0.001f;
    placement.right = {width * 0.001f, 0.0f, 0.0f};
    placement.up = {0.0f, depth * 0.001f, 0.0f};
    placement.at = {0.0f, 0.0f, scaleZ};
    placement.pos = {width * 0.5f, depth * 0.5f, height};
    return placement;
}

QNRw::IEffects* Effects(const CGlobalsBaseEx* globals) {
    return globals && globals->engine ? globals->engine->effects.get() : nullptr;
}

// The landscape regions when both they and the grid they fill exist.
CLandscapeRegions* Regions(const CGlobalsLogicEx* logic, const CGlobalsBaseEx* globals) {
    // A result other than null also promises that the visible region grid exists; Update and
    // RenderPasses dereference the grid on the strength of it.
    return logic && globals && globals->visibleRegionGrid ? logic->landscapeRegions : nullptr;
}

// The height of the first visible water of a frozen type: the level its
// reflection mirrors at. False when no visible region holds that type.
bool FrozenWaterLevel(const CLandscapeRegions& regions, const CVisibleRegionGrid& visible, int32_t type,
                      float& level) {
    for (const CVisibleRegionGrid::SEntry& entry : visible.GetEntries()) {
        // The cast gives null both for a missing water region and for one of another class; such a
        // region is passed over.
        const auto* water = dynamic_cast<const CWaterRegion*>(regions.GetWaterRegion(entry.regionX, entry.regionY));
        if (!water)
            continue;
        for (const CWaterRegion::SGroup& group : water->GetGroups())
            if (group.type == type) {
                // One level stands for the whole type: groups of the same type at other heights
                // are not looked at.
                level = static_cast<float>(group.height);
                return true;
            }
    }
    return false;
}

// The visible regions holding water of a frozen type.
uint32_t CountIceRegions(const CLandscapeRegions& regions, const CVisibleRegionGrid& visible,
                         const std::set<int32_t>& frozen) {
    uint32_t count = 0;
    for (const CVisibleRegionGrid::SEntry& entry : visible.GetEntries()) {
        const auto* water = dynamic_cast<const CWaterRegion*>(regions.GetWaterRegion(entry.regionX, entry.regionY));
        if (!water)
            continue;
        for (const CWaterRegion::SGroup& group : water->GetGroups())
            if (frozen.count(group.type)) {
                ++count;
                // Regions are counted, not groups: without the break, a region with two frozen
                // types would count twice.
                break;
            }
    }
    return count;
}

// Adds the cycles since the timer's last mark to the phase, for the summary and for this frame.
void MarkPhase(CRenderStatistics& statistics, ECore::CTimer& timer, Phase phase) {
    timer.Update64Split(statistics.phases[phase], statistics.framePhases[phase]);
}

// A frame matrix mirrored at the horizontal plane z = level.
RwMatrix MirroredAt(const RwMatrix& matrix, float level) {
    // With the water at 10, a camera at z = 25 goes to 2 x 10 - 25 = -5, as far below the level as
    // it was above. Turning the z of all three axes also swaps the handedness, so the matrix is no
    // longer a rotation and its flags must not claim so.
    RwMatrix mirrored = matrix;
    mirrored.right.z = -matrix.right.z;
    mirrored.up.z = -matrix.up.z;
    mirrored.at.z = -matrix.at.z;
    mirrored.pos.z = 2.0f * level - matrix.pos.z;
    mirrored.flags = 0;
    return mirrored;
}

// The reflection camera takes the display camera's view.
void CopyView(RwCamera& to, const RwCamera& from) {
    // Only the lens is copied. Where the camera stands is a matter of its frame, which
    // RenderReflection sets to the mirrored matrix.
    RwCameraSetNearClipPlane(&to, from.nearPlane);
    RwCameraSetFarClipPlane(&to, from.farPlane);
    to.fogPlane = from.fogPlane;
    RwCameraSetProjection(&to, from.projectionType);
    RwCameraSetViewOffset(&to, &from.viewOffset);
    RwCameraSetViewWindow(&to, &from.viewWindow);
}

// The ornamental items' passes: the display camera draws the kinds of the mask.
constexpr uint32_t OrnamentalOpaque = 0x10;
constexpr uint32_t OrnamentalAlphaTest = 0x20;
constexpr uint32_t OrnamentalAlphaBlend = 0x40;

// Counts the batches' draw calls into the statistics.
void RenderOrnamental(const CGlobalsBaseEx& globals, uint32_t mask, CRenderStatistics& statistics) {
    if (globals.ornamentalItems && globals.cameraEx)
        statistics.counters[CRenderStatistics::OrnamentalDraws] +=
            globals.ornamentalItems->Render(mask, globals.cameraEx->GetEngineCamera());
}

}  // namespace

void SetDepthBias32(float first, float second) {
    g_depthBias32[0] = first;
    g_depthBias32[1] = second;
}

void GetDepthBias32(float& first, float& second) {
    first = g_depthBias32[0];
    second = g_depthBias32[1];
}

IDisplayLogic* CreateDisplayLogic(const SDisplayLogicInit& init) {
    return new CDisplayLogic(init);
}

CDisplayLogic::CDisplayLogic(const SDisplayLogicInit& init)
    : IDisplayLogic(init.engineLogic), m_statistics(std::make_unique<CRenderStatistics>()),
      m_clumpInfo(&GetClumpExtensionInfo()), m_clumpMarks(std::make_unique<CPassMarks>()) {
    // The queues get the effects that the display globals hold at this moment, or null when there
    // are none, so the globals should be in place before this object is made.
    QNRw::IEffects* effects = Effects(GetDisplayGlobals());
    for (std::unique_ptr<CRenderQueue>& queue : m_queues)
        queue = std::make_unique<CRenderQueue>(effects, &m_queueShared);
    // Room for the first frames and not a limit: the lists grow beyond it when more is seen.
    m_particles[0].reserve(64);
    m_particles[1].reserve(64);
    m_visibleClumps.reserve(256);
    m_uvMaterials.reserve(64);
    // Without engine logic the logic globals stay null, which is why the methods test m_globals
    // before each use.
    if (init.engineLogic)
        m_globals = std::make_unique<CGlobalsLogicEx>(*init.engineLogic);
}

CDisplayLogic::~CDisplayLogic() {
    // Freed in the body, so that all other members still exist while the logic globals go.
    m_globals.reset();
}

std::string CDisplayLogic::GetStatisticsText() const {
    return m_statistics->GetText();
}

void CDisplayLogic::MakeStatisticsSummary() {
    m_statistics->MakeSummary();
}

void CDisplayLogic::LogStatisticsHistory() {
    m_statistics->LogHistory();
}

// The observer hears the step numbers in rising order, as far as the frame gets; a frame without a
// camera reports none. Null ends the calls. `data` is handed back untouched and must stay valid
// while the observer is set.
void CDisplayLogic::SetStepObserver(void (*observer)(void*, int32_t), void* data) {
    m_stepObserver = observer;
    m_stepObserverData = data;
}

void CDisplayLogic::Step(int32_t step) {
    if (m_stepObserver)
        m_stepObserver(m_stepObserverData, step);
}

void CDisplayLogic::Update(int32_t turn, float gameTime, float realTime) {
    // A new frame: its phase times start from 0.
    std::fill(std::begin(m_statistics->framePhases), std::end(m_statistics->framePhases), 0);
    // A timer of its own, because the statistics' frame timer measures Render and is started
    // there.
    ECore::CTimer timer;
    timer.Reset();
    ++FrameCounter;
    m_gameTimeStep = StepFrom(m_lastGameTime, gameTime);
    m_lastRealTime = realTime;
    // The visible entities may go after this; the frame's walk lists what it sees again.
    // A frame that is not drawn (minimised window, failed reset) leaves the list empty.
    if (m_globals)
        m_globals->clumps.clear();
    CGlobalsBaseEx* globals = GetDisplayGlobals();
    if (globals && globals->engine) {
        // The region visibility below works from the camera's view, so at least that view has to
        // be brought up to date, even while the full sync is held back by m_framesSeen.
        RwCamera* camera = globals->cameraEx ? globals->cameraEx->GetEngineCamera() : nullptr;
        if (m_framesSeen)
            RwFrameSyncDirty();
        else if (camera)
            RwCameraSyncView(camera);
    }
    MarkPhase(*m_statistics, timer, Phase::PhaseFrameSync);
    if (globals && globals->renderSettings)
        globals->renderSettings->UpdateGfxSets(gameTime, m_gameTimeStep);
    if (CLandscapeRegions* regions = Regions(m_globals.get(), globals)) {
        // Changes go in first, so the visibility is worked out from the regions as they are now.
        regions->UpdateChanges();
        regions->ComputeVisibility(*globals->visibleRegionGrid,
                                   globals->cameraEx ? globals->cameraEx->GetEngineCamera() : nullptr);
    }
    MarkPhase(*m_statistics, timer, Phase::PhaseRegionVisibility);
    // The shore waves and the command acknowledgements run on real time and go on while game time
    // stands still; the visible effects below run on game time.
    if (globals && globals->waterShoreWaves)
        globals->waterShoreWaves->SetTime(realTime);
    if (globals && globals->commandAcknowledgements)
        globals->commandAcknowledgements->Update(realTime);
    // The visible entities and selection decals update in the game display,
    // after this.
    if (m_globals && m_globals->visibleEffects)
        m_globals->visibleEffects->Update(turn, gameTime);
    MarkPhase(*m_statistics, timer, Phase::PhaseUpdateRest);
}

// The camera test here is what lets the later steps use globals.cameraEx without a test of their
// own. A frame whose RenderBegin fails draws no passes and adds nothing to the statistics'
// history.
void CDisplayLogic::Render(float time, IDisplayRenderCallbacks* callbacks) {
    CGlobalsBaseEx* globals = GetDisplayGlobals();
    RwCamera* camera = globals && globals->cameraEx ? globals->cameraEx->GetEngineCamera() : nullptr;
    if (!camera)
        return;
    m_statistics->frameTimer.Reset();
    if (RenderBegin(camera))
        RenderPasses(camera, time, callbacks);
}

// Steps 1-7: false when the camera update cannot begin.
bool CDisplayLogic::RenderBegin(RwCamera* camera) {
    CGlobalsBaseEx& globals = *GetDisplayGlobals();
    Step(1);
    ++m_renderFrame;
    if (const RwMatrix* matrix = RwFrameGetWorldMatrix(RwCameraGetFrame(camera))) {
        m_cameraPosition[0] = matrix->pos.x;
        m_cameraPosition[1] = matrix->pos.y;
        m_cameraPosition[2] = matrix->pos.z;
    }
    Step(2);
    Step(3);
    // Only the option value 1 brings the threshold into use; any other value, or no options at
    // all, gives 0.
    m_detailThreshold =
        globals.renderOptions && globals.renderOptions->Get(CRenderOptions::OrnamentalDetail) == 1 ? DetailThreshold : 0;
    Step(4);
    // Entities move between Update and Render, so the frames are synced once more before anything
    // is drawn.
    RwFrameSyncDirty();
    // Step 27 then draws no auras left over from the last frame.
    if (globals.auras)
        globals.auras->Clear();
    if (QNRw::IEffects* effects = Effects(&globals)) {
        effects->ApplyChangedOptions();
        if (const uint32_t id = effects->GetIDManager().GetIDByName("OrnamentalItemMovementHorizontal"))
            effects->GetHandleAt(id).Get();
    }
    Step(5);
    // The image is cleared once for the whole frame, before the sky: the sky's update and the main
    // update both draw into it, and a second clear would wipe the sky.
    globals.cameraEx->Clear();
    QNRw::ResetFixedFunctionStates();
    Step(6);
    const CRenderSettingsEx* settings = globals.renderSettings;
    if (!(settings && settings->IsSet(SwitchSkyOff)) && !RenderSky(camera))
        return false;
    Step(7);
    // The update opened here stays open for the passes until EndFrame. A step that draws with
    // another camera has to close it and open it again.
    return globals.cameraEx->BeginUpdate();
}

// Step 6: the current sky model around the landscape, unlit (white ambient)
// and behind everything (no depth test or writes, no fog). False only when
// the camera's update cannot begin.
bool CDisplayLogic::RenderSky(RwCamera* camera) {
    CGlobalsBaseEx& globals = *GetDisplayGlobals();
    const CLandscape* landscape = m_globals ? m_globals->landscapeDisplay : nullptr;
    if (!globals.skyBox || !globals.resourceManager || !landscape)
        return true;
    RpClump* sky = globals.resourceManager->GetClumpOfModel(globals.skyBox->GetCurrentModel());
    if (!sky || !RpClumpGetFrame(sky))
        return true;
    const float width = landscape->GetWorldWidth(), depth = landscape->GetWorldDepth();
    const float height = globals.renderSettings ? globals.renderSettings->GetSkyBoxHeight() : 0.0f;
    const RwMatrix placement = SkyPlacement(width, depth, height);
    // The model's frame still holds the placement of the last frame, so the matrix is replaced and
    // not combined.
    RwFrameTransform(RpClumpGetFrame(sky), &placement, RwCombineReplace);
    RwFrameSyncDirty();

    // The same camera draws the passes afterwards, so its own clip planes are kept here and put
    // back whether or not the update began.
    const float nearPlane = camera->nearPlane, farPlane = camera->farPlane;
    RwCameraSetNearClipPlane(camera, SkyNearPlane);
    RwCameraSetFarClipPlane(camera, SkyFarPlane(width, depth, height));
    const bool begun = globals.cameraEx->BeginUpdate();
    if (begun) {
        static constexpr float White[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        static constexpr RwRGBAReal WhiteReal{1.0f, 1.0f, 1.0f, 1.0f};
        QNRw::IEffects* effects = Effects(&globals);
        CLight* light = globals.light;
        if (effects) {
            effects->SetCameraMatrices();
            // The white ambient has to reach both the effects' light and the engine's ambient
            // light object. Both get the display light's own colour back before the update ends,
            // or the whole scene would be drawn with white ambient.
            SetGlobalLight(*effects, light, White);
            effects->ApplyFixedFunctionLighting();
        }
        if (light && light->GetAmbientLight())
            RpLightSetColor(light->GetAmbientLight(), &WhiteReal);
        // Without depth writes the sky leaves nothing in the depth buffer, so everything drawn
        // later covers it at any distance.
        SetState(D3DRS_ZENABLE, 0);
        SetState(D3DRS_ZWRITEENABLE, 0);
        SetState(D3DRS_FOGENABLE, 0);
        RpClumpRender(sky);
        // The depth states are put back here, but the fog is not: SetCameraAndFog settles it at
        // step 9.
        SetState(D3DRS_ZENABLE, 1);
        SetState(D3DRS_ZWRITEENABLE, 1);
        if (light && light->GetAmbientLight()) {
            const std::array<float, 4>& a = light->GetAmbient();
            const RwRGBAReal ambient{a[0], a[1], a[2], a[3]};
            RpLightSetColor(light->GetAmbientLight(), &ambient);
        }
        if (effects) {
            SetGlobalLight(*effects, light);
            effects->ApplyFixedFunctionLighting();
        }
        globals.cameraEx->EndUpdate();
    }
    RwCameraSetNearClipPlane(camera, nearPlane);
    RwCameraSetFarClipPlane(camera, farPlane);
    return begun;
}

// For a landscape of 2000 x 1000 and a sky height of -100 this is 3000 x 1.5 + 100 = 4600 plus the
// near plane. The absolute value lets a lowered sky widen the range as much as a raised one.
float CDisplayLogic::SkyFarPlane(float width, float depth, float height) {
    // Past the far side of the scaled model (its corners lie within 1000 units of its centre).
    return (width + depth) * 1.5f + std::fabs(height) + SkyNearPlane;
}

// Fills bias, slope scale, second bias and second slope scale, in the order in which
// SetSharedParameters hands them on. Negative values bring the surface nearer to the viewer.
void CDisplayLogic::ComputeDepthBias(bool depth16, float out[4]) {
    if (depth16) {
        // Four steps of a 16-bit depth buffer: -4 / 65535 = -6.103609e-5. The second pair is 0,
        // and the values of SetDepthBias32 play no part.
        out[0] = -6.103609e-5f;
        out[1] = -2.3842222e-7f;
        out[2] = out[3] = 0.0f;
        return;
    }
    // With the starting value of -4 this is -4 x 5.960465e-8 = -2.384186e-7. The last slope scale
    // below is a quarter of a depth unit.
    out[0] = g_depthBias32[0] * DepthUnit24;
    out[1] = -DepthUnit24;
    out[2] = g_depthBias32[1] * DepthUnit24;
    out[3] = -1.4901163e-8f;
}

void CDisplayLogic::SetSharedParameters(RwCamera* camera, float time) {
    const CGlobalsBaseEx& globals = *GetDisplayGlobals();
    // A camera without a depth buffer gets the 24-bit values.
    ComputeDepthBias(camera->zBuffer && camera->zBuffer->depth == 16, m_depthBias);
    QNRw::IEffects* effects = Effects(&globals);
    if (!effects)
        return;
    const CRenderSettingsEx* settings = globals.renderSettings;
    const QNRw::CEffect* shared = effects->GetSharedEffectObject();
    // The two arrays run in parallel: values[i] goes to the parameter order[i]. A new parameter
    // needs an entry at the same place in both and a higher count in the loop.
    const float values[7] = {m_depthBias[0], m_depthBias[1], m_depthBias[2], m_depthBias[3],
                             settings ? settings->GetIceStatusClamped() : 0.0f,
                             settings ? settings->GetSnowStatusClamped() : 0.0f, time};
    const QNRw::IEffects::FloatParam order[7] = {
        QNRw::IEffects::DepthBias,  QNRw::IEffects::SlopeScaleDepthBias, QNRw::IEffects::DepthBiasEx,
        QNRw::IEffects::SlopeScaleDepthBiasEx, QNRw::IEffects::IceStatus, QNRw::IEffects::SnowStatus,
        QNRw::IEffects::Time};
    for (int i = 0; i < 7; ++i)
        effects->GetFloatParam(order[i]).Set(shared, values[i]);
}

void CDisplayLogic::SetCameraAndFog() {
    const CGlobalsBaseEx& globals = *GetDisplayGlobals();
    QNRw::IEffects* effects = Effects(&globals);
    if (effects) {
        // When the sky was drawn, the effects still hold matrices made with its clip planes; the
        // display camera has its own planes back by now, so they are set again.
        effects->SetCameraMatrices();
        SetGlobalLight(*effects, globals.light);
    }
    const CRenderSettingsEx* settings = globals.renderSettings;
    if (!settings || !settings->IsSet(SwitchFogOn)) {
        SetState(D3DRS_FOGENABLE, 0);
        return;
    }
    SetState(D3DRS_FOGENABLE, 1);
    SetState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    SetState(D3DRS_FOGCOLOR, settings->GetFogColor());
    // Direct3D 9 render states are 32-bit words, and the fog distances are passed as the bits of
    // the float: 1.0 goes in as 0x3F800000. A numeric conversion would give quite another
    // distance.
    SetState(D3DRS_FOGSTART, std::bit_cast<uint32_t>(settings->GetFogStart()));
    SetState(D3DRS_FOGEND, std::bit_cast<uint32_t>(settings->GetFogEnd()));
    if (effects)
        effects->SetFog(settings->GetFogStart(), settings->GetFogEnd());
}

// Draws inside the camera update that RenderBegin opened. `switches` is a copy from the start of
// the frame, while RenderObjects and RenderDecals read the settings again.
void CDisplayLogic::RenderPasses(RwCamera* camera, float time, IDisplayRenderCallbacks* callbacks) {
    CGlobalsBaseEx& globals = *GetDisplayGlobals();
    const CRenderSettingsEx* settings = globals.renderSettings;
    const uint32_t switches = settings ? settings->GetSwitches() : CRenderSettings::DefaultSwitches;
    CLandscapeRegions* regions = Regions(m_globals.get(), &globals);
    m_renderTimeStep = StepFrom(m_lastRenderTime, time);
    Step(8);
    SetSharedParameters(camera, time);
    Step(9);
    SetCameraAndFog();
    Step(10);
    ECore::CTimer& timer = m_statistics->frameTimer;
    // Each mark charges the time since the mark before it: steps 1 to 10 go to PhaseRender here,
    // the sort and the synchronizing get phases of their own, and EndFrame charges the rest to
    // PhaseRender again.
    MarkPhase(*m_statistics, timer, Phase::PhaseRender);
    // Has to come before step 12, which counts the queues, and before the steps that update or
    // draw what they hold.
    SortAtomics(camera);
    MarkPhase(*m_statistics, timer, Phase::PhaseAtomicWalk);
    Step(11);
    if (globals.synchronizer)
        globals.synchronizer->Synchronize();
    MarkPhase(*m_statistics, timer, Phase::PhaseSynchronize);
    Step(12);
    CountFrame();
    Step(13);
    // Particles that are not drawn are not moved either; the second switch freezes them while they
    // are still drawn.
    if (!(switches & (SwitchParticlesOff | SwitchParticlesUpdateOff)))
        UpdateParticles();
    Step(14);
    if (!(switches & SwitchMorphAnimUpdateOff)) {
        ++m_morphFrame;
        m_morphStep = m_renderTimeStep;
    }
    // The models' morph callback steps by it; held still while the switch is off.
    SetMorphStep(switches & SwitchMorphAnimUpdateOff ? 0.0f : m_morphStep);
    Step(15);
    UpdateUVAnimations();
    Step(16);
    // Comes before step 17, since drawing the casters may leave other render states behind, which
    // SetFrameStates then puts right.
    m_shadowMapGenerated = GenerateShadowMap();
    Step(17);
    SetFrameStates();
    Step(18);
    m_ornamentalItemsUsed = false;
    if (!(switches & (SwitchObjectsOff | SwitchOrnamentalItemsSystemOff | SwitchOrnamentalItemsOff))) {
        if (globals.ornamentalItems) {
            // The later steps go by this mark: the items are handed over here, drawn at steps 19
            // and 25 and cleared at step 29.
            m_ornamentalItemsUsed = true;
            if (m_globals && m_globals->visibleEntities && globals.visibleRegionGrid)
                m_globals->visibleEntities->RenderOrnamentalItems(*globals.visibleRegionGrid);
        } else if (settings) {
            // Kept as a switch, so the next frames skip this block for as long as the bit stays
            // set.
            globals.renderSettings->SetSwitchBits(SwitchOrnamentalItemsSystemOff);
        }
    }
    Step(19);
    if (!(switches & SwitchObjectsOff))
        RenderObjects();
    // The terrain follows the objects, so the depth test can drop ground that lies hidden behind
    // them.
    Step(20);
    if (regions && !(switches & (SwitchLandscapeOff | SwitchLandscapeTerrainOff)))
        regions->RenderTerrain(*globals.visibleRegionGrid);
    Step(21);
    if (!(switches & SwitchDecalsOff))
        RenderDecals();
    // Step 22: the water, its shore waves and its ice.
    Step(22);
    if (regions && !(switches & (SwitchLandscapeOff | SwitchLandscapeWaterOff))) {
        if (CWaterRenderResources* water = globals.waterRenderResources; water && water->GetBumpTextures()) {
            // A water effect that is missing counts as one that is no fallback.
            const QNRw::CEffect* effect = water->GetEffect(CWaterRenderResources::Water);
            water->GetBumpTextures()->Update(time, effect && (effect->GetFlags() & QNRw::CEffect::FlagFallback));
        }
        regions->RenderWater(*globals.visibleRegionGrid);
        if (!(switches & SwitchShoreWavesOff)) {
            SetState(D3DRS_FOGENABLE, 0);
            regions->RenderShoreWaves(*globals.visibleRegionGrid);
        }
        RenderIce(*regions, camera);
    }
    Step(23);
    if (regions && !(switches & (SwitchLandscapeOff | SwitchFogOfWarOff)))
        regions->RenderFogOfWar(*globals.visibleRegionGrid);
    Step(24);
    if (regions && !(switches & (SwitchDecalsOff | SwitchDecalsSelectionsOff)))
        regions->RenderDecals(*globals.visibleRegionGrid, SelectionDecals);
    // Blended objects mix with what is already in the image, so the ground and the water have to
    // be there first.
    Step(25);
    if (!(switches & (SwitchObjectsOff | SwitchObjectsAlphaBlendOff)))
        RenderAlphaBlended();
    Step(26);
    if (!(switches & SwitchParticlesOff))
        RenderParticles();
    Step(27);
    if (globals.auras)
        globals.auras->Render();
    if (globals.occlusionEffect && globals.renderOptions &&
        globals.renderOptions->Get(CRenderOptions::OcclusionEffect) != 0)
        globals.occlusionEffect->Render();
    Step(28);
    if (!(switches & SwitchEffectsOff) && m_globals && m_globals->visibleEffects)
        m_globals->visibleEffects->Render(time);
    // The switch that turns the effects off silences the caller's own effects too; `callbacks` may
    // be null.
    if (!(switches & SwitchEffectsOff) && callbacks)
        callbacks->RenderGlobalEffects(time);
    Step(29);
    if (m_ornamentalItemsUsed && globals.ornamentalItems)
        globals.ornamentalItems->Clear();
    const CGlobalsBaseEx* display = GetDisplayGlobals();
    if ((switches & SwitchLandscapeDebugInfoOn) && m_globals && display && display->visibleRegionGrid &&
        m_globals->terrain)
        m_globals->GetDebugModel().RenderLandscape(*display->visibleRegionGrid, m_globals->terrain->GetBlocking(),
                                                   m_globals->terrain->GetHeights());
    Step(30);
    EndFrame(camera);
}

// Frozen water is drawn as ice once the ice status is above 0. Without the
// ice reflections' camera every frozen type in view is drawn at once;
// with it, each type first draws the opaque models mirrored at its level
// into the reflection target, then its ice.
void CDisplayLogic::RenderIce(CLandscapeRegions& regions, RwCamera* camera) {
    CGlobalsBaseEx& globals = *GetDisplayGlobals();
    const CVisibleRegionGrid& visible = *globals.visibleRegionGrid;
    const CRenderSettingsEx* settings = globals.renderSettings;
    // Written as "not greater than 0", so that a status that is not a number is turned away as
    // well.
    if (!settings || !(settings->GetIceStatus() > 0.0f))
        return;
    std::set<int32_t> frozen;
    regions.CollectFrozenWaterTypes(visible, frozen);
    if (frozen.empty())
        return;
    m_statistics->counters[CRenderStatistics::IceRegions] += CountIceRegions(regions, visible, frozen);
    RwCamera* reflection = globals.waterIceReflections ? globals.waterIceReflections->GetCamera() : nullptr;
    if (!reflection) {
        if (CWaterRegion::BeginIce(false)) {
            // The type -1 asks for all frozen types in one go; no single type has to be matched to
            // a reflection here.
            regions.RenderIce(visible, -1);
            CWaterRegion::EndIce();
        }
        return;
    }
    // The add and the remove test the same pointer and the loop between them has no early return,
    // so the reflection camera never stays behind in the world.
    RpWorld* world = globals.cameraEx ? globals.cameraEx->GetWorld() : nullptr;
    if (world)
        RpWorldAddCamera(world, reflection);
    for (const int32_t type : frozen) {
        float level = 0.0f;
        // The reflection target holds one water level at a time. The ice of a type must be drawn
        // before the next type's reflection replaces the image; two passes, first all reflections
        // and then all ice, would show the last level everywhere.
        if (FrozenWaterLevel(regions, visible, type, level) && RenderReflection(*reflection, *camera, level)) {
            if (CWaterRegion::BeginIce(true)) {
                regions.RenderIce(visible, type);
                CWaterRegion::EndIce();
            }
        }
    }
    if (world)
        RpWorldRemoveCamera(world, reflection);
}

// Draws the opaque models seen from below the water level into the
// reflection target, then goes back to the display camera. False when the
// display camera's update could not begin again.
bool CDisplayLogic::RenderReflection(RwCamera& reflection, RwCamera& camera, float level) {
    CGlobalsBaseEx& globals = *GetDisplayGlobals();
    CopyView(reflection, camera);
    RwFrame* frame = RwCameraGetFrame(&reflection);
    const RwMatrix* view = RwFrameGetWorldMatrix(RwCameraGetFrame(&camera));
    // Tested before the display camera's update is closed, so this way out leaves it open for the
    // steps that follow.
    if (!frame || !view)
        return false;
    const RwMatrix mirrored = MirroredAt(*view, level);
    RwFrameTransform(frame, &mirrored, RwCombineReplace);
    // RenderWare camera updates do not nest: the display camera's update has to end before the
    // reflection camera's begins.
    globals.cameraEx->EndUpdate();
    // A 32-bit depth buffer is taken to carry a stencil. Direct3D 9 refuses a clear that asks for
    // the stencil when the buffer has none, and the image and depth would then not be cleared
    // either.
    const bool stencil = reflection.zBuffer && reflection.zBuffer->depth == 32;
    RwRGBA clear{0, 0, 0, 0};
    RwCameraClear(&reflection, &clear, RwCameraClearImage | RwCameraClearZ | (stencil ? RwCameraClearStencil : 0));
    // When this update cannot begin, the target is just the cleared image; the result can still be
    // true, and the ice is then drawn with an empty reflection.
    if (RwCameraBeginUpdate(&reflection)) {
        if (QNRw::IEffects* effects = Effects(&globals))
            effects->SetCameraMatrices();
        m_queues[Opaque]->Render(AllPasses, QueueFlagsWithoutOcclusion);
        RwCameraEndUpdate(&reflection);
    }
    if (!globals.cameraEx->BeginUpdate())
        return false;
    // The effects still hold the mirrored camera's matrices; without this the ice and all later
    // passes would be drawn from below the water.
    if (QNRw::IEffects* effects = Effects(&globals))
        effects->SetCameraMatrices();
    return true;
}

void CDisplayLogic::UpdateParticles() {
    const uint32_t count = static_cast<uint32_t>(m_particles[0].size() + m_particles[1].size());
    const float step = m_renderTimeStep < ParticleStepCap ? m_renderTimeStep : ParticleStepCap;
    // Runs on through both lists, so each atomic has its own index from 0 to count - 1 and thereby
    // its own share of the spread in ParticleTime.
    uint32_t k = 0;
    for (const std::vector<RpAtomic*>& list : m_particles) {
        for (RpAtomic* atomic : list) {
            float time = ParticleTime(step, k++, count);
            RpPrtStdAtomicUpdate(atomic, &time);
        }
    }
}

// Spreads the steps evenly from 95% to just under 105% of `step`, so that the particle systems do
// not all advance by the same amount. A step of 0.1 and a count of 4 give 0.095, 0.0975, 0.1 and
// 0.1025. The test for 0 keeps the division below defined.
float CDisplayLogic::ParticleTime(float step, uint32_t index, uint32_t count) {
    if (count == 0)
        return step;
    return step - 0.05f * step + static_cast<float>(index) * (0.1f * step / static_cast<float>(count));
}

void CDisplayLogic::UpdateUVAnimations() {
    for (RpMaterial* material : m_uvMaterials) {
        // Time first, then the interpolators, or the material would show the last frame's
        // position. Every entry advances its material once, so a material listed twice would run
        // at double speed.
        RpUVAnimMaterialAddAnimTime(material, m_renderTimeStep);
        RpUVAnimMaterialApplyInterpolators(material);
    }
}

// The shadow casters go into the shadow map from its own camera, between
// two updates of the display camera. True when the map was generated.
bool CDisplayLogic::GenerateShadowMap() {
    CGlobalsBaseEx& globals = *GetDisplayGlobals();
    const CRenderOptions* options = globals.renderOptions;
    IShadowMap* map = globals.shadowMap;
    // Shadows count as on only for the option value 1. All tests come before the display camera's
    // update is closed, so without shadows that update simply goes on.
    if (!options || options->Get(CRenderOptions::ShadowMapSize) == 0 || options->Get(CRenderOptions::Shadows) != 1 ||
        !map || !map->IsValid() || !globals.visibleRegionGrid)
        return false;
    globals.cameraEx->EndUpdate();
    const bool generated = map->BeginGenerate(*globals.visibleRegionGrid);
    if (generated) {
        m_queues[ShadowCaster]->RenderShadowCasters(map->GetCoverage());
        map->EndGenerate();
    }
    // Reopened whether or not a map was made, because the passes after this draw into the display
    // camera. The effects may hold the shadow camera's matrices by then and get the display
    // camera's again.
    globals.cameraEx->BeginUpdate();
    if (QNRw::IEffects* effects = Effects(&globals))
        effects->SetCameraMatrices();
    map->SetUseShadow(generated);
    return generated;
}

void CDisplayLogic::SetFrameStates() {
    SetBlendAndDepthStates();
    // The test is off and the values are neutral: a pass that turns on only the test lets every
    // pixel through and leaves the stencil as it is.
    SetState(D3DRS_STENCILENABLE, 0);
    SetState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    SetState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    SetState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    SetState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    SetState(D3DRS_STENCILREF, 0);
    SetState(D3DRS_STENCILMASK, 0xFFFFFFFF);
    SetState(D3DRS_STENCILWRITEMASK, 0xFFFFFFFF);
    SetDepthStates();
}

void CDisplayLogic::RenderObjects() {
    const CGlobalsBaseEx& globals = *GetDisplayGlobals();
    const uint32_t switches = globals.renderSettings ? globals.renderSettings->GetSwitches() : 0;
    const bool occlusion =
        globals.renderOptions && globals.renderOptions->Get(CRenderOptions::OcclusionEffect) != 0;
    const uint32_t flags = occlusion ? 0 : QueueFlagsWithoutOcclusion;
    // Stands for both queues below and replaces the reference of 0 from SetFrameStates, so mostly
    // transparent pixels of the objects are cut away.
    SetState(D3DRS_ALPHAREF, ObjectAlphaRef);
    // Both queues draw every pass of their effects. The passes' marks (0x20
    // alpha test, 0x10 opaque) are for the ornamental items, which come later:
    // as pass masks they would meet the effects' "save states 2" and
    // "selection pending" bits and leave nearly every model undrawn.
    if (!(switches & SwitchObjectsAlphaTestOff))
        m_queues[AlphaTest]->Render(AllPasses, flags);
    if (!(switches & SwitchObjectsNonAlphaOff))
        m_queues[Opaque]->Render(AllPasses, flags);
    // With neither switch set the mask is 0x20 | 0x10 = 0x30; with the opaque objects switched off
    // it is 0x20. The blended items wait for RenderAlphaBlended.
    if (m_ornamentalItemsUsed)
        RenderOrnamental(globals,
                         (switches & SwitchObjectsAlphaTestOff ? 0u : OrnamentalAlphaTest) |
                             (switches & SwitchObjectsNonAlphaOff ? 0u : OrnamentalOpaque),
                         *m_statistics);
}

void CDisplayLogic::RenderDecals() {
    const CGlobalsBaseEx& globals = *GetDisplayGlobals();
    const uint32_t switches = globals.renderSettings ? globals.renderSettings->GetSwitches() : 0;
    // Turned on once for the decal atomics, the doodads and the shadow projection; the factors are
    // those from SetBlendAndDepthStates.
    SetState(D3DRS_ALPHABLENDENABLE, 1);
    SetState(D3DRS_FOGENABLE, 0);
    if (!(switches & SwitchDecalsAtomicsOff))
        m_queues[Decal]->Render(AllPasses, 0);
    const CGlobalsLogicEx* logic = GetLogicGlobals();
    // Without render options the terrain counts as full quality; only the value 0 hides the
    // doodads.
    const bool fullTerrain = !globals.renderOptions || globals.renderOptions->Get(CRenderOptions::TerrainQuality) != 0;
    if (logic && logic->terrainDecals && globals.visibleRegionGrid && fullTerrain &&
        !(switches & SwitchDecalsDoodadsOff))
        logic->terrainDecals->RenderDoodads(*globals.visibleRegionGrid);
    CLandscapeRegions* regions = Regions(logic, &globals);
    // The mark is set anew at step 16 of each frame, so a map left from an earlier frame is not
    // projected.
    if (regions && m_shadowMapGenerated && !(switches & SwitchDecalsShadowsOff))
        regions->RenderShadowProjection(*globals.visibleRegionGrid);
}

void CDisplayLogic::RenderAlphaBlended() {
    // The queue is drawn twice: first only the passes that the 0x200 mask picks out, then all of
    // them. The order matters, since the second draw meets the depth that the first one left.
    m_queues[AlphaBlend]->Render(QueueFlagDepthEqualPass, 0);
    m_queues[AlphaBlend]->Render(AllPasses, 0);
    if (m_ornamentalItemsUsed)
        RenderOrnamental(*GetDisplayGlobals(), OrnamentalAlphaBlend, *m_statistics);
}

void CDisplayLogic::RenderParticles() {
    const CGlobalsBaseEx& globals = *GetDisplayGlobals();
    const bool fog = globals.renderSettings && globals.renderSettings->IsSet(SwitchFogOn);
    if (m_particles[0].empty() && m_particles[1].empty())
        return;
    // The fog colour turns black for the particles: where a particle is added to the image, fog
    // then fades it out instead of adding the fog's colour to the scene. The settings' colour
    // comes back after the loop.
    if (fog)
        SetState(D3DRS_FOGCOLOR, ParticleFogColor);
    // The whole first list is drawn before the second; within a list the order is that of the
    // entries.
    for (const std::vector<RpAtomic*>& list : m_particles) {
        for (RpAtomic* atomic : list) {
            if (atomic->renderCallBack)
                atomic->renderCallBack(atomic);
        }
    }
    if (fog)
        SetState(D3DRS_FOGCOLOR, globals.renderSettings->GetFogColor());
}

// Step 12: what this frame queued and sees.
void CDisplayLogic::CountFrame() {
    CRenderStatistics& s = *m_statistics;
    // The counters are sums over frames, and this is the number of frames they cover.
    ++s.frameCount;
    if (const CGlobalsBaseEx* globals = GetDisplayGlobals(); globals && globals->visibleRegionGrid) {
        const CVisibleRegionGrid& grid = *globals->visibleRegionGrid;
        s.counters[CRenderStatistics::Regions] += static_cast<uint32_t>(grid.GetEntries().size());
        // An empty grid has no meaningful bounds. Otherwise both ends count: regions 3 to 7 are 7
        // - 3 + 1 = 5 across.
        if (!grid.GetEntries().empty()) {
            s.counters[CRenderStatistics::RegionsAcross] +=
                static_cast<uint32_t>(grid.GetMaxRegionX() - grid.GetMinRegionX() + 1);
            s.counters[CRenderStatistics::RegionsDown] +=
                static_cast<uint32_t>(grid.GetMaxRegionY() - grid.GetMinRegionY() + 1);
        }
    }
    s.counters[CRenderStatistics::Clumps] += static_cast<uint32_t>(m_visibleClumps.size());
    if (m_globals && m_globals->selections)
        s.counters[CRenderStatistics::Selections] += static_cast<uint32_t>(m_globals->selections->GetIds().size());
    s.counters[CRenderStatistics::OpaqueAtomics] += static_cast<uint32_t>(m_queues[Opaque]->Size());
    s.counters[CRenderStatistics::AlphaTestAtomics] += static_cast<uint32_t>(m_queues[AlphaTest]->Size());
    s.counters[CRenderStatistics::DecalAtomics] += static_cast<uint32_t>(m_queues[Decal]->Size());
    s.counters[CRenderStatistics::ParticleAtomics] +=
        static_cast<uint32_t>(m_particles[0].size() + m_particles[1].size());
    s.counters[CRenderStatistics::AlphaBlendAtomics] += static_cast<uint32_t>(m_queues[AlphaBlend]->Size());
    s.counters[CRenderStatistics::ShadowCasters] += static_cast<uint32_t>(m_queues[ShadowCaster]->Size());
}

void CDisplayLogic::EndFrame(RwCamera*) {
    CGlobalsBaseEx& globals = *GetDisplayGlobals();
    globals.cameraEx->EndUpdate();
    // Emptied right after the last draw, because atomics seen in this frame may be gone before the
    // next one.
    ClearQueues();
    if (QNRw::IEffects* effects = Effects(&globals))
        effects->RestoreStatesAfterEffects();
    // Set after the effects have restored their states, so that these values win and the next
    // frame's clear and sky start from known ones.
    SetBlendAndDepthStates();
    SetDepthStates();
    // Texture stages 0 to 3 go back to using their own coordinate set without a transform, so a
    // moved texture does not carry over into the next frame.
    for (uint32_t stage = 0; stage < 4; ++stage) {
        RwD3D9SetTextureStageStateCached(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        RwD3D9SetTextureStageStateCached(stage, D3DTSS_TEXCOORDINDEX, stage);
    }
    // The states set above only wait in the engine's cache; the flush sends them to the device,
    // where drawing done outside the engine can rely on them.
    RwD3D9FlushStates();
    // The last mark completes this frame's phase times, so it has to come before they go into the
    // history.
    MarkPhase(*m_statistics, m_statistics->frameTimer, Phase::PhaseRender);
    m_statistics->frameTimer.AddElapsed();
    m_statistics->PushHistory();
}

}  // namespace ED
