/*
 * Answers the GUI's questions about the running game by reaching through the display globals, the
 * logic globals, the camera handle and the network interface. Each call fetches these pointers
 * anew and checks them, so nothing is cached across the creation or end of a game. The object
 * itself keeps just a picker, an optional placement preview and the frame time. Calls that return
 * bool write their results after the checks have passed, and calls that fill a vector append to it
 * without clearing it first.
 */
#include "Main/Services/GameViewServices.h"

#include "Main/Services/PlacementPreview.h"

#include "display/CommandAcknowledgements.h"
#include "display/Entity.h"
#include "display/GUIScene.h"
#include "display/GameDisplay.h"
#include "display/GlobalsBase.h"
#include "display/GlobalsLogic.h"
#include "display/Landscape.h"
#include "display/ModelClumpExtension.h"
#include "display/PlayerColors.h"
#include "display/RenderSettings.h"
#include "display/SelectionList.h"
#include "display/VisibleEntityManager.h"
#include "display/VisibleRegionGrid.h"
#include "gui/game/EntitySelection.h"
#include "gui/game/MouseEffect.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityQueries.h"
#include "logic/engine/RegionLists.h"
#include "logic/engine/TerrainHiRes.h"
#include "logic/engine/TerrainLowRes.h"
#include "net/AccessInterface.h"
#include "net/LocalUserName.h"
#include "net/NetworkContext.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/core/RwRaster.h"
#include "render/core/RwVector.h"
#include "render/ext/tools/CameraTools.h"
#include "render/ext/tools/RwPicker.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"

#include <algorithm>

