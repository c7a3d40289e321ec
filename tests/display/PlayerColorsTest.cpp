// The players' colours: palette, mapping, the script functions' guards, the
// reset and the published tables.
#include "core/Signal.h"
#include "display/DisplayProps.h"
#include "display/GlobalsBase.h"
#include "display/PlayerColors.h"

#include <gtest/gtest.h>

namespace {

using ED::CPlayerColors;
using ED::SColor;

// A palette whose entry i is (i, 2i, 3i) with alpha 7 (the colours force 255).
ED::CDisplayProps PaletteProps() {
    ED::CDisplayProps props;
    // The largest component is 3 * 15 = 45, so no entry wraps in its byte and all sixteen stay
    // distinct.
    for (uint8_t i = 0; i < 16; ++i)
        props.playerColors.push_back({i, uint8_t(2 * i), uint8_t(3 * i), 7});
    // Only four entries, fewer than there are players, so that the fallback to the first minimap
    // colour is exercised too.
    for (uint8_t i = 0; i < 4; ++i)
        props.miniMapColors.push_back({uint8_t(100 + i), 0, 0, 255});
    return props;
}

// The packed form is alpha, red, green, blue from the top byte down, with alpha forced to 255.
// Entry 5 is (5, 10, 15) and packs to 0xFF050A0F.
uint32_t PalettePacked(uint8_t i) {
    return 0xFF000000u | uint32_t(i) << 16 | uint32_t(2 * i) << 8 | uint32_t(3 * i);
}

// The display globals with only the properties: the player colours are made.
struct SGlobals {
    // Declared before the globals, which are given a pointer to it; members are destroyed in
    // reverse order, so the properties outlast them.
    ED::CDisplayProps props = PaletteProps();
    std::unique_ptr<ED::CGlobalsBaseEx> globals;
    SGlobals() {
        ED::CGlobalsBase values;
        values.displayProps = &props;
        globals = std::make_unique<ED::CGlobalsBaseEx>(values);
    }
    CPlayerColors& Colors() { return *globals->playerColors; }
};

TEST(PlayerColors, InitialiseGivesTheIdentityWithFullAlphaAndTheDerivedColours) {
    const ED::CDisplayProps props = PaletteProps();
    CPlayerColors colors(props, nullptr);
    for (uint32_t p = 0; p < CPlayerColors::PlayerCount; ++p) {
        EXPECT_EQ(colors.GetMapping(p), p);
        EXPECT_EQ(colors.GetPacked(p), PalettePacked(uint8_t(p))) << p;
        EXPECT_EQ(colors.GetColor(p), (SColor{uint8_t(p), uint8_t(2 * p), uint8_t(3 * p), 255}));
        EXPECT_FLOAT_EQ(colors.GetReal(p)[1], float(2 * p) / 255.0f);
        EXPECT_FLOAT_EQ(colors.GetReal(p)[3], 1.0f);
        // Past the minimap list the first entry.
        EXPECT_EQ(colors.GetMiniMapColor(p).r, p < 4 ? 100 + p : 100) << p;
    }
}

TEST(PlayerColors, ThePaletteTakesEntryZeroWhereThePropertiesEnd) {
    ED::CDisplayProps props = PaletteProps();
    props.playerColors.resize(3);
    CPlayerColors colors(props, nullptr);
    // Index 16 lies past the three entries left and takes entry 0, while index 2 is the last one
    // that still exists and keeps its own colour.
    colors.SetMapping(1, 16);
    colors.SetMapping(2, 2);
    EXPECT_EQ(colors.GetPacked(1), PalettePacked(0));
    EXPECT_EQ(colors.GetPacked(2), PalettePacked(2));
}

struct SMappingCase {
    const char* name;
    int32_t player;
    int32_t index;
};

class PlayerColorMappingIgnored : public testing::TestWithParam<SMappingCase> {};

TEST_P(PlayerColorMappingIgnored, ChangesNothing) {
    SGlobals g;
    // The script function takes no object: it acts on the player colours that g has just made. A
    // refused call must leave every player's mapping and colour alone, not only the named
    // player's.
    ED::SetPlayerColorMapping(GetParam().player, GetParam().index);
    for (uint32_t p = 0; p < CPlayerColors::PlayerCount; ++p) {
        EXPECT_EQ(g.Colors().GetMapping(p), p);
        EXPECT_EQ(g.Colors().GetPacked(p), PalettePacked(uint8_t(p)));
    }
}

// The rows sit just outside the accepted ranges, players 1 to 8 and indices 1 to 16, with negative
// values added because both parameters are signed.
INSTANTIATE_TEST_SUITE_P(Rows, PlayerColorMappingIgnored,
                         testing::Values(SMappingCase{"PlayerZero", 0, 3}, SMappingCase{"IndexZero", 3, 0},
                                         SMappingCase{"PlayerNine", 9, 3}, SMappingCase{"Index17", 3, 17},
                                         SMappingCase{"NegativePlayer", -1, 3},
                                         SMappingCase{"NegativeIndex", 3, -2}),
                         [](const auto& info) { return info.param.name; });

TEST(PlayerColors, AMappingShowsInThePublishedTablesAndAResetRestoresTheIdentity) {
    SGlobals g;
    ED::SetPlayerColorMapping(2, 5);
    EXPECT_EQ(g.Colors().GetPacked(2), PalettePacked(5));
    ASSERT_NE(ED::CPlayerColorTables::GetPackedTable(), nullptr);
    EXPECT_EQ(ED::CPlayerColorTables::GetPackedTable()[2], PalettePacked(5));
    // Component 2 is blue, which for entry 5 is 3 * 5 = 15.
    EXPECT_FLOAT_EQ(ED::CPlayerColorTables::GetRealTable()[2][2], 15 / 255.0f);
    EXPECT_EQ(g.Colors().GetPacked(3), PalettePacked(3)) << "the others keep theirs";

    // The reset signal has to restore the published table as well as the mapping, since readers of
    // the table never ask the object.
    g.globals->resetSignal->Raise(true);
    EXPECT_EQ(g.Colors().GetMapping(2), 2u);
    EXPECT_EQ(ED::CPlayerColorTables::GetPackedTable()[2], PalettePacked(2));

    // Player 8 and index 16 are the upper ends of the two ranges. InitializePlayerColors then does
    // by a direct call what the signal did above.
    ED::SetPlayerColorMapping(8, 16);
    ED::InitializePlayerColors();
    EXPECT_EQ(g.Colors().GetMapping(8), 8u);
}

TEST(PlayerColors, TheTablesAreNullBeforeAndAfterTheObject) {
    // The tables are static, so this holds only while no other player colours are alive in the
    // process; the tests keep theirs in local scope for that reason.
    EXPECT_EQ(ED::CPlayerColorTables::GetPackedTable(), nullptr);
    EXPECT_EQ(ED::CPlayerColorTables::GetRealTable(), nullptr);
    {
        SGlobals g;
        EXPECT_NE(ED::CPlayerColorTables::GetPackedTable(), nullptr);
        EXPECT_NE(ED::CPlayerColorTables::GetRealTable(), nullptr);
    }
    EXPECT_EQ(ED::CPlayerColorTables::GetPackedTable(), nullptr);
    EXPECT_EQ(ED::CPlayerColorTables::GetRealTable(), nullptr);
    // Without the globals the script functions do nothing.
    ED::SetPlayerColorMapping(2, 5);
    ED::InitializePlayerColors();
}

TEST(PlayerColors, TheResetSlotGoesWithTheObject) {
    // The signal outlives the colours here, so a slot left behind would have it call a destroyed
    // object at the next Raise.
    QN::TSignal<bool> reset;
    const ED::CDisplayProps props = PaletteProps();
    {
        CPlayerColors colors(props, &reset);
        EXPECT_EQ(reset.GetSlotCount(), 1u);
    }
    EXPECT_EQ(reset.GetSlotCount(), 0u);
}

TEST(PlayerColors, RGBAToRGBARealScalesEachByte) {
    float out[4];
    // Each byte is divided by 255: 51 / 255 is 0.2 and 102 / 255 is 0.4.
    ED::RGBAToRGBAReal(out, SColor{255, 0, 51, 102});
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], 0.0f);
    EXPECT_FLOAT_EQ(out[2], 0.2f);
    EXPECT_FLOAT_EQ(out[3], 0.4f);
}

}  // namespace
