/*
 * Checks that raster calls turn into the right requests to the driver's table of standard
 * functions. The fixture starts an engine, then overwrites eight slots of the running instance's
 * table with recorders that log their arguments in g_calls and answer g_answer. A test makes a
 * raster, calls the API and compares the logged slot, pointers and number with the expected ones;
 * setting g_answer to 0 plays a driver that refuses. Both globals are shared by the tests, so
 * SetUp resets them, and Make empties the log after creating its raster.
 */
#include "render/core/RwEngine.h"
#include "render/core/RwRaster.h"

#include "FakeDriver.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// What one standard function was called with.
struct DriverCall {
    int32_t slot;
    void* out;
    void* inOut;
    int32_t number;
};

std::vector<DriverCall> g_calls;
// The answer of every recorded slot.
RwBool g_answer = 1;

// The slot is a template argument because a table entry is a plain function that isn't told its
// own slot; the instantiation carries the number it logs.
template <int32_t Slot>
RwBool Record(void* out, void* inOut, int32_t number) {
    g_calls.push_back({Slot, out, inOut, number});
    // A successful create has to fill type and format, since the tests read them back: 0x8504
    // gives type 0x8504 & 7 = 4 and format 0x85.
    if (Slot == RwSlotRasterCreate && g_answer) {
        auto* raster = static_cast<RwRaster*>(inOut);
        raster->type = uint8_t(number & 7);
        raster->format = uint8_t(number >> 8);
    }
    // The count travels through out, apart from the return value, which just says whether the
    // driver could answer.
    if (Slot == RwSlotMipLevelCount && g_answer)
        *static_cast<int32_t*>(out) = 7;
    return g_answer;
}

class Rasters : public testing::Test, public RenderTest::EngineFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartEngine());
        g_calls.clear();
        g_answer = 1;
        // The recorders go in once the engine has started, so nothing the start itself does lands
        // in the log.
        RwStandardFunc* table = g_rwEngineInstance->standardFunctions;
        table[RwSlotRasterCreate] = Record<RwSlotRasterCreate>;
        table[RwSlotRasterDestroy] = Record<RwSlotRasterDestroy>;
        table[RwSlotRasterLock] = Record<RwSlotRasterLock>;
        table[RwSlotRasterUnlock] = Record<RwSlotRasterUnlock>;
        table[RwSlotPaletteLock] = Record<RwSlotPaletteLock>;
        table[RwSlotPaletteUnlock] = Record<RwSlotPaletteUnlock>;
        table[RwSlotMipLevelCount] = Record<RwSlotMipLevelCount>;
        table[RwSlotRasterShow] = Record<RwSlotRasterShow>;
    }

    // Drops the create call from the log, so a test counts just the calls it makes itself.
    // g_answer must be 1 here, or the create is refused and null comes back.
    RwRaster* Make(int32_t flags) {
        RwRaster* raster = RwRasterCreate(64, 32, 0, flags);
        g_calls.clear();
        return raster;
    }
};

TEST_F(Rasters, CreateFillsTheRecordAndPassesTheFlags) {
    RwRaster* raster = RwRasterCreate(64, 32, 16, 0x8504);
    ASSERT_NE(raster, nullptr);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].slot, RwSlotRasterCreate);
    EXPECT_EQ(g_calls[0].out, nullptr);
    EXPECT_EQ(g_calls[0].inOut, raster);
    EXPECT_EQ(g_calls[0].number, 0x8504);
    EXPECT_EQ(raster->parent, raster);
    EXPECT_EQ(raster->width, 64);
    EXPECT_EQ(raster->height, 32);
    EXPECT_EQ(raster->depth, 16);
    EXPECT_EQ(raster->pixels, nullptr);
    EXPECT_EQ(raster->nOffsetX, 0);
    EXPECT_EQ(raster->lockFlags, 0);
    // The stored byte 0x85 comes back shifted up by 8, without the low byte that held the type.
    EXPECT_EQ(RwRasterGetFormat(raster), 0x8500);
    EXPECT_TRUE(RwRasterDestroy(raster));
    EXPECT_EQ(g_calls.back().slot, RwSlotRasterDestroy);
    EXPECT_EQ(g_calls.back().inOut, raster);
}

TEST_F(Rasters, ARefusedCreateLeavesNoRecord) {
    g_answer = 0;
    EXPECT_EQ(RwRasterCreate(8, 8, 0, 4), nullptr);
}

TEST_F(Rasters, LockPacksTheLevelAboveTheMode) {
    RwRaster* raster = Make(4);
    struct Row {
        uint8_t level;
        int32_t mode;
        int32_t packed;
    };
    // The packed number is level * 256 + mode: level 2 with mode 2 gives 0x200 + 2 = 0x202. Level
    // 255 must stay positive, so the level byte may not be sign-extended.
    for (const Row& row : {Row{0, 1, 1}, Row{2, 2, 0x202}, Row{9, 3, 0x903}, Row{255, 1, 0xFF01}}) {
        g_calls.clear();
        RwRasterLock(raster, row.level, row.mode);
        ASSERT_EQ(g_calls.size(), 1u);
        EXPECT_EQ(g_calls[0].slot, RwSlotRasterLock);
        EXPECT_EQ(g_calls[0].number, row.packed) << int(row.level);
        // The recorder writes nothing through this pointer, so the loop leaves the result of
        // RwRasterLock unchecked.
        EXPECT_NE(g_calls[0].out, nullptr);
    }
    g_answer = 0;
    EXPECT_EQ(RwRasterLock(raster, 0, 1), nullptr);
    g_answer = 1;
    EXPECT_EQ(RwRasterUnlock(raster), raster);
    EXPECT_EQ(g_calls.back().slot, RwSlotRasterUnlock);
    RwRasterDestroy(raster);
}