namespace Framework {
namespace {

constexpr float TileSize = 100.0f;
// Cells of the low-resolution grid span this many tiles on each axis.
constexpr int32_t TilesPerLowResCell = 4;

// The picker takes a plain function as its filter: the GUI's filter of the
// pick under way waits here for the call.
GGUI::IPickFilter* s_pickFilter = nullptr;

// Accepts null, so a pick that hit nothing can be passed straight in. Entity id 0 stands for "no
// entity" here and in the callers.
uint32_t EntityOfAtomic(const RpAtomic* atomic) {
    const ED::SClumpDisplayData* data = atomic ? ED::GetClumpDisplayData(atomic->clump) : nullptr;
    return data ? data->entityId : 0;
}

// Only display entities count; the GUI's filter decides on them and chooses
// triangles for solid things, the bounding sphere for persons.
bool FilterAtomic(RpAtomic* atomic, float, bool* testTriangles) {
    const uint32_t id = EntityOfAtomic(atomic);
    if (id == 0)
        return false;
    // Without a GUI filter, any atomic that belongs to an entity counts, and testTriangles keeps
    // the value the picker passed in.
    if (!s_pickFilter)
        return true;
    // Preset to true, so a filter that accepts without touching the flag gets the triangle test.
    bool solid = true;
    if (!s_pickFilter->Accept(id, solid))
        return false;
    *testTriangles = solid;
    return true;
}

// Null while there is no display; callers must check it before picking or measuring.
RwCamera* DisplayCamera() {
    GD::CDDisplay* display = GD::GetDisplay();
    return display ? display->GetDisplayCamera() : nullptr;
}

ED::CLandscape* Landscape() {
    ED::CGlobalsLogicEx* logic = ED::GetLogicGlobals();
    return logic ? logic->landscapeDisplay : nullptr;
}

// The tile of a world position on an axis of `tiles`, clamped to the grid.
int32_t TileOf(float position, uint32_t tiles) {
    // The cast cuts off the fraction: position 250 gives tile 2. On an axis of 64 tiles, position
    // 7000 gives 70 and is clamped to 63, while -250 gives -2 and is clamped to 0. The inner max
    // keeps the upper bound at 0 for an axis without tiles, because std::clamp needs a lower bound
    // that does not exceed the upper one.
    const auto tile = static_cast<int32_t>(position / TileSize);
    return std::clamp(tile, 0, std::max(static_cast<int32_t>(tiles) - 1, 0));
}

}  // namespace

CGameViewServices::CGameViewServices() : m_picker(std::make_unique<ERwTools::CRwPicker>()) {}

// Defined here, where the picker and the preview are complete types; the header only declares
// them, and unique_ptr needs the full type to delete its object.
CGameViewServices::~CGameViewServices() = default;

uint32_t CGameViewServices::PickEntity(int32_t x, int32_t y, GGUI::IPickFilter* filter) {
    RwCamera* camera = DisplayCamera();
    if (!camera)
        return 0;
    // The filter is set for the duration of this one pick and cleared right after, so no pointer
    // to the caller's filter outlives the call. As the slot is shared by all instances, picks must
    // not be nested or run in parallel.
    s_pickFilter = filter;
    RpAtomic* atomic = m_picker->Pick(camera, x, y, &FilterAtomic);
    s_pickFilter = nullptr;
    return EntityOfAtomic(atomic);
}

bool CGameViewServices::PickGround(int32_t x, int32_t y, int mode, float point[3]) {
    ED::CLandscape* landscape = Landscape();
    RwCamera* camera = DisplayCamera();
    if (!landscape || !camera)
        return false;
    const RwV2d pixel{static_cast<float>(x), static_cast<float>(y)};
    RwV3d hit{0.0f, 0.0f, 0.0f};
    if (!landscape->PickSurface(camera, pixel, hit, static_cast<uint32_t>(mode)))
        return false;
    // Written only after a hit, so on false the caller's point keeps its old contents.
    point[0] = hit.x;
    point[1] = hit.y;
    point[2] = hit.z;
    return true;
}

float CGameViewServices::GetSurfaceHeight(float x, float y) {
    ED::CLandscape* landscape = Landscape();
    return landscape ? landscape->GetSurfaceHeight(x, y) : 0.0f;
}

// The only call that creates the preview. A position or look set before it is dropped, not
// remembered, so the model has to come first.
void CGameViewServices::SetPreviewModel(uint32_t type, float angle) {
    if (!m_preview)
        m_preview = std::make_unique<CPlacementPreview>();
    m_preview->SetModel(type, angle);
}

void CGameViewServices::SetPreviewPosition(float x, float y, float z) {
    if (m_preview)
        m_preview->SetPosition(x, y, z);
}

void CGameViewServices::SetPreviewLook(uint32_t look) {
    if (m_preview)
        m_preview->SetLook(look);
}

// After this, position and look calls do nothing until SetPreviewModel makes a new preview.
void CGameViewServices::DropPreview() {
    m_preview.reset();
}

void CGameViewServices::SetSelectionList(const GGUI::CEntitySelection& selection) {
    ED::CGlobalsLogicEx* logic = ED::GetLogicGlobals();
    if (!logic || !logic->selections)
        return;
    // The display's list is replaced as a whole: entities that left the selection disappear
    // because the list is emptied before the current ones are added.
    logic->selections->Clear();
    GGUI::CEntitySelection::Iterator entries;
    entries.Init(&selection, false);
    while (entries.Next())
        logic->selections->Add(entries.GetEntityID());
}

void CGameViewServices::SetViewingPlayer(int32_t player) {
    // The display globals are asked for only once a display exists; the other functions that use
    // this pattern rely on the same order.
    ED::CGlobalsBaseEx* globals = GD::GetDisplay() ? ED::GetDisplayGlobals() : nullptr;
    if (!globals || !globals->renderSettings)
        return;
    // The setting is stored before the logic globals are told to refresh, so the refresh can
    // already find the new player. Without logic globals the setting is still kept.
    globals->renderSettings->SetViewingPlayer(player);
    if (ED::CGlobalsLogicEx* logic = ED::GetLogicGlobals())
        logic->RefreshViewingPlayer();
}

void CGameViewServices::GetEntitiesOnScreen(std::vector<GGUI::SScreenEntity>& entities) {
    const ED::CGlobalsLogicEx* logic = ED::GetLogicGlobals();
    if (!logic)
        return;
    for (RpClump* clump : logic->clumps) {
        const ED::SClumpDisplayData* data = ED::GetClumpDisplayData(clump);
        // Clumps without display data or without an entity have no id to report and are passed
        // over.
        if (!data || !data->entity)
            continue;
        // The world matrix includes the parent frames, so this is the place where the model is
        // drawn, in world units.
        const RwV3d& position = RwFrameGetWorldMatrix(RpClumpGetFrame(clump))->pos;
        entities.push_back({data->entity->GetEntityID(), position.x, position.y, position.z});
    }
}

bool CGameViewServices::GetDisplayedFrame(uint32_t entityId, float& x, float& y, float& z) {
    ED::CGlobalsLogicEx* logic = ED::GetLogicGlobals();
    ED::IVisibleEntityManager* visible = logic ? logic->visibleEntities : nullptr;
    // Each step of this chain yields null when the one before it did, so the single clump test
    // below covers missing logic globals, an unknown entity and an entity without a model.
    const ED::CEntity* entity = visible ? visible->GetEntity(entityId) : nullptr;
    RpClump* clump = entity ? entity->GetModelInstance() : nullptr;
    if (!clump)
        return false;
    const RwV3d& position = RwFrameGetWorldMatrix(RpClumpGetFrame(clump))->pos;
    x = position.x;
    y = position.y;
    z = position.z;
    return true;
}

uint32_t CGameViewServices::GetPlayerColor(int32_t player) {
    ED::CGlobalsBaseEx* globals = GD::GetDisplay() ? ED::GetDisplayGlobals() : nullptr;
    const ED::CPlayerColors* colors = globals ? globals->playerColors : nullptr;
    // The sign is tested before the cast to unsigned, which would turn -1 into a huge index. Valid
    // players run from 0 to PlayerCount - 1; others, and a missing colour table, get a value with
    // all bits set.
    if (!colors || player < 0 || player >= static_cast<int32_t>(ED::CPlayerColors::PlayerCount))
        return 0xFFFFFFFF;
    return colors->GetPacked(static_cast<uint32_t>(player));
}

void CGameViewServices::LookAt(float x, float y) {
    if (ERwTools::ICameraHandle* handle = ERwTools::GetCameraHandle())
        handle->ScrollSetLookAt(x, y, false);
}

std::string CGameViewServices::GetLocalUserName() {
    return ENetworkX::GetLocalUserName();
}

void CGameViewServices::GetScreenSize(int32_t& width, int32_t& height) {
    RwCamera* camera = DisplayCamera();
    const RwRaster* raster = camera ? camera->frameBuffer : nullptr;
    // A raster without a positive size is treated like a missing one, and the base class supplies
    // the size, so callers do not get a zero width or height from the raster.
    if (!raster || raster->width <= 0 || raster->height <= 0) {
        IViewServices::GetScreenSize(width, height);
        return;
    }
    width = raster->width;
    height = raster->height;
}

void CGameViewServices::SetCameraMouseFlag(bool on) {
    if (ERwTools::ICameraHandle* handle = ERwTools::GetCameraHandle())
        handle->ScrollMouseSetMode(on ? 1 : 0);
}

void CGameViewServices::GetEntitiesOfPlayer(int32_t player, std::vector<uint32_t>& ids) {
    // The logic globals serve as the sign that a game is running; the entity iterator is not
    // started without them.
    if (!ED::GetLogicGlobals())
        return;
    // The iterator is given the predicate's address, so the predicate has to be declared first and
    // live as long as the loop.
    const EGL::CPlayerPredicate ofPlayer(player);
    EGL::CGLEEntityIterator entities(&ofPlayer);
    while (entities.Next())
        ids.push_back(entities.Current());
}

bool CGameViewServices::GetDisplayedPosition(uint32_t entityId, float& x, float& y) {
    ED::CGlobalsLogicEx* logic = ED::GetLogicGlobals();
    ED::IVisibleEntityManager* visible = logic ? logic->visibleEntities : nullptr;
    // The order matters: the position is requested only for an entity the manager knows, and a
    // failed position request also makes the answer false.
    return visible && visible->GetEntity(entityId) && visible->GetEntityPosition(entityId, x, y);
}

float CGameViewServices::GetTileTerrainHeight(float x, float y) {
    ED::CGlobalsLogicEx* logic = ED::GetLogicGlobals();
    const EGL::CGLETerrainHiRes* terrain = logic ? logic->terrainHiRes : nullptr;
    // TileOf would answer 0 for an empty axis, which is no valid tile there, so empty terrain is
    // caught before the lookup.
    if (!terrain || terrain->GetSizeX() == 0 || terrain->GetSizeY() == 0)
        return 0.0f;
    // This is the stored height of the tile containing the point, without blending between
    // neighbours: with enough tiles, x = 310 and x = 390 both read tile 3. Points off the map read
    // the nearest border tile.
    return static_cast<float>(terrain->GetHeight(TileOf(x, terrain->GetSizeX()), TileOf(y, terrain->GetSizeY())));
}

float CGameViewServices::GetWaterHeight(float x, float y) {
    ED::CLandscape* landscape = Landscape();
    return landscape ? landscape->GetWaterHeight(x, y) : 0.0f;
}

// A command's target point gets the display's acknowledgement mark.
void CGameViewServices::AcknowledgePosition(float x, float y) {
    ED::CGlobalsBaseEx* globals = ED::GetDisplayGlobals();
    if (globals && globals->commandAcknowledgements)
        globals->commandAcknowledgements->Add(x, y);
}

bool CGameViewServices::ProjectToScreen(float x, float y, float z, float& screenX, float& screenY) {
    ERwTools::ICameraHandle* handle = ERwTools::GetCameraHandle();
    return handle && handle->GetScreenCoord(x, y, z, screenX, screenY);
}

bool CGameViewServices::GetCameraReadout(GGUI::SCameraReadout& readout) {
    ERwTools::ICameraHandle* handle = ERwTools::GetCameraHandle();
    if (!handle)
        return false;
    handle->ScrollGetLookAt(readout.lookAtX, readout.lookAtY);
    readout.rotation = handle->RotGetAngle();
    readout.zoomDistance = handle->ZoomGetDistance();
    readout.zoomAngle = handle->ZoomGetAngle();
    return true;
}

bool CGameViewServices::GetNetworkReadout(GGUI::SNetworkReadout& readout) {
    // The access interface is fetched only when a network manager exists, and both have to be
    // there before the readout is touched.
    if (!ENetworkX::GetNetworkManager())
        return false;
    ENetworkX::CAccessInterface* network = ENetworkX::GetAccessInterfaceHandler();
    if (!network)
        return false;
    readout.netTick = network->GetNetTick();
    readout.netSpeed = network->GetGameTicksPerNetTick();
    readout.inSync = network->IsInSync();
    readout.address = static_cast<int32_t>(network->GetLocalNetworkAddress());
    readout.clients = network->GetNumberOfUsers();
    network->GetStatisticsText(readout.status);
    return true;
}

void CGameViewServices::GetVisibleRegions(std::vector<std::pair<int32_t, int32_t>>& regions) {
    ED::CGlobalsBaseEx* globals = GD::GetDisplay() ? ED::GetDisplayGlobals() : nullptr;
    if (!globals || !globals->visibleRegionGrid)
        return;
    for (const ED::CVisibleRegionGrid::SEntry& entry : globals->visibleRegionGrid->GetEntries())
        regions.emplace_back(entry.regionX, entry.regionY);
}

bool CGameViewServices::GetGridCell(int32_t cellX, int32_t cellY, float& height, uint32_t& tile) {
    ED::CGlobalsLogicEx* logic = ED::GetLogicGlobals();
    const EGL::CGLETerrainHiRes* terrain = logic ? logic->terrainHiRes : nullptr;
    const EGL::CGLETerrainLowRes* types = logic ? logic->terrainLowRes : nullptr;
    // Unlike GetTileTerrainHeight, a cell off the grid is refused instead of clamped, so callers
    // can detect the map's edge.
    if (!terrain || !terrain->IsOnHiRes(cellX, cellY))
        return false;
    height = static_cast<float>(terrain->GetHeight(cellX, cellY));
    // Four cells on each axis share one terrain type: cell (10, 7) reads type entry (2, 1), as do
    // the cells from (8, 4) to (11, 7).
    const int32_t typeX = cellX / TilesPerLowResCell;
    const int32_t typeY = cellY / TilesPerLowResCell;
    // The type grid may be absent or end before the height grid. The tile is then reported as 0,
    // and the call still succeeds with the height.
    const bool onTypes = types && typeX < static_cast<int32_t>(types->GetSizeX()) &&
                         typeY < static_cast<int32_t>(types->GetSizeY());
    tile = onTypes ? types->GetTerrainType(typeX, typeY) : 0;
    return true;
}

void CGameViewServices::GetRegionEntities(int32_t regionX, int32_t regionY, uint32_t categoryMask,
                                          std::vector<uint32_t>& ids) {
    if (!ED::GetLogicGlobals())
        return;
    EGL::CRegionEntityIterator entities(regionX, regionY, categoryMask);
    while (entities.Next())
        ids.push_back(entities.Current()->GetID());
}

std::unique_ptr<GGUI::IMouseEffectModel> CGameViewServices::CreateMouseEffectModel() {
    ED::CGlobalsBaseEx* globals = GD::GetDisplay() ? ED::GetDisplayGlobals() : nullptr;
    // Without a GUI scene the loader is still called, with a null world.
    return GGUI::LoadMouseEffectModel(globals && globals->guiScene ? globals->guiScene->GetWorld() : nullptr);
}

}  // namespace Framework
