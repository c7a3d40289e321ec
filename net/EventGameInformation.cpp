/*
 * Holds the set-up of a multiplayer game with its nine player entries and answers questions about
 * them by player id, address or GUID. Field tables and a list handler stream the entries; the
 * array has a fixed size, and readCount is only the position of a read. GUID and address together
 * tell the state of a slot: both set means a connected human, a GUID without an address one who
 * left during the game. The text setters cut to the same limits that the table's handlers enforce
 * on reading.
 */
#include "net/EventGameInformation.h"

#include "core/Log.h"
#include "core/TypeHandler.h"
#include "net/BoundedText.h"

#include <cstdarg>
#include <cstdio>

namespace ENetworkX {

namespace {

using QN::CFieldInfo;

constexpr int FirstPlayer = 1;
constexpr int LastPlayer = 8;
constexpr int32_t ColorCount = 16;
// Stored size of an entry in the 32-bit layout: address, two text pointers, the GUID, colour, team, flag.
constexpr uint32_t StoredEntrySize = 44;

// Leaves out entry 0, which IsEntryIndex admits: questions about players use this check, work on
// the array itself the other.
bool IsPlayerId(int playerId) {
    return playerId >= FirstPlayer && playerId <= LastPlayer;
}

bool IsEntryIndex(int index) {
    return index >= 0 && index < CPlayerArray::Count;
}

// Appends one printf-formatted line to the text.
void AppendLine(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendLine(std::string& text, const char* format, ...) {
    // Room for a label and the longest text a handler lets in, 260 bytes; a longer line would be
    // cut and lose its line break.
    char line[1100];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    text += line;
}

struct CArrayIterator {
    CPlayerArray* array;
    int index;
};

// Hands out the next entry to fill without moving on. After nine entries readCount is 9 and the
// answer is null, which keeps a longer list from writing past the array.
void* AddEntry(void* container) {
    auto& array = *static_cast<CPlayerArray*>(container);
    return array.readCount < CPlayerArray::Count ? &array.entries[array.readCount] : nullptr;
}

// Moves on in a step of its own; until it is called, AddEntry keeps handing out the same entry.
void AfterAddEntry(void* container) {
    ++static_cast<CPlayerArray*>(container)->readCount;
}

void* CreateIterator(void* container) {
    // Starts before the first entry, so NextEntry must be called once before CurrentEntry answers
    // anything but null. DestroyIterator frees the object.
    return new CArrayIterator{static_cast<CPlayerArray*>(container), -1};
}

bool NextEntry(void* iterator) {
    auto& it = *static_cast<CArrayIterator*>(iterator);
    // The index stops at 9, so further calls after the end keep answering false.
    if (it.index < CPlayerArray::Count)
        ++it.index;
    return it.index < CPlayerArray::Count;
}

void* CurrentEntry(void* iterator) {
    auto& it = *static_cast<CArrayIterator*>(iterator);
    return IsEntryIndex(it.index) ? &it.array->entries[it.index] : nullptr;
}

void DestroyIterator(void* iterator) {
    delete static_cast<CArrayIterator*>(iterator);
}

// Nine regardless of readCount, because free slots are saved as well and a slot's position is its
// player id.
uint32_t EntryCount(const void*) {
    return CPlayerArray::Count;
}

constexpr QN::CFieldListHandler PlayerListHandler = {
    &AddEntry, nullptr, &CreateIterator, &NextEntry, &CurrentEntry, &DestroyIterator, &AfterAddEntry, &EntryCount,
};

}  // namespace

void CPlayerEntry::SetUserName(const char* name) {
    userName = BoundedText(name, MaxNameLength);
}

void CPlayerEntry::SetVexlinkAccountName(const char* name) {
    vexlinkAccountName = BoundedText(name, MaxNameLength);
}

const CFieldInfo* CPlayerEntry::GetFieldTable() {
    // The stored offsets follow the 32-bit layout, where a text is a 4-byte pointer, and are
    // independent of the real member offsets. The fields end at 41 (4 + 4 + 4 + 20 + 4 + 4 + 1),
    // and padding brings an entry to the 44 bytes of StoredEntrySize.
    static const CFieldInfo table[] = {
        CFieldInfo::Member("NetworkAddress", QN_FIELD_OFFSET(CPlayerEntry, networkAddress), 4, &QN::UIntFieldHandler)
            .Stored(0, 4),
        CFieldInfo::Member("UserName", QN_FIELD_OFFSET(CPlayerEntry, userName), sizeof(std::string), &NameTextHandler)
            .Stored(4, 4),
        CFieldInfo::Member("VexlinkAccountName", QN_FIELD_OFFSET(CPlayerEntry, vexlinkAccountName), sizeof(std::string),
                           &NameTextHandler)
            .Stored(8, 4),
        CFieldInfo::Embedded("UserGUID", QN_FIELD_OFFSET(CPlayerEntry, userGuid), sizeof(CGUID), CGUID::GetFieldTable())
            .Stored(12, 20),
        CFieldInfo::Member("PlayerColor", QN_FIELD_OFFSET(CPlayerEntry, playerColor), 4, &QN::IntFieldHandler)
            .Stored(32, 4),
        CFieldInfo::Member("TeamID", QN_FIELD_OFFSET(CPlayerEntry, teamId), 4, &QN::IntFieldHandler).Stored(36, 4),
        CFieldInfo::Member("PlayerWillNotReconnectFlag", QN_FIELD_OFFSET(CPlayerEntry, playerWillNotReconnect), 1,
                           &QN::BoolFieldHandler)
            .Stored(40, 1),
        CFieldInfo::End(),
    };
    return table;
}

CPlayerArray& CPlayerArray::operator=(const CPlayerArray& other) {
    for (int i = 0; i < Count; ++i)
        entries[i] = other.entries[i];
    // Not copied: it belongs to a read under way in the other array, and a read into this one has
    // to start at entry 0.
    readCount = 0;
    return *this;
}

const QN::CFieldListHandler* CPlayerArray::ListHandler() {
    return &PlayerListHandler;
}

CEventGameInformation::CEventGameInformation() {
    // The member initialisers alone would leave colour and team at 0 in every entry; Reset gives
    // each entry its index instead.
    Reset();
}

CEventGameInformation::CEventGameInformation(uint32_t eventId, uint32_t senderAddress, int32_t senderPlayerId)
    : CEventBase(eventId, senderAddress, senderPlayerId) {
    Reset();
}

const CFieldInfo* CEventGameInformation::GetFieldTable() {
    using T = CEventGameInformation;
    // The nine entries take 44 * 9 = 396 bytes from offset 56, so the stored event ends at 452.
    // MPGameOptionsFlagSet holds the options that are allowed, MPGameOptions those that are
    // chosen.
    static const CFieldInfo table[] = {
        EventBaseRow(),
        CFieldInfo::Member("MachinesInGame", QN_FIELD_OFFSET(T, m_machinesInGame), 4, &QN::IntFieldHandler).Stored(16, 4),
        CFieldInfo::Member("MapName", QN_FIELD_OFFSET(T, m_mapName), sizeof(std::string), &MapTextHandler).Stored(20, 4),
        CFieldInfo::Member("MapType", QN_FIELD_OFFSET(T, m_mapType), 4, &QN::IntFieldHandler).Stored(24, 4),
        CFieldInfo::Member("MapGUID", QN_FIELD_OFFSET(T, m_mapGuid), sizeof(std::string), &MapTextHandler).Stored(28, 4),
        CFieldInfo::Member("MaximumNumberOfHumanPlayerOnMap", QN_FIELD_OFFSET(T, m_maximumHumanPlayers), 4,
                           &QN::IntFieldHandler)
            .Stored(32, 4),
        CFieldInfo::Member("MinimumNumberOfTeamsOnMap", QN_FIELD_OFFSET(T, m_minimumTeams), 4, &QN::IntFieldHandler)
            .Stored(36, 4),
        CFieldInfo::Member("MPGameOptionsFlagSet", QN_FIELD_OFFSET(T, m_allowedOptions), 4, &QN::UIntFieldHandler)
            .Stored(40, 4),
        CFieldInfo::Member("MPFreeGameMode", QN_FIELD_OFFSET(T, m_freeGameMode), 4, &QN::IntFieldHandler).Stored(44, 4),
        CFieldInfo::Member("MPGameOptions", QN_FIELD_OFFSET(T, m_chosenOptions), 4, &QN::UIntFieldHandler).Stored(48, 4),
        CFieldInfo::Member("MPPeaceTime", QN_FIELD_OFFSET(T, m_peaceTime), 4, &QN::IntFieldHandler).Stored(52, 4),
        CFieldInfo::Embedded("PlayerArray", QN_FIELD_OFFSET(T, m_players), sizeof(CPlayerEntry),
                             CPlayerEntry::GetFieldTable(), CPlayerArray::ListHandler())
            .Stored(56, StoredEntrySize * CPlayerArray::Count),
        CFieldInfo::End(),
    };
    return table;
}

void CEventGameInformation::Reset() {
    m_machinesInGame = 1;
    m_mapName.clear();
    m_mapType = 0;
    m_mapGuid.clear();
    m_maximumHumanPlayers = 0;
    m_minimumTeams = 2;
    m_allowedOptions = 0;
    m_freeGameMode = 0;
    m_chosenOptions = 0;
    m_peaceTime = 0;
    for (int i = 0; i < CPlayerArray::Count; ++i)
        ResetEntry(i, true);
}

void CEventGameInformation::ResetEntry(int index, bool withTeam) {
    if (!IsEntryIndex(index))
        return;
    CPlayerEntry& entry = m_players.entries[index];
    entry.networkAddress = 0;
    entry.userName.clear();
    entry.vexlinkAccountName.clear();
    entry.userGuid.Clear();
    // Using the index gives slots 1 to 8 eight different colours from the start.
    entry.playerColor = index;
    // Skipped when a user leaves before the game, so the slot keeps the team it was given.
    if (withTeam)
        entry.teamId = index;
    entry.playerWillNotReconnect = false;
}

void CEventGameInformation::ClearEntryUserLeft(int index, bool inGame) {
    if (!IsEntryIndex(index))
        return;
    // Name and GUID stay, so HasHumanLeft can recognise the slot and GetPlayerIDOfGUID without an
    // address check still finds it.
    if (inGame)
        m_players.entries[index].networkAddress = 0;
    else
        ResetEntry(index, false);
}

void CEventGameInformation::SetMapName(const char* name) {
    m_mapName = BoundedText(name, MaxMapTextLength);
}

void CEventGameInformation::SetMapGUID(const char* guid) {
    m_mapGuid = BoundedText(guid, MaxMapTextLength);
}

CPlayerEntry* CEventGameInformation::GetPlayerEntry(int playerId) {
    // The null for ids outside 1 to 8 is what the queries below turn into their neutral answers.
    return IsPlayerId(playerId) ? &m_players.entries[playerId] : nullptr;
}

const CPlayerEntry* CEventGameInformation::GetPlayerEntry(int playerId) const {
    return IsPlayerId(playerId) ? &m_players.entries[playerId] : nullptr;
}

CPlayerEntry* CEventGameInformation::GetEntry(int index) {
    return IsEntryIndex(index) ? &m_players.entries[index] : nullptr;
}

uint32_t CEventGameInformation::GetNetworkAddressOfPlayer(int playerId) const {
    const CPlayerEntry* entry = GetPlayerEntry(playerId);
    return entry ? entry->networkAddress : 0;
}

bool CEventGameInformation::IsHumanAttachedByGUID(int playerId) const {
    const CPlayerEntry* entry = GetPlayerEntry(playerId);
    // The address is not looked at, so this stays true for a human who left during the game.
    return entry && entry->userGuid.IsValid();
}

bool CEventGameInformation::HasHumanLeft(int playerId) const {
    const CPlayerEntry* entry = GetPlayerEntry(playerId);
    // With a maximum of 4, slot 5 answers false even when it has a GUID and no address.
    return entry && playerId <= m_maximumHumanPlayers && entry->userGuid.IsValid() && entry->networkAddress == 0;
}

const char* CEventGameInformation::GetUserNameOfPlayer(int playerId) const {
    const CPlayerEntry* entry = GetPlayerEntry(playerId);
    return entry ? entry->userName.c_str() : nullptr;
}

const char* CEventGameInformation::GetVexlinkAccountNameOfPlayer(int playerId) const {
    const CPlayerEntry* entry = GetPlayerEntry(playerId);
    return entry ? entry->vexlinkAccountName.c_str() : nullptr;
}

const char* CEventGameInformation::GetUserNameOfGUID(const CGUID& guid) const {
    if (!guid.IsValid())
        return nullptr;
    for (int i = 0; i < CPlayerArray::Count; ++i) {
        // The first match ends the search, even at entry 0; a later slot with the same GUID is not
        // considered.
        if (m_players.entries[i].userGuid.Equals(guid))
            return i == 0 ? nullptr : m_players.entries[i].userName.c_str();
    }
    return nullptr;
}

int CEventGameInformation::GetPlayerIDOfNetworkAddress(uint32_t address) const {
    for (int i = 0; i < CPlayerArray::Count; ++i) {
        // Address 0 matches the first entry without an address. After a reset that is entry 0, the
        // same answer as for an unknown address.
        if (m_players.entries[i].networkAddress == address)
            return i;
    }
    return 0;
}

int CEventGameInformation::GetPlayerIDOfGUID(const CGUID& guid, bool withAddress) const {
    if (!guid.IsValid())
        return 0;
    for (int i = 0; i < CPlayerArray::Count; ++i) {
        const CPlayerEntry& entry = m_players.entries[i];
        if (entry.userGuid.Equals(guid))
            return withAddress && entry.networkAddress == 0 ? 0 : i;
    }
    return 0;
}

const CGUID* CEventGameInformation::GetGUIDOfNetworkAddress(uint32_t address) const {
    for (const CPlayerEntry& entry : m_players.entries) {
        // An entry with the address but no valid GUID is passed over, unlike in
        // GetPlayerIDOfNetworkAddress. The pointer leads into the entry itself, so resetting the
        // entry changes what the caller sees.
        if (entry.networkAddress == address && entry.userGuid.IsValid())
            return &entry.userGuid;
    }
    return nullptr;
}

int CEventGameInformation::GetNumberOfHumans() const {
    int humans = 0;
    for (const CPlayerEntry& entry : m_players.entries) {
        // Both conditions are needed: a human who left during the game still has a GUID, but no
        // address. The map's maximum of human players plays no part.
        if (entry.userGuid.IsValid() && entry.networkAddress != 0)
            ++humans;
    }
    return humans;
}

int32_t CEventGameInformation::GetPlayerColor(int playerId) const {
    const CPlayerEntry* entry = GetPlayerEntry(playerId);
    return entry ? entry->playerColor : 0;
}

int32_t CEventGameInformation::GetTeamOfPlayer(int playerId) const {
    const CPlayerEntry* entry = GetPlayerEntry(playerId);
    // The team stored in a slot above the maximum is left as it is; it is only hidden from the
    // caller.
    return entry && playerId <= m_maximumHumanPlayers ? entry->teamId : 0;
}

int32_t CEventGameInformation::GetNextFreeColor(int32_t color) const {
    // The maximum is a plain number that can exceed 8, and the cap keeps the loop below inside the
    // entries. With a maximum of 0 no colour counts as taken.
    const int lastHuman = m_maximumHumanPlayers < LastPlayer ? m_maximumHumanPlayers : LastPlayer;
    // Fifteen steps try each other colour once. From colour 15, with 16 taken, step 1 tries 16 and
    // step 2 gives 17, which wraps to 1 and is returned if free.
    for (int32_t step = 1; step < ColorCount; ++step) {
        int32_t candidate = color + step;
        if (candidate > ColorCount)
            candidate -= ColorCount;
        bool taken = false;
        for (int player = FirstPlayer; player <= lastHuman && !taken; ++player)
            taken = m_players.entries[player].playerColor == candidate;
        if (!taken)
            return candidate;
    }
    return color;
}

std::string CEventGameInformation::GetDumpText() const {
    std::string text = "\n\nNetwork game information:\n";
    AppendLine(text, "Machines in game: %i\n", m_machinesInGame);
    AppendLine(text, "Map name: %s\n", m_mapName.c_str());
    AppendLine(text, "Map type: %i\n", m_mapType);
    AppendLine(text, "Map GUID: %s\n", m_mapGuid.c_str());
    AppendLine(text, "Max number of human players: %i\n", m_maximumHumanPlayers);
    AppendLine(text, "Min number of teams: %i\n", m_minimumTeams);
    AppendLine(text, "MPGameOptionFlagSet: %i\n", static_cast<int>(m_allowedOptions));
    AppendLine(text, "MPFreeGameMode: %i\n", m_freeGameMode);
    AppendLine(text, "MPGameOptions: %i\n", static_cast<int>(m_chosenOptions));
    AppendLine(text, "MPPeaceTime: %i\n", m_peaceTime);
    text += "\nPlayers:\n";
    for (int i = 0; i < CPlayerArray::Count; ++i) {
        const CPlayerEntry& entry = m_players.entries[i];
        // Also leaves out a human who left during the game, although the slot still has a name and
        // a GUID.
        if (entry.networkAddress == 0)
            continue;
        AppendLine(text, "\nPlayer: %i\n", i);
        // Printed as a signed number, so an address with its top bit set shows as negative:
        // 0xC0000001 appears as -1073741823.
        AppendLine(text, "Network address: %i\n", static_cast<int>(entry.networkAddress));
        AppendLine(text, "Username: %s\n", entry.userName.c_str());
        AppendLine(text, "VexlinkAccount: %s\n", entry.vexlinkAccountName.c_str());
        AppendLine(text, "UserGUID: %s\n", entry.userGuid.ToText().c_str());
        AppendLine(text, "PlayerColor: %i\n", entry.playerColor);
        AppendLine(text, "TeamID: %i\n", entry.teamId);
        AppendLine(text, "PlayerWillNotReconnect: %s\n", entry.playerWillNotReconnect ? "true" : "false");
    }
    text += "\n\n";
    return text;
}

void CEventGameInformation::Dump() const {
    // The GUIDs' text form holds raw bytes and the names come from peers: a 7
    // or an 8 among them would raise or lower the indentation of every line
    // logged after the dump.
    std::string text = GetDumpText();
    // Only the copy for the log is filtered; callers of GetDumpText get these bytes unchanged.
    std::erase_if(text, [](char c) { return c == '\x07' || c == '\x08'; });
    QN::LogWrite(text.c_str());
}

}  // namespace ENetworkX
