/*
 * Moves the client through the lobby and keeps its lists of groups and users. A step such as
 * StartLobby, EnterGroup or LeaveCurrentGroup checks m_lobbyState, sends a request and sets a
 * waiting state; the matching callback then settles the state and the current group. Other notices
 * feed m_groups and m_users, which the queries read by index. The current place is the pair
 * m_currentGroupId and m_currentLobbyServerId, where group 0 is the top level. A request that
 * can't be sent or is refused ends in LobbyFailed, and StartLobby doesn't accept the error state
 * it leaves.
 */
#include "net/vexlink/Lobby.h"

#include "core/Log.h"
#include "net/vexlink/AccountName.h"
#include "net/vexlink/ApplicationInfo.h"
#include "net/vexlink/ErrorTexts.h"
#include "net/vexlink/GameServiceClient.h"
#include "net/vexlink/LobbyData.h"
#include "net/vexlink/LuaCallbackSink.h"
#include "net/vexlink/Manager.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace ENetworkVexlink {

namespace {

constexpr int32_t ResultSuccess = 38;  // GSSUCCESS

// Byte order, case counting.
bool NameBefore(const CGroupRecord& a, const CGroupRecord& b) {
    // Only the shared length is compared as bytes, and a tie goes to the shorter name: "Room"
    // comes before "Room2", and "Zed" before "alpha" because 'Z' is the smaller byte.
    const size_t common = std::min(a.name.size(), b.name.size());
    const int order = std::memcmp(a.name.data(), b.name.data(), common);
    return order != 0 ? order < 0 : a.name.size() < b.name.size();
}

// Leaves m_lobbyState and the lists as they are; the manager alone is told, and without one
// nothing happens.
void LostConnection() {
    if (CManager* manager = GetManager())
        manager->OnConnectionLost();
}

}  // namespace

std::string GetGameNameText() {
    const CApplicationInfo* info = GetApplicationInfo();
    return info ? info->GetGameName() : std::string();
}

std::string GetVersionText() {
    const CApplicationInfo* info = GetApplicationInfo();
    return info ? info->GetVersion() : std::string();
}

bool SameNameIgnoringCase(const char* a, const char* b) {
    if (!a || !b)
        return false;
    for (; *a && *b; ++a, ++b) {
        // tolower is undefined for negative values other than EOF, so bytes above 127 must pass
        // through unsigned char.
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    }
    // The loop stops at the first NUL of either name, so this is true only when both end together:
    // for "Ann" and "anna" it compares NUL with 'a' and gives false.
    return *a == *b;
}

// Computes the checksum once per client object. The separate flag lets a checksum of 0 count as
// known too, so the start-up data must be there before the first call: the 0 given without it
// would be kept as well.
int32_t CGameServiceClientClass::LocalChecksum() {
    if (!m_checksumKnown) {
        m_localChecksum = GetLocalDataChecksum();
        m_checksumKnown = true;
    }
    return m_localChecksum;
}

// Steps of the lobby.

bool CGameServiceClientClass::StartLobby() {
    // Log-in state 5 is set by OnLoginWaitModule when the whole log-in is done. A call at any
    // other time, even with the lobby already running, doesn't just return false but puts the
    // lobby into its error state.
    if (m_logInState != 5 || m_lobbyState != LobbyStateNone) {
        LobbyFailed(nullptr);
        return false;
    }
    // Both lists start empty, so records from an earlier stay can't mix with the notices that
    // follow the log-in.
    ClearGroups();
    ClearUsers();
    if (!LobbyConnect(GetGameNameText().c_str(), 1, 0)) {
        QN::Log("The lobby log-in could not be sent.\n");
        LobbyFailed(nullptr);
        return false;
    }
    m_lobbyState = LobbyStateStarting;
    return true;
}

