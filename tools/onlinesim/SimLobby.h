#pragma once

#include "online/DataList.h"

#include <cstdint>
#include <string>
#include <vector>

namespace OnlineSim {

// The lobby service as the router and one lobby server play it: the lobby
// log-in, the server join, the server log-in and the lobby requests, each
// answered by a result and the notices a player would see.
struct LobbyScenario {
    bool enabled = false;
    int32_t server = 7;  // the lobby server id S
    int32_t lobby = 5;   // the one lobby G
    std::string game = "game";
};

struct LobbyOut {
    uint8_t id;  // 209, or 38 for the server log-in's answer
    clDataList body;
};

class LobbyService {
public:
    explicit LobbyService(const LobbyScenario& scenario) : m_scenario(scenario) {}

    // A message 209 the router received.
    std::vector<LobbyOut> Router(const clDataList& body, uint16_t lobbyPort) const;
    // A message (210 or 209) the lobby server received.
    std::vector<LobbyOut> Server(uint8_t id, const clDataList& body);

private:
    clDataList GroupRecord(int32_t group, const std::string& name, bool longForm) const;

    LobbyScenario m_scenario;
    std::string m_user = "player";
    int32_t m_nextRoom = 100;
};

}  // namespace OnlineSim
