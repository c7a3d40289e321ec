/*
 * Decides which player rows and kick buttons of the network window are visible. Each update event
 * reads the current sessions and sets the widgets for all eight players again, so no state is kept
 * between frames and a change shows at the next update.
 */
#include "gui/game/NetworkWindowController.h"

#include "gui/game/NamedWidgets.h"

#include "core/ClassFactory.h"
#include "core/Event.h"
#include "core/FieldTable.h"
#include "gui/engine/GuiEvents.h"
#include "net/NetworkContext.h"
#include "net/vexlink/AccessInterface.h"

namespace GGUI {

void* CNetworkWindowControllerCustomWidget::CastToIdentifier(uint32_t interfaceId) {
    if (interfaceId == EGUIX::ICustomWidget::InterfaceId)
        return static_cast<EGUIX::ICustomWidget*>(this);
    return nullptr;
}

bool CNetworkWindowControllerCustomWidget::HandleEvent(EGUIX::CCustomWidget&, const QN::CEvent& event,
                                                       const QN::CEvent&) {
    // Other event types are ignored, and the return value is false either way, so the event is not
    // consumed.
    if (event.GetEventType() == EGUIX::EventUpdateTime)
        UpdateRows(ENetworkX::GetAccessInterfaceHandler(), ENetworkVexlink::GetAccessInterfaceHandler());
    return false;
}

void CNetworkWindowControllerCustomWidget::UpdateRows(ENetworkX::CAccessInterface* network,
                                                      ENetworkVexlink::CAccessInterface* online) {
    const bool onlineClient = online && online->IsInMatch();
    for (int32_t player = 1; player <= 8; ++player) {
        // Both start hidden, so without a network session the loop still runs and hides what an
        // earlier session had shown.
        bool row = false;
        bool kick = false;
        if (network) {
            const bool onHost = network->IsPlayerOnHost(player);
            const bool human = network->IsHumanAttached(player);
            // A player who has left keeps the row, though the kick button also needs a human still
            // attached.
            row = onHost || human || network->HasHumanLeft(player);
            // On the host, player 3 attached from another machine gets a button; the host's own
            // player does not, and during an online match nobody does.
            kick = network->IsHost() && !onHost && human && !onlineClient;
        }
        NamedWidgets::Show(NamedWidgets::Name("NetworkWindowPlayer%1.1d", player), row);
        NamedWidgets::Show(NamedWidgets::Name("NetworkWindowPlayer%1.1dKickButton", player), kick);
    }
}

const QN::CFieldInfo* CNetworkWindowControllerCustomWidget::GetFieldTable() {
    static const QN::CFieldInfo table[] = {QN::CFieldInfo::End()};
    return table;
}

QN_REGISTER_CLASS(GGUI::CNetworkWindowControllerCustomWidget);

}  // namespace GGUI
