#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace QNInspect {

// Throws the error that marks the input as damaged; the inspector prints it
// with the position where reading stopped.
[[noreturn]] void Damaged(const std::string& what);

// Little-endian reads over bytes the caller owns, bounded by an end position.
// A read past the end throws (Damaged); peeks are not checked. Copying a
// reader saves its position and end.
class CByteReader {
public:
    explicit CByteReader(const std::vector<uint8_t>& bytes);

    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    // Steps over `count` bytes and answers where they start; `what` names them in the error.
    const uint8_t* Take(uint32_t count, const char* what = "the data ends early");

    uint16_t PeekU16(uint32_t position) const;
    uint32_t PeekU32(uint32_t position) const;
    const uint8_t* At(uint32_t position) const { return m_bytes->data() + position; }

    // Bytes between the position and the end.
    uint32_t Left() const { return position < end ? end - position : 0; }

    uint32_t position = 0;  // next byte to read
    uint32_t end = 0;       // reads stop here

private:
    const std::vector<uint8_t>* m_bytes;
};

}  // namespace QNInspect
