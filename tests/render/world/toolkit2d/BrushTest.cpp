// Brushes: corner colours and their flag, texture coordinates, the texture's
// reference and the brush's own reference count.
#include "Toolkit2DFixture.h"

#include "render/core/RwTexture.h"
#include "render/world/toolkit2d/Rt2DBrush.h"

namespace {

using Toolkit2DTest::Toolkit2D;

// Named objects, because the setter takes the address of each corner's colour.
const RwRGBA Red{255, 0, 0, 255};
const RwRGBA Green{0, 255, 0, 255};

// One case: act changes a new brush, and the other fields say what must hold afterwards.
struct BrushRow {
    const char* name;
    void (*act)(Rt2DBrush* brush, RwTexture* texture);
    uint32_t flags;
    int32_t textureReferences;  // of the test's texture after the act (the test holds one)
    // Added to the brush's count by hand, to act as further owners.
    int32_t extraBrushReferences;
};

class BrushTable : public Toolkit2D, public testing::WithParamInterface<BrushRow> {};

// Runs the act, checks the flags and the texture's count, then destroys the brush once for each
// owner. The texture must outlive the brush, so that its count can be read at the end.
TEST_P(BrushTable, FlagsAndReferencesFollowTheSetters) {
    const BrushRow& row = GetParam();
    RwTexture* texture = RwTextureCreate(nullptr);
    ASSERT_NE(texture, nullptr);
    Rt2DBrush* brush = Rt2DBrushCreate();
    ASSERT_NE(brush, nullptr);
    row.act(brush, texture);
    EXPECT_EQ(brush->flags, row.flags);
    EXPECT_EQ(texture->refCount, row.textureReferences);
    // With one extra reference the count is 2: the first destroy answers 0 and leaves the brush
    // alive, the second frees it and answers 1.
    brush->refCount += row.extraBrushReferences;
    for (int i = 0; i < row.extraBrushReferences; ++i)
        EXPECT_EQ(Rt2DBrushDestroy(brush), 0) << "still referenced";
    EXPECT_EQ(Rt2DBrushDestroy(brush), 1);
    // Holds for the rows with a texture, where the count falls from 2 to 1, and for those that
    // never set one or released it earlier.
    EXPECT_EQ(texture->refCount, 1) << "the brush gave its reference back";
    RwTextureDestroy(texture);
}

void Nothing(Rt2DBrush*, RwTexture*) {}
void AllRed(Rt2DBrush* brush, RwTexture*) {
    Rt2DBrushSetRGBA(brush, &Red, &Red, &Red, &Red);
}
// The corner is a template argument, so each version is still a plain function that fits the row's
// pointer.
template <int Corner>
void OneGreen(Rt2DBrush* brush, RwTexture*) {
    const RwRGBA* c[4] = {&Red, &Red, &Red, &Red};
    c[Corner] = &Green;
    Rt2DBrushSetRGBA(brush, c[0], c[1], c[2], c[3]);
}
void Textured(Rt2DBrush* brush, RwTexture* texture) {
    Rt2DBrushSetTexture(brush, texture);
}
// Setting the texture it already has must leave the count at 2, one for the test and one for the
// brush, and not at 3.
void TexturedTwice(Rt2DBrush* brush, RwTexture* texture) {
    Rt2DBrushSetTexture(brush, texture);
    Rt2DBrushSetTexture(brush, texture);
}
// A null texture takes the flag away and gives the reference back at once, before the brush is
// destroyed.
void TexturedThenNone(Rt2DBrush* brush, RwTexture* texture) {
    Rt2DBrushSetTexture(brush, texture);
    Rt2DBrushSetTexture(brush, nullptr);
}
// Two different coordinates among the corners set the textured flag even though the brush has no
// texture.
void Spread(Rt2DBrush* brush, RwTexture*) {
    const RwV2d a{0, 0}, b{1, 0};
    Rt2DBrushSetUV(brush, &a, &b, &b, &a);
}
// Starts from the flag being set, so the row shows that equal corners clear it and don't merely
// fail to set it.
void SpreadThenSame(Rt2DBrush* brush, RwTexture* texture) {
    Spread(brush, texture);
    const RwV2d a{0.5f, 0.5f};
    Rt2DBrushSetUV(brush, &a, &a, &a, &a);
}

// The flags are compared for equality, so a row with 0 also rules out the other flag. The last row
// repeats the textured brush with a second owner.
INSTANTIATE_TEST_SUITE_P(
    Rows, BrushTable,
    testing::Values(BrushRow{"NewBrush", Nothing, 0, 1, 0},
                    BrushRow{"FourEqualCornersStayUniform", AllRed, 0, 1, 0},
                    BrushRow{"CornerZeroDiffers", OneGreen<0>, Rt2DBrushFlagColoured, 1, 0},
                    BrushRow{"CornerOneDiffers", OneGreen<1>, Rt2DBrushFlagColoured, 1, 0},
                    BrushRow{"CornerTwoDiffers", OneGreen<2>, Rt2DBrushFlagColoured, 1, 0},
                    BrushRow{"CornerThreeDiffers", OneGreen<3>, Rt2DBrushFlagColoured, 1, 0},
                    BrushRow{"ATextureIsReferencedOnce", Textured, Rt2DBrushFlagTextured, 2, 0},
                    BrushRow{"TheSameTextureTwiceKeepsItsCount", TexturedTwice, Rt2DBrushFlagTextured, 2, 0},
                    BrushRow{"ANullTextureClearsTheFlagAndReleases", TexturedThenNone, 0, 1, 0},
                    BrushRow{"SpreadCoordinatesSetTheTexturedFlag", Spread, Rt2DBrushFlagTextured, 1, 0},
                    BrushRow{"EqualCoordinatesClearIt", SpreadThenSame, 0, 1, 0},
                    BrushRow{"ASecondReferenceKeepsTheBrush", Textured, Rt2DBrushFlagTextured, 2, 1}),
    [](const testing::TestParamInfo<BrushRow>& info) { return std::string(info.param.name); });

using Brush2D = Toolkit2D;

// A new brush has one reference, its creator's. Its colour is the same at whichever point of
// either side is asked for.
TEST_F(Brush2D, ANewBrushIsOpaqueWhiteWithHalfWidthOneHalf) {
    Rt2DBrush* brush = Rt2DBrushCreate();
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->refCount, 1);
    EXPECT_EQ(brush->halfWidth, 0.5f);
    EXPECT_EQ(brush->texture, nullptr);
    EXPECT_EQ(Rt2DBrushColourAt(brush, true, 0.3f), 0xFFFFFFFFu);
    EXPECT_EQ(Rt2DBrushColourAt(brush, false, 0.9f), 0xFFFFFFFFu);
    EXPECT_EQ(Rt2DBrushDestroy(brush), 1);
}

