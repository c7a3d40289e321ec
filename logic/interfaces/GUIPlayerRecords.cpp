/*
 * Copies a player's quests, tributes and statistics out of the player's status into records the
 * caller owns. Each method looks the status up anew through the game logic and returns false when
 * there is none. On failure the two list methods empty the caller's list, while the two
 * single-record methods leave the record untouched.
 */
#include "logic/engine/LogicFPMode.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/CGLGUIInterface.h"
#include "logic/interfaces/GUIRecordCopies.h"
#include "logic/interfaces/GameLogicAccessors.h"

// The quest, trade and statistics windows' copies of a player's records.
namespace GGL {

namespace {

CPlayerStatus* Status(int32_t player) {
    CGLGameLogic* logic = GetGameLogic();
    return logic ? logic->GetPlayerManager().GetPlayer(player) : nullptr;
}

}  // namespace

bool CGLGUIInterface::GetQuests(int32_t player, std::vector<SQuest>& quests) {
    EGL::CLogicFPMode fpMode;
    const CPlayerStatus* status = Status(player);
    // The old contents are replaced in either case; an empty list with true means a player without
    // quests, with false no player status.
    quests = status ? status->quests.quests : std::vector<SQuest>();
    return status != nullptr;
}

bool CGLGUIInterface::GetQuest(int32_t player, int32_t questId, SQuest& quest) {
    EGL::CLogicFPMode fpMode;
    CPlayerStatus* status = Status(player);
    const SQuest* found = status ? status->quests.Find(questId) : nullptr;
    // False covers both a missing player and an unknown quest id, and quest then keeps its old
    // contents.
    if (found)
        quest = *found;
    return found != nullptr;
}

bool CGLGUIInterface::GetTributes(int32_t player, std::vector<SGUITribute>& tributes) {
    EGL::CLogicFPMode fpMode;
    const CPlayerStatus* status = Status(player);
    // Cleared before the status test, so a missing player cannot leave another player's tributes
    // in the list.
    tributes.clear();
    if (status)
        CopyTributes(status->tributes, tributes);
    return status != nullptr;
}

bool CGLGUIInterface::GetPlayerStatistics(int32_t player, SGUIPlayerStatistics& out) {
    EGL::CLogicFPMode fpMode;
    const CPlayerStatus* status = Status(player);
    if (!status)
        return false;
    out.colorR = status->playerColorR;
    out.colorG = status->playerColorG;
    out.colorB = status->playerColorB;
    CopyStatistics(status->statistics, out.statistics);
    return true;
}

}  // namespace GGL
