#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Win32 {
struct SYSTEMTIME;
}

// Rooms of the online lobby: the name a new room gets and the reading of a
// room's address text. The steps and callbacks are operations of
// CGameServiceClientClass (Room.cpp).
namespace ENetworkVexlink {

// Longest room name, in bytes.
inline constexpr size_t RoomNameLength = 32;
// The text of a closed room's settings.
inline constexpr const char* ClosedRoomText = "__CLOSED_ROOM__";

// The text of "networkvexlink/lobbyplayerroomname" formatted with the account
// name, then "-hh:mm:ss" of `time`, cut to 32 bytes.
std::string MakeRoomName(const std::string& account, const Win32::SYSTEMTIME& time);

// Reads "a.b.c.d" into four numbers, each 0 before reading. A part that is not
// a decimal number of 0 to 255 gives 0; reading stops where a dot is missing
// or nothing follows a dot, leaving the later numbers 0. Null reads as empty.
void ReadRoomAddress(const char* text, int32_t (&numbers)[4]);

}  // namespace ENetworkVexlink
