/*
 * Builds a list of positioned texts for each frame and draws it. Render calls CollectTexts, which
 * reads the manager's view services, mouse position and engine and logic interfaces and keeps
 * nothing for the next frame. Fixed lines go down a pen column at the left, while tile and entity
 * labels sit at projected world positions. The script functions reach the switches through the
 * static instance, so they act on the newest widget and do nothing once it is destroyed.
 */
#include "gui/game/OnScreenDebugWidget.h"

#include "gui/game/Manager.h"
#include "gui/game/ViewHandler.h"
#include "gui/game/ViewServices.h"

#include "core/ClassFactory.h"
#include "core/FieldTable.h"
#include "core/PlatformUtils.h"
#include "gui/engine/Color.h"
#include "gui/engine/FontManager.h"
#include "gui/engine/Renderer.h"
#include "logic/interfaces/GLEGUIInterface.h"
#include "logic/interfaces/GLGUIInterface.h"
#include "script/LuaValues.h"

#include <cstdarg>
#include <cstdio>

namespace GGUI {
namespace {

C3DOnScreenDebugCustomWidget* s_instance = nullptr;

constexpr float PenX = 20.0f;
constexpr float PenStartY = 200.0f;
constexpr int32_t RegionCells = 32;
// World units between two grid nodes: world 1234.0 falls on cell 12, and cell 12 lies at world
// 1200.
constexpr float TileSize = 100.0f;
constexpr int TerrainPick = 3;
constexpr uint32_t UnitCategoryMask = 0x2;
constexpr uint32_t BuildingCategoryMask = 0x8;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The result is cut to 511 characters, because vsnprintf writes at most the buffer's size
// including the terminating zero; a long entity name is shortened rather than overrunning it.
std::string Format(const char* format, ...) {
    char buffer[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    return buffer;
}

// The terrain height at the grid node of a world position; 0 outside the map.
float HeightAt(IViewServices& view, float x, float y) {
    float height = 0.0f;
    uint32_t tile = 0;
    // No interpolation: the casts drop the fraction, so 250 and 299 both read node 2.
    view.GetGridCell(static_cast<int32_t>(x / TileSize), static_cast<int32_t>(y / TileSize), height, tile);
    return height;
}

void ApplySwitch(EScr::CLuaState* L, C3DOnScreenDebugCustomWidget::ESwitch which) {
    QN::SetFloatingPointMode();
    C3DOnScreenDebugCustomWidget* widget = C3DOnScreenDebugCustomWidget::GetInstance();
    if (!widget)
        return;
    const int32_t value = EScr::LuaGetInt(L, 1);
    widget->SetSwitch(which, value == -1 ? !widget->GetSwitch(which) : value != 0);
}

}  // namespace

C3DOnScreenDebugCustomWidget::C3DOnScreenDebugCustomWidget()
    : m_font(EGUIX::GetResourceID(EGUIX::CFontManager::GetInstance(), "Data\\Menu\\Fonts\\Standard08.met")) {
    s_instance = this;
}

C3DOnScreenDebugCustomWidget::~C3DOnScreenDebugCustomWidget() {
    // A newer widget may have taken the pointer over; destroying the older one must then leave it
    // alone.
    if (s_instance == this)
        s_instance = nullptr;
}

C3DOnScreenDebugCustomWidget* C3DOnScreenDebugCustomWidget::GetInstance() {
    return s_instance;
}

void* C3DOnScreenDebugCustomWidget::CastToIdentifier(uint32_t interfaceId) {
    // The cast comes before the conversion to void*, because the ICustomWidget base may lie at
    // another address than the object itself, and a void* can no longer be adjusted.
    if (interfaceId == EGUIX::ICustomWidget::InterfaceId)
        return static_cast<EGUIX::ICustomWidget*>(this);
    return nullptr;
}

void C3DOnScreenDebugCustomWidget::Render(EGUIX::CCustomWidget&, const EGUIX::CRectangle&) {
    EGUIX::CRenderer* renderer = EGUIX::GetRenderer();
    if (!renderer)
        return;
    const EGUIX::CColor white{255, 255, 255, 255};
    for (const SText& text : CollectTexts())
        renderer->RenderText(text.text.c_str(), m_font, false, text.x, text.y, 0.0f, &white, nullptr, 0.0f);
}

std::vector<C3DOnScreenDebugCustomWidget::SText> C3DOnScreenDebugCustomWidget::CollectTexts() const {
    std::vector<SText> texts;
    CManager* manager = CManager::GetExisting();
    if (!manager)
        return texts;
    IViewServices& view = manager->GetViewServices();
    // Next free line of the column. With camera and network on and both readouts available, the
    // lines land at y 200, 220, 240, 252 and 264; a block that is off takes no room, so those
    // below move up.
    float penY = PenStartY;

    // Zeroed, so the position line has defined numbers even if the pick writes nothing.
    float hit[3] = {0.0f, 0.0f, 0.0f};
    const C3DViewHandler& handler = manager->Get3DViewHandler();
    view.PickGround(handler.GetMouseX(), handler.GetMouseY(), TerrainPick, hit);
    texts.push_back({PenX, penY,
                     Format("Cursor position: world: %.2f, %.2f - hires: %d, %d", hit[0], hit[1],
                            static_cast<int>(hit[0] / TileSize), static_cast<int>(hit[1] / TileSize))});
    penY += 20.0f;

    // The next three blocks place their texts over the world, so they take no pen position and
    // leave the column unchanged.
    if (m_switches[TileInfo])
        AddTileTexts(*manager, texts);
    if (m_switches[UnitInfo])
        AddEntityTexts(*manager, UnitCategoryMask, texts);
    if (m_switches[BuildingInfo])
        AddEntityTexts(*manager, BuildingCategoryMask, texts);

    SCameraReadout camera;
    if (m_switches[CameraInfo] && view.GetCameraReadout(camera)) {
        texts.push_back({PenX, penY,
                         Format("Camera: look at: %.2f, %.2f - rot angle: %.2f - zoom distance: %.2f - zoom angle: %.2f",
                                camera.lookAtX, camera.lookAtY, camera.rotation, camera.zoomDistance,
                                camera.zoomAngle)});
        penY += 20.0f;
    }

    // The turn and checksum line sits in this block too: it follows the network switch, but shows
    // even when there is no network readout. Either interface may be null, and its number then
    // prints as 0.
    if (m_switches[NetworkInfo]) {
        SNetworkReadout network;
        if (!view.GetNetworkReadout(network)) {
            texts.push_back({PenX, penY, "Network: NOT ACCESSABLE!"});
            penY += 12.0f;
        } else {
            texts.push_back(
                {PenX, penY,
                 Format("Network: net tick: %d - net speed: %d - net synchron: %s - net address: %8x - net clients: %d",
                        network.netTick, network.netSpeed, network.inSync ? "yes" : "NO!",
                        static_cast<unsigned>(network.address), network.clients)});
            penY += 12.0f;
            texts.push_back({PenX, penY, network.status});
            penY += 12.0f;
        }
        EGL::IGLEGUIInterface* engine = manager->GetEngineInterface();
        GGL::IGLGUIInterface* logic = manager->GetGuiInterface();
        texts.push_back({PenX, penY,
                         Format("Network: game turn: %d - current game check sum: %8x",
                                engine ? static_cast<int>(engine->GetCurrentTurn()) : 0,
                                logic ? logic->GetSyncChecksum() : 0u)});
        penY += 20.0f;
    }
    return texts;
}

void C3DOnScreenDebugCustomWidget::AddTileTexts(CManager& manager, std::vector<SText>& texts) const {
    IViewServices& view = manager.GetViewServices();
    std::vector<std::pair<int32_t, int32_t>> regions;
    view.GetVisibleRegions(regions);
    // Each region is 32 by 32 cells: region 2 covers cells 64 to 95, and 96 already belongs to
    // region 3. That is up to 1024 labels a region.
    for (const auto& [regionX, regionY] : regions) {
        for (int32_t cellY = regionY * RegionCells; cellY < (regionY + 1) * RegionCells; ++cellY) {
            for (int32_t cellX = regionX * RegionCells; cellX < (regionX + 1) * RegionCells; ++cellX) {
                float height = 0.0f;
                uint32_t tile = 0;
                float screenX = 0.0f;
                float screenY = 0.0f;
                // GetGridCell must come first: it supplies the height that the projection uses,
                // and && skips the projection for cells it refuses.
                if (view.GetGridCell(cellX, cellY, height, tile) &&
                    view.ProjectToScreen(cellX * TileSize, cellY * TileSize, height, screenX, screenY))
                    texts.push_back({screenX, screenY, Format("%x", tile)});
            }
        }
    }
}

void C3DOnScreenDebugCustomWidget::AddEntityTexts(CManager& manager, uint32_t categoryMask,
                                                  std::vector<SText>& texts) const {
    IViewServices& view = manager.GetViewServices();
    EGL::IGLEGUIInterface* engine = manager.GetEngineInterface();
    GGL::IGLGUIInterface* logic = manager.GetGuiInterface();
    // Without the engine there are no positions, so nothing can be placed; without the logic
    // interface only the names are missing.
    if (!engine)
        return;
    std::vector<std::pair<int32_t, int32_t>> regions;
    view.GetVisibleRegions(regions);
    for (const auto& [regionX, regionY] : regions) {
        std::vector<uint32_t> ids;
        view.GetRegionEntities(regionX, regionY, categoryMask, ids);
        for (uint32_t id : ids) {
            float x = 0.0f;
            float y = 0.0f;
            float orientation = 0.0f;
            float screenX = 0.0f;
            float screenY = 0.0f;
            if (!engine->GetEntityPosition(id, x, y, orientation) ||
                !view.ProjectToScreen(x, y, HeightAt(view, x, y), screenX, screenY))
                continue;
            texts.push_back({screenX, screenY, Format("ID: %x", id)});
            const std::string name = logic ? logic->GetEntityName(id) : std::string();
            if (!name.empty())
                texts.push_back({screenX, screenY + 12.0f, Format("Name: %s", name.c_str())});
        }
    }
}

const QN::CFieldInfo* C3DOnScreenDebugCustomWidget::GetFieldTable() {
    // Just the end mark: the class lists no fields. Static, so the returned pointer stays valid.
    static const QN::CFieldInfo table[] = {QN::CFieldInfo::End()};
    return table;
}

int DebugShowTileInfo(EScr::CLuaState* L) {
    ApplySwitch(L, C3DOnScreenDebugCustomWidget::TileInfo);
    return 0;
}

// Drives the UnitInfo switch, which labels the entities under UnitCategoryMask.
int DebugShowDorvainInfo(EScr::CLuaState* L) {
    ApplySwitch(L, C3DOnScreenDebugCustomWidget::UnitInfo);
    return 0;
}

int DebugShowBuildingInfo(EScr::CLuaState* L) {
    ApplySwitch(L, C3DOnScreenDebugCustomWidget::BuildingInfo);
    return 0;
}

QN_REGISTER_CLASS(GGUI::C3DOnScreenDebugCustomWidget);

}  // namespace GGUI
