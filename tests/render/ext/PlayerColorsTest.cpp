// The player colour tables: published while the object lives, both forms alike.
#include "render/ext/PlayerColors.h"

#include <gtest/gtest.h>

namespace {

// Outside the object's lifetime both getters return null, so a caller must check them before
// indexing.
TEST(PlayerColors, PublishesBothTablesOnlyWhileAlive) {
    EXPECT_EQ(ED::CPlayerColors::GetPackedTable(), nullptr);
    EXPECT_EQ(ED::CPlayerColors::GetRealTable(), nullptr);
    {
        ED::CPlayerColors colors;
        colors.SetColor(2, 0x80FF3300);
        colors.SetColor(9, 0x12345678);  // past the last player: ignored
        ASSERT_NE(ED::CPlayerColors::GetPackedTable(), nullptr);
        EXPECT_EQ(ED::CPlayerColors::GetPackedTable()[2], 0x80FF3300u);
        // The packed value holds alpha in its top byte, then red, green and blue; the float table
        // is ordered red, green, blue, alpha.
        const float* real = ED::CPlayerColors::GetRealTable()[2];
        EXPECT_FLOAT_EQ(real[0], 1.0f);
        EXPECT_FLOAT_EQ(real[1], 0x33 / 255.0f);
        EXPECT_FLOAT_EQ(real[2], 0.0f);
        EXPECT_FLOAT_EQ(real[3], 0x80 / 255.0f);
        // The shift leaves only alpha: entry 2 keeps 0x80, the rest stay opaque, and the 0x12 sent
        // to index 9 shows up nowhere.
        for (uint32_t i = 0; i < ED::CPlayerColors::Count; ++i)
            EXPECT_EQ(ED::CPlayerColors::GetPackedTable()[i] >> 24, i == 2 ? 0x80u : 0xFFu) << i;
    }
    EXPECT_EQ(ED::CPlayerColors::GetPackedTable(), nullptr);
    EXPECT_EQ(ED::CPlayerColors::GetRealTable(), nullptr);
}

}  // namespace