// The boolean picks the side and the fraction the place along it. Side A runs from corner 3 to
// corner 2, side B from corner 0 to corner 1, so both run the same way though the corners go round
// the brush.
TEST_F(Brush2D, ColoursRunFromTheStartToTheEndCornerOfEachSide) {
    Rt2DBrush* brush = Rt2DBrushCreate();
    ASSERT_NE(brush, nullptr);
    const RwRGBA c0{0, 0, 0, 255}, c1{255, 0, 0, 255}, c2{0, 255, 0, 128}, c3{0, 0, 255, 255};
    Rt2DBrushSetRGBA(brush, &c0, &c1, &c2, &c3);
    // The answer is packed as alpha, red, green, blue, while the colours are given as red, green,
    // blue, alpha: c3 is blue and opaque, thus 0xFF0000FF.
    EXPECT_EQ(Rt2DBrushColourAt(brush, true, 0.0f), 0xFF0000FFu) << "side A starts at c3";
    EXPECT_EQ(Rt2DBrushColourAt(brush, true, 1.0f), 0x8000FF00u) << "and ends at c2";
    EXPECT_EQ(Rt2DBrushColourAt(brush, false, 0.0f), 0xFF000000u) << "side B starts at c0";
    EXPECT_EQ(Rt2DBrushColourAt(brush, false, 1.0f), 0xFFFF0000u) << "and ends at c1";
    // 127.5 truncates to 127.
    EXPECT_EQ(Rt2DBrushColourAt(brush, false, 0.5f), 0xFF7F0000u);
    const RwV2d p0{0, 0}, p1{1, 0}, p2{1, 1}, p3{0, 1};
    Rt2DBrushSetUV(brush, &p0, &p1, &p2, &p3);
    // Coordinates follow the same sides as the colours. A quarter along A, from (0, 1) to (1, 1),
    // is (0.25, 1); three quarters along B, from (0, 0) to (1, 0), is (0.75, 0).
    const RwV2d a = Rt2DBrushUVAt(brush, true, 0.25f);
    const RwV2d b = Rt2DBrushUVAt(brush, false, 0.75f);
    EXPECT_EQ(a.x, 0.25f);
    EXPECT_EQ(a.y, 1.0f);
    EXPECT_EQ(b.x, 0.75f);
    EXPECT_EQ(b.y, 0.0f);
    EXPECT_EQ(Rt2DBrushDestroy(brush), 1);
}

TEST_F(Brush2D, ABrushWithoutRoomInTheFreeListIsNull) {
    // Eight brushes fill the free list's first block. If the block size changes, this count has to
    // follow, or the creation below won't need memory.
    Rt2DBrush* brushes[8];
    for (Rt2DBrush*& brush : brushes)
        ASSERT_NE(brush = Rt2DBrushCreate(), nullptr);
    // The ninth needs a new block of the free list.
    WorldTest::Faults().failAt = WorldTest::Faults().attempts + 1;
    EXPECT_EQ(Rt2DBrushCreate(), nullptr);
    // Ends the forced failure before the brushes are given back.
    WorldTest::Faults().failAt = 0;
    // The failed creation must leave the eight earlier brushes intact, each with its one
    // reference.
    for (Rt2DBrush* brush : brushes)
        EXPECT_EQ(Rt2DBrushDestroy(brush), 1);
}

}  // namespace
