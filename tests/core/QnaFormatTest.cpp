/*
 * Pins the archive format's cipher and checksum to known results, so that archives stay readable
 * in both directions.
 */
#include "core/QnaFormat.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

TEST(QnaFormat, EncipherMatchesXxteaVector) {
    uint8_t bytes[8] = {};
    QN::Qna::Encipher(bytes, 8, {0, 0, 0, 0});
    const uint8_t expected[8] = {0xab, 0x04, 0x37, 0x05, 0x80, 0x8c, 0x5d, 0x57};
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 8), std::vector<uint8_t>(expected, expected + 8));
}

TEST(QnaFormat, DecipherRestoresAndLeavesTheRemainder) {
    for (size_t size : {0, 3, 4, 7, 8, 9, 11, 64, 67, 1001}) {
        std::vector<uint8_t> plain(size);
        std::iota(plain.begin(), plain.end(), uint8_t(1));
        std::vector<uint8_t> bytes = plain;
        QN::Qna::Encipher(bytes.data(), size, QN::Qna::DefaultKey);
        // Only whole 4-byte words are enciphered, and only if there are at least two. With 11
        // bytes the first 8 change and the last 3 stay; with 7 bytes there is a single word and
        // nothing changes. Decipher has to follow the same rule to restore the data.
        size_t words = size / 4;
        EXPECT_EQ(bytes == plain, words < 2) << size;
        EXPECT_TRUE(std::equal(bytes.begin() + words * 4, bytes.end(), plain.begin() + words * 4)) << size;
        QN::Qna::Decipher(bytes.data(), size, QN::Qna::DefaultKey);
        EXPECT_EQ(bytes, plain) << size;
    }
}

TEST(QnaFormat, ChecksumStartsFromTheFormatsValue) {
    EXPECT_EQ(QN::Qna::Checksum(nullptr, 0), QN::Qna::ChecksumStart);
    const uint8_t a[] = {'a'};
    // Low half 0x07C5 + 'a', high half 0x3D1A + that.
    EXPECT_EQ(QN::Qna::Checksum(a, 1), ((0x3D1Au + 0x07C5u + 0x61u) << 16) | (0x07C5u + 0x61u));
}

}  // namespace
