/*
 * Ties the engine display, the display logic and the game's own effects together for the game
 * mode. Construction builds the engine display first, since the globals used by nearly everything
 * else come from it. AttachGameLogic makes the display logic and takes the map size and weather
 * source; Detach gives them up again. While attached, Update passes the weather's state on, then
 * runs the display logic, the visible entities, the selection decals and the weather effects in
 * that order. The camera queries work without a game logic.
 */
#include "display/GameDisplay.h"

#include "core/IDManager.h"
#include "core/Log.h"
#include "display/AnimationLengths.h"
#include "display/CameraEx.h"
#include "display/GUICamera.h"
#include "display/GUIScene.h"
#include "display/DisplayBase.h"
#include "display/DisplayIds.h"
#include "display/Entity.h"
#include "display/GameGlobals.h"
#include "display/GlobalEffects.h"
#include "display/GlobalsBase.h"
#include "display/GlobalsLogic.h"
#include "display/Model.h"
#include "display/ModelClumpExtension.h"
#include "display/ModelLoad.h"
#include "display/RenderSettings.h"
#include "display/ResourceManager.h"
#include "display/SelectionDecalList.h"
#include "display/VisibleEntityManager.h"
#include "display/VisibleRegionGrid.h"
#include "display/World.h"
#include "logic/interfaces/GLEGameLogic.h"
#include "logic/interfaces/GameLogicInterface.h"
#include "logic/interfaces/TerrainDisplay.h"
#include "logic/interfaces/WeatherSystem.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/core/RwMatrix.h"
#include "render/ext/Engine.h"
#include "render/ext/tools/CameraTools.h"
#include "render/world/objects/RpClump.h"

#include <cmath>
#include <new>

