#pragma once

#include <cstdint>

// K, the 8-bit constant of the XOR scramble, is a setting both ends of a
// connection share: the DWORD value "XorConstant" (low 8 bits) under the
// online service's key "SOFTWARE\Z7Izavur\Game Service" of the local
// machine's hive, else kDefaultXorConstant. Read each time a XOR cipher is made.
namespace OnlineSettings {

constexpr const char* kServiceKey = "SOFTWARE\\Z7Izavur\\Game Service";
constexpr const char* kXorConstantValue = "XorConstant";
constexpr uint8_t kDefaultXorConstant = 0x5C;

uint8_t XorConstant();

}  // namespace OnlineSettings
