#pragma once

#include <cstdint>

namespace ENetworkX {

class CEventGameInformation;

// The host's edits of the game information in the session lobby: map, slots,
// colours and teams, and the rules for starting. Works on the information it
// was made with; sending it to the other machines is the manager's. Slots
// out of range are ignored, colours clamped to 1-16. The playable slots are
// 1 up to the map's maximum of human players (at most 8).
class CSessionLobby {
public:
    static constexpr int32_t MaxColor = 16;

    explicit CSessionLobby(CEventGameInformation& information) : m_information(information) {}

    // Resets the information, then takes the map; a map offering a free game mode starts with mode 1.
    void SetMap(const char* name, int32_t maximumHumans, uint32_t optionFlags, const char* mapGuid, int32_t mapType);
    // Attaches the address to slot 1-8, resetting every other slot that held it (team kept); 0 frees the slot.
    bool SetPlayerNetworkAddress(int32_t slot, uint32_t address);
    bool SetPlayerColor(int32_t slot, int32_t color);
    // With free teams: the slot's next team, 1 after the maximum of humans.
    bool TogglePlayerTeam(int32_t slot);
    // With free teams: the playable slots in `teams` equal blocks. Refused,
    // changing nothing, for 0 teams or more teams than humans.
    bool SetStaticNumberOfTeams(int32_t teams);
    // The team with free teams for a playable slot, else -1.
    int32_t GetPlayerTeam(int32_t slot) const;
    // Each free playable slot, in order, moves its colour on (1 after 16)
    // while another playable slot has it; slots with a human keep theirs.
    void MoveFreeSlotColors();
    // The start rules over the slots as they are: a map, the host's address in a
    // slot, a free game mode where the map offers them, the minimum of teams; strict
    // also wants at most two teams and every playable slot taken.
    bool CanStart(bool strict, uint32_t hostAddress) const;

    int32_t GetPlayableSlots() const;

private:
    bool IsPlayable(int32_t slot) const { return slot >= 1 && slot <= GetPlayableSlots(); }
    bool HasFreeTeams() const;
    bool ColorTakenByOther(int32_t slot, int32_t color) const;

    CEventGameInformation& m_information;
};

}  // namespace ENetworkX
