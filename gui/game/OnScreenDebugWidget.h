#pragma once

#include "core/Object.h"
#include "gui/engine/ICustomWidget.h"
#include "script/ScriptTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QN {
struct CFieldInfo;
}

namespace GGUI {

class CManager;

// Developer information drawn as white text over the 3D view, in window
// pixels: the world position under the mouse, tile numbers, the ids and
// script names of units and buildings, the camera's values, the network's
// and the game's turn and checksum. Five switches choose the blocks; the
// position line and the game-turn line always show. The widget made last is
// reachable through GetInstance until it is destroyed.
class C3DOnScreenDebugCustomWidget final : public QN::IObject, public EGUIX::ICustomWidget {
public:
    static constexpr uint32_t ClassId = 0x20BFE706;

    enum ESwitch { TileInfo, UnitInfo, BuildingInfo, CameraInfo, NetworkInfo, SwitchCount };

    // One text of a frame at its pixel position.
    struct SText {
        float x;
        float y;
        std::string text;
    };

    // Takes the font "Data\Menu\Fonts\Standard08.met" and becomes the instance.
    C3DOnScreenDebugCustomWidget();
    ~C3DOnScreenDebugCustomWidget() override;
    C3DOnScreenDebugCustomWidget(const C3DOnScreenDebugCustomWidget&) = delete;
    C3DOnScreenDebugCustomWidget& operator=(const C3DOnScreenDebugCustomWidget&) = delete;

    // The widget made last; null once it is gone.
    static C3DOnScreenDebugCustomWidget* GetInstance();

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override;
    void Render(EGUIX::CCustomWidget& widget, const EGUIX::CRectangle& absolute) override;

    bool GetSwitch(ESwitch which) const { return m_switches[which]; }
    void SetSwitch(ESwitch which, bool on) { m_switches[which] = on; }
    uint32_t GetFont() const { return m_font; }
    // The texts of one frame; none without the game GUI manager.
    std::vector<SText> CollectTexts() const;

    static const QN::CFieldInfo* GetFieldTable();

private:
    void AddTileTexts(CManager& manager, std::vector<SText>& texts) const;
    void AddEntityTexts(CManager& manager, uint32_t categoryMask, std::vector<SText>& texts) const;

    uint32_t m_font = 0;
    bool m_switches[SwitchCount] = {false, true, false, true, true};
};

// The bodies of the script functions "Debug_OnScreenDebug_ShowTileInfo",
// "Debug_OnScreenDebug_ShowDorvainInfo" and "Debug_OnScreenDebug_ShowBuildingInfo":
// the first argument, a number truncated to an integer (anything else 0),
// toggles the switch at -1, switches it off at 0 and on otherwise. Nothing
// happens without the debug widget; nothing is returned.
int DebugShowTileInfo(EScr::CLuaState* L);
int DebugShowDorvainInfo(EScr::CLuaState* L);
int DebugShowBuildingInfo(EScr::CLuaState* L);

}  // namespace GGUI
