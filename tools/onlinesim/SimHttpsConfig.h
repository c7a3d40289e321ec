#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The texts the test web server serves as the remote configuration.
namespace OnlineSim {

struct ServerEntry {
    std::string host;
    uint16_t port = 0;  // 0: no port key (the reader's default)
};

// A "config.ini" text: a comment, then section "Servers" with "RouterIP<n>"
// (and "RouterPort<n>") for each router and "IRCIP<n>" (and "IRCPort<n>") for
// each chat server, n counting from `firstIndex`; lines end in "\r\n".
std::string ConfigText(const std::vector<ServerEntry>& routers, const std::vector<ServerEntry>& chats = {},
                       int firstIndex = 0);

}  // namespace OnlineSim
