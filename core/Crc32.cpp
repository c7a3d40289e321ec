/*
 * Computes a running checksum one byte at a time from a 256-entry table built at compile time.
 */
#include "core/Crc32.h"

#include <array>

namespace QN {

namespace {

constexpr uint32_t Polynomial = 0x04C11DB7;

constexpr std::array<uint32_t, 256> MakeTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        // Entry 1 starts as 0x01000000, reaches the top bit after seven shifts, and the eighth
        // leaves the polynomial itself.
        uint32_t entry = i << 24;
        for (int step = 0; step < 8; ++step) {
            entry = (entry & 0x80000000u) ? (entry << 1) ^ Polynomial : entry << 1;
        }
        table[i] = entry;
    }
    return table;
}

constexpr std::array<uint32_t, 256> Table = MakeTable();

}  // namespace

const uint32_t* CRC32Update(uint32_t& value, const void* bytes, uint32_t count) {
    const auto* data = static_cast<const uint8_t*>(bytes);
    for (uint32_t i = 0; i < count; ++i) {
        // Both operands are below 256, so the index stays inside the table.
        value = (value << 8) ^ Table[(value >> 24) ^ data[i]];
    }
    return Table.data();
}

}  // namespace QN
