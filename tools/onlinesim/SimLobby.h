#pragma once

#include "online/DataList.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace OnlineSim {

// The lobby service as the router and one lobby server play it: the lobby
// log-in, the server join, the server log-in and the lobby requests, each
// answered by a result and the notices the players concerned would see.
// Every connection to the lobby server is one user; rooms (ids with the top
// bit) live in the one lobby and end with their last member.
struct LobbyScenario {
    bool enabled = false;
    int32_t server = 7;  // the lobby server id S
    int32_t lobby = 5;   // the one lobby G
    std::string game = "game";
    // A room's address 1: the address listed for its master's account
    // (where that host's game listens); empty for an unlisted account.
    std::map<std::string, std::string> hostAddresses;
    // The match id of the match start notice.
    int32_t matchId = 4711;
    // The status (message 69) each member of the room hears about a player
    // after that player's request of this id: 34 game connected, 35 game
    // finished, 44 match started, 70 match finished.
    std::map<int32_t, int32_t> statuses = {{34, 2}, {35, 2}, {44, 16 | 2}, {70, 2}};
    // The score answer (message 71) to results sent: these rows, or the
    // values each player was sent with when there are none.
    std::map<std::string, std::vector<int32_t>> scores;
    int32_t scoreResult = 38;  // 38, or an error code with GSFAIL
};

struct LobbyOut {
    uint8_t id;  // 209, or 38 for the server log-in's answer
    clDataList body;
    size_t connection = 0;  // the lobby server's connection it goes to
};

class LobbyService {
public:
    explicit LobbyService(const LobbyScenario& scenario) : m_scenario(scenario) {}

    // A message 209 the router received.
    std::vector<LobbyOut> Router(const clDataList& body, uint16_t lobbyPort) const;
    // A message (210 or 209) the lobby server received on connection `from`.
    std::vector<LobbyOut> Server(size_t from, uint8_t id, const clDataList& body);

private:
    struct User {
        std::string name = "player";
        int32_t lobby = 0;
        int32_t room = 0;
        std::vector<uint8_t> data;  // the user's block
    };
    struct Room {
        std::string name;
        std::string master;
        std::vector<uint8_t> data;
        std::vector<size_t> members;  // connections, in joining order
        std::set<size_t> ready;
        bool closed = false;
    };

    clDataList GroupRecord(int32_t group, const std::string& name, bool longForm) const;
    clDataList RoomRecord(int32_t id, const Room& room) const;
    clDataList MemberJoin(const User& user, int32_t group) const;
    // A notice to every user in the lobby, or to every member of a room.
    void ToLobby(int32_t id, const clDataList& payload, std::vector<LobbyOut>& out) const;
    void ToRoom(const Room& room, int32_t id, const clDataList& payload, std::vector<LobbyOut>& out) const;
    void Status(size_t from, int32_t request, std::vector<LobbyOut>& out) const;
    void Leave(size_t from, int32_t group, std::vector<LobbyOut>& out);
    void Scores(size_t from, const clDataList& list, std::vector<LobbyOut>& out) const;
    Room* FindRoom(int32_t id);
    std::string Address(const std::string& account) const;

    LobbyScenario m_scenario;
    std::map<size_t, User> m_users;
    std::map<int32_t, Room> m_rooms;
    uint32_t m_nextRoom = 100;
};

}  // namespace OnlineSim
