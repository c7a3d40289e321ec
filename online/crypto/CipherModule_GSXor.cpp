/*
 * Scrambles bytes by XOR with a running counter and then by a reordering that depends only on the
 * length, and undoes both. DiagonalCells lays the byte indices out in a square; Scramble reads it
 * as a list of sources, Unscramble as a list of targets, so both must build the same table.
 * Encrypt and Decrypt share Run, which checks the lengths, copies the input and works in place on
 * the output.
 */
#include "online/crypto/CipherModule_GSXor.h"

#include "online/hooks/SdkAlloc.h"

#include <cstring>

namespace {

// Bodies beyond this are refused (messages stay far below it); it bounds the
// square's cell table, four bytes a cell.
constexpr uint32_t kMaxLength = 1u << 24;

uint32_t Side(uint32_t length) {
    uint32_t side = 0;
    // Finds the smallest square that holds all bytes: 10 bytes need side 4, none need 0, and the
    // limit of 2^24 gives 4096.
    while (uint64_t{side} * side < length)
        ++side;
    return side;
}

// For every cell of the side x side square, row by row, the index of the byte
// the diagonal walk places there, or -1 when the walk leaves it empty. Null
// when no block can be had.
int32_t* DiagonalCells(uint32_t length, uint32_t side) {
    const size_t cells = size_t{side} * side;
    int32_t* table = static_cast<int32_t*>(ENetworkVexlink::SdkAlloc(cells * sizeof(int32_t) + 1));
    if (!table)
        return nullptr;
    for (size_t i = 0; i < cells; ++i)
        table[i] = -1;
    int64_t row = 0;
    int64_t column = 0;
    const int64_t s = side;
    for (uint32_t i = 0; i < length; ++i) {
        // The walk climbs to the right; side 3 with 5 bytes gives the rows 0 2 -1, 1 4 -1, 3 -1
        // -1. The column is tested first because leaving by the top right corner breaks both
        // limits, and the row case would then start at row 3, outside the square.
        if (column >= s) {
            column = row + 2;
            row = s - 1;
        } else if (row < 0) {
            row = column;
            column = 0;
        }
        table[row * s + column] = static_cast<int32_t>(i);
        --row;
        ++column;
    }
    return table;
}

}  // namespace

void CGSXor::XorStep(uint8_t* bytes, uint32_t length) const {
    for (uint32_t i = 0; i < length; ++i)
        bytes[i] ^= static_cast<uint8_t>(i + m_constant);
}

bool CGSXor::Scramble(uint8_t* bytes, uint32_t length) const {
    if (length > kMaxLength)
        return false;
    const uint32_t side = Side(length);
    int32_t* cells = DiagonalCells(length, side);
    uint8_t* copy = static_cast<uint8_t*>(ENetworkVexlink::SdkAlloc(length + 1));
    if (!cells || !copy) {
        ENetworkVexlink::SdkFree(cells);
        ENetworkVexlink::SdkFree(copy);
        return false;
    }
    // XOR goes before the copy, as the copy is what the reordering reads. Five bytes then come out
    // in the order 0 2 1 4 3.
    XorStep(bytes, length);
    if (length > 0)
        std::memcpy(copy, bytes, length);
    uint32_t next = 0;
    for (size_t cell = 0; cell < size_t{side} * side; ++cell)
        if (cells[cell] >= 0)
            bytes[next++] = copy[cells[cell]];
    ENetworkVexlink::SdkFree(cells);
    ENetworkVexlink::SdkFree(copy);
    return true;
}

bool CGSXor::Unscramble(uint8_t* bytes, uint32_t length) const {
    if (length > kMaxLength)
        return false;
    const uint32_t side = Side(length);
    int32_t* cells = DiagonalCells(length, side);
    uint8_t* copy = static_cast<uint8_t*>(ENetworkVexlink::SdkAlloc(length + 1));
    if (!cells || !copy) {
        ENetworkVexlink::SdkFree(cells);
        ENetworkVexlink::SdkFree(copy);
        return false;
    }
    if (length > 0)
        std::memcpy(copy, bytes, length);
    uint32_t next = 0;
    for (size_t cell = 0; cell < size_t{side} * side; ++cell)
        if (cells[cell] >= 0)
            bytes[cells[cell]] = copy[next++];
    // XOR comes last, since its value depends on the byte's original place.
    XorStep(bytes, length);
    ENetworkVexlink::SdkFree(cells);
    ENetworkVexlink::SdkFree(copy);
    return true;
}

bool CipherModule_GSXor::SetKey(const uint8_t*, uint32_t) {
    return true;
}

bool CipherModule_GSXor::ClearKey() {
    return false;
}

bool CipherModule_GSXor::Encrypt(const uint8_t* in, uint32_t length, uint8_t* out, uint32_t& outLength) {
    return Run(true, in, length, out, outLength);
}

bool CipherModule_GSXor::Decrypt(const uint8_t* in, uint32_t length, uint8_t* out, uint32_t& outLength) {
    return Run(false, in, length, out, outLength);
}

bool CipherModule_GSXor::Run(bool scramble, const uint8_t* in, uint32_t length, uint8_t* out, uint32_t& outLength) {
    if (length > kMaxLength || (length > 0 && !in)) {
        outLength = 0;
        return false;
    }
    // The length must match exactly; a larger buffer is turned away too and told the size.
    if (!out || outLength != length) {
        outLength = length;
        return false;
    }
    // memmove lets the input and output overlap or be the same buffer.
    if (length > 0)
        std::memmove(out, in, length);
    bool done = scramble ? m_engine.Scramble(out, length) : m_engine.Unscramble(out, length);
    if (!done)
        outLength = 0;
    return done;
}
