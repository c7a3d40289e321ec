/*
 * Enciphers and deciphers a word array in place; each word is changed by a mix of its two
 * neighbours, the key and a running sum, so deciphering must undo the steps in exactly reverse
 * order.
 */
#include "core/BlockScramble.h"

namespace QN {

namespace {

constexpr uint32_t Delta = 0x9E3779B9u;

uint32_t Mix(uint32_t y, uint32_t z, uint32_t sum, size_t p, uint32_t e, const ScrambleKey& key) {
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
}

}  // namespace

void ScrambleBlock(uint32_t* words, size_t n, const ScrambleKey& key) {
    if (!words || n < 2)
        return;
    // Short blocks get more rounds: 2 words take 32, 60 words take 6.
    uint32_t rounds = uint32_t(6 + 52 / n);
    uint32_t sum = 0;
    uint32_t z = words[n - 1];
    while (rounds-- > 0) {
        sum += Delta;
        const uint32_t e = (sum >> 2) & 3;
        size_t p;
        for (p = 0; p < n - 1; ++p)
            z = words[p] += Mix(words[p + 1], z, sum, p, e, key);
        // Here p is n - 1, and the last word's right neighbour wraps round to words[0].
        z = words[n - 1] += Mix(words[0], z, sum, p, e, key);
    }
}

void UnscrambleBlock(uint32_t* words, size_t n, const ScrambleKey& key) {
    if (!words || n < 2)
        return;
    uint32_t rounds = uint32_t(6 + 52 / n);
    // Starts from the sum enciphering ended with, modulo 2^32.
    uint32_t sum = rounds * Delta;
    uint32_t y = words[0];
    while (rounds-- > 0) {
        const uint32_t e = (sum >> 2) & 3;
        size_t p;
        for (p = n - 1; p > 0; --p)
            y = words[p] -= Mix(y, words[p - 1], sum, p, e, key);
        y = words[0] -= Mix(y, words[n - 1], sum, p, e, key);
        sum -= Delta;
    }
}

}  // namespace QN
