/*
 * Takes a room's match from its start to the result text shown to the players. The starter calls
 * StartMatch, and OnMatchStarted then puts starter and participants into their running states.
 * SetSingleResult collects results until each player in the match has one, and EndPlayerMatch
 * sends them. The starter closes the match with FinishMatch once the others have left it, and
 * OnScoreSubmission brings the scores that OutputFinalResult prints. m_matchState, mostly together
 * with m_lobbyState, decides which step is allowed.
 */
#include "net/vexlink/Match.h"

#include "core/Log.h"
#include "net/vexlink/AccountName.h"
#include "net/vexlink/ErrorTexts.h"
#include "net/vexlink/GameServiceClient.h"
#include "net/vexlink/Lobby.h"
#include "net/vexlink/LuaCallbackSink.h"
#include "online/ScoreRecord.h"

#include <cctype>
#include <climits>
#include <string>

namespace ENetworkVexlink {

namespace {

constexpr int32_t MatchResultSuccess = 38;  // GSSUCCESS

ExtAlloc::string LowerCase(const char* name) {
    ExtAlloc::string lower = name ? name : "";
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which letters outside ASCII can have in a char.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The points of a loss show without their sign.
int32_t Magnitude(int32_t value) {
    // Negating INT32_MIN would overflow, so it gives the largest positive value instead.
    if (value == INT32_MIN)
        return INT32_MAX;
    return value < 0 ? -value : value;
}

}  // namespace

bool CGameServiceClientClass::SetInitialMatchInfo(int32_t kind, int32_t value) {
    // The role can be set again until the start has been sent; from MatchStateStartSent on it is
    // fixed. Only kinds 0 to 2 are accepted, and value is kept for LobbyMatchStart.
    const bool stateAllows = m_matchState == MatchStateNone || m_matchState == MatchStateWillStart ||
                             m_matchState == MatchStateWillTakePart;
    if (!stateAllows || kind < MatchStateNone || kind > MatchStateWillTakePart)
        return false;
    m_matchState = kind;
    m_matchValue = value;
    return true;
}

bool CGameServiceClientClass::StartMatch() {
    if (m_lobbyState != LobbyStateGameStarted || m_matchState != MatchStateWillStart)
        return false;
    // A failed request leaves the state at MatchStateWillStart, so the call can be repeated.
    if (!LobbyMatchStart(m_currentGroupId, m_currentLobbyServerId, m_matchValue))
        return false;
    m_matchState = MatchStateStartSent;
    return true;
}

void CGameServiceClientClass::OnMatchStarted(int32_t group, int32_t origin, int32_t matchId) {
    // A repeated start message is ignored for a participant already running, so it neither fails
    // the lobby nor clears results.
    if (m_matchState == MatchStateRunningParticipant)
        return;
    if (m_lobbyState != LobbyStateGameStarted ||
        (m_matchState != MatchStateStartSent && m_matchState != MatchStateWillTakePart)) {
        QN::Log("A match start came in match state %d, lobby state %d.\n", m_matchState, m_lobbyState);
        LobbyFailed(nullptr);
        return;
    }
    // The result store is created only after the service was told that this player started; a
    // failure of either fails the lobby.
    if (!LobbyPlayerMatchStarted(group, origin) || !MatchResultsCreate(static_cast<uint32_t>(matchId))) {
        LobbyFailed(nullptr);
        return;
    }
    m_matchResults.clear();
    // Only the client that sent the start is in MatchStateStartSent, so it becomes the starter (4)
    // and a client that was waiting becomes a participant (5).
    m_matchState = m_matchState == MatchStateStartSent ? MatchStateRunningStarter : MatchStateRunningParticipant;
}

void CGameServiceClientClass::OnMatchMasterChange(const char* master) {
    const std::string account = GetAccountName();
    // Concerns this client only when it is the new master, by exact name, and has a role in a
    // match.
    if (!master || account != master || m_matchState <= MatchStateNone)
        return;
    // Moves a participant to the starter's state of the same phase: 2 to 1, 5 to 4, 7 to 6. From
    // then on this client may send the start or the finish. Other states stay as they are.
    if (m_matchState == MatchStateWillTakePart)
        m_matchState = MatchStateWillStart;
    else if (m_matchState == MatchStateRunningParticipant)
        m_matchState = MatchStateRunningStarter;
    else if (m_matchState == MatchStateEndedParticipant)
        m_matchState = MatchStateEndedStarter;
}

void CGameServiceClientClass::OnPlayerUpdateStatus(const char* name, int32_t status) {
    if (!name)
        return;
    // The status is a set of bits. 18 (16 + 2) puts the player into the match; 2 means out of the
    // match but still in the room; 0 for the own account also leaves the group while the game runs
    // or has finished.
    if (status & PlayerStatusInMatch) {
        m_matchPlayers.insert(name);
        return;
    }
    if (m_matchState >= MatchStateRunningStarter && m_matchState <= MatchStateEndedParticipant) {
        m_matchPlayers.erase(name);
        // The starter's finish waits for the last player to leave the match; in the other states
        // an empty set has no effect.
        if (m_matchPlayers.empty() && m_matchState == MatchStateEndedStarter)
            FinishMatch();
    }
    const bool gameOn = m_lobbyState == LobbyStateGameStarted || m_lobbyState == LobbyStateGameFinished;
    if (gameOn && !(status & PlayerStatusInRoom) && GetAccountName() == name)
        LeaveCurrentGroup();
}

bool CGameServiceClientClass::SetSingleResult(const char* name, int32_t a, int32_t b) {
    const bool stateAllows = m_matchState == MatchStateNone || m_matchState == MatchStateRunningStarter ||
                             m_matchState == MatchStateRunningParticipant;
    if (m_lobbyState != LobbyStateGameStarted || !stateAllows || !name)
        return false;
    // The marker is written last, so it is set only after both values were stored.
    if (!MatchResultsSetPlayer(name, MatchResultKeyB, static_cast<uint32_t>(b)) ||
        !MatchResultsSetPlayer(name, MatchResultKeyA, static_cast<uint32_t>(a)) ||
        !MatchResultsSetPlayer(name, MatchResultKeySet, 1)) {
        LobbyFailed(nullptr);
        return false;
    }
    m_playersWithResult.insert(LowerCase(name));
    // Stops at the first player still without a result. With "P1" and "P2" in the match, a result
    // for "p1" returns true and waits; one for "P2" then sends them all. Names are compared in
    // lower case, so spelling differences in case don't hold up the sending.
    for (const ExtAlloc::string& player : m_matchPlayers) {
        if (!m_playersWithResult.contains(LowerCase(player.c_str())))
            return true;
    }
    return EndPlayerMatch(true);
}

bool CGameServiceClientClass::EndPlayerMatch(bool sendResults) {
    if (m_lobbyState != LobbyStateGameStarted)
        return false;
    // The order matters: the results are sent before the player reports the end, and the store is
    // deleted only after both succeeded. The first failure skips the rest.
    const bool sent = (!sendResults || MatchResultsSend(m_currentGroupId, m_currentLobbyServerId)) &&
                      LobbyPlayerMatchFinished(m_currentGroupId, m_currentLobbyServerId) && MatchResultsDelete();
    if (!sent) {
        LobbyFailed(nullptr);
        return false;
    }
    if (m_matchState == MatchStateRunningStarter)
        m_matchState = MatchStateEndedStarter;
    else if (m_matchState == MatchStateRunningParticipant)
        m_matchState = MatchStateEndedParticipant;
    return true;
}

bool CGameServiceClientClass::ExitMatch() {
    const bool stateAllows = m_matchState == MatchStateNone ||
                             (m_matchState >= MatchStateRunningStarter && m_matchState <= MatchStateEndedParticipant);
    if (m_lobbyState != LobbyStateGameStarted || !stateAllows)
        return false;
    // The player has already ended the match properly, so nothing is sent and the group is kept.
    if (m_matchState == MatchStateEndedStarter || m_matchState == MatchStateEndedParticipant)
        return true;
    const bool ended = EndPlayerMatch(false);
    // Leaving early sends no results and also drops the ended state, so this client will not
    // finish the match later as its starter.
    if (m_matchState == MatchStateEndedStarter || m_matchState == MatchStateEndedParticipant)
        m_matchState = MatchStateNone;
    m_matchPlayers.clear();
    m_playersWithResult.clear();
    LeaveCurrentGroup();
    return ended;
}

bool CGameServiceClientClass::AbortMatch() {
    if (m_lobbyState != LobbyStateGameStarted)
        return false;
    // A starter whose match has ended still sends the finish before the local state is reset;
    // FinishMatch needs state 6, so it must come first.
    if (m_matchState == MatchStateEndedStarter)
        FinishMatch();
    m_matchPlayers.clear();
    m_playersWithResult.clear();
    m_matchState = MatchStateNone;
    return true;
}

bool CGameServiceClientClass::FinishMatch() {
    if (m_lobbyState != LobbyStateGameStarted || m_matchState != MatchStateEndedStarter)
        return false;
    if (!LobbyMatchFinish(m_currentGroupId, m_currentLobbyServerId))
        return false;
    // The new state also keeps the finish from being sent twice, as a second call fails the test
    // above.
    m_matchState = MatchStateEndSent;
    return true;
}

void CGameServiceClientClass::OnScoreSubmission(int32_t, int32_t result, int32_t error, const clScoreRecord* records,
                                                int32_t count) {
    m_matchResultText = GetKeyText(GetScoreSubmissionKey(result == MatchResultSuccess, error));
    for (int32_t i = 0; records && i < count; ++i) {
        const clScoreRecord& record = records[i];
        // Unnamed records are skipped, but a named one with fewer than four values ends the loop;
        // entries read before it are kept. A name that comes twice keeps its last values.
        if (record.name[0] == '\0')
            continue;
        if (record.count < 4 || !record.values)
            break;
        CMatchResult& entry = m_matchResults[record.name];
        for (int k = 0; k < 4; ++k)
            entry.values[k] = record.values[k];
    }
    m_matchState = MatchStateNone;
    FinishGame();
}

void CGameServiceClientClass::OutputFinalResult() {
    std::string text;
    if (!m_matchResultText.empty()) {
        text.append(m_matchResultText.data(), m_matchResultText.size());
        text += '\n';
    }
    for (const auto& [name, result] : m_matchResults) {
        const std::string player(name.data(), name.size());
        // Value 1 marks a win, value 2 a loss, and value 0 holds the points. Values -12, 0, 1 give
        // the loss text with 12; with neither mark set the neutral text shows no points.
        if (result.values[1] == 1)
            text += FormatKeyText("NetworkVexlink/ErrorMatch_Won", {player, result.values[0]});
        else if (result.values[2] == 1)
            text += FormatKeyText("NetworkVexlink/ErrorMatch_Lost", {player, Magnitude(result.values[0])});
        else
            text += FormatKeyText("NetworkVexlink/ErrorMatch_Neutral", {player});
        text += '\n';
    }
    CLuaCallbackSink* sink = GetLuaCallbackSink();
    if (!text.empty() && sink && sink->HasState(CLuaCallbackSink::MenuState))
        sink->CallFunctionStringNumber(CLuaCallbackSink::MenuState, "MPGame_ApplicationCallback_PGChatMessage",
                                       text.c_str(), 0);
    // Cleared even when no menu state took the text, so old results never show up with a later
    // match.
    m_matchResults.clear();
    m_matchResultText.clear();
}

}  // namespace ENetworkVexlink