// Success puts the client at the top level, group 0 on server 0, where GetIndexOfCurrentGroup
// gives -1. SendOwnData comes last because its failure must be able to replace the in-lobby state
// with the error state.
void CGameServiceClientClass::OnLobbyLogin(int32_t result, int32_t error) {
    if (result != ResultSuccess) {
        QN::Log("The lobby refused the log-in: error %d.\n", error);
        LobbyFailed(GetRouterErrorText(error));
        return;
    }
    m_lobbyState = LobbyStateInLobby;
    m_currentGroupId = 0;
    m_currentLobbyServerId = 0;
    SendOwnData();
}

// The index is a position in m_groups, which is sorted again when groups are added or renamed, so
// it must come from a fresh query. A wrong state or index only returns false; a request that can't
// be sent fails the whole lobby.
bool CGameServiceClientClass::EnterGroup(int32_t index) {
    if (m_lobbyState != LobbyStateInLobby || index < 0 || index >= GetGroupCount())
        return false;
    const CGroupRecord& group = m_groups[static_cast<size_t>(index)];
    // The room bit is the sign bit, so room ids are negative as int32_t: 7 is a lobby and takes
    // the plain join, -2147483645 is a room and takes the room join, which also carries the game
    // version.
    if (!IsRoomGroupId(group.groupId)) {
        if (!LobbyJoin(group.groupId, group.lobbyServerId, "", 448)) {
            LobbyFailed(nullptr);
            return false;
        }
        m_lobbyState = LobbyStateEntering;
        return true;
    }
    if (!LobbyRoomJoin(group.groupId, group.lobbyServerId, "", 0, GetVersionText().c_str(), 0)) {
        LobbyFailed(nullptr);
        return false;
    }
    m_lobbyState = LobbyStateJoiningRoom;
    return true;
}

void CGameServiceClientClass::OnLobbyJoin(int32_t result, int32_t error, const char*, int32_t group,
                                          int32_t origin) {
    if (result != ResultSuccess) {
        QN::Log("The lobby refused the join: error %d.\n", error);
        LobbyFailed(GetRouterErrorText(error));
        return;
    }
    // The place is taken from the answer and not from the index given to EnterGroup, as the list
    // may have been sorted anew in between.
    m_lobbyState = LobbyStateInLobby;
    m_currentGroupId = group;
    m_currentLobbyServerId = origin;
    // The ranks arrive later through OnLadderQueryResult. SendOwnData therefore publishes the
    // ranks known so far, and a rank that turns out different is published again then.
    RequestLadderRanks();
    SendOwnData();
}

bool CGameServiceClientClass::LeaveCurrentGroup() {
    // A started game counts as finished once the player leaves it; without this the test below
    // would refuse. The new state stays even when the function then returns false.
    if (m_lobbyState == LobbyStateGameStarted)
        m_lobbyState = LobbyStateGameFinished;
    const int32_t index = GetIndexOfCurrentGroup();
    const bool canLeave = m_lobbyState == LobbyStateInLobby || m_lobbyState == LobbyStateInRoom ||
                          m_lobbyState == LobbyStateHostClosingRoom || m_lobbyState == LobbyStateGameFinished;
    // Both negative indices are refused: -1 at the top level, where there is no group to leave,
    // and -2 when the current group isn't in the list.
    if (!canLeave || index < 0)
        return false;
    const CGroupRecord& group = m_groups[static_cast<size_t>(index)];
    if (!LobbyGroupLeave(group.groupId, group.lobbyServerId)) {
        LobbyFailed(nullptr);
        return false;
    }
    m_lobbyState = LobbyStateLeaving;
    return true;
}