namespace GD {

namespace {

// The engine's world units per display unit.
constexpr float WorldScale = 100.0f;
constexpr float FogPlane = 10000.0f;

// The one display, set during construction and not owned here. Null once that display is
// destroyed.
CDDisplay* g_display = nullptr;

void ZeroVector(float& x, float& y, float& z) {
    x = y = z = 0.0f;
}

void CopyVector(const RwV3d& v, float& x, float& y, float& z) {
    x = v.x;
    y = v.y;
    z = v.z;
}

// Null when there is no camera or it has no frame; the camera queries turn that into zeros.
const RwMatrix* CameraMatrix(RwCamera* camera) {
    RwFrame* frame = camera ? RwCameraGetFrame(camera) : nullptr;
    return frame ? RwFrameGetWorldMatrix(frame) : nullptr;
}

}  // namespace

CDDisplay::CDDisplay(const SDisplayInitData& init) : CDDisplay(init, ED::GetDefaultServiceMaker()) {}

CDDisplay::CDDisplay(const SDisplayInitData& init, ED::IDisplayServiceMaker& maker) {
    m_displayBase = std::make_unique<ED::CDisplayBase>(init, maker);
    m_gameGlobals = std::make_unique<CGlobalsBase>(init.buildingBannersProps);
    // The render switches take the bits once the render settings exist.
    m_extraRenderSwitches = init.renderSwitchesFlag != 0;
    g_display = this;
    try {
        ED::CReadingIds ids(init.modelIds, init.animationIds);
        m_buildingEffects.Load(BuildingEffectsFile);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so without this
        // GetDisplay would answer a dead object.
        g_display = nullptr;
        throw;
    }
    ED::CGlobalsBaseEx* globals = m_displayBase->GetGlobals();
    if (globals && globals->renderSettings && m_extraRenderSwitches)
        globals->renderSettings->SetSwitchBits(ED::CRenderSettings::StartRecordSwitches);
    if (RwCamera* camera = globals && globals->cameraEx ? globals->cameraEx->GetEngineCamera() : nullptr)
        camera->fogPlane = FogPlane;
    m_globalEffects = std::make_unique<CGlobalEffects>(globals ? globals->resetSignal : nullptr);
    m_animationLengths = std::make_unique<ED::CAnimationLengths>(init.animationIds);
}

// The display logic and the global effects were made with parts of the engine display, so they
// must go before m_displayBase. g_display is cleared last.
CDDisplay::~CDDisplay() {
    Detach();
    m_globalEffects.reset();
    m_gameGlobals.reset();
    m_displayBase.reset();
    if (g_display == this)
        g_display = nullptr;
}

// Forgets the weather source without releasing it, as it belongs to the game logic, but does
// release the display logic. A camera set by SetDisplayCamera is kept.
void CDDisplay::Detach() {
    if (!m_attached && !m_displayLogic)
        return;
    m_attached = false;
    m_weatherSource = nullptr;
    if (m_displayLogic) {
        m_displayLogic->Release();
        m_displayLogic = nullptr;
    }
    m_worldWidth = m_worldHeight = 0;
}

// Detaching comes first, so a null logic or a missing engine logic leaves the display cleanly
// detached, and attaching the same logic again rebuilds everything.
void CDDisplay::AttachGameLogic(GGL::IGLGameLogic* logic) {
    Detach();
    if (!logic)
        return;
    EGL::IGLEGameLogic* engine = EGL::GetCurrentEngineLogic();
    if (!engine)
        return;
    m_displayLogic = ED::CreateDisplayLogic({m_displayBase.get(), engine});
    if (const EGL::ITerrainDisplay* terrain = engine->GetTerrainDisplay()) {
        const EGL::STerrainHeightsView heights = terrain->GetHeights();
        // Nodes less one gives the cells: 513 nodes make 512. The test for 0 keeps an empty map
        // from wrapping round to a huge unsigned size.
        m_worldWidth = heights.sizeX > 0 ? heights.sizeX - 1 : 0;
        m_worldHeight = heights.sizeY > 0 ? heights.sizeY - 1 : 0;
    }
    m_weatherSource = logic->GetWeatherSystem();
    m_attached = true;
    // The display world spans the map, so that the models standing on it are seen.
    ED::CGlobalsBaseEx* globals = m_displayBase->GetGlobals();
    // Without a terrain the size is still the 0, 0 left by Detach, and the display world is set to
    // that.
    if (globals && globals->world)
        globals->world->SetSize(m_worldWidth, m_worldHeight);
}

void CDDisplay::ResetGfxSets(bool flag) {
    ED::CGlobalsBaseEx* globals = m_displayBase->GetGlobals();
    if (globals && globals->resetSignal)
        globals->resetSignal->Raise(flag);
}

void CDDisplay::Update(int32_t turn, float gameTime, double realTime) {
    if (!m_displayLogic)
        return;
    ED::CGlobalsBaseEx* globals = m_displayBase->GetGlobals();
    // The gfx-set transition goes into the render settings before the display logic's update, so
    // that update already finds this frame's values.
    if (m_weatherSource && globals && globals->renderSettings) {
        GGL::SGfxSetTransition transition;
        m_weatherSource->GetGfxSetTransition(transition);
        globals->renderSettings->SetGfxSetTransition(transition.newSet, transition.oldSet, transition.startTurn,
                                                     transition.duration);
    }
    m_displayLogic->SetFramesSeen(m_framesSeen);
    m_displayLogic->Update(turn, gameTime, static_cast<float>(realTime));
    // The display logic's update has filled the visible-region grid.
    if (ED::CGlobalsLogicEx* logic = ED::GetLogicGlobals()) {
        // Must follow the display logic's update, or the entities would be chosen by the previous
        // frame's grid. The decals come after, as they look up the entities just updated.
        if (logic->visibleEntities && globals && globals->visibleRegionGrid)
            logic->visibleEntities->Update(turn, gameTime, *globals->visibleRegionGrid);
        if (logic->selectionDecals && logic->selections)
            logic->selectionDecals->Update(*logic->selections, logic->visibleEntities);
    }
    // Only the weather effects are skipped for unseen frames; the display logic and the entities
    // are still updated.
    if (m_globalEffects && m_framesSeen)
        m_globalEffects->Update(turn, gameTime, realTime);
}

// Passes this object along with the time, so that the display logic can call back into it while it
// draws.
void CDDisplay::Render(float realTime) {
    if (m_displayLogic)
        m_displayLogic->Render(realTime, this);
}

void CDDisplay::Present() {
    ED::CGlobalsBaseEx* globals = m_displayBase->GetGlobals();
    if (!globals || !globals->cameraEx)
        return;
    globals->cameraEx->Show(globals->engine ? globals->engine->window : nullptr);
    // The frame's begin update may have reset the device to a resized window:
    // the next frame is seen in the window's proportions.
    globals->cameraEx->FollowRaster();
}

void CDDisplay::Resize(int32_t width, int32_t height) {
    ED::CGlobalsBaseEx* globals = m_displayBase->GetGlobals();
    if (!globals)
        return;
    if (globals->cameraEx)
        globals->cameraEx->Resize(width, height);
    // Without this the GUI camera would stay centred on the old size and flat items would miss
    // their pixels.
    if (globals->guiScene && globals->guiScene->GetCamera())
        globals->guiScene->GetCamera()->Resize(width, height);
}

// A camera set by SetDisplayCamera wins over the extension's. It is not owned, so whoever set it
// must set null before destroying it.
RwCamera* CDDisplay::GetDisplayCamera() const {
    if (m_camera)
        return m_camera;
    ED::CGlobalsBaseEx* globals = m_displayBase ? m_displayBase->GetGlobals() : nullptr;
    return globals && globals->cameraEx ? globals->cameraEx->GetEngineCamera() : nullptr;
}

// The same lookup as GetAnimationLength, which serves another of the base interfaces. Gives 0
// while the lengths are not made.
float CDDisplay::GetAnimationDuration(uint32_t animationId) {
    return m_animationLengths ? m_animationLengths->GetSeconds(animationId) : 0.0f;
}

float CDDisplay::GetAnimationLength(uint32_t animationId) const {
    return m_animationLengths ? m_animationLengths->GetSeconds(animationId) : 0.0f;
}

std::string CDDisplay::GetStatisticsText() {
    return m_displayLogic ? m_displayLogic->GetStatisticsText() : std::string();
}

void CDDisplay::MakeStatisticsSummary() {
    if (m_displayLogic)
        m_displayLogic->MakeStatisticsSummary();
}

void CDDisplay::DbgDumpLoopCounters() {
    if (m_displayLogic)
        m_displayLogic->LogStatisticsHistory();
}

void CDDisplay::GetCameraPosition(float& x, float& y, float& z) {
    const RwMatrix* matrix = CameraMatrix(GetDisplayCamera());
    if (!matrix)
        return ZeroVector(x, y, z);
    // With WorldScale at 100 the two factors cancel: 2500 comes out as 2500. A change of
    // WorldScale would change the unit of the answer.
    x = matrix->pos.x * 100.0f / WorldScale;
    y = matrix->pos.y * 100.0f / WorldScale;
    z = matrix->pos.z * 100.0f / WorldScale;
}

// Reads the camera handle, not the display camera's matrix, so a camera set by SetDisplayCamera
// has no effect here, unlike in the other camera queries.
void CDDisplay::GetCameraTarget(float& x, float& y, float& z) {
    ERwTools::ICameraHandle* handle = ERwTools::GetCameraHandle();
    const ERwTools::SCameraInfo* info = handle ? handle->GetCameraInfo() : nullptr;
    if (!info)
        return ZeroVector(x, y, z);
    x = info->LookAtX;
    y = info->LookAtY;
    z = info->LookAtZ;
}

void CDDisplay::GetCameraUp(float& x, float& y, float& z) {
    const RwMatrix* matrix = CameraMatrix(GetDisplayCamera());
    if (!matrix)
        return ZeroVector(x, y, z);
    // A direction, so it is copied without the scaling that the position gets.
    CopyVector(matrix->up, x, y, z);
}

void CDDisplay::GetCameraAt(float& x, float& y, float& z) {
    const RwMatrix* matrix = CameraMatrix(GetDisplayCamera());
    if (!matrix)
        return ZeroVector(x, y, z);
    CopyVector(matrix->at, x, y, z);
}

void CDDisplay::RenderGlobalEffects(float time) {
    if (m_globalEffects)
        m_globalEffects->Render(time);
}

// Measures from the camera to the origin of the model's frame: offsets of 300, 400 and 1200 give
// 1300. A missing entity, model, frame or camera gives 0, which a caller cannot tell from a model
// standing at the camera.
float CDDisplay::GetDistanceToCamera(uint32_t entityId) {
    ED::CGlobalsLogicEx* logic = ED::GetLogicGlobals();
    ED::CEntity* entity = logic && logic->visibleEntities ? logic->visibleEntities->GetEntity(entityId) : nullptr;
    RpClump* model = entity ? entity->GetModelInstance() : nullptr;
    RwFrame* modelFrame = model ? RpClumpGetFrame(model) : nullptr;
    const RwMatrix* camera = CameraMatrix(GetDisplayCamera());
    if (!modelFrame || !camera)
        return 0.0f;
    const RwV3d& at = RwFrameGetWorldMatrix(modelFrame)->pos;
    const float dx = at.x - camera->pos.x, dy = at.y - camera->pos.y, dz = at.z - camera->pos.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void CDDisplay::LoadAllModels() {
    ED::CGlobalsBaseEx* globals = m_displayBase->GetGlobals();
    if (!globals || !globals->resourceManager || !globals->modelIds)
        return;
    std::vector<std::unique_ptr<ED::CModel>>& cache = globals->resourceManager->GetModelCache();
    const uint32_t count = globals->modelIds->GetCount();
    // Ids entered after the cache was sized get their entries too.
    if (cache.size() < count)
        cache.resize(count);
    // Id 0 is left out, so a count of 4 loads ids 1 to 3. Entries already filled are kept, which
    // leaves pointers to loaded models valid; an entry still null is tried again at the next call.
    for (uint32_t id = 1; id < count; ++id) {
        const char* name = globals->modelIds->GetNameByID(id);
        if (!cache[id] && name && name[0])
            cache[id] = ED::LoadModel(name, *globals);
    }
}

void CDDisplay::GetWorldSize(uint32_t& width, uint32_t& height) const {
    width = m_worldWidth;
    height = m_worldHeight;
}

// The nothrow form covers only the allocation of the object itself; exceptions from the
// constructor still reach the caller.
IDDisplay* CreateDisplay(const SDisplayInitData& init) {
    return new (std::nothrow) CDDisplay(init);
}

CDDisplay* GetDisplay() {
    return g_display;
}

// A failed registration is only logged. The answer is 1 either way, so the engine start-up cannot
// learn of the failure from it.
uint32_t RegisterDisplayPlugins() {
    if (ED::RegisterClumpDisplayExtension() < 0)
        QN::Log("The display's clump extension could not be registered.\n");
    return 1;
}

}  // namespace GD
