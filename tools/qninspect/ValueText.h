#pragma once

#include <cstdint>
#include <string>

// How the inspector shows stored values.
namespace QNInspect {

// "0x0000002A".
std::string Hex(uint32_t value);

// "<size> bytes: 01 02 ..." with at most 32 bytes shown.
std::string ByteList(const uint8_t* bytes, uint32_t size);

// A stored text of `length` bytes in quotes, with a final zero dropped and
// bytes outside printable ASCII as \xNN; "null" for no bytes.
std::string QuotedText(const uint8_t* bytes, uint32_t length);

// A value of unknown type: one byte as a number, four bytes as an integer
// and a float, eight as a 64-bit integer and a double, others as a byte list.
std::string RawValueText(const uint8_t* bytes, uint32_t size);

}  // namespace QNInspect
