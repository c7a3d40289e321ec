/*
 * Decides which player a command is sent for: the acting entity's owner if player-controlled,
 * otherwise the controlled player.
 */
#include "gui/game/CommandSender.h"

#include "gui/game/Manager.h"

#include "logic/interfaces/CommandCheck.h"
#include "logic/interfaces/GLGUIInterface.h"

namespace GGUI {

uint32_t GetActingEntity(const QN::CEvent& command) {
    return GGL::ActingEntity(command);
}

int32_t CManager::GetSenderOf(const QN::CEvent& command) const {
    const uint32_t actor = GetActingEntity(command);
    // Without an actor or a logic interface the owner counts as 0.
    const int32_t owner = actor != 0 && m_guiInterface ? m_guiInterface->GetPlayer(actor) : 0;
    return IsPlayerControlled(owner) ? owner : m_controlledPlayer;
}

}  // namespace GGUI
