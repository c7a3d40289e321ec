#include "tools/onlinesim/SimLobby.h"

namespace OnlineSim {

namespace {

clDataList Frame(int32_t id, const clDataList& list) {
    clDataList body;
    body.AddLong(id);
    body.AddList(list);
    return body;
}

LobbyOut Result(int32_t id, const clDataList& data) {
    clDataList inner;
    inner.AddLong(id);
    inner.AddList(data);
    return {209, Frame(38, inner)};
}

LobbyOut Notice(int32_t id, const clDataList& payload) {
    return {209, Frame(id, payload)};
}

clDataList Numbers(std::initializer_list<int32_t> values) {
    clDataList list;
    for (int32_t value : values)
        list.AddLong(value);
    return list;
}

std::string Text(const clDataList& list, uint32_t position) {
    const char* text = nullptr;
    return list.GetStringPtr(position, text) && text ? text : "";
}

}  // namespace

clDataList LobbyService::GroupRecord(int32_t group, const std::string& name, bool longForm) const {
    clDataList record;
    record.AddLong(longForm ? 1 : 0);
    record.AddString(name.c_str());
    for (int32_t value : {group, m_scenario.server, 0, 8, 0})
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

std::vector<LobbyOut> LobbyService::Router(const clDataList& body, uint16_t lobbyPort) const {
    int32_t id = 0;
    clDataList* list = nullptr;
    if (!body.GetLong(0, id) || !body.GetListPtr(1, list))
        return {};
    if (id == 3) {
        clDataList data;
        data.AddLong(m_scenario.server);
        data.AddString("127.0.0.1");
        data.AddLong(lobbyPort);
        return {Result(3, data)};
    }
    if (id != 21)
        return {};
    std::vector<LobbyOut> out;
    out.push_back(Result(21, clDataList()));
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

std::vector<LobbyOut> LobbyService::Server(uint8_t messageId, const clDataList& body) {
    if (messageId == 210) {
        m_user = Text(body, 0);
        clDataList answer;
        const uint8_t id = 210;
        answer.AddBinary(&id, 1);
        answer.AddList(Numbers({m_scenario.server}));
        return {{38, answer}};
    }
    int32_t id = 0;
    clDataList* list = nullptr;
    if (messageId != 209 || !body.GetLong(0, id) || !body.GetListPtr(1, list))
        return {};
    int32_t group = 0;
    list->GetLong(0, group);
    const char* user = m_user.c_str();
    switch (id) {
    case 23:
    case 24: {
        clDataList data = Numbers({group});
        data.AddString("welcome");
        clDataList join;
        join.AddString(user);
        join.AddLong(0);
        join.AddLong(group);
        join.AddString("");
        join.AddString("");
        join.AddBinary(nullptr, 0);
        join.AddLong(0);
        return {Result(id, data), Notice(50, join)};
    }
    case 12: {
        const int32_t room = m_nextRoom++;
        const std::string name = Text(*list, 1);
        clDataList data = Numbers({room});
        data.AddString(name.c_str());
        data.AddLong(m_scenario.server);
        return {Result(12, data), Notice(54, GroupRecord(room, name, false))};
    }
    case 8: {
        clDataList leave;
        leave.AddString(user);
        leave.AddLong(group);
        std::vector<LobbyOut> out{Result(8, Numbers({group})), Notice(51, leave)};
        if (group >= 100)
            out.push_back(Notice(55, Numbers({group})));
        return out;
    }
    case 9: {
        clDataList inner = Numbers({9});
        inner.AddList(Numbers({0, group}));
        return {{209, Frame(39, inner)}};
    }
    case 10: {
        clDataList data = Numbers({group});
        data.AddString(Text(*list, 1).c_str());
        return {Result(10, data)};
    }
    case 15: {
        clDataList started = Numbers({group});
        started.AddBinary(nullptr, 0);
        started.AddLong(6000);
        started.AddString("127.0.0.1");
        started.AddString(m_scenario.game.c_str());
        return {Result(15, Numbers({group})), Notice(56, started)};
    }
    case 17: return {Result(17, Numbers({group})), Notice(62, Numbers({group, 1}))};
    case 30: {
        // Every player's values come back as the scores.
        clDataList records;
        for (uint32_t i = 2; i < list->Count(); ++i) {
            clDataList* player = nullptr;
            clDataList* values = nullptr;
            if (!list->GetListPtr(i, player) || !player->GetListPtr(4, values))
                continue;
            clDataList record;
            record.AddString(Text(*player, 0).c_str());
            record.AddList(*values);
            records.AddList(record);
        }
        clDataList scores = Numbers({group, 38});
        scores.AddList(records);
        return {Result(30, Numbers({group})), Notice(71, scores)};
    }
    case 31: {
        clDataList master = Numbers({group});
        master.AddString(user);
        return {Result(31, Numbers({group})), Notice(59, master)};
    }
    case 33: return {Result(33, Numbers({group}))};
    case 45: return {Result(45, Numbers({group}))};
    case 34:
    case 35:
    case 44:
    case 70: {
        clDataList status;
        status.AddString(user);
        status.AddLong(id);
        return {Notice(69, status)};
    }
    case 42: {
        clDataList data;
        data.AddString(user);
        clDataBin* binary = nullptr;
        if (list->GetBinaryPtr(0, binary) && binary)
            data.AddBinary(*binary);
        else
            data.AddBinary(nullptr, 0);
        return {Result(42, clDataList()), Notice(66, data)};
    }
    default: return {};
    }
}

}  // namespace OnlineSim
