#pragma once

#include "logic/game/PlayerStatus.h"

#include <memory>
#include <vector>

namespace QN {
class IObject;
struct CFieldInfo;
}

namespace EGL {
struct CGLEPlayerRecord;
}

namespace GGL {

// One status per present player 1-8 (slot 0 is never used), made and removed
// through the engine logic's player hooks. A status is answered only while
// the current engine logic reports its player present; ids outside 1-8
// answer null.
class CPlayerManager {
public:
    static constexpr int MaxPlayer = 8;

    // What "GGLPlayerManager.bin" holds: "Player", a list of exactly nine
    // entries (ids 0-8), each with "GameStatus", the slot's status as an
    // object with its class id, null for slot 0 and absent players. The
    // pointers of a record filled by FillSave belong to the manager; those of
    // a loaded one to the record until AdoptLoaded takes them.
    struct CSavedSlot {
        QN::IObject* gameStatus = nullptr;
    };
    struct CSaved {
        CSaved() = default;
        CSaved(const CSaved&) = delete;
        CSaved& operator=(const CSaved&) = delete;
        // Deletes loaded statuses nobody adopted.
        ~CSaved();
        std::vector<CSavedSlot> player;
        bool owned = true;
    };
    static const QN::CFieldInfo* GetSaveFieldTable();
    void FillSave(CSaved& saved) const;
    // Takes the loaded statuses into the slots, dropping anything that is no
    // status of its slot's player (a damaged save): false then.
    bool AdoptLoaded(CSaved& saved);

    // When the engine reports the player present: a new status in its slot,
    // meeting the statuses of the other present players. Null otherwise.
    CPlayerStatus* CreatePlayerStatus(int player);
    // When the player is present: destroys its status and empties the slot.
    void DeletePlayerStatus(int player);
    CPlayerStatus* GetPlayer(int player) const;
    // The status turn of each present player, 1 to 8.
    void Tick();

private:
    std::unique_ptr<CPlayerStatus> m_players[MaxPlayer + 1];
};

// The engine's player-created hook: the player's feedback handler takes the
// rules' "FeedbackHandlerUpdateFrequency" and "FeedbackHandlerTimeStaysInSystem",
// then the manager makes its status. Answers the status for the game logic
// to subscribe to (null when none was made).
CPlayerStatus* OnPlayerCreated(CPlayerManager& manager, int player, EGL::CGLEPlayerRecord& record);
// The player-destroyed hook, once the game logic let go of the status.
void OnPlayerDestroyed(CPlayerManager& manager, int player);

}  // namespace GGL