// Works under the same states as LeaveCurrentGroup but doesn't turn a started game into a finished
// one, so it returns false while a game is in the started state. The request names only the lobby
// server of the current group.
bool CGameServiceClientClass::Disconnect() {
    const int32_t index = GetIndexOfCurrentGroup();
    const bool canLeave = m_lobbyState == LobbyStateInLobby || m_lobbyState == LobbyStateInRoom ||
                          m_lobbyState == LobbyStateHostClosingRoom || m_lobbyState == LobbyStateGameFinished;
    if (!canLeave || index < 0)
        return false;
    if (!LobbyConnectionCommand(m_groups[static_cast<size_t>(index)].lobbyServerId)) {
        LobbyFailed(nullptr);
        return false;
    }
    m_lobbyState = LobbyStateLeaving;
    return true;
}

void CGameServiceClientClass::OnGroupLeave(int32_t result, int32_t error, int32_t, int32_t) {
    if (result != ResultSuccess) {
        QN::Log("The lobby refused the leave: error %d.\n", error);
        LobbyFailed(GetRouterErrorText(error));
        return;
    }
    m_lobbyState = LobbyStateInLobby;
    // The current ids still name the group just left, so its record can tell where the user goes
    // next. If that record is already gone, the ids stay unchanged.
    const int32_t index = GetIndexOfCurrentGroup();
    if (index >= 0) {
        const int32_t parent = m_groups[static_cast<size_t>(index)].parentId;
        // Parent 0 means a lobby was left for the top level, so its users and rooms go. Otherwise
        // a room was left: with parentId 7 the current group becomes 7, on the same server, and
        // both lists stay.
        if (parent == 0) {
            m_currentGroupId = 0;
            m_currentLobbyServerId = 0;
            ClearUsers();
            RemoveRooms();
        } else {
            m_currentGroupId = parent;
        }
    }
    const std::string account = GetAccountName();
    // Puts the local user back into the lobby with no room. At the top level the lobby, room and
    // server are all 0, which AddOrUpdateUser takes as a removal, so no record is made there.
    AddOrUpdateUser(account.c_str(), m_currentGroupId, 0, m_currentLobbyServerId, GetLocalAddOnNumber(), true,
                    m_ownLadderRanks[0], m_ownLadderRanks[1]);
}

// Publishes the block that other clients read in OnBinaryData. It must be sent again whenever a
// rank changes, as OnLadderQueryResult does. A failed send fails the lobby.
bool CGameServiceClientClass::SendOwnData() {
    if (m_lobbyState == LobbyStateNone)
        return false;
    uint8_t block[DataBlockSize];
    WriteUserDataBlock(GetLocalAddOnNumber(), LocalChecksum(), m_ownLadderRanks[0], m_ownLadderRanks[1], block);
    if (!LobbySendBinaryData(block, static_cast<int32_t>(sizeof block))) {
        LobbyFailed(nullptr);
        return false;
    }
    return true;
}

void CGameServiceClientClass::LobbyFailed(const char* detail) {
    // The script is called before the state changes, and a null detail goes out as an empty text.
    // Without a sink the lobby still enters the error state.
    if (CLuaCallbackSink* sink = GetLuaCallbackSink())
        sink->CallFunction2Strings(CLuaCallbackSink::MenuState,
                                   "MPMenu_ApplicationCallback_VexlinkCriticalErrorOccured",
                                   GetKeyText("NetworkVexlink/ErrorLobbyFailed"), detail ? detail : "");
    // From here on GetIndexOfCurrentGroup gives -2 and the list queries return false. Nothing
    // clears the lists; they keep their records.
    m_lobbyState = LobbyStateError;
    m_currentGroupId = -1;
    m_currentLobbyServerId = 0;
}

// Notices about groups.

void CGameServiceClientClass::OnSubGroupInfo(int32_t, const char* name, int32_t group, int32_t server,
                                             int32_t parent, int32_t flags, int32_t, const char* master,
                                             const char*, const char*, const char*, const char*, const uint8_t* data,
                                             uint32_t length, int32_t, int32_t value13, int32_t, int32_t,
                                             const char* address1, const char* address2, int32_t) {
    // A missing block or one of the wrong length still adds the group, but with add-on -1 and
    // incompatible, so IsCompatibleGame is false for it.
    const CRoomData room = ReadRoomDataBlock(data, length, LocalChecksum());
    AddOrUpdateGroup(group, server, parent, name, address1, address2, master, (flags & GroupClosedBit) != 0,
                     room.ladder, room.addOnNumber, room.compatible, value13);
}

