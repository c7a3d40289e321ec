#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace QN {

// A 128-bit key as four 32-bit words.
using ScrambleKey = std::array<uint32_t, 4>;

// The XXTEA block cipher (corrected block TEA, constant 0x9E3779B9,
// 6 + 52 / count rounds) over `count` 32-bit words in place: ScrambleBlock
// enciphers, UnscrambleBlock deciphers, each the exact inverse of the other
// under the same key. A null pointer or fewer than two words are left alone
// (one word has no invertible round). Nothing is copied, so no stray copy of
// the words is left behind.
void ScrambleBlock(uint32_t* words, size_t count, const ScrambleKey& key);
void UnscrambleBlock(uint32_t* words, size_t count, const ScrambleKey& key);

}  // namespace QN
