/*
 * Builds the remote configuration text by appending one numbered run of keys per list to a fixed
 * heading, routers first and chat servers after them.
 */
#include "tools/onlinesim/SimHttpsConfig.h"

namespace OnlineSim {

namespace {

void AddEntries(std::string& text, const std::vector<ServerEntry>& entries, const char* hostKey,
                const char* portKey, int firstIndex) {
    int index = firstIndex;
    for (const ServerEntry& entry : entries) {
        const std::string number = std::to_string(index++);
        text += hostKey + number + "=" + entry.host + "\r\n";
        // Port 0 writes no port line, but the entry still uses up its number, so host and port
        // numbers stay paired.
        if (entry.port)
            text += portKey + number + "=" + std::to_string(entry.port) + "\r\n";
    }
}

}  // namespace

std::string ConfigText(const std::vector<ServerEntry>& routers, const std::vector<ServerEntry>& chats,
                       int firstIndex) {
    std::string text = "# the online service's servers\r\n[Servers]\r\n";
    AddEntries(text, routers, "RouterIP", "RouterPort", firstIndex);
    AddEntries(text, chats, "IRCIP", "IRCPort", firstIndex);
    return text;
}

}  // namespace OnlineSim
