#pragma once

#include "core/Object.h"
#include "gui/engine/ICustomWidget.h"
#include "script/ScriptTypes.h"

#include <cstdint>

namespace QN {
struct CFieldInfo;
}
namespace ENetworkX {
class CAccessInterface;
}

namespace GGUI {

// Fills the diplomacy window's rows once a frame: each present player with
// a name, its colour, its stance towards the viewer and the viewer's three
// stance buttons, and in a multiplayer game a donation panel for each
// friendly human of another machine. Keeps the good and amount each panel
// offers. Draws nothing. The widget made last is reachable through
// GetInstance until it is destroyed.
class CDiplomacyWindowControllerCustomWidget final : public QN::IObject, public EGUIX::ICustomWidget {
public:
    static constexpr uint32_t ClassId = 0x947925C6;
    static constexpr int32_t GoodCount = 6;

    CDiplomacyWindowControllerCustomWidget();
    ~CDiplomacyWindowControllerCustomWidget() override;
    CDiplomacyWindowControllerCustomWidget(const CDiplomacyWindowControllerCustomWidget&) = delete;
    CDiplomacyWindowControllerCustomWidget& operator=(const CDiplomacyWindowControllerCustomWidget&) = delete;

    static CDiplomacyWindowControllerCustomWidget* GetInstance();

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override;
    void Render(EGUIX::CCustomWidget&, const EGUIX::CRectangle&) override {}
    // The per-frame update fills the rows with the running session; never consumes.
    bool HandleEvent(EGUIX::CCustomWidget& widget, const QN::CEvent& event, const QN::CEvent& original) override;

    // The rows with the multiplayer session given (null in a single-player game).
    void UpdateRows(ENetworkX::CAccessInterface* network);

    // Donations to players 1-8; other players are ignored.
    // The next good, gold again after sulfur.
    void ChangeResourceType(int32_t player);
    // The amount grows by `delta`, at least 0 and at most the largest 32-bit value.
    void ChangeResourceAmount(int32_t player, int32_t delta);
    // Posts the donation of the controlled player to `player`; the amount becomes 0.
    void SendResource(int32_t player);

    // 0-5: gold, clay, wood, stone, iron, sulfur.
    int32_t GetGoodIndex(int32_t player) const;
    int32_t GetAmount(int32_t player) const;
    // The good of a donation index.
    static int32_t GoodOfIndex(int32_t index);

    static const QN::CFieldInfo* GetFieldTable();

private:
    struct SDonation {
        int32_t goodIndex = 0;
        int32_t amount = 0;
    };

    void FillRow(int32_t row, int32_t player, int32_t own, ENetworkX::CAccessInterface* network);
    void FillDonationPanel(int32_t row, int32_t player, bool shown);

    SDonation m_donations[9];
};

// "MPTrade_ChangeResourceType"(player), "MPTrade_ChangeResourceAmount"(player,
// delta) and "MPTrade_SendResource"(player): numbers truncated; nothing
// without the diplomacy widget.
int MPTradeChangeResourceType(EScr::CLuaState* L);
int MPTradeChangeResourceAmount(EScr::CLuaState* L);
int MPTradeSendResource(EScr::CLuaState* L);

}  // namespace GGUI
