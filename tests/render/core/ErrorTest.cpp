/*
 * Checks which errors the engine keeps and when. The tests push codes in through Raise and take
 * them back through Pending, against an engine that the fixture's fake driver lets start without a
 * display. They cover three rules: the first pending error wins, some codes are stored with plugin
 * 0, and nothing is stored before start or after close.
 */
#include "render/core/RwEngine.h"
#include "render/core/RwError.h"

#include "FakeDriver.h"

#include <gtest/gtest.h>

namespace {

class Errors : public testing::Test, public RenderTest::EngineFixture {};

// RwErrorGet's result is dereferenced unchecked and copied out. The read also resets the pending
// error, so a test that checks both fields has to keep one copy.
RwError Pending() {
    RwError error;
    return *RwErrorGet(&error);
}

RwError Raise(uint32_t pluginID, uint32_t code) {
    const RwError error = {pluginID, code};
    return *RwErrorSet(&error);
}

TEST_F(Errors, TheFirstOfTwoWinsAndReadingResetsIt) {
    ASSERT_TRUE(StartEngine());
    Raise(1, RwErrDriverRequest);
    Raise(1, RwErrResourceArena);
    RwError first = Pending();
    EXPECT_EQ(first.pluginID, 1u);
    EXPECT_EQ(first.errorCode, RwErrDriverRequest);
    RwError none = Pending();
    EXPECT_EQ(none.pluginID, 0u);
    EXPECT_EQ(none.errorCode, RwErrNoError);
}

// For example, plugin 0x105 raising RwErrNoMemory reads back as plugin 0, while its code 7 reads
// back with 0x105.
struct PluginCase {
    uint32_t pluginID;
    uint32_t code;
    uint32_t storedPluginID;
};

class ErrorPluginIds : public testing::TestWithParam<PluginCase>, public RenderTest::EngineFixture {};

TEST_P(ErrorPluginIds, CommonCodesAreKeptWithPluginZero) {
    ASSERT_TRUE(StartEngine());
    const PluginCase& c = GetParam();
    Raise(c.pluginID, c.code);
    RwError error = Pending();
    EXPECT_EQ(error.pluginID, c.storedPluginID);
    EXPECT_EQ(error.errorCode, c.code);
}

INSTANTIATE_TEST_SUITE_P(Table, ErrorPluginIds,
                         testing::Values(PluginCase{0x105, RwErrNoMemory, 0}, PluginCase{0x105, 7, 0x105},
                                         PluginCase{1, RwErrBadState, 0}, PluginCase{1, RwErrTexture, 1}));

TEST_F(Errors, NothingIsRecordedBeforeStartOrAfterClose) {
    static int window = 0;
    const RwEngineOpenParams params = {&window};
    ASSERT_TRUE(RwEngineInit(nullptr, 0, 0));
    Raise(1, RwErrTexture);
    EXPECT_EQ(Pending().errorCode, RwErrNoError);
    ASSERT_TRUE(RwEngineOpen(&params));
    // An engine that is open but not started still drops the error.
    Raise(1, RwErrTexture);
    EXPECT_EQ(Pending().errorCode, RwErrNoError);
    ASSERT_TRUE(RwEngineStart());
    ASSERT_TRUE(RwEngineStop());
    // Still open: the error block lives until close.
    Raise(1, RwErrTexture);
    EXPECT_EQ(Pending().errorCode, RwErrTexture);
    ASSERT_TRUE(RwEngineClose());
    Raise(1, RwErrTexture);
    EXPECT_EQ(Pending().errorCode, RwErrNoError);
}

}  // namespace
