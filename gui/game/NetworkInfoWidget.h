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
namespace ENetworkX {
class CAccessInterface;
}
namespace ENetworkVexlink {
class CAccessInterface;
}

namespace GGUI {

// The network window's state lines: whether the game runs in sync and the
// online session's state; the debug view adds the session's counters and
// the game's checksum. The widget made last is reachable through
// GetInstance until it is destroyed.
class CNetworkInfoCustomWidget final : public QN::IObject, public EGUIX::ICustomWidget {
public:
    static constexpr uint32_t ClassId = 0x6D7F7F36;

    // One line at its position in design units.
    struct SLine {
        float x;
        float y;
        std::string text;
    };

    // Takes the font "Data\Menu\Fonts\Standard08.met" and becomes the instance.
    CNetworkInfoCustomWidget();
    ~CNetworkInfoCustomWidget() override;
    CNetworkInfoCustomWidget(const CNetworkInfoCustomWidget&) = delete;
    CNetworkInfoCustomWidget& operator=(const CNetworkInfoCustomWidget&) = delete;

    static CNetworkInfoCustomWidget* GetInstance();

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override;
    void Render(EGUIX::CCustomWidget& widget, const EGUIX::CRectangle& absolute) override;

    bool IsDebugView() const { return m_debugView; }
    void ToggleDebugView() { m_debugView = !m_debugView; }
    uint32_t GetFont() const { return m_font; }

    // The lines for a widget at (x, y) with the sessions given (either may be null).
    std::vector<SLine> CollectLines(float x, float y, ENetworkX::CAccessInterface* network,
                                    ENetworkVexlink::CAccessInterface* online) const;

    static const QN::CFieldInfo* GetFieldTable();

private:
    void AddDebugLines(float x, float& y, ENetworkX::CAccessInterface* network,
                       ENetworkVexlink::CAccessInterface* online, std::vector<SLine>& lines) const;

    bool m_debugView = false;
    uint32_t m_font = 0;
};

// "NetworkWindow_ToggleDebug"(): toggles the info widget's debug view; nothing without one.
int NetworkWindowToggleDebug(EScr::CLuaState* L);

}  // namespace GGUI
