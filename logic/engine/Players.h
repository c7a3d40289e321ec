#pragma once

#include <cstdint>
#include <memory>

namespace EGL {

class CEntityVectorMap;
class CPlayerExplorationHandler;
class CPlayerExplorationUpdate;
class CPlayerFeedbackHandler;

// What the engine keeps of one player. "PlayerData" belongs to the game
// logic, which fills it in its player-added callback.
struct CGLEPlayerRecord {
    bool present = false;
    void* playerData = nullptr;
    // Made when the exploration and feedback arrive; null until then.
    CPlayerExplorationHandler* explorationHandler = nullptr;
    CPlayerFeedbackHandler* feedbackHandler = nullptr;
    CEntityVectorMap* entityVectorMap = nullptr;
};

// Called with (player id, record) after a player is added and before one is removed.
using PlayerCallback = void (*)(int player, CGLEPlayerRecord& record);

// The engine's player manager: players 1..8 (record 0 is never used). Absent
// players and ids outside 1..8 answer false or null.
class CGLEPlayers {
public:
    static constexpr int MaxPlayer = 8;

    // Exploration maps of mapSizeX x mapSizeY cells.
    explicit CGLEPlayers(uint32_t mapSizeX = 0, uint32_t mapSizeY = 0);
    ~CGLEPlayers();
    CGLEPlayers(const CGLEPlayers&) = delete;
    CGLEPlayers& operator=(const CGLEPlayers&) = delete;

    // Refused unless 1 <= player <= 8 and absent; then the added callback runs.
    bool AddPlayer(int player);
    // Refused unless present; the removed callback runs before anything is freed.
    bool RemovePlayer(int player);
    void RemoveAllPlayers();
    bool IsPlayerPresent(int player) const;
    CPlayerExplorationHandler* GetExplorationHandler(int player) const;
    CPlayerFeedbackHandler* GetFeedbackHandler(int player) const;
    CEntityVectorMap* GetEntityVectorMap(int player) const;
    // Shares (or not) `other`'s exploration into `player`'s maps; the next turn redraws fully.
    void SetShareExploration(int player, int other, bool on);
    CPlayerExplorationUpdate& GetExplorationUpdate() { return *m_explorationUpdate; }
    // Loading: the present player's handlers are replaced by loaded ones (taken).
    void AdoptLoaded(int player, CPlayerExplorationHandler* exploration, CPlayerFeedbackHandler* feedback);
    void SetExplorationUpdate(std::unique_ptr<CPlayerExplorationUpdate> update);
    uint32_t GetMapSizeX() const { return m_mapSizeX; }
    uint32_t GetMapSizeY() const { return m_mapSizeY; }
    // Once a turn: the feedback of each present player, then the exploration update.
    void Tick();

    // Installed by the game logic; null removes.
    static void SetPlayerAddedCallback(PlayerCallback callback);
    static void SetPlayerRemovedCallback(PlayerCallback callback);

private:
    const CGLEPlayerRecord* Present(int player) const;

    CGLEPlayerRecord m_records[MaxPlayer + 1];
    uint32_t m_mapSizeX = 0;
    uint32_t m_mapSizeY = 0;
    std::unique_ptr<CPlayerExplorationUpdate> m_explorationUpdate;
};

}  // namespace EGL
