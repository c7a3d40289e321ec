/*
 * Checks QN::CRC32Update, which carries a running CRC in its first argument, against fixed values,
 * over text fed in pieces and over the raw bytes of an integer.
 */
#include "core/Crc32.h"

#include <gtest/gtest.h>

#include <cstring>

namespace QNTest {
namespace {

// Starts from all ones and inverts nothing at the end, so empty text gives 0xFFFFFFFF back.
uint32_t Crc(const char* text) {
    uint32_t value = 0xFFFFFFFF;
    QN::CRC32Update(value, text, static_cast<uint32_t>(std::strlen(text)));
    return value;
}

TEST(Crc32, GivesThePublishedMpeg2Values) {
    struct Case {
        const char* text;
        uint32_t crc;
    };
    const Case cases[] = {
        {"", 0xFFFFFFFF},
        {"123456789", 0x0376E6E7},
        {"abc", 0x9B73448C},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Crc(c.text), c.crc) << c.text;
    }
}

TEST(Crc32, PiecewiseFeedingEqualsOneCall) {
    uint32_t value = 0xFFFFFFFF;
    QN::CRC32Update(value, "1234", 4);
    QN::CRC32Update(value, "", 0);
    const uint32_t* table = QN::CRC32Update(value, "56789", 5);
    EXPECT_EQ(value, 0x0376E6E7u);
    EXPECT_EQ(table[0], 0u);
    // The byte 1 is shifted to the top and reduced once, which leaves the polynomial itself.
    EXPECT_EQ(table[1], 0x04C11DB7u);
}

TEST(Crc32, NumbersAreFedAsLittleEndianBytes) {
    const uint32_t number = 0x64636261;  // the bytes a, b, c, d
    uint32_t fromNumber = 0xFFFFFFFF;
    QN::CRC32Update(fromNumber, &number, sizeof(number));
    EXPECT_EQ(fromNumber, Crc("abcd"));
}

}  // namespace
}  // namespace QNTest
