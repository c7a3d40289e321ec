/*
 * Checks OrBytes and ClearBytes against a plain byte loop: full groups of eight bytes change, and
 * a shorter rest keeps its values.
 */
#include "core/BitArray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(BitArray, OrAndClearWholeWordsOnly) {
    for (size_t n : {0u, 8u, 40u, 64u, 72u, 100u}) {
        std::vector<uint8_t> dst(n + 8), src(n + 8);
        for (size_t i = 0; i < dst.size(); ++i) {
            dst[i] = static_cast<uint8_t>(i * 7);
            src[i] = static_cast<uint8_t>(0x81 + i * 3);
        }
        std::vector<uint8_t> expected = dst;
        // For n = 100 this is 96, so bytes 96 to 107 must survive both calls.
        const size_t whole = n / 8 * 8;
        for (size_t i = 0; i < whole; ++i)
            expected[i] |= src[i];
        QN::OrBytes(dst.data(), src.data(), n);
        EXPECT_EQ(dst, expected) << n;
        for (size_t i = 0; i < whole; ++i)
            expected[i] = 0;
        QN::ClearBytes(dst.data(), n);
        EXPECT_EQ(dst, expected) << n;
    }
}

}  // namespace