void CGameServiceClientClass::OnSubGroupBasicInfo(int32_t, const char* name, int32_t group, int32_t server,
                                                  int32_t parent, int32_t flags, int32_t, const char* master,
                                                  const char*, const char*, const uint8_t*, uint32_t, int32_t,
                                                  int32_t value13, int32_t) {
    // This notice brings no addresses, so null keeps those already known. Its data block isn't
    // read: the group is entered as no ladder game, with the local add-on number and compatible,
    // and so passes IsCompatibleGame.
    AddOrUpdateGroup(group, server, parent, name, nullptr, nullptr, master, (flags & GroupClosedBit) != 0, false,
                     GetLocalAddOnNumber(), true, value13);
}

void CGameServiceClientClass::OnGroupInfo(int32_t, const char* name, int32_t group, int32_t server, int32_t,
                                          int32_t flags, int32_t, const char* master, const char*, const char*,
                                          const char*, const char*, const uint8_t*, uint32_t, int32_t,
                                          int32_t value13, int32_t, int32_t, const char* address1,
                                          const char* address2, int32_t) {
    // A group that isn't in the list is ignored here; only the sub-group notices add records. The
    // closed state is bit 3 of the flags: 9 (binary 1001) closes the group, 7 (binary 0111) opens
    // it.
    if (UpdateGroup(group, server, name, address1, address2, master, value13))
        SetGroupClosed(group, server, (flags & GroupClosedBit) != 0);
}

void CGameServiceClientClass::OnGroupBasicInfo(int32_t, const char* name, int32_t group, int32_t server, int32_t,
                                               int32_t flags, int32_t, const char* master, const char*, const char*,
                                               const uint8_t*, uint32_t, int32_t, int32_t value13, int32_t) {
    // As in OnGroupInfo, but null leaves both known addresses in place.
    if (UpdateGroup(group, server, name, nullptr, nullptr, master, value13))
        SetGroupClosed(group, server, (flags & GroupClosedBit) != 0);
}

void CGameServiceClientClass::OnGroupRemove(int32_t group, int32_t origin) {
    RemoveGroup(group, origin);
}

void CGameServiceClientClass::OnGroupConfigUpdate(int32_t group, int32_t origin, int32_t value) {
    SetGroupClosed(group, origin, (value & GroupClosedBit) != 0);
}

void CGameServiceClientClass::OnMasterChange(int32_t group, int32_t origin, const char* master,
                                             const char* address1, const char* address2) {
    // The null name keeps the old name and spares the sort, and -1 keeps the stored value. The new
    // master is passed on below even when the group isn't in the list.
    UpdateGroup(group, origin, nullptr, address1, address2, master, -1);
    OnMatchMasterChange(master);
}

// Notices about users.

void CGameServiceClientClass::OnMemberGroupJoin(const char* name, bool, const int32_t* groups, int32_t groupCount,
                                                int32_t origin, const char*, const char*, int32_t,
                                                const uint8_t* data, uint32_t length, int32_t, int32_t) {
    // One list holds both kinds of id, told apart by sign: {7, -2147483645} gives lobby 7 and that
    // room. If a kind appears twice the last one counts, and a kind that is absent stays 0.
    int32_t lobby = 0;
    int32_t room = 0;
    for (int32_t i = 0; groups && i < groupCount; ++i)
        (groups[i] >= 0 ? lobby : room) = groups[i];
    const CUserData user = ReadUserDataBlock(data, length, LocalChecksum());
    // With a room but no lobby in the list, lobby 0 is passed, and AddOrUpdateUser then keeps the
    // lobby already known for that user.
    AddOrUpdateUser(name, lobby, room, origin, user.addOnNumber, user.compatible, user.rank1on1, user.rank2on2);
}

