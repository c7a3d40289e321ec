/*
 * Plays the lobby protocol by turning each received message into a list of outgoing ones, which
 * the caller delivers to the connections named in them. Router answers from the scenario alone,
 * while Server keeps users by connection and rooms by id and changes them as requests arrive. A
 * request is usually answered first with a result to its sender, then with notices to the lobby or
 * the room. The order in the returned list is therefore part of the behaviour. Group 0 means that
 * a user is in no lobby or no room.
 */
#include "tools/onlinesim/SimLobby.h"

#include <algorithm>

namespace OnlineSim {

namespace {

// Keeps room ids apart from a small lobby id and from 0. The ids are negative as int32_t: the
// first room, number 100, becomes 0x80000064.
constexpr uint32_t kRoomBit = 0x80000000u;

// Gives the two-entry shape [id, list], the same one that Router and Server expect of incoming
// bodies.
clDataList Frame(int32_t id, const clDataList& list) {
    clDataList body;
    body.AddLong(id);
    body.AddList(list);
    return body;
}

// Success is wrapped twice: the answer to request 24 travels as [38, [24, data]].
LobbyOut Result(int32_t id, const clDataList& data, size_t to) {
    clDataList inner;
    inner.AddLong(id);
    inner.AddList(data);
    return {209, Frame(38, inner), to};
}

// Differs from Result in the outer id and in its fixed data: a join of unknown room g gives [39,
// [24, [1, g]]].
LobbyOut Failure(int32_t id, int32_t error, int32_t value, size_t to) {
    clDataList data;
    data.AddLong(error);
    data.AddLong(value);
    clDataList inner;
    inner.AddLong(id);
    inner.AddList(data);
    return {209, Frame(39, inner), to};
}

// Unlike results, a notice carries its own id on the outside, with no 38 or 39 around it. Router
// uses the default connection, as it has no connection of its own to name.
LobbyOut Notice(int32_t id, const clDataList& payload, size_t to = 0) {
    return {209, Frame(id, payload), to};
}

clDataList Numbers(std::initializer_list<int32_t> values) {
    clDataList list;
    for (int32_t value : values)
        list.AddLong(value);
    return list;
}

// A missing entry or a null string becomes empty text, so callers need no check of their own.
std::string Text(const clDataList& list, uint32_t position) {
    const char* text = nullptr;
    return list.GetStringPtr(position, text) && text ? text : "";
}

// Copies the bytes, so the result outlives the message it came from.
std::vector<uint8_t> Binary(const clDataList& list, uint32_t position) {
    clDataBin* binary = nullptr;
    if (!list.GetBinaryPtr(position, binary) || !binary)
        return {};
    return {binary->Bytes().begin(), binary->Bytes().end()};
}

}  // namespace

// Entries are read by position, so their order is fixed. The short form has 14 entries; the long
// form appends two numbers and four strings, 20 in all.
clDataList LobbyService::GroupRecord(int32_t group, const std::string& name, bool longForm) const {
    clDataList record;
    record.AddLong(longForm ? 1 : 0);
    record.AddString(name.c_str());
    for (int32_t value : {group, m_scenario.server, 0, 0, 0})
        record.AddLong(value);
    record.AddString("");
    record.AddString("");
    record.AddString(m_scenario.game.c_str());
    record.AddBinary(nullptr, 0);
    for (int32_t value : {0, 0, 0})
        record.AddLong(value);
    if (longForm) {
        record.AddLong(0);
        record.AddLong(0);
        for (int i = 0; i < 4; ++i)
            record.AddString("");
    }
    return record;
}

// A room's long record: parent the lobby, its master, closed in bit 3, its
// block, and the master's address as address 1.
clDataList LobbyService::RoomRecord(int32_t id, const Room& room) const {
    // Follows the long form of GroupRecord entry for entry, so the two layouts must change
    // together. Counting from 0, the id is entry 2, the parent 4, the closed flag 5, the master 7
    // and the address 18.
    clDataList record;
    record.AddLong(1);
    record.AddString(room.name.c_str());
    for (int32_t value : {id, m_scenario.server, m_scenario.lobby, room.closed ? 8 : 0, 0})
        record.AddLong(value);
    record.AddString(room.master.c_str());
    record.AddString("");
    record.AddString(m_scenario.game.c_str());
    record.AddBinary(room.data.data(), static_cast<uint32_t>(room.data.size()));
    for (int32_t value : {0, 0, 0, 0, 0})
        record.AddLong(value);
    record.AddString("");
    record.AddString("");
    record.AddString(Address(room.master).c_str());
    record.AddString("");
    return record;
}

// The group is passed in rather than taken from the user, because the same record announces a
// lobby member or a room member.
clDataList LobbyService::MemberJoin(const User& user, int32_t group) const {
    clDataList join;
    join.AddString(user.name.c_str());
    join.AddLong(0);
    join.AddLong(group);
    join.AddString("");
    join.AddString("");
    join.AddBinary(user.data.data(), static_cast<uint32_t>(user.data.size()));
    join.AddLong(0);
    return join;
}

std::string LobbyService::Address(const std::string& account) const {
    const auto found = m_scenario.hostAddresses.find(account);
    return found == m_scenario.hostAddresses.end() ? std::string() : found->second;
}

// The pointer leads into m_rooms: adding rooms leaves it valid, erasing this room does not.
LobbyService::Room* LobbyService::FindRoom(int32_t id) {
    const auto found = m_rooms.find(id);
    return found == m_rooms.end() ? nullptr : &found->second;
}

void LobbyService::ToLobby(int32_t id, const clDataList& payload, std::vector<LobbyOut>& out) const {
    // Users inside a room are reached too, since joining a room leaves their lobby field as it
    // was. The sender is not left out.
    for (const auto& [connection, user] : m_users)
        if (user.lobby == m_scenario.lobby)
            out.push_back(Notice(id, payload, connection));
}

void LobbyService::ToRoom(const Room& room, int32_t id, const clDataList& payload, std::vector<LobbyOut>& out) const {
    for (size_t member : room.members)
        out.push_back(Notice(id, payload, member));
}

void LobbyService::Status(size_t from, int32_t request, std::vector<LobbyOut>& out) const {
    const auto status = m_scenario.statuses.find(request);
    // Relies on Server having created the user's entry already; at() would throw otherwise.
    const User& user = m_users.at(from);
    const auto room = m_rooms.find(user.room);
    // Nothing is sent for a request without a listed status or a user outside a room. Room 0 is
    // never found, as room ids have the top bit set.
    if (status == m_scenario.statuses.end() || room == m_rooms.end())
        return;
    clDataList notice;
    notice.AddString(user.name.c_str());
    notice.AddLong(status->second);
    ToRoom(room->second, 69, notice, out);
}

void LobbyService::Leave(size_t from, int32_t group, std::vector<LobbyOut>& out) {
    User& user = m_users[from];
    clDataList leave;
    leave.AddString(user.name.c_str());
    leave.AddLong(group);
    out.push_back(Result(8, Numbers({group}), from));
    // Sent before the user's lobby is cleared below, so someone leaving the lobby still hears the
    // notice about it.
    ToLobby(51, leave, out);
    Room* room = FindRoom(group);
    // An id that is no room can be the lobby itself, and then only the lobby field needs clearing.
    if (!room) {
        if (user.lobby == group)
            user.lobby = 0;
        return;
    }
    user.room = 0;
    std::erase(room->members, from);
    room->ready.erase(from);
    // The room pointer is dead after the erase, so this branch uses the group id alone.
    if (room->members.empty()) {
        m_rooms.erase(group);
        ToLobby(55, Numbers({group}), out);
    } else if (room->master == user.name) {
        // The member who joined earliest of those left takes over. With connections 4, 9 and 6 in
        // joining order and 4 the master, 9 becomes master.
        room->master = m_users[room->members.front()].name;
        clDataList master = Numbers({group});
        master.AddString(room->master.c_str());
        master.AddString(Address(room->master).c_str());
        master.AddString("");
        ToLobby(59, master, out);
    }
}

// The players' results as sent: [match id, 0, [name, highest key, count, mask, [values]]...];
// the answer carries the match id.
void LobbyService::Scores(size_t from, const clDataList& list, std::vector<LobbyOut>& out) const {
    clDataList records;
    // Rows set in the scenario replace whatever the players sent.
    if (!m_scenario.scores.empty()) {
        for (const auto& [name, values] : m_scenario.scores) {
            clDataList record;
            record.AddString(name.c_str());
            clDataList numbers;
            for (int32_t value : values)
                numbers.AddLong(value);
            record.AddList(numbers);
            records.AddList(record);
        }
    } else {
        // Players start at entry 2, after the match id and one other number. An entry that is no
        // list, or has no list of values at position 4, is skipped without spoiling the rest.
        for (uint32_t i = 2; i < list.Count(); ++i) {
            clDataList* player = nullptr;
            clDataList* values = nullptr;
            if (!list.GetListPtr(i, player) || !player || !player->GetListPtr(4, values) || !values)
                continue;
            clDataList record;
            record.AddString(Text(*player, 0).c_str());
            record.AddList(*values);
            records.AddList(record);
        }
    }
    int32_t match = 0;
    list.GetLong(0, match);
    clDataList scores = Numbers({match});
    // Any configured value but 38 is sent as a failure: with 5 the answer is [match, 39, [5]], and
    // the rows are dropped.
    const uint8_t result = m_scenario.scoreResult == 38 ? 38 : 39;
    scores.AddLong(result);
    scores.AddList(result == 38 ? records : Numbers({m_scenario.scoreResult}));
    out.push_back(Notice(71, scores, from));
}

std::vector<LobbyOut> LobbyService::Router(const clDataList& body, uint16_t lobbyPort) const {
    int32_t id = 0;
    clDataList* list = nullptr;
    if (!body.GetLong(0, id) || !body.GetListPtr(1, list))
        return {};
    // Tells the client where to connect next: the lobby server's id, address and port.
    if (id == 3) {
        clDataList data;
        data.AddLong(m_scenario.server);
        data.AddString("127.0.0.1");
        data.AddLong(lobbyPort);
        return {Result(3, data, 0)};
    }
    if (id != 21)
        return {};
    std::vector<LobbyOut> out;
    out.push_back(Result(21, clDataList(), 0));
    // The lobby is announced in short form first; the notice after it repeats the group in long
    // form along with its member list.
    out.push_back(Notice(54, GroupRecord(m_scenario.lobby, "Lobby", false)));
    clDataList member;
    member.AddString("host");
    member.AddLong(1);
    member.AddString("");
    member.AddString("");
    member.AddBinary(nullptr, 0);
    member.AddList(clDataList());
    member.AddLong(65535);
    member.AddLong(0);
    clDataList members;
    members.AddList(member);
    clDataList info;
    info.AddLong(m_scenario.lobby);
    info.AddLong(static_cast<int32_t>(0x80000040u));
    info.AddList(GroupRecord(m_scenario.lobby, "Lobby", true));
    info.AddList(clDataList());
    info.AddList(members);
    out.push_back(Notice(53, info));
    return out;
}

std::vector<LobbyOut> LobbyService::Server(size_t from, uint8_t messageId, const clDataList& body) {
    if (messageId == 210) {
        // Sets the name that later notices and room mastership use; without this message the user
        // stays "player".
        m_users[from].name = Text(body, 0);
        clDataList answer;
        const uint8_t id = 210;
        answer.AddBinary(&id, 1);
        answer.AddList(Numbers({m_scenario.server}));
        return {{38, answer, from}};
    }
    int32_t id = 0;
    clDataList* list = nullptr;
    if (messageId != 209 || !body.GetLong(0, id) || !body.GetListPtr(1, list))
        return {};
    // Stays 0 when the first entry gives no number. Requests 12 and 42 lay out their lists
    // differently and do not use it.
    int32_t group = 0;
    list->GetLong(0, group);
    User& user = m_users[from];
    std::vector<LobbyOut> out;
    switch (id) {
    case 23: {
        // The lobby: its members and rooms to the newcomer, the newcomer to its members.
        clDataList data = Numbers({group});
        data.AddString("welcome");
        out.push_back(Result(23, data, from));
        // Must come before ToLobby, which picks its receivers by this field; the newcomer thus
        // hears its own join as well.
        user.lobby = group;
        ToLobby(50, MemberJoin(user, group), out);
        for (const auto& [connection, other] : m_users)
            if (connection != from && other.lobby == group)
                out.push_back(Notice(50, MemberJoin(other, other.room ? other.room : group), from));
        for (const auto& [roomId, room] : m_rooms)
            out.push_back(Notice(54, RoomRecord(roomId, room), from));
        return out;
    }
    case 24: {
        Room* room = FindRoom(group);
        if (!room)
            return {Failure(24, 1, group, from)};
        clDataList data = Numbers({group});
        data.AddString("welcome");
        out.push_back(Result(24, data, from));
        room->members.push_back(from);
        user.room = group;
        ToLobby(50, MemberJoin(user, group), out);
        return out;
    }
    case 12: {
        // Creating a room does not join it: the member list starts empty, and the creator becomes
        // a member only through request 24.
        const int32_t roomId = static_cast<int32_t>(kRoomBit | m_nextRoom++);
        Room& room = m_rooms[roomId];
        room.name = Text(*list, 1);
        room.master = user.name;
        room.data = Binary(*list, 6);
        clDataList data = Numbers({roomId});
        data.AddString(room.name.c_str());
        data.AddLong(m_scenario.server);
        out.push_back(Result(12, data, from));
        ToLobby(54, RoomRecord(roomId, room), out);
        return out;
    }
    case 8: Leave(from, group, out); return out;
    case 9: {
        clDataList inner = Numbers({9});
        inner.AddList(Numbers({0, group}));
        return {{209, Frame(39, inner), from}};
    }
    case 10: {
        clDataList data = Numbers({group});
        data.AddString(Text(*list, 1).c_str());
        return {Result(10, data, from)};
    }
    case 15: {
        // The start reaches every member, who answers with its ready.
        Room* room = FindRoom(group);
        if (!room)
            return {Failure(15, 1, group, from)};
        // Forgets the answers to an earlier start, so every member has to report ready again.
        room->ready.clear();
        for (size_t member : room->members)
            out.push_back(Result(15, Numbers({group}), member));
        return out;
    }
    case 33: {
        Room* room = FindRoom(group);
        if (!room)
            return {};
        out.push_back(Result(33, Numbers({group}), from));
        room->ready.insert(from);
        // The set counts a repeated ready from one connection once. In a room of three, the first
        // two get only their result and the third sets off notice 56 to all.
        if (room->ready.size() < room->members.size())
            return out;
        clDataList started = Numbers({group});
        started.AddBinary(nullptr, 0);
        started.AddLong(6000);
        started.AddString(Address(room->master).c_str());
        started.AddString(m_scenario.game.c_str());
        ToRoom(*room, 56, started, out);
        return out;
    }
    case 17: {
        out.push_back(Result(17, Numbers({group}), from));
        if (const Room* room = FindRoom(group))
            ToRoom(*room, 62, Numbers({group, m_scenario.matchId}), out);
        return out;
    }
    case 30:
        out.push_back(Result(30, Numbers({group}), from));
        Scores(from, *list, out);
        return out;
    case 31: {
        // Settings: the closing text closes the room.
        Room* room = FindRoom(group);
        out.push_back(Result(31, Numbers({group}), from));
        int32_t mask = 0;
        list->GetLong(1, mask);
        if (room && (mask & 0x20)) {
            // Finds the text's position by counting the optional entries before it, which start at
            // 2. The bits 0x200, 0x2 and 0x4 share one entry: mask 0x26 puts the text at 3, mask
            // 0x2A at 4.
            uint32_t textAt = 2;
            for (int32_t bit : {0x200 | 0x2 | 0x4, 0x8, 0x10})
                textAt += (mask & bit) ? 1 : 0;
            // Any other text opens the room again.
            room->closed = Text(*list, textAt) == "__CLOSED_ROOM__";
            ToLobby(57, Numbers({group, room->closed ? 8 : 0}), out);
        }
        return out;
    }
    case 45: return {Result(45, Numbers({group}), from)};
    // These four get no result, only the status notice to the room.
    case 34:
    case 35:
    case 44:
    case 70: Status(from, id, out); return out;
    case 42: {
        // Kept with the user so that MemberJoin can show the block to people who arrive later.
        user.data = Binary(*list, 0);
        clDataList data;
        data.AddString(user.name.c_str());
        data.AddBinary(user.data.data(), static_cast<uint32_t>(user.data.size()));
        out.push_back(Result(42, clDataList(), from));
        out.push_back(Notice(66, data, from));
        for (const auto& [connection, other] : m_users)
            if (connection != from && other.lobby != 0 && other.lobby == user.lobby)
                out.push_back(Notice(66, data, connection));
        return out;
    }
    default: return {};
    }
}

}  // namespace OnlineSim
