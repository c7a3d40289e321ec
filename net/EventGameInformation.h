#pragma once

#include "net/EventBase.h"
#include "net/GUID.h"

#include <cstdint>
#include <string>

namespace ENetworkX {

// One player slot of the game information. Entry 0 is never a player; the slots are 1 to 8.
struct CPlayerEntry {
    uint32_t networkAddress = 0;  // 0: no human attached
    std::string userName;
    std::string vexlinkAccountName;
    CGUID userGuid;
    int32_t playerColor = 0;
    int32_t teamId = 0;
    bool playerWillNotReconnect = false;

    // Texts cut to the length a reader accepts.
    void SetUserName(const char* name);
    void SetVexlinkAccountName(const char* name);

    static const QN::CFieldInfo* GetFieldTable();
};

// The nine entries, saved as a list of nine. A read fills them in order
// over their reset values; a tenth fails the read.
struct CPlayerArray {
    static constexpr int Count = 9;

    CPlayerEntry entries[Count];
    int readCount = 0;  // entries filled by the read under way

    CPlayerArray() = default;
    CPlayerArray(const CPlayerArray& other) { *this = other; }
    CPlayerArray& operator=(const CPlayerArray& other);

    static const QN::CFieldListHandler* ListHandler();
};

// The host's set-up of a multiplayer game (event ids 0x40001, 0x40002,
// 0x40011): the map, its limits, the options and the nine player entries.
// Queries by player id answer a neutral value (0, false, null) outside 1-8;
// texts answered as pointers live until the entry changes.
class CEventGameInformation : public CEventBase {
public:
    static constexpr uint32_t ClassId = 0x1283D376;

    // Bits of the allowed options.
    static constexpr uint32_t OptionFreeAlliances = 1;
    static constexpr uint32_t OptionFreeGameModes = 14;
    static constexpr uint32_t OptionPeaceTime = 16;
    static constexpr uint32_t OptionFastGame = 32;

    // Both constructors reset the event.
    CEventGameInformation();
    CEventGameInformation(uint32_t eventId, uint32_t senderAddress, int32_t senderPlayerId);

    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    // Machines 1, minimum teams 2, everything else 0 or empty, every entry reset with its team.
    void Reset();
    // Entry `index` (0-8): no address, names and GUID empty, colour = index,
    // team = index when `withTeam`, will-reconnect. Other indexes do nothing.
    void ResetEntry(int index, bool withTeam);
    // The user of entry `index` (0-8) left: before a game the entry is reset
    // without its team; during one only its address becomes 0, so that the
    // slot reads as one whose human left.
    void ClearEntryUserLeft(int index, bool inGame);

    int32_t GetMachinesInGame() const { return m_machinesInGame; }
    void SetMachinesInGame(int32_t machines) { m_machinesInGame = machines; }
    const std::string& GetMapName() const { return m_mapName; }
    void SetMapName(const char* name);
    int32_t GetMapType() const { return m_mapType; }
    void SetMapType(int32_t type) { m_mapType = type; }
    const std::string& GetMapGUID() const { return m_mapGuid; }
    void SetMapGUID(const char* guid);
    int32_t GetMaximumNumberOfHumanPlayers() const { return m_maximumHumanPlayers; }
    void SetMaximumNumberOfHumanPlayers(int32_t count) { m_maximumHumanPlayers = count; }
    int32_t GetMinimumNumberOfTeams() const { return m_minimumTeams; }
    void SetMinimumNumberOfTeams(int32_t count) { m_minimumTeams = count; }
    uint32_t GetGameOptionsFlagSet() const { return m_allowedOptions; }
    void SetGameOptionsFlagSet(uint32_t flags) { m_allowedOptions = flags; }
    void SetFreeGameMode(int32_t mode) { m_freeGameMode = mode; }
    uint32_t GetGameOptions() const { return m_chosenOptions; }
    void SetGameOptions(uint32_t options) { m_chosenOptions = options; }
    void SetPeaceTime(int32_t peaceTime) { m_peaceTime = peaceTime; }

    uint32_t GetNetworkAddressOfPlayer(int playerId) const;
    // The entry's GUID is valid.
    bool IsHumanAttachedByGUID(int playerId) const;
    // The slot is within the map's human players, had a user (valid GUID) and has no address.
    bool HasHumanLeft(int playerId) const;
    const char* GetUserNameOfPlayer(int playerId) const;
    const char* GetVexlinkAccountNameOfPlayer(int playerId) const;
    // The user name of the first entry 0-8 with this valid GUID; null when none or when that is entry 0.
    const char* GetUserNameOfGUID(const CGUID& guid) const;
    // The first entry 0-8 with this address; 0 when none.
    int GetPlayerIDOfNetworkAddress(uint32_t address) const;
    // The first entry 0-8 with this valid GUID; with `withAddress`, 0 when that entry has no address.
    int GetPlayerIDOfGUID(const CGUID& guid, bool withAddress) const;
    // The GUID of the first entry with this address and a valid GUID; null when none.
    const CGUID* GetGUIDOfNetworkAddress(uint32_t address) const;
    // Entries with a valid GUID and an address.
    int GetNumberOfHumans() const;
    int32_t GetPlayerColor(int playerId) const;
    // The team; 0 above the map's maximum of human players.
    int32_t GetTeamOfPlayer(int playerId) const;
    // The first colour after `color` (wrapping within 1-16) that no player
    // 1 to the maximum human players has; `color` itself when all are taken.
    int32_t GetNextFreeColor(int32_t color) const;
    bool GetFreeGameModeFlag() const { return (m_allowedOptions & OptionFreeGameModes) != 0; }
    bool IsOptionAllowed(uint32_t mask) const { return (m_allowedOptions & mask) != 0; }
    bool GetFreeAlliancesFlag() const { return (m_allowedOptions & OptionFreeAlliances) != 0; }
    int32_t GetFreeGameMode() const { return m_freeGameMode; }
    int32_t GetPeaceTime() const { return m_peaceTime; }
    bool GetFastGameFlag() const { return (m_chosenOptions & OptionFastGame) != 0; }
    CPlayerEntry* GetPlayerEntry(int playerId);
    const CPlayerEntry* GetPlayerEntry(int playerId) const;
    // Entry 0-8 by index, for the session's own bookkeeping; null outside.
    CPlayerEntry* GetEntry(int index);

    // The text Dump writes: the fields, then every entry with an address.
    std::string GetDumpText() const;
    // Writes GetDumpText to the log, less the bytes 7 and 8 (the log would
    // take them for a change of its indentation).
    void Dump() const;

private:
    int32_t m_machinesInGame = 1;
    std::string m_mapName;
    int32_t m_mapType = 0;
    std::string m_mapGuid;
    int32_t m_maximumHumanPlayers = 0;
    int32_t m_minimumTeams = 2;
    uint32_t m_allowedOptions = 0;
    int32_t m_freeGameMode = 0;
    uint32_t m_chosenOptions = 0;
    int32_t m_peaceTime = 0;
    CPlayerArray m_players;
};

}  // namespace ENetworkX