void CGameServiceClientClass::OnMemberGroupLeave(const char* name, int32_t group, int32_t origin) {
    const int32_t index = FindUser(name);
    if (index < 0)
        return;
    // A copy and not a reference, because its name is passed to AddOrUpdateUser, which changes
    // m_users and may erase the very record the name would point into.
    const CUserRecord user = m_users[static_cast<size_t>(index)];
    int32_t parent = 0;
    // Leaving a room whose parent is known only moves the user back to that parent, keeping add-on
    // number and ranks. Leaving a lobby, or a room not found with a parent, goes on to the removal
    // below.
    if (group < 0 && FindRoomParent(group, origin, parent)) {
        AddOrUpdateUser(user.name.c_str(), parent, 0, origin, user.addOnNumber, user.compatible, user.rank1on1,
                        user.rank2on2);
        return;
    }
    const std::string account = GetAccountName();
    // The local user being taken out of the room he is in, with no parent lobby found to return
    // to, is treated as a lost connection.
    const bool ownRoomLost = SameNameIgnoringCase(name, account.c_str()) && group < 0 &&
                             group == m_currentGroupId && origin == m_currentLobbyServerId;
    if (ownRoomLost)
        LostConnection();
    RemoveUser(name);
}

void CGameServiceClientClass::OnBinaryData(const char* name, const uint8_t* data, uint32_t length) {
    const int32_t index = FindUser(name);
    if (index < 0)
        return;
    CUserRecord& record = m_users[static_cast<size_t>(index)];
    // Users not in the list were skipped above. A block of the wrong length isn't skipped: it
    // resets the record to add-on -1, incompatible and ranks 0.
    const CUserData user = ReadUserDataBlock(data, length, LocalChecksum());
    record.addOnNumber = user.addOnNumber;
    record.compatible = user.compatible;
    record.rank1on1 = user.rank1on1;
    record.rank2on2 = user.rank2on2;
}

void CGameServiceClientClass::OnWakeUp(int32_t) {
    // Only the users are dropped; the groups stay, and the details of the current group are
    // requested anew.
    ClearUsers();
    LobbyGroupInfoGet(m_currentGroupId, m_currentLobbyServerId, 448);
}

// Every group of that server goes, lobbies and rooms alike. The connection counts as lost only if
// the client itself was on that server.
void CGameServiceClientClass::OnLobbyMessage18(int32_t origin) {
    RemoveGroupsOfServer(origin);
    if (origin == m_currentLobbyServerId)
        LostConnection();
}

void CGameServiceClientClass::OnLobbyDisconnected() {
    LostConnection();
}

// Queries.

int32_t CGameServiceClientClass::GetIndexOfCurrentGroup() const {
    // Callers can tell three results apart: an index from 0 up, -1 for the top level, and -2 for
    // no valid place, be it the lobby state or a current group missing from the list. Both id and
    // server must match.
    if (m_lobbyState == LobbyStateError || m_lobbyState == LobbyStateNone)
        return -2;
    if (m_currentGroupId == 0)
        return -1;
    for (size_t i = 0; i < m_groups.size(); ++i) {
        if (m_groups[i].groupId == m_currentGroupId && m_groups[i].lobbyServerId == m_currentLobbyServerId)
            return static_cast<int32_t>(i);
    }
    return -2;
}

bool CGameServiceClientClass::GetAccessibleSubGroups(ExtAlloc::vector<int32_t>& indices) const {
    // Cleared before the state check, so that a false result leaves no old indices with the
    // caller.
    indices.clear();
    if (m_lobbyState == LobbyStateError)
        return false;
    for (size_t i = 0; i < m_groups.size(); ++i) {
        // At the top level the current id is 0, which picks the groups with parent 0. The indices
        // hold only until m_groups next changes or is sorted.
        if (m_groups[i].parentId == m_currentGroupId && !m_groups[i].closed)
            indices.push_back(static_cast<int32_t>(i));
    }
    return true;
}

