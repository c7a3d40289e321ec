/*
 * Moves a position through a byte buffer and hands out numbers: the sequential reads go through
 * Take, which does the bounds check, while the peeks copy from a given offset and leave the
 * position alone.
 */
#include "ByteReader.h"

#include <cstring>
#include <stdexcept>

namespace QNInspect {

void Damaged(const std::string& what) {
    throw std::runtime_error(what);
}

CByteReader::CByteReader(const std::vector<uint8_t>& bytes)
    : end(static_cast<uint32_t>(bytes.size())), m_bytes(&bytes) {}

uint8_t CByteReader::U8() {
    return *Take(1);
}

uint16_t CByteReader::U16() {
    uint16_t value = 0;
    std::memcpy(&value, Take(2), 2);
    return value;
}

uint32_t CByteReader::U32() {
    uint32_t value = 0;
    // Copied because the position need not be aligned for a uint32_t.
    std::memcpy(&value, Take(4), 4);
    return value;
}

const uint8_t* CByteReader::Take(uint32_t count, const char* what) {
    // Checked before the position moves, so after an error it still marks where the failed read
    // began.
    if (count > Left()) {
        Damaged(what);
    }
    const uint8_t* start = At(position);
    position += count;
    return start;
}

uint16_t CByteReader::PeekU16(uint32_t at) const {
    uint16_t value = 0;
    std::memcpy(&value, At(at), 2);
    return value;
}

uint32_t CByteReader::PeekU32(uint32_t at) const {
    uint32_t value = 0;
    std::memcpy(&value, At(at), 4);
    return value;
}

}  // namespace QNInspect
