/*
 * Answers the minimap's queries straight from the running game. Terrain, water, exploration and
 * region queries start at the logic globals, while colours and the camera start at the display
 * globals. Each call fetches these pointers again and tests them, so a call made while no map is
 * up gives a neutral answer instead of failing. List queries append entity ids, which the caller
 * hands back to the per-entity queries; an id whose entity is gone by then is answered neutrally
 * too. The one value kept between calls is the frame time, which the owner must set for each
 * frame.
 */
#include "Main/Services/GameMiniMapWorld.h"

#include "core/IDManager.h"
#include "display/CameraEx.h"
#include "display/DisplayProps.h"
#include "display/GameDisplay.h"
#include "display/GlobalsBase.h"
#include "display/GlobalsLogic.h"
#include "display/PlayerColors.h"
#include "gui/game/Manager.h"
#include "logic/engine/C2DBitArray.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityQueries.h"
#include "logic/engine/Grid.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/PlayerExploration.h"
#include "logic/engine/RegionLists.h"
#include "logic/engine/TerrainHiRes.h"
#include "logic/engine/TerrainLowRes.h"
#include "logic/glue/TerrainWaterPropsMgr.h"
#include "logic/interfaces/GLGUIInterface.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "net/AccessInterface.h"
#include "net/NetworkContext.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/ext/tools/CameraHandle.h"
#include "render/ext/tools/CameraTools.h"

