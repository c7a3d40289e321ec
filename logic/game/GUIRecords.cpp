/*
 * Copies game logic records into plain structures for the GUI, so that the reader holds values
 * instead of references to the live objects. Statistics and tributes are copied from the record
 * the caller passes, while a result player comes from the CGameResult snapshot and reuses
 * CopyStatistics. A score request instead goes straight to the script callback, so its answer can
 * differ from the score kept in the snapshot.
 */
#include "logic/game/GameResult.h"
#include "logic/game/GameStatistics.h"
#include "logic/game/TributeList.h"
#include "logic/interfaces/GUIRecordCopies.h"

// The copies of the game logic's records that the GUI reads through logic/interfaces.
namespace GGL {

// The copy loops index both sides with one bound, so the counts and line numbers must agree. The
// casts allow enumerators of two different enums to be compared.
static_assert(static_cast<int>(SGUIStatistics::TimeLineCount) == static_cast<int>(CGameStatistics::TimeLineCount));
static_assert(static_cast<int>(SGUIStatistics::SerfTimeLine) == static_cast<int>(CGameStatistics::SerfTimeLine));
static_assert(static_cast<int>(SGUIStatistics::MotivationTimeLine) ==
              static_cast<int>(CGameStatistics::MotivationTimeLine));
static_assert(GameResultMaxPlayer == CGameResult::MaxPlayer);
static_assert(SGUIGameResultPlayer::ScoreKinds == CGameResult::ScoreKinds);

void CopyStatistics(const CGameStatistics& from, SGUIStatistics& to) {
    for (int line = 0; line < SGUIStatistics::TimeLineCount; ++line)
        to.timeLines[line] = from.timeLines[line].amounts;
    // The target may be reused, so its old entries go before the new ones are appended.
    to.goodTimeLines.clear();
    for (const CResourceStatistics::SEntry& entry : from.resourceStatistics.GetData())
        to.goodTimeLines.push_back({entry.resourceType, entry.timeLine.amounts});
    to.researchedTechnologies.clear();
    for (const CGameStatistics::STechnologyTime& entry : from.researchedTechnologies)
        to.researchedTechnologies.push_back({entry.technologyType, entry.time});
}

void CopyTributes(const CTributeList& from, std::vector<SGUITribute>& to) {
    to.clear();
    for (const STribute& tribute : from.tributes)
        to.push_back({tribute.uniqueTributeId, tribute.offeringPlayerId, tribute.offerStringTableKey});
}

bool GetGameResultPlayer(int32_t player, SGUIGameResultPlayer& out) {
    // Slot 0 of the snapshot is unused, so valid ids are 1 to 8. On false, `out` is left
    // untouched.
    if (player < 1 || player > CGameResult::MaxPlayer)
        return false;
    const SGameResultPlayer& entry = CGameResult::Get().players[player];
    if (!entry.present)
        return false;
    out.colorR = entry.colorR;
    out.colorG = entry.colorG;
    out.colorB = entry.colorB;
    out.name = entry.name;
    out.nameKey = entry.nameKey;
    for (int kind = 0; kind < SGUIGameResultPlayer::ScoreKinds; ++kind)
        out.scores[kind] = entry.scores[kind];
    // Without statistics, out.statistics keeps what the caller had in it; hasStatistics tells
    // whether to read it.
    out.hasStatistics = entry.statistics != nullptr;
    if (entry.statistics)
        CopyStatistics(*entry.statistics, out.statistics);
    return true;
}

int32_t GetPlayerScore(int32_t player, int32_t kind) {
    return CallGetPlayerScore(player, kind);
}

}  // namespace GGL
