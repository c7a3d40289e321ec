#include "logic/game/PlayerManager.h"

#include "logic/game/LogicTurnServices.h"

namespace GGL {

namespace {

bool IsPlayerID(int player) {
    return player >= 1 && player <= CPlayerManager::MaxPlayer;
}

}  // namespace

void CPlayerStatus::Tick() {
    GetLogicTurnServices().TickPlayerStatus(m_player);
}

CPlayerStatus* CPlayerManager::CreatePlayer(int player) {
    if (!IsPlayerID(player) || m_players[player])
        return nullptr;
    m_players[player] = std::make_unique<CPlayerStatus>(player);
    SDiplomacyData* present[MaxPlayer + 1] = {};
    for (int other = 1; other <= MaxPlayer; ++other)
        present[other] = m_players[other] ? &m_players[other]->GetDiplomacy() : nullptr;
    m_players[player]->GetDiplomacy().MeetPresentPlayers(present);
    return m_players[player].get();
}

void CPlayerManager::RemovePlayer(int player) {
    if (IsPlayerID(player))
        m_players[player].reset();
}

CPlayerStatus* CPlayerManager::GetPlayer(int player) const {
    return IsPlayerID(player) ? m_players[player].get() : nullptr;
}

void CPlayerManager::Tick() {
    for (int player = 1; player <= MaxPlayer; ++player) {
        if (m_players[player])
            m_players[player]->Tick();
    }
}

}  // namespace GGL