TEST_F(Rasters, UnlockingAPaletteClearsBothPaletteBitsWhateverTheMode) {
    RwRaster* raster = Make(4);
    // The bits are set by hand because the recorders leave lockFlags alone. Unlocking clears 0x08
    // and 0x10 and keeps the low three: 0x1F becomes 0x07, 0x08 and 0x18 become 0.
    for (uint8_t bits : {uint8_t(0x08), uint8_t(0x18), uint8_t(0x1F)}) {
        raster->lockFlags = bits;
        RwRasterLockPalette(raster, 1);
        EXPECT_EQ(g_calls.back().slot, RwSlotPaletteLock);
        EXPECT_EQ(g_calls.back().number, 1);
        RwRasterUnlockPalette(raster);
        EXPECT_EQ(raster->lockFlags, bits & 0x07);
    }
    RwRasterDestroy(raster);
}

TEST_F(Rasters, LevelCountAsksTheDriverOnlyWithTheMipLevelFlag) {
    RwRaster* plain = Make(0x0504);
    EXPECT_EQ(RwRasterGetNumLevels(plain), 1);
    EXPECT_TRUE(g_calls.empty());
    // Differs from the plain raster in bit 0x8000 alone. Make also empties the log again, so the
    // count below covers the level query by itself.
    RwRaster* mipmapped = Make(0x8504);
    EXPECT_EQ(RwRasterGetNumLevels(mipmapped), 7);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].slot, RwSlotMipLevelCount);
    g_answer = 0;
    // A refusing driver gives -1, which can't be mistaken for a count.
    EXPECT_EQ(RwRasterGetNumLevels(mipmapped), -1);
    g_answer = 1;
    RwRasterDestroy(plain);
    RwRasterDestroy(mipmapped);
}

TEST_F(Rasters, ShowPassesRasterWindowAndFlags) {
    RwRaster* raster = Make(2);
    int window = 0;
    EXPECT_EQ(RwRasterShow(raster, &window, 1), raster);
    ASSERT_EQ(g_calls.size(), 1u);
    // Show puts the raster in out and the window in inOut, whereas create passes the raster in
    // inOut and null in out.
    EXPECT_EQ(g_calls[0].out, raster);
    EXPECT_EQ(g_calls[0].inOut, &window);
    EXPECT_EQ(g_calls[0].number, 1);
    g_answer = 0;
    EXPECT_EQ(RwRasterShow(raster, &window, 0), nullptr);
    g_answer = 1;
    RwRasterDestroy(raster);
}

TEST_F(Rasters, TheContextAfterOpenIsTheBuiltInEmptyRaster) {
    RwRaster* context = RwRasterGetCurrentContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->width, 0);
    EXPECT_EQ(context->height, 0);
    EXPECT_EQ(context->privateFlags, 0x80);
    // A null parent sets this raster apart from one made by RwRasterCreate, which is its own
    // parent.
    EXPECT_EQ(context->parent, nullptr);
}

TEST_F(Rasters, PluginDataIsConstructedAndDestroyed) {
    // Registration needs a terminated engine.
    RenderTest::ShutDownEngine();
    // Static because the plugin callbacks are lambdas without captures, turned into function
    // pointers, which can reach statics but not locals. They are reset by hand since statics keep
    // their values when the test is repeated in one process.
    static int constructed = 0;
    static int destroyed = 0;
    constructed = destroyed = 0;
    ASSERT_TRUE(RwEngineInit(nullptr, 0, 0));
    const int32_t offset = RwRasterRegisterPlugin(
        8, 0xF0F0,
        [](void* object, int32_t, int32_t) -> void* { ++constructed; return object; },
        [](void* object, int32_t, int32_t) -> void* { ++destroyed; return object; }, nullptr);
    // Plugin bytes lie behind the raster record, so the offset can't be below the record's size.
    EXPECT_GE(offset, int32_t(sizeof(RwRaster)));
    EXPECT_EQ(RwRasterGetPluginOffset(0xF0F0), offset);
    static int window = 0;
    const RwEngineOpenParams params = {&window};
    ASSERT_TRUE(RwEngineOpen(&params) && RwEngineStart());
    // The recorders from SetUp went into the engine that was shut down above, so the two slots
    // this test needs are set again.
    g_rwEngineInstance->standardFunctions[RwSlotRasterCreate] = Record<RwSlotRasterCreate>;
    g_rwEngineInstance->standardFunctions[RwSlotRasterDestroy] = Record<RwSlotRasterDestroy>;
    RwRaster* raster = RwRasterCreate(4, 4, 0, 4);
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(constructed, 1);
    RwRasterDestroy(raster);
    EXPECT_EQ(destroyed, 1);
}

}  // namespace
