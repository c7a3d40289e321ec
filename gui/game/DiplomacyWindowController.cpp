/*
 * Turns the diplomacy of the running game into window rows, and clicks on the donation panels into
 * commands. Each update event fills the rows again from the engine, the logic interface, the name
 * lookup and, in a multiplayer session, the network handler. The buttons receive script calls as
 * text; the MPTrade calls among them come back through the script functions at the end, which
 * reach the widget through s_instance and change m_donations. The next update then shows the
 * changed good or amount.
 */
#include "gui/game/DiplomacyWindowController.h"

#include "gui/game/Manager.h"
#include "gui/game/NameLookup.h"
#include "gui/game/NamedWidgets.h"
#include "gui/game/scripting/ScriptRowHelpers.h"

#include "core/ClassFactory.h"
#include "core/Event.h"
#include "core/FieldTable.h"
#include "gui/engine/GuiEvents.h"
#include "logic/interfaces/CommandEvents.h"
#include "logic/interfaces/DiplomacyState.h"
#include "logic/interfaces/GLEGUIInterface.h"
#include "logic/interfaces/GLGUIInterface.h"
#include "logic/interfaces/events/CommandIds.h"
#include "net/NetworkContext.h"
#include "render/ext/PlayerColorTables.h"

#include <algorithm>
#include <limits>