bool CGameServiceClientClass::GetCurrentUsers(ExtAlloc::vector<int32_t>& indices) const {
    indices.clear();
    if (m_lobbyState == LobbyStateError)
        return false;
    for (size_t i = 0; i < m_users.size(); ++i) {
        // The server must match as well as the group, since a group is known only by the two
        // together.
        if (m_users[i].CurrentGroup() == m_currentGroupId && m_users[i].lobbyServerId == m_currentLobbyServerId)
            indices.push_back(static_cast<int32_t>(i));
    }
    return true;
}

// The pointer leads into the record itself, so use or copy it before the list next changes.
const char* CGameServiceClientClass::GetGroupName(int32_t index) const {
    return index >= 0 && index < GetGroupCount() ? m_groups[static_cast<size_t>(index)].name.c_str() : nullptr;
}

bool CGameServiceClientClass::IsRoom(int32_t index) const {
    return index >= 0 && index < GetGroupCount() && IsRoomGroupId(m_groups[static_cast<size_t>(index)].groupId);
}

bool CGameServiceClientClass::IsLadderGame(int32_t index) const {
    return index >= 0 && index < GetGroupCount() && m_groups[static_cast<size_t>(index)].ladder;
}

bool CGameServiceClientClass::IsCompatibleGame(int32_t index) const {
    if (index < 0 || index >= GetGroupCount())
        return false;
    const CGroupRecord& group = m_groups[static_cast<size_t>(index)];
    // Both must agree: the static-data checksum, compared when the block was read, and the add-on
    // number, compared now.
    return group.compatible && group.addOnNumber == GetLocalAddOnNumber();
}

bool CGameServiceClientClass::IsLocalUserGroupMaster(int32_t index) const {
    if (index < 0 || index >= GetGroupCount())
        return false;
    const std::string account = GetAccountName();
    return SameNameIgnoringCase(m_groups[static_cast<size_t>(index)].master.c_str(), account.c_str());
}

// Counts the groups below another group, closed ones included; those directly at the top level
// have parent 0 and don't count.
int32_t CGameServiceClientClass::GetActiveGameCount() const {
    return static_cast<int32_t>(
        std::count_if(m_groups.begin(), m_groups.end(), [](const CGroupRecord& group) { return group.parentId != 0; }));
}

const char* CGameServiceClientClass::GetUserName(int32_t index) const {
    return index >= 0 && index < GetUserCount() ? m_users[static_cast<size_t>(index)].name.c_str() : nullptr;
}

int32_t CGameServiceClientClass::GetUserRank1on1(int32_t index) const {
    return index >= 0 && index < GetUserCount() ? m_users[static_cast<size_t>(index)].rank1on1 : 0;
}

int32_t CGameServiceClientClass::GetUserRank2on2(int32_t index) const {
    return index >= 0 && index < GetUserCount() ? m_users[static_cast<size_t>(index)].rank2on2 : 0;
}

bool CGameServiceClientClass::IsUserVersionCompatible(int32_t index) const {
    if (index < 0 || index >= GetUserCount())
        return false;
    const CUserRecord& user = m_users[static_cast<size_t>(index)];
    return user.compatible && user.addOnNumber == GetLocalAddOnNumber();
}

// Ignoring case means "Ann" and "ANN" share one record. A null name ends the loop at once and
// gives -1.
int32_t CGameServiceClientClass::FindUser(const char* name) const {
    for (size_t i = 0; name && i < m_users.size(); ++i) {
        if (SameNameIgnoringCase(m_users[i].name.c_str(), name))
            return static_cast<int32_t>(i);
    }
    return -1;
}

// The group list.

