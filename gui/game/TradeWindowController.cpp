/*
 * Keeps the offer rows of the trade window in step with the tributes the logic lists for the
 * controlled player. Each update event asks the logic afresh and writes the answer into widgets
 * found by name, so no tribute is remembered between frames. The shown event only empties the info
 * text. Without a manager or a logic interface the list stays empty, which hides the rows.
 */
#include "gui/game/TradeWindowController.h"

#include "gui/game/Manager.h"
#include "gui/game/NameLookup.h"
#include "gui/game/NamedWidgets.h"

#include "core/ClassFactory.h"
#include "core/Event.h"
#include "core/FieldTable.h"
#include "gui/engine/GfxButtonWidget.h"
#include "gui/engine/GuiEvents.h"
#include "logic/interfaces/GLGUIInterface.h"

namespace GGUI {
namespace {

using NamedWidgets::Name;

constexpr int32_t RowCount = 6;

}  // namespace

void* CTradeWindowControllerCustomWidget::CastToIdentifier(uint32_t interfaceId) {
    if (interfaceId == EGUIX::ICustomWidget::InterfaceId)
        return static_cast<EGUIX::ICustomWidget*>(this);
    return nullptr;
}

bool CTradeWindowControllerCustomWidget::HandleEvent(EGUIX::CCustomWidget&, const QN::CEvent& event,
                                                     const QN::CEvent&) {
    if (event.GetEventType() == EGUIX::EventUpdateTime)
        UpdateRows();
    else if (event.GetEventType() == EGUIX::EventShown)
        NamedWidgets::SetText("TradeWindowInfoWidget", "");
    return false;
}

void CTradeWindowControllerCustomWidget::UpdateRows() {
    CManager* manager = CManager::GetExisting();
    GGL::IGLGUIInterface* logic = manager ? manager->GetGuiInterface() : nullptr;
    const int32_t own = manager ? manager->GetControlledPlayer() : 0;
    std::vector<GGL::SGUITribute> tributes;
    if (logic)
        logic->GetTributes(own, tributes);
    const size_t count = tributes.size();
    const CNameLookup* names = CNameLookup::GetInstance();
    for (int32_t row = 1; row <= RowCount; ++row) {
        // The number is padded to two digits: row 3 looks for "TradeWindowOffer03".
        const std::string rowName = Name("TradeWindowOffer%2.2d", row);
        // The first row without a widget ends the pass, so rows after a gap in the numbering stay
        // as they were.
        if (!NamedWidgets::Find(rowName))
            return;
        // Rows count from 1, the vector from 0: with two tributes, rows 1 and 2 show elements 0
        // and 1 and rows 3 to 6 are hidden.
        const bool listed = static_cast<size_t>(row) <= count;
        NamedWidgets::Show(rowName, listed);
        if (!listed)
            continue;
        const GGL::SGUITribute& tribute = tributes[row - 1];
        const std::string player = Name("TradeWindowOffer%2.2dPlayername", row);
        // Player id 0 stands for no offering player: the name widget is hidden and its old text
        // left alone.
        NamedWidgets::Show(player, tribute.offeringPlayerId != 0);
        if (tribute.offeringPlayerId != 0 && names)
            NamedWidgets::SetText(player, names->GetPlayerName(tribute.offeringPlayerId).value_or(""));
        NamedWidgets::SetTextOfKey(Name("TradeWindowOffer%2.2dOffer", row), tribute.offerStringTableKey);
        const std::string accept = Name("TradeWindowOffer%2.2dAccept", row);
        // The action is script text built anew each pass, since the row may hold another tribute
        // by then: player 1 and tribute 7 give "GUI.PayTribute(1,7)".
        if (QN::CastByClassId<EGUIX::CGfxButtonWidget>(NamedWidgets::Find(accept)))
            NamedWidgets::SetAction(accept, Name("GUI.PayTribute(%d,%d)", own, tribute.uniqueTributeId));
    }
}

const QN::CFieldInfo* CTradeWindowControllerCustomWidget::GetFieldTable() {
    static const QN::CFieldInfo table[] = {QN::CFieldInfo::End()};
    return table;
}

QN_REGISTER_CLASS(GGUI::CTradeWindowControllerCustomWidget);

}  // namespace GGUI
