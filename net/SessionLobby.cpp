/*
 * Applies the host's lobby choices directly to the game information it refers to, and reads the
 * same object to decide whether the game may start. SetMap belongs first, since the playable slots
 * and the free-team option that other methods test come from the map. Edits that return bool
 * answer false and change nothing when the slot, the option or the number of teams does not allow
 * them.
 */
#include "net/SessionLobby.h"

#include "net/EventGameInformation.h"

#include <algorithm>
#include <set>

namespace ENetworkX {

namespace {

constexpr int32_t MaxSlot = 8;

}  // namespace

int32_t CSessionLobby::GetPlayableSlots() const {
    return std::clamp(m_information.GetMaximumNumberOfHumanPlayers(), 0, MaxSlot);
}

bool CSessionLobby::HasFreeTeams() const {
    return m_information.IsOptionAllowed(CEventGameInformation::OptionFreeAlliances);
}

void CSessionLobby::SetMap(const char* name, int32_t maximumHumans, uint32_t optionFlags, const char* mapGuid,
                           int32_t mapType) {
    m_information.Reset();
    m_information.SetMapName(name);
    m_information.SetMaximumNumberOfHumanPlayers(maximumHumans);
    m_information.SetGameOptionsFlagSet(optionFlags);
    m_information.SetMapGUID(mapGuid);
    m_information.SetMapType(mapType);
    if (optionFlags & CEventGameInformation::OptionFreeGameModes)
        m_information.SetFreeGameMode(1);
}

bool CSessionLobby::SetPlayerNetworkAddress(int32_t slot, uint32_t address) {
    if (slot < 1 || slot > MaxSlot)
        return false;
    // Starts at entry 0, below the lobby's slots, so an address held there is released too. The
    // test for 0 keeps the freeing of one slot from resetting every other free one.
    for (int32_t other = 0; other <= MaxSlot; ++other)
        if (other != slot && address != 0 && m_information.GetEntry(other)->networkAddress == address)
            m_information.ResetEntry(other, false);
    m_information.GetEntry(slot)->networkAddress = address;
    return true;
}

bool CSessionLobby::SetPlayerColor(int32_t slot, int32_t color) {
    if (slot < 1 || slot > MaxSlot)
        return false;
    m_information.GetEntry(slot)->playerColor = std::clamp(color, 1, MaxColor);
    return true;
}

bool CSessionLobby::TogglePlayerTeam(int32_t slot) {
    if (!HasFreeTeams() || !IsPlayable(slot))
        return false;
    CPlayerEntry& entry = *m_information.GetEntry(slot);
    // With 4 playable slots, team 3 goes to 4 and 4 goes back to 1; a slot at 0 or below starts at
    // 1.
    entry.teamId = entry.teamId + 1 > GetPlayableSlots() || entry.teamId < 1 ? 1 : entry.teamId + 1;
    return true;
}

bool CSessionLobby::SetStaticNumberOfTeams(int32_t teams) {
    const int32_t humans = GetPlayableSlots();
    // The bounds also keep perTeam at 1 or more; with more teams than humans it would be 0 and the
    // loop would divide by zero. With 8 humans and 4 teams, slots 1 and 2 get team 1, and 7 and 8
    // get team 4.
    if (!HasFreeTeams() || teams < 1 || teams > humans)
        return false;
    const int32_t perTeam = humans / teams;
    for (int32_t slot = 1; slot <= humans; ++slot)
        m_information.GetEntry(slot)->teamId = (slot - 1) / perTeam + 1;
    return true;
}

int32_t CSessionLobby::GetPlayerTeam(int32_t slot) const {
    if (!HasFreeTeams() || !IsPlayable(slot))
        return -1;
    return m_information.GetTeamOfPlayer(slot);
}

bool CSessionLobby::ColorTakenByOther(int32_t slot, int32_t color) const {
    for (int32_t other = 1; other <= GetPlayableSlots(); ++other)
        if (other != slot && m_information.GetPlayerColor(other) == color)
            return true;
    return false;
}

void CSessionLobby::MoveFreeSlotColors() {
    // Each slot sees the moves made before it. With a human in slot 1 on colour 1 and free slots 2
    // and 3 on colours 1 and 2, slot 2 passes 2 and settles on 3, and slot 3 keeps 2.
    for (int32_t slot = 1; slot <= GetPlayableSlots(); ++slot) {
        CPlayerEntry& entry = *m_information.GetEntry(slot);
        if (entry.networkAddress != 0)
            continue;
        // At most one round of the colours: with more slots than colours one must stay shared.
        for (int32_t tries = 0; tries < MaxColor && ColorTakenByOther(slot, entry.playerColor); ++tries)
            entry.playerColor = entry.playerColor >= MaxColor ? 1 : entry.playerColor + 1;
    }
}

bool CSessionLobby::CanStart(bool strict, uint32_t hostAddress) const {
    if (m_information.GetMapName().empty())
        return false;
    bool hostInSlot = false;
    for (int32_t slot = 1; slot <= MaxSlot; ++slot)
        hostInSlot = hostInSlot || m_information.GetEntry(slot)->networkAddress == hostAddress;
    if (!hostInSlot)
        return false;
    if (m_information.GetFreeGameModeFlag() && m_information.GetFreeGameMode() == 0)
        return false;
    int32_t humans = 0;
    std::set<int32_t> teams;
    for (int32_t slot = 1; slot <= GetPlayableSlots(); ++slot) {
        const CPlayerEntry& entry = *m_information.GetEntry(slot);
        // An address without a valid GUID adds neither a human nor a team.
        if (entry.networkAddress == 0 || !entry.userGuid.IsValid())
            continue;
        ++humans;
        teams.insert(entry.teamId);
    }
    if (static_cast<int32_t>(teams.size()) < m_information.GetMinimumNumberOfTeams())
        return false;
    if (!strict)
        return true;
    // Four playable slots, all taken, with teams 1, 1, 2, 2 pass; a missing human or a third team
    // does not.
    return teams.size() <= 2 && humans == GetPlayableSlots();
}

}  // namespace ENetworkX
