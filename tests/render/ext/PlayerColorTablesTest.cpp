// The player colour tables: published while the object lives, both forms alike.
#include "render/ext/PlayerColorTables.h"

#include <gtest/gtest.h>

namespace {

// The tables are reached through static functions, which answer null before the object exists and
// again after the inner block destroys it.
TEST(PlayerColorTables, PublishesBothTablesOnlyWhileAlive) {
    EXPECT_EQ(ED::CPlayerColorTables::GetPackedTable(), nullptr);
    EXPECT_EQ(ED::CPlayerColorTables::GetRealTable(), nullptr);
    {
        ED::CPlayerColorTables colors;
        // The packed form is alpha, red, green, blue from the top byte down; the real form is red,
        // green, blue, alpha from 0 to 1, so 0x33 becomes 51/255 = 0.2.
        colors.SetColor(2, 0x80FF3300);
        colors.SetColor(9, 0x12345678);  // past the last player: ignored
        ASSERT_NE(ED::CPlayerColorTables::GetPackedTable(), nullptr);
        EXPECT_EQ(ED::CPlayerColorTables::GetPackedTable()[2], 0x80FF3300u);
        const float* real = ED::CPlayerColorTables::GetRealTable()[2];
        EXPECT_FLOAT_EQ(real[0], 1.0f);
        EXPECT_FLOAT_EQ(real[1], 0x33 / 255.0f);
        EXPECT_FLOAT_EQ(real[2], 0.0f);
        EXPECT_FLOAT_EQ(real[3], 0x80 / 255.0f);
        // Players without a colour set keep full alpha, 0xFF.
        for (uint32_t i = 0; i < ED::CPlayerColorTables::Count; ++i)
            EXPECT_EQ(ED::CPlayerColorTables::GetPackedTable()[i] >> 24, i == 2 ? 0x80u : 0xFFu) << i;
    }
    EXPECT_EQ(ED::CPlayerColorTables::GetPackedTable(), nullptr);
    EXPECT_EQ(ED::CPlayerColorTables::GetRealTable(), nullptr);
}

}  // namespace
