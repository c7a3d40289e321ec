#pragma once

#include <cstdint>
#include <string>

// The log-in to the online service as the client drives it: the routers of
// "config.ini", the router log-in, the wait module and the message of the day.
// The steps themselves are operations of CGameServiceClientClass.
namespace ENetworkVexlink {

// Keys of "config.ini", section "Servers", with a decimal index 0 to 99.
inline constexpr const char* ServersSection = "Servers";
inline constexpr int32_t MaxServerIndex = 99;
inline constexpr uint16_t DefaultRouterPort = 40000;
// Room for a host name read from "config.ini", with its NUL.
inline constexpr size_t HostBufferSize = 200;

// The language the message of the day is asked in: "DE", "IT", "ES" or "FR"
// for that code in any case, "EN" for every other.
const char* GetMessageOfTheDayLanguage(const std::string& languageCode);

}  // namespace ENetworkVexlink