void CGameServiceClientClass::AddOrUpdateGroup(int32_t id, int32_t server, int32_t parent, const char* name,
                                               const char* address1, const char* address2, const char* master,
                                               bool closed, bool ladder, int32_t addOnNumber, bool compatible,
                                               int32_t value) {
    // A record is identified by id and lobby server together; the same id on another server is a
    // different group.
    auto found = std::find_if(m_groups.begin(), m_groups.end(), [&](const CGroupRecord& group) {
        return group.groupId == id && group.lobbyServerId == server;
    });
    if (found == m_groups.end()) {
        CGroupRecord& group = m_groups.emplace_back();
        group.groupId = id;
        group.lobbyServerId = server;
        // A value of -1 means not given: a new record then starts with 0, while a known one keeps
        // what it has.
        group.value = value == -1 ? 0 : value;
        // emplace_back may move the vector's storage, which makes the earlier iterator invalid, so
        // it is taken again before the common fields are filled in.
        found = m_groups.end() - 1;
    } else if (value != -1) {
        found->value = value;
    }
    found->parentId = parent;
    // A null name empties the stored one here, whereas UpdateGroup keeps it. Null addresses and a
    // null or empty master keep the old values in both.
    found->name = name ? name : "";
    if (address1)
        found->address1 = address1;
    if (address2)
        found->address2 = address2;
    if (master && *master)
        found->master = master;
    found->closed = closed;
    found->ladder = ladder;
    found->addOnNumber = addOnNumber;
    found->compatible = compatible;
    // Sorting moves records, so it comes last, after the final use of the iterator. Being stable,
    // it leaves groups of equal name in their former order.
    std::stable_sort(m_groups.begin(), m_groups.end(), NameBefore);
}

// Changes only what the notice carries and never adds a group; false tells the caller that the
// group is unknown. Parent, ladder flag and compatibility aren't touched.
bool CGameServiceClientClass::UpdateGroup(int32_t id, int32_t server, const char* name, const char* address1,
                                          const char* address2, const char* master, int32_t value) {
    auto found = std::find_if(m_groups.begin(), m_groups.end(), [&](const CGroupRecord& group) {
        return group.groupId == id && group.lobbyServerId == server;
    });
    if (found == m_groups.end())
        return false;
    if (address1)
        found->address1 = address1;
    if (address2)
        found->address2 = address2;
    if (master && *master)
        found->master = master;
    if (value != -1)
        found->value = value;
    if (name) {
        found->name = name;
        // A new name keeps the list in its order.
        std::stable_sort(m_groups.begin(), m_groups.end(), NameBefore);
    }
    return true;
}

void CGameServiceClientClass::SetGroupClosed(int32_t id, int32_t server, bool closed) {
    for (CGroupRecord& group : m_groups) {
        if (group.groupId == id && group.lobbyServerId == server)
            group.closed = closed;
    }
}

// Removes just this record. Groups that name it as their parent stay until they are removed
// themselves.
void CGameServiceClientClass::RemoveGroup(int32_t id, int32_t server) {
    std::erase_if(m_groups,
                  [&](const CGroupRecord& group) { return group.groupId == id && group.lobbyServerId == server; });
}

void CGameServiceClientClass::RemoveGroupsOfServer(int32_t server) {
    std::erase_if(m_groups, [&](const CGroupRecord& group) { return group.lobbyServerId == server; });
}

void CGameServiceClientClass::RemoveRooms() {
    std::erase_if(m_groups, [](const CGroupRecord& group) { return IsRoomGroupId(group.groupId); });
}

bool CGameServiceClientClass::FindRoomParent(int32_t id, int32_t server, int32_t& parent) const {
    for (const CGroupRecord& group : m_groups) {
        // A record with parent 0 doesn't count as found, and on false the caller's parent value is
        // left unchanged.
        if (group.groupId == id && group.lobbyServerId == server && group.parentId != 0) {
            parent = group.parentId;
            return true;
        }
    }
    return false;
}

