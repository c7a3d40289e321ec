#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class clDataList;

// The test server's own framing of the wire format: headers are written and
// read here, independently of the client library's message classes, so that
// a fault shared by both ends of one codec cannot pass unnoticed.
namespace OnlineSim {

using Bytes = std::vector<uint8_t>;

struct Frame {
    uint8_t messageClass = 0;
    uint8_t flag = 0;  // bits 5-0 of byte 3
    uint8_t id = 0;    // service id, or a game message's target kind
    uint8_t source = 0;
    uint8_t destination = 0;
    uint16_t sender = 0;
    Bytes body;  // as it travels (scrambled or enciphered)
};

// A whole service header and body.
Bytes WriteServiceFrame(uint8_t messageClass, uint8_t id, uint8_t source, uint8_t destination, const Bytes& body);
// A whole game message: 7-byte header and payload.
Bytes WriteGameFrame(uint8_t targetKind, uint16_t sender, uint8_t flag, const Bytes& payload);
// Reads one frame from the front of `stream`: 1 taken (its size in `used`),
// 0 more bytes needed, -1 a bad header.
int ReadFrame(const Bytes& stream, Frame& frame, size_t& used);

// The value list's bytes, and a list from bytes (false when malformed).
Bytes ListBytes(const clDataList& list);
bool ListFromBytes(const Bytes& bytes, clDataList& list);

}  // namespace OnlineSim