namespace Framework {
namespace {

// World units along one edge of a grid cell; GetEntityNode divides positions by it.
constexpr float CellSize = 100.0f;

const EGL::CGLETerrainHiRes* HiRes() {
    const ED::CGlobalsLogicEx* logic = ED::GetLogicGlobals();
    return logic ? logic->terrainHiRes : nullptr;
}

// The display globals are asked for only while a game display exists, so callers need to test just
// this one result.
ED::CGlobalsBaseEx* DisplayGlobals() {
    return GD::GetDisplay() ? ED::GetDisplayGlobals() : nullptr;
}

}  // namespace

// The value stands still between two SetFrameTime calls, so everything drawn in one frame sees the
// same time.
double CGameMiniMapWorld::GetTimeSeconds() {
    return m_seconds;
}

void CGameMiniMapWorld::GetGridSize(int32_t& width, int32_t& height) {
    const EGL::CGLETerrainHiRes* terrain = HiRes();
    width = terrain ? static_cast<int32_t>(terrain->GetSizeX()) : 0;
    height = terrain ? static_cast<int32_t>(terrain->GetSizeY()) : 0;
}

void CGameMiniMapWorld::GetLowGridSize(int32_t& width, int32_t& height) {
    const ED::CGlobalsLogicEx* logic = ED::GetLogicGlobals();
    const EGL::CGLETerrainLowRes* types = logic ? logic->terrainLowRes : nullptr;
    width = types ? static_cast<int32_t>(types->GetSizeX()) : 0;
    height = types ? static_cast<int32_t>(types->GetSizeY()) : 0;
}

void CGameMiniMapWorld::GetWorldSize(float& width, float& height) {
    const ED::CGlobalsLogicEx* logic = ED::GetLogicGlobals();
    const EGL::C2DVector size = logic && logic->landscape ? logic->landscape->GetWorldSize() : EGL::C2DVector{};
    width = size.x;
    height = size.y;
}

// The bounds test must precede GetHeight. A node off the grid reads 0, which a caller cannot tell
// from real ground at height 0.
float CGameMiniMapWorld::GetNodeHeight(int32_t x, int32_t y) {
    const EGL::CGLETerrainHiRes* terrain = HiRes();
    return terrain && terrain->IsOnHiRes(x, y) ? static_cast<float>(terrain->GetHeight(x, y)) : 0.0f;
}

int32_t CGameMiniMapWorld::GetNodeFlag(int32_t x, int32_t y) {
    const ED::CGlobalsLogicEx* logic = ED::GetLogicGlobals();
    return logic && logic->landscape ? logic->landscape->GetGrid().Get(x, y) : 0;
}

bool CGameMiniMapWorld::IsBelowWater(int32_t x, int32_t y) {
    const ED::CGlobalsLogicEx* logic = ED::GetLogicGlobals();
    return logic && logic->landscape && logic->landscape->IsBelowWater(x, y);
}

// The colour takes two steps: the low-resolution grid gives the cell's terrain type, and that
// number indexes the display's table of records. On false, rgb is left untouched.
bool CGameMiniMapWorld::GetTerrainTypeColor(int32_t x, int32_t y, uint8_t rgb[3]) {
    const ED::CGlobalsLogicEx* logic = ED::GetLogicGlobals();
    const EGL::CGLETerrainLowRes* types = logic ? logic->terrainLowRes : nullptr;
    const ED::CGlobalsBaseEx* globals = DisplayGlobals();
    const auto* table = globals ? static_cast<const GGlue::CTerrainDisplayTable*>(globals->terrainView) : nullptr;
    // The sizes are cast to signed so that they compare properly with x and y. With a width of 64,
    // x = 63 is the last column accepted and 64 is refused.
    if (!types || !table || x < 0 || y < 0 || x >= static_cast<int32_t>(types->GetSizeX()) ||
        y >= static_cast<int32_t>(types->GetSizeY()))
        return false;
    const uint32_t type = types->GetTerrainType(x, y);
    // The type comes from the logic's grid and the records from the display, so a type without a
    // record has to be refused before it is used as an index.
    if (type >= table->records.size())
        return false;
    for (int i = 0; i < 3; ++i)
        rgb[i] = table->records[type].color[i];
    return true;
}

int32_t CGameMiniMapWorld::GetExploration(int32_t x, int32_t y) {
    const ED::CGlobalsLogicEx* logic = ED::GetLogicGlobals();
    const EGL::IPlayerExplorationView* player = logic ? logic->viewingPlayer : nullptr;
    if (!player || x < 0 || y < 0)
        return NeverSeen;
    // The maps have the handler's size: cells beyond it read as never seen.
    const EGL::SExplorationView view = player->GetExplorationView();
    // Negative values were turned away above, so these casts cannot wrap to huge indices.
    const auto ux = static_cast<uint32_t>(x);
    const auto uy = static_cast<uint32_t>(y);
    // Current sight is tested first: a cell set in both maps must answer SeenNow, not SeenBefore.
    if (view.visible.Get(ux, uy))
        return SeenNow;
    return view.explored.Get(ux, uy) ? SeenBefore : NeverSeen;
}

// Ids are appended and the list is not cleared, so a caller can gather several regions into one
// list, and must empty it itself when starting afresh.
void CGameMiniMapWorld::GetRegionEntities(int32_t regionX, int32_t regionY, int32_t category,
                                          std::vector<uint32_t>& ids) {
    if (!ED::GetLogicGlobals())
        return;
    EGL::CRegionEntityIterator entities(regionX, regionY, static_cast<uint32_t>(category));
    while (entities.Next())
        ids.push_back(entities.Current()->GetID());
}

// x and y are written only when the entity exists.
bool CGameMiniMapWorld::GetEntityNode(uint32_t id, int32_t& x, int32_t& y) {
    const EGL::CGLEEntity* entity = EGL::GetEntityByID(id);
    if (!entity)
        return false;
    // The cast drops the fraction: a position of (1250, 399) lies in node (12, 3).
    x = static_cast<int32_t>(entity->GetPosition().x / CellSize);
    y = static_cast<int32_t>(entity->GetPosition().y / CellSize);
    return true;
}

int32_t CGameMiniMapWorld::GetEntityPlayer(uint32_t id) {
    const EGL::CGLEEntity* entity = EGL::GetEntityByID(id);
    return entity ? entity->GetPlayer() : 0;
}

// The result is packed as alpha, red, green, blue from the top byte down. Without a display, a
// colour table or a valid player it is opaque black.
uint32_t CGameMiniMapWorld::GetPlayerColor(int32_t player) {
    const ED::CGlobalsBaseEx* globals = DisplayGlobals();
    if (!globals || !globals->playerColors || player < 0 ||
        static_cast<uint32_t>(player) >= ED::CPlayerColors::PlayerCount)
        return 0xFF000000u;
    const ED::SColor c = globals->playerColors->GetMiniMapColor(static_cast<uint32_t>(player));
    // Each part is widened before its shift, so an alpha of 128 or more does not run into the sign
    // bit of an int. For a = 255, r = 16, g = 32, b = 48 the result is 0xFF102030.
    return uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
}

// What counts as a hero is decided by the logic interface, which is reached through the GUI
// manager; until that manager exists the list stays as it was.
void CGameMiniMapWorld::GetHeroes(int32_t player, std::vector<uint32_t>& ids) {
    GGUI::CManager* manager = GGUI::CManager::GetExisting();
    GGL::IGLGUIInterface* logic = manager ? manager->GetGuiInterface() : nullptr;
    if (!logic || !ED::GetLogicGlobals())
        return;
    // The iterator is given the predicate's address, so the predicate is a named local that
    // outlives the loop.
    const EGL::CPlayerPredicate ofPlayer(player);
    EGL::CGLEEntityIterator entities(&ofPlayer);
    while (entities.Next()) {
        if (logic->IsHero(entities.Current()))
            ids.push_back(entities.Current());
    }
}

void CGameMiniMapWorld::GetPlayerEntitiesOfCategory(int32_t player, const char* category,
                                                    std::vector<uint32_t>& ids) {
    const QN::IIDManager* categories = ED::GetLogicGlobals() ? GGL::GetEntityCategoryIDs() : nullptr;
    const uint32_t categoryId = categories ? categories->GetIDByName(category) : 0;
    // An id of 0 is taken as an unknown category, which ends the call before any entity is walked.
    if (categoryId == 0)
        return;
    const EGL::CPlayerPredicate ofPlayer(player);
    EGL::CGLEEntityIterator entities(&ofPlayer);
    while (entities.Next()) {
        // This iterator yields ids, unlike the region iterator, which yields entities, so the
        // entity must be looked up and tested before its category is read.
        const EGL::CGLEEntity* entity = EGL::GetEntityByID(entities.Current());
        if (entity && entity->IsInCategory(categoryId))
            ids.push_back(entities.Current());
    }
}

// Null means the entity is gone or not military; "?" means military but in none of the listed
// categories. The texts are literals, so the caller may keep the pointer and must not free it.
const char* CGameMiniMapWorld::GetMilitaryLabel(uint32_t id) {
    const EGL::CGLEEntity* entity = EGL::GetEntityByID(id);
    if (!entity || !entity->IsInCategory(GGL::CategoryMilitary.GetID()))
        return nullptr;
    static const std::pair<const GGL::CStaticCategoryID*, const char*> labels[] = {
        {&GGL::CategoryBow, "B"},          {&GGL::CategorySword, "S"},        {&GGL::CategorySpear, "P"},
        {&GGL::CategoryCavalryLight, "CL"}, {&GGL::CategoryCavalryHeavy, "CH"},
    };
    // The first match wins, so the table's order decides for an entity that is in several of these
    // categories.
    for (const auto& [category, label] : labels) {
        if (entity->IsInCategory(category->GetID()))
            return label;
    }
    return "?";
}

// The look-at point comes from the camera handle, the direction vectors and height from the world
// matrix of the camera's frame. Both sources are checked before the first write, so a false answer
// leaves the record unchanged.
bool CGameMiniMapWorld::GetCamera(GGUI::SMiniMapCamera& camera) {
    ERwTools::ICameraHandle* handle = ERwTools::GetCameraHandle();
    const ED::CGlobalsBaseEx* globals = DisplayGlobals();
    RwCamera* engineCamera = globals && globals->cameraEx ? globals->cameraEx->GetEngineCamera() : nullptr;
    RwFrame* frame = engineCamera ? RwCameraGetFrame(engineCamera) : nullptr;
    const RwMatrix* matrix = frame ? RwFrameGetWorldMatrix(frame) : nullptr;
    if (!handle || !matrix)
        return false;
    handle->ScrollGetLookAt(camera.lookAtX, camera.lookAtY);
    camera.rightX = matrix->right.x;
    camera.rightY = matrix->right.y;
    camera.atX = matrix->at.x;
    camera.atY = matrix->at.y;
    camera.atZ = matrix->at.z;
    camera.positionZ = matrix->pos.z;
    return true;
}

bool CGameMiniMapWorld::HasSession() {
    return ENetworkX::GetNetworkManager() && ENetworkX::GetAccessInterfaceHandler();
}

// The session is checked on each send, since it may have ended since the caller last asked. False
// means either no session or a marker the network did not accept.
bool CGameMiniMapWorld::SendMarker(int32_t kind, float x, float y) {
    ENetworkX::CAccessInterface* network = HasSession() ? ENetworkX::GetAccessInterfaceHandler() : nullptr;
    return network && network->SendMarker(kind, x, y);
}

}  // namespace Framework
