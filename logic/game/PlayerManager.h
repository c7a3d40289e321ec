#pragma once

#include "core/Signal.h"
#include "logic/game/DiplomacyData.h"
#include "logic/game/SerfManager.h"

#include <memory>

namespace GGL {

class CNetEventEventTechnologyPlayerIDAndEntityID;

// The game-side state of one present player. For now it carries the signal
// its technology research fires when a technology is researched, and its
// turn, which runs the player's parts of the turn services.
class CPlayerStatus {
public:
    explicit CPlayerStatus(int player) : m_player(player), m_diplomacy(player), m_serfManager(player) {}
    CPlayerStatus(const CPlayerStatus&) = delete;
    CPlayerStatus& operator=(const CPlayerStatus&) = delete;

    int GetPlayerID() const { return m_player; }
    SDiplomacyData& GetDiplomacy() { return m_diplomacy; }
    const SDiplomacyData& GetDiplomacy() const { return m_diplomacy; }
    const CSerfManager& GetSerfManager() const { return m_serfManager; }
    void Tick();

    QN::TSignal<const CNetEventEventTechnologyPlayerIDAndEntityID&> TechnologyResearched;

private:
    int m_player;
    SDiplomacyData m_diplomacy;
    CSerfManager m_serfManager;
};

// One status per present player 1-8, made and removed through the engine
// logic's player hooks. Ids outside 1-8 and absent players answer null.
class CPlayerManager {
public:
    static constexpr int MaxPlayer = 8;

    // Null when the id is outside 1-8 or the player is present already. The
    // new player and every present one become Neutral towards each other.
    CPlayerStatus* CreatePlayer(int player);
    void RemovePlayer(int player);
    CPlayerStatus* GetPlayer(int player) const;
    // The status turn of each present player, 1 to 8.
    void Tick();

private:
    std::unique_ptr<CPlayerStatus> m_players[MaxPlayer + 1];
};

}  // namespace GGL
