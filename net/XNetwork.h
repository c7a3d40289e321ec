#pragma once

#include <cstdint>
#include <string>

// The "XNetwork" script table: the menu's and the game's hold on the
// multiplayer session. Its functions register themselves (XNetworkFunctionList)
// and reach the session through the current network context and the start-up
// data. Each sets the floating-point mode first. Yes/no answers are the
// numbers 1 and 0; a text that does not exist is nil. Without the start-up
// data or the manager a function answers its neutral value (0, -1 where an
// index or team is asked, an empty text) and changes nothing.
namespace ENetworkX {

// Takes a chat line that begins with "/" when it is one of the online chat's
// commands; true when it was handled there and is not sent as chat.
using ChatCommandHandler = bool (*)(const std::string& text);

// The online chat installs its command parser here; null: every line is chat.
void SetChatCommandHandler(ChatCommandHandler handler);
// The installed parser, or null.
ChatCommandHandler GetChatCommandHandler();

// The four numbers of a dotted IPv4 text: each read as leading decimal digits
// (none give 0); reading stops where a "." is missing or ends the text, the
// rest staying 0. A null text gives four zeros.
void ConvertStringToIPAddress(const char* text, int32_t (&parts)[4]);

}  // namespace ENetworkX
