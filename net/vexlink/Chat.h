#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The online chat as the service client keeps it: one chat server from
// "config.ini" (section "Servers", "IRCIP<n>" with "IRCPort<n>", port 6668
// when missing, n 0 to 99), joined right after the log-in; the chat state
// (0 not connected, 1 connected, 2 registered) and the channel that follows
// the current lobby group are operations of CGameServiceClientClass (Chat.cpp).
// Lines reach the scripts as
//   public:  sender " > " text
//   private: "@color:255,0,0,255 " sender " > " text " @color:255,255,255,255 "
// with every "@" of received texts and names doubled, so that they cannot
// carry markup of the GUI's texts.
namespace ENetworkVexlink {

inline constexpr const char* ChatServerKey = "IRCIP%d";
inline constexpr const char* ChatPortKey = "IRCPort%d";
inline constexpr uint16_t DefaultChatPort = 6668;

// Takes a "/send <name> <message>" line: queues the private message and asks
// the service for the recipient's chat identity. False (the line is left to
// the caller, which sends it to the channel) for any other line, a missing
// name or message, or without the manager.
bool ParseSendCommand(const std::string& text);
// Doubles every "@" of the text from `start` on.
void EscapeMarkup(std::string& text, size_t start);

}  // namespace ENetworkVexlink