// The user list.

void CGameServiceClientClass::AddOrUpdateUser(const char* name, int32_t lobbyId, int32_t roomId, int32_t server,
                                              int32_t addOnNumber, bool compatible, int32_t rank1, int32_t rank2) {
    if (!name)
        return;
    // A user in no lobby, no room and on no server is nowhere, so the update becomes a removal.
    if (lobbyId == 0 && roomId == 0 && server == 0) {
        RemoveUser(name);
        return;
    }
    const int32_t index = FindUser(name);
    CUserRecord* user = nullptr;
    if (index >= 0) {
        user = &m_users[static_cast<size_t>(index)];
        // A user known in lobby 7 who is updated with lobby 0 and a room keeps 7. With lobby 0 and
        // room 0 the lobby is overwritten, so leaving a room for nowhere isn't mistaken for
        // staying.
        if (roomId == 0 || lobbyId != 0)  // only a room keeps the known lobby
            user->lobbyId = lobbyId;
    } else {
        user = &m_users.emplace_back();
        user->name = name;
        user->lobbyId = lobbyId;
    }
    user->roomId = roomId;
    user->lobbyServerId = server;
    user->addOnNumber = addOnNumber;
    user->compatible = compatible;
    user->rank1on1 = rank1;
    user->rank2on2 = rank2;
}

// A null name removes nothing, because SameNameIgnoringCase is false for null.
void CGameServiceClientClass::RemoveUser(const char* name) {
    std::erase_if(m_users, [&](const CUserRecord& user) { return SameNameIgnoringCase(user.name.c_str(), name); });
}

// Ladder ranks.

void CGameServiceClientClass::RequestLadderRanks() {
    // Sends one query for each of ladders 1 and 2 and stores the request ids in slots 0 and 1. If
    // any step fails the slot becomes 0, meaning nothing is awaited. A new request replaces the
    // old id, so a late answer to the old one no longer matches.
    const std::string game = GetGameNameText();
    const std::string account = GetAccountName();
    const char* names[1] = {account.c_str()};
    for (int32_t ladder = 1; ladder <= 2; ++ladder) {
        uint32_t request = 0;
        if (LadderRequestCreate(game.c_str(), 0, ladder) && LadderRequestAddPlayers(names, 1))
            request = LadderRequestSend();
        m_pendingLadderRequests[ladder - 1] = static_cast<int32_t>(request);
    }
}

void CGameServiceClientClass::OnLadderQueryResult(int32_t, int32_t, int32_t request) {
    const auto id = static_cast<uint32_t>(request);
    // The rank stays 0 unless the first row belongs to the local account. This comparison counts
    // case, unlike the other name checks.
    int32_t rank = 0;
    char alias[LadderTextSize] = {};
    const std::string account = GetAccountName();
    if (LadderResultSelectRow(id, 0) && LadderResultGetString(id, "ALIAS", alias) && account == alias) {
        // Set back to 0 because the failed call may have written to it.
        if (!LadderResultGetLong(id, "GLOBAL_RANK", rank))
            rank = 0;
    }
    // Released before the request is matched, so that an answer no slot waits for is freed too.
    // Alias and rank have been copied out by now.
    LadderResultRelease(id);
    int32_t ladder = -1;
    // Id 0 marks an idle slot, so it must not match a result.
    if (request != 0 && request == m_pendingLadderRequests[0])
        ladder = 0;
    else if (request != 0 && request == m_pendingLadderRequests[1])
        ladder = 1;
    if (ladder < 0)
        return;
    m_pendingLadderRequests[ladder] = 0;
    // Only a real change is published: going from 0 to 12 sends the block, a second answer of 12
    // doesn't.
    const bool changed = m_ownLadderRanks[ladder] != rank;
    m_ownLadderRanks[ladder] = rank;
    if (changed)
        SendOwnData();
}

}  // namespace ENetworkVexlink
