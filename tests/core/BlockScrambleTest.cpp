/*
 * Checks that ScrambleBlock and UnscrambleBlock undo each other in either order, that scrambling
 * gives a known XXTEA result, and that input too short to mix is left alone.
 */
#include "core/BlockScramble.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

TEST(BlockScramble, ScrambleMatchesTheXxteaVectorAndUnscrambleRestores) {
    uint32_t words[2] = {};
    QN::ScrambleBlock(words, 2, {0, 0, 0, 0});
    EXPECT_EQ(words[0], 0x053704ABu);
    EXPECT_EQ(words[1], 0x575D8C80u);
    QN::UnscrambleBlock(words, 2, {0, 0, 0, 0});
    EXPECT_EQ(words[0], 0u);
    EXPECT_EQ(words[1], 0u);
}

// Both directions invert each other, whichever runs first (the password is
// stored with the decipher direction and read back with the encipher one).
TEST(BlockScramble, EachDirectionIsTheOthersInverse) {
    const QN::ScrambleKey key = {0x01234567u, 0x89ABCDEFu, 0xFEDCBA98u, 0x76543210u};
    std::vector<uint32_t> plain(25);
    // Fills 25 consecutive values, 0x61626364 up to 0x6162637C.
    std::iota(plain.begin(), plain.end(), 0x61626364u);
    std::vector<uint32_t> words = plain;
    QN::UnscrambleBlock(words.data(), words.size(), key);
    // Without this check, two functions that do nothing would pass the round trip.
    EXPECT_NE(words, plain);
    QN::ScrambleBlock(words.data(), words.size(), key);
    EXPECT_EQ(words, plain);
    QN::ScrambleBlock(words.data(), words.size(), key);
    QN::UnscrambleBlock(words.data(), words.size(), key);
    EXPECT_EQ(words, plain);
}

// XXTEA mixes each word with its neighbours and so needs two. The null calls pass a length of 25,
// so the pointer itself has to be checked.
TEST(BlockScramble, NoPointerOrFewerThanTwoWordsStayAsTheyAre) {
    QN::ScrambleBlock(nullptr, 25, {1, 2, 3, 4});
    QN::UnscrambleBlock(nullptr, 25, {1, 2, 3, 4});
    uint32_t word = 0x12345678u;
    QN::ScrambleBlock(&word, 1, {1, 2, 3, 4});
    QN::UnscrambleBlock(&word, 0, {1, 2, 3, 4});
    EXPECT_EQ(word, 0x12345678u);
}

}  // namespace
