/*
 * Keeps a copy of the players' results in one static object, so that they can be read after the
 * game logic is gone. Collect empties the snapshot, walks the player slots of the published game
 * logic and copies names, colours, flags and statistics, asking the script for the scores. It must
 * therefore run while the logic and the second script state are still published.
 */
#include "logic/game/GameResult.h"

#include "core/PlatformUtils.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/GameStatistics.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "script/ScriptCallbacks.h"

namespace GGL {

namespace {

// Lives for the whole run, beyond any game logic.
CGameResult& Snapshot() {
    // Returned writable within this file; outside callers get it const through Get.
    static CGameResult snapshot;
    return snapshot;
}

void Fill(SGameResultPlayer& entry, const CPlayerStatus& status, int32_t player) {
    entry.present = true;
    entry.human = status.playerIsHumanFlag;
    entry.colorR = static_cast<uint32_t>(status.playerColorR);
    entry.colorG = static_cast<uint32_t>(status.playerColorG);
    entry.colorB = static_cast<uint32_t>(status.playerColorB);
    entry.name = status.playerNameStringRaw;
    entry.nameKey = status.playerNameStringTableKey;
    for (int32_t kind = 0; kind < CGameResult::ScoreKinds; ++kind) {
        entry.scores[kind] = CallGetPlayerScore(player, kind);
        // Script code may leave the floating-point mode changed, so it is set again after each
        // call, before the game logic computes further.
        QN::SetFloatingPointMode();
    }
    // A deep copy: the entry owns its statistics and does not depend on the status living on.
    entry.statistics = std::make_unique<CGameStatistics>(status.statistics);
}

}  // namespace

SGameResultPlayer::SGameResultPlayer() = default;
SGameResultPlayer::~SGameResultPlayer() = default;

void CGameResult::Collect() {
    Clear();
    CGameResult& snapshot = Snapshot();
    if (CGLGameLogic* logic = GetGameLogic()) {
        for (int32_t player = 1; player <= MaxPlayer; ++player) {
            // Looked up again each time: a score callback may change the players.
            if (const CPlayerStatus* status = logic->GetPlayerManager().GetPlayer(player))
                Fill(snapshot.players[player], *status, player);
        }
    }
    // Set even when no game logic was published, so a valid snapshot may have no present player.
    snapshot.valid = 1;
}

void CGameResult::Clear() {
    CGameResult& snapshot = Snapshot();
    for (int player = 1; player <= MaxPlayer; ++player) {
        SGameResultPlayer& entry = snapshot.players[player];
        // Fill sets `present` before it writes anything else, so an entry without it still has its
        // default values.
        if (!entry.present)
            continue;
        entry.statistics.reset();
        entry.present = false;
        entry.human = false;
        entry.colorR = entry.colorG = entry.colorB = 255;
        entry.name.clear();
        entry.nameKey.clear();
        for (int32_t& score : entry.scores)
            score = 0;
    }
    snapshot.valid = 0;
}

const CGameResult& CGameResult::Get() {
    return Snapshot();
}

int32_t CallGetPlayerScore(int32_t player, int32_t kind) {
    EScr::CLuaState* L = GetSecondScriptState();
    // Without a script state the score is 0, the same as a real score of 0.
    return L ? EScr::CallFunction2NumbersReturningInt(L, "GameCallback_GetPlayerScore", player, kind) : 0;
}

}  // namespace GGL