namespace GGUI {
namespace {

using NamedWidgets::Name;

// Set by the constructor and cleared by the destructor. The script functions receive no widget, so
// this is how they reach the donations.
CDiplomacyWindowControllerCustomWidget* s_instance = nullptr;

// Serves both as the highest player number and as the highest row number, each counted from 1.
// m_donations has 9 elements so that a player number can index it directly.
constexpr int32_t RowCount = 8;
// Gold, clay, wood, stone, iron, sulfur.
constexpr int32_t DonationGoods[CDiplomacyWindowControllerCustomWidget::GoodCount] = {1, 11, 13, 5, 7, 9};
// Both stance arrays are indexed by the stance minus 1, so their order must follow the stance
// values from friendly to hostile.
constexpr const char* StancePrototypes[] = {"DiplomacyStatusFriendly", "DiplomacyStatusNeutral",
                                            "DiplomacyStatusHostile"};
constexpr const char* StanceButtons[] = {"SetAlly", "SetNeutral", "SetHostile"};

bool IsPlayer(int32_t player) {
    return player >= 1 && player <= RowCount;
}

// A stance has a direction: what one player holds towards another may differ from the reverse.
// Without a logic interface the result is 0, for which FillRow copies no icon and highlights no
// button.
int32_t StateOf(GGL::IGLGUIInterface* logic, int32_t player, int32_t towards) {
    return logic ? logic->GetDiplomacyState(player, towards) : 0;
}

// Row 3 with the part "Name" gives "DiplomacyWindowPlayer03Name"; an empty part gives the row
// widget itself.
std::string RowWidget(int32_t row, const char* part) {
    return Name("DiplomacyWindowPlayer%2.2d%s", row, part);
}

}  // namespace

CDiplomacyWindowControllerCustomWidget::CDiplomacyWindowControllerCustomWidget() {
    s_instance = this;
}

CDiplomacyWindowControllerCustomWidget::~CDiplomacyWindowControllerCustomWidget() {
    // A newer widget may have taken over the pointer before this one dies, and it must stay
    // reachable.
    if (s_instance == this)
        s_instance = nullptr;
}

CDiplomacyWindowControllerCustomWidget* CDiplomacyWindowControllerCustomWidget::GetInstance() {
    return s_instance;
}

void* CDiplomacyWindowControllerCustomWidget::CastToIdentifier(uint32_t interfaceId) {
    // The cast moves the pointer to the second base class. A plain `this` returned through void*
    // would give the caller the address of another base.
    if (interfaceId == EGUIX::ICustomWidget::InterfaceId)
        return static_cast<EGUIX::ICustomWidget*>(this);
    return nullptr;
}

bool CDiplomacyWindowControllerCustomWidget::HandleEvent(EGUIX::CCustomWidget&, const QN::CEvent& event,
                                                         const QN::CEvent&) {
    if (event.GetEventType() == EGUIX::EventUpdateTime)
        UpdateRows(ENetworkX::GetAccessInterfaceHandler());
    return false;
}

void CDiplomacyWindowControllerCustomWidget::UpdateRows(ENetworkX::CAccessInterface* network) {
    CManager* manager = CManager::GetExisting();
    EGL::IGLEGUIInterface* engine = manager ? manager->GetEngineInterface() : nullptr;
    const CNameLookup* names = CNameLookup::GetInstance();
    const int32_t own = manager ? manager->GetControlledPlayer() : 0;
    int32_t row = 1;
    // If one of these conditions fails, `row` stays 1 and the last loop hides the rows.
    if (engine && names && engine->IsPlayerPresent(own)) {
        for (int32_t player = 1; player <= RowCount; ++player) {
            // Skipped players take no row: with players 1, 2 and 4 present and named, player 4
            // fills row 3.
            if (!engine->IsPlayerPresent(player) || (network && network->HasHumanLeft(player)))
                continue;
            const std::optional<std::string> name = names->GetPlayerName(player);
            if (!name || name->empty())
                continue;
            if (!NamedWidgets::Find(RowWidget(row, "")))
                return;
            NamedWidgets::Show(RowWidget(row, ""), true);
            NamedWidgets::SetText(RowWidget(row, "Name"), *name);
            FillRow(row, player, own, network);
            ++row;
        }
    }
    // Hides rows that an earlier update filled when more players were listed. In a window with
    // fewer than 8 rows the loop ends at the first missing widget.
    for (; row <= RowCount && NamedWidgets::Find(RowWidget(row, "")); ++row)
        NamedWidgets::Show(RowWidget(row, ""), false);
}

void CDiplomacyWindowControllerCustomWidget::FillRow(int32_t row, int32_t player, int32_t own,
                                                     ENetworkX::CAccessInterface* network) {
    // UpdateRows has already found the manager, so it is used unchecked; the logic interface may
    // still be null.
    GGL::IGLGUIInterface* logic = CManager::GetExisting()->GetGuiInterface();
    const int32_t mine = StateOf(logic, own, player);
    const int32_t theirs = StateOf(logic, player, own);
    const std::string icon = RowWidget(row, "OpponentState");
    NamedWidgets::Show(icon, player != own);
    // The icon shows the other player's stance, while the buttons below are highlighted by the own
    // one. The range check keeps the index within the three prototypes.
    if (player != own && theirs >= GGL::DiplomacyFriendly && theirs <= GGL::DiplomacyHostile)
        NamedWidgets::CopyMaterial(StancePrototypes[theirs - 1], icon);

    if (const uint32_t* colors = ED::CPlayerColorTables::GetPackedTable()) {
        // Red, green and blue lie in the lower three bytes: 0xFF3366CC gives 51, 102 and 204. The
        // table's top byte is ignored and 255 is passed instead.
        const uint32_t argb = colors[player];
        NamedWidgets::SetColor(RowWidget(row, "Color"), (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, 255);
    }

    // The own row has no stance buttons; rows move when players come and go.
    for (int32_t state = GGL::DiplomacyFriendly; state <= GGL::DiplomacyHostile; ++state) {
        const std::string button = RowWidget(row, StanceButtons[state - 1]);
        NamedWidgets::Show(button, player != own);
        if (player == own)
            continue;
        // For own player 1, player 3 and state 2 the action reads GUI.SetDiplomacyState(1,3,2).
        NamedWidgets::SetAction(button, Name("GUI.SetDiplomacyState(%d,%d,%d)", own, player, state));
        NamedWidgets::HighLight(button, mine == state);
    }
    // Only the own stance has to be friendly for the panel to show; the other player's stance is
    // not asked.
    FillDonationPanel(row, player,
                      player != own && mine == GGL::DiplomacyFriendly && network && network->IsHumanAttached(player));
}

void CDiplomacyWindowControllerCustomWidget::FillDonationPanel(int32_t row, int32_t player, bool shown) {
    const std::string good = RowWidget(row, "MPResourceName");
    NamedWidgets::Show(good, shown);
    if (shown) {
        const CNameLookup* names = CNameLookup::GetInstance();
        // The name lookup is used unchecked because UpdateRows fills no row without it.
        NamedWidgets::SetText(good, names->GetGoodName(GoodOfIndex(GetGoodIndex(player))));
        NamedWidgets::SetAction(good, Name("GUI.MPTrade_ChangeResourceType(%d)", player));
    }
    const std::string amount = RowWidget(row, "MPResourceAmount");
    NamedWidgets::Show(amount, shown);
    NamedWidgets::SetText(amount, Name("%d", GetAmount(player)));
    const std::string increase = RowWidget(row, "MPResourceInc");
    NamedWidgets::Show(increase, shown);
    NamedWidgets::SetAction(increase, Name("GUI.MPTrade_ChangeResourceAmount(%d,%d)", player, 50));
    const std::string decrease = RowWidget(row, "MPResourceDec");
    NamedWidgets::Show(decrease, shown);
    NamedWidgets::SetAction(decrease, Name("GUI.MPTrade_ChangeResourceAmount(%d,%d)", player, -50));
    const std::string send = RowWidget(row, "MPResourceSend");
    NamedWidgets::Show(send, shown);
    NamedWidgets::SetAction(send, Name("GUI.MPTrade_SendResource(%d)", player));
}

void CDiplomacyWindowControllerCustomWidget::ChangeResourceType(int32_t player) {
    if (IsPlayer(player))
        m_donations[player].goodIndex = (m_donations[player].goodIndex + 1) % GoodCount;
}

void CDiplomacyWindowControllerCustomWidget::ChangeResourceAmount(int32_t player, int32_t delta) {
    if (!IsPlayer(player))
        return;
    // Saturates instead of overflowing when a script keeps adding.
    const int64_t sum = int64_t{m_donations[player].amount} + delta;
    // An amount of 30 changed by -50 gives -20 and is stored as 0. The sum is taken in 64 bits, so
    // it cannot wrap before the clamp.
    m_donations[player].amount =
        static_cast<int32_t>(std::clamp<int64_t>(sum, 0, std::numeric_limits<int32_t>::max()));
}

void CDiplomacyWindowControllerCustomWidget::SendResource(int32_t player) {
    CManager* manager = CManager::GetExisting();
    if (!IsPlayer(player) || !manager)
        return;
    GGL::CNetEventPlayerResourceDonation command(GGL::Commands::Donation);
    command.playerId1 = manager->GetControlledPlayer();
    command.playerId2 = player;
    command.resourceType = static_cast<uint32_t>(GoodOfIndex(m_donations[player].goodIndex));
    command.resourceAmount = m_donations[player].amount;
    manager->PostCommand(command);
    // Cleared only after the command has taken the amount; the chosen good stays for the next
    // donation.
    m_donations[player].amount = 0;
}

int32_t CDiplomacyWindowControllerCustomWidget::GetGoodIndex(int32_t player) const {
    return IsPlayer(player) ? m_donations[player].goodIndex : 0;
}

int32_t CDiplomacyWindowControllerCustomWidget::GetAmount(int32_t player) const {
    return IsPlayer(player) ? m_donations[player].amount : 0;
}

int32_t CDiplomacyWindowControllerCustomWidget::GoodOfIndex(int32_t index) {
    return index >= 0 && index < GoodCount ? DonationGoods[index] : 0;
}

const QN::CFieldInfo* CDiplomacyWindowControllerCustomWidget::GetFieldTable() {
    static const QN::CFieldInfo table[] = {QN::CFieldInfo::End()};
    return table;
}

int MPTradeChangeResourceType(EScr::CLuaState* L) {
    ScriptRows::Enter();
    if (CDiplomacyWindowControllerCustomWidget* widget = CDiplomacyWindowControllerCustomWidget::GetInstance())
        widget->ChangeResourceType(ScriptRows::IntArg(L, 1));
    return 0;
}

int MPTradeChangeResourceAmount(EScr::CLuaState* L) {
    ScriptRows::Enter();
    if (CDiplomacyWindowControllerCustomWidget* widget = CDiplomacyWindowControllerCustomWidget::GetInstance())
        widget->ChangeResourceAmount(ScriptRows::IntArg(L, 1), ScriptRows::IntArg(L, 2));
    return 0;
}

int MPTradeSendResource(EScr::CLuaState* L) {
    ScriptRows::Enter();
    if (CDiplomacyWindowControllerCustomWidget* widget = CDiplomacyWindowControllerCustomWidget::GetInstance())
        widget->SendResource(ScriptRows::IntArg(L, 1));
    return 0;
}

QN_REGISTER_CLASS(GGUI::CDiplomacyWindowControllerCustomWidget);

}  // namespace GGUI
