/*
 * Drives the engine through init, open, start, stop, close and term over a fake driver that
 * records the requests it gets and can be told to fail some. The tests check the state after each
 * step, the driver's request list and the current instance pointer. They cover calls made in the
 * wrong state, failures of the driver or a module, and the queries passed on to the driver. Each
 * test begins at RwEngineInit or at the fixture's StartEngine, and a failed step must leave the
 * engine where it can be tried again.
 */
#include "render/core/RwCoreModules.h"
#include "render/core/RwEngine.h"
#include "render/core/RwError.h"
#include "render/core/RwImmediate3D.h"
#include "render/core/RwPipeline.h"

#include "FakeDriver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using RenderTest::Driver;

int g_window = 0;
const RwEngineOpenParams Params = {&g_window};

class Engine : public testing::Test, public RenderTest::EngineFixture {};

TEST_F(Engine, TheLifecycleIssuesItsDriverRequestsInOrder) {
    ASSERT_TRUE(RwEngineInit(nullptr, 0, 0));
    EXPECT_EQ(g_rwEngineInstance->state, RwEngineStateInitialised);
    ASSERT_TRUE(RwEngineOpen(&Params));
    EXPECT_EQ(g_rwEngineInstance->state, RwEngineStateOpened);
    EXPECT_EQ(RwEngineGetOpenCount(), 1u);
    ASSERT_TRUE(RwEngineStart());
    EXPECT_EQ(g_rwEngineInstance->state, RwEngineStateStarted);
    ASSERT_TRUE(RwEngineStop());
    EXPECT_EQ(g_rwEngineInstance->state, RwEngineStateOpened);
    ASSERT_TRUE(RwEngineClose());
    EXPECT_EQ(g_rwEngineInstance->state, RwEngineStateInitialised);
    EXPECT_EQ(RwEngineGetOpenCount(), 0u);
    ASSERT_TRUE(RwEngineTerm());
    EXPECT_EQ(g_rwEngineInstance->state, RwEngineStateTerminated);
    // The whole sequence is compared, so an extra, missing or reordered request fails the test.
    const std::vector<int32_t> expected = {4, 0, 11, 2, 17, 18, 3, 1};
    EXPECT_EQ(Driver().requests, expected);
}

TEST_F(Engine, AFailedDriverOpenLeavesTheStaticInstanceCurrent) {
    ASSERT_TRUE(RwEngineInit(nullptr, 0, 0));
    // Kept from before the open, because a failed open must leave this same instance current.
    RwEngineInstance* const staticInstance = g_rwEngineInstance;
    Driver().failing = {RwRequestOpen};
    EXPECT_FALSE(RwEngineOpen(&Params));
    EXPECT_EQ(g_rwEngineInstance, staticInstance);
    EXPECT_EQ(g_rwEngineInstance->state, RwEngineStateInitialised);
    EXPECT_EQ(RwEngineGetOpenCount(), 0u);
    // With the failure gone the same call succeeds, so the failed open left nothing behind that
    // blocks a second try.
    Driver().failing.clear();
    EXPECT_TRUE(RwEngineOpen(&Params));
}

TEST_F(Engine, FailedDeviceBlockAndStandardFunctionRequestsDoNotStopTheOpen) {
    ASSERT_TRUE(RwEngineInit(nullptr, 0, 0));
    Driver().failing = {RwRequestDeviceBlock, RwRequestStandardFunctions};
    ASSERT_TRUE(RwEngineOpen(&Params));
    EXPECT_EQ(g_rwEngineInstance->state, RwEngineStateOpened);
    // The slot must hold a callable function even though the driver supplied none; it answers 0.
    EXPECT_EQ(g_rwEngineInstance->standardFunctions[RwSlotRasterShow](nullptr, nullptr, 0), 0);
}

struct WrongStateCase {
    const char* name;
    // 1 means init, 2 adds open and 3 adds start.
    int steps;  // init, open, start done before the call
    RwBool (*call)();
};

// Gives RwEngineOpen the parameterless signature that the table's function pointer needs.
RwBool OpenAgain() {
    return RwEngineOpen(&Params);
}

class EngineWrongState : public testing::TestWithParam<WrongStateCase>, public RenderTest::EngineFixture {};

TEST_P(EngineWrongState, IsRefusedAndChangesNothing) {
    const WrongStateCase& c = GetParam();
    ASSERT_TRUE(RwEngineInit(nullptr, 0, 0));
    if (c.steps > 1) {
        ASSERT_TRUE(RwEngineOpen(&Params));
    }
    if (c.steps > 2) {
        ASSERT_TRUE(RwEngineStart());
    }
    RwEngineInstance* const instance = g_rwEngineInstance;
    const int32_t state = instance->state;
    // Taken after the set-up steps, so the comparison below covers requests made by the refused
    // call alone.
    const size_t requests = Driver().requests.size();
    EXPECT_EQ(c.call(), 0);
    EXPECT_EQ(g_rwEngineInstance, instance);
    EXPECT_EQ(g_rwEngineInstance->state, state);
    EXPECT_EQ(Driver().requests.size(), requests);
    // The engine counts as open from the second step on, and a refused call must neither raise nor
    // lower that count.
    EXPECT_EQ(RwEngineGetOpenCount(), c.steps > 1 ? 1u : 0u);
}

// Each row makes a call in a state that does not allow it. A started engine, for example, has to
// be stopped before it can be closed, and closed before it can be ended.
INSTANTIATE_TEST_SUITE_P(
    Table, EngineWrongState,
    testing::Values(WrongStateCase{"OpenWhenOpened", 2, OpenAgain}, WrongStateCase{"OpenWhenStarted", 3, OpenAgain},
                    WrongStateCase{"TermWhenOpened", 2, RwEngineTerm},
                    WrongStateCase{"TermWhenStarted", 3, RwEngineTerm},
                    WrongStateCase{"StartWhenInitialised", 1, RwEngineStart},
                    WrongStateCase{"StartWhenStarted", 3, RwEngineStart},
                    WrongStateCase{"StopWhenOpened", 2, RwEngineStop},
                    WrongStateCase{"CloseWhenInitialised", 1, RwEngineClose},
                    WrongStateCase{"CloseWhenStarted", 3, RwEngineClose}),
    [](const testing::TestParamInfo<WrongStateCase>& info) { return info.param.name; });

TEST_F(Engine, OpenWithoutParametersIsRefused) {
    ASSERT_TRUE(RwEngineInit(nullptr, 0, 0));
    EXPECT_FALSE(RwEngineOpen(nullptr));
    EXPECT_EQ(g_rwEngineInstance->state, RwEngineStateInitialised);
    // The missing parameters are noticed before the driver is asked for anything.
    EXPECT_TRUE(Driver().requests.empty());
}

TEST_F(Engine, AfterCloseTheDriversSettingsStayInTheStaticInstance) {
    ASSERT_TRUE(RwEngineInit(nullptr, 0, 0));
    ASSERT_TRUE(RwEngineOpen(&Params));
    ASSERT_TRUE(RwEngineClose());
    // Closing returns to the static instance, but the device functions and the standard functions
    // stay filled in from the driver.
    EXPECT_EQ(g_rwEngineInstance->device.setRenderState, RenderTest::FakeRenderStateSet);
    EXPECT_NE(g_rwEngineInstance->device.system, nullptr);
    EXPECT_EQ(g_rwEngineInstance->standardFunctions[RwSlotRasterShow], RenderTest::FakeRasterShow);
}

TEST_F(Engine, ADriverPluginFailureFailsTheInit) {
    Driver().failPlugins = true;
    EXPECT_FALSE(RwEngineInit(nullptr, 0, 0));
    // The failed init ends in the terminated state and plugin lookups answer -1, yet a second init
    // works once the driver's plugins no longer fail.
    EXPECT_EQ(g_rwEngineInstance->state, RwEngineStateTerminated);
    EXPECT_EQ(RwEngineGetPluginOffset(0x40F), -1);
    Driver().failPlugins = false;
    EXPECT_TRUE(RwEngineInit(nullptr, 0, 0));
}

TEST_F(Engine, CoreModulesRegisterInTheirFixedOrder) {
    ASSERT_TRUE(RwEngineInit(nullptr, 0, 0));
    const uint32_t order[] = {RwPluginIdErrors,    RwPluginIdVectors,  RwPluginIdColours,    RwPluginIdMatrices,
                              RwPluginIdFrames,    RwPluginIdStreams,  RwPluginIdCameras,    RwPluginIdImages,
                              RwPluginIdRasters,   RwPluginIdTextures, RwPluginIdPipelines,  RwPluginIdChunkGroups,
                              RwPluginIdImmediate, RwPluginIdResources};
    // The first module's data begins directly behind the engine structure.
    int32_t previous = int32_t(sizeof(RwEngineInstance));
    EXPECT_EQ(RwEngineGetPluginOffset(order[0]), previous);
    for (uint32_t id : order) {
        const int32_t offset = RwEngineGetPluginOffset(id);
        // Equal offsets are allowed: the first id is compared with itself, and a module without
        // data of its own would not move the next one.
        EXPECT_GE(offset, previous) << std::hex << id;
        EXPECT_EQ(offset % 8, 0) << std::hex << id;
        previous = offset;
    }
}

TEST_F(Engine, ModulesAreOpenFromStartToStop) {
    ASSERT_TRUE(StartEngine());
    // The counts are 1 between start and stop; a count left at 1 after the stop would mean a
    // module that was never closed.
    EXPECT_EQ(RwPipelineModuleOpenCount(), 1);
    EXPECT_EQ(RwImmediateModuleOpenCount(), 1);
    EXPECT_EQ(RwColourModuleOpenCount(), 1);
    ASSERT_TRUE(RwEngineStop());
    EXPECT_EQ(RwPipelineModuleOpenCount(), 0);
    EXPECT_EQ(RwImmediateModuleOpenCount(), 0);
    EXPECT_EQ(RwColourModuleOpenCount(), 0);
}

// A plugin whose constructor fails makes the start fail and stop the driver.
void* FailingOpen(void*, int32_t, int32_t) {
    // A null result is how a constructor reports failure.
    return nullptr;
}

TEST_F(Engine, AFailingModuleFailsTheStartAndStopsTheDriver) {
    ASSERT_TRUE(RwEngineInit(nullptr, 0, 0));
    // Registered after init and before the start that runs the constructor; a negative result
    // would mean the registration was refused.
    ASSERT_GE(RwEngineRegisterPlugin(8, 0x7001, FailingOpen, nullptr), 0);
    ASSERT_TRUE(RwEngineOpen(&Params));
    // Drops the requests of the open, so the list holds those of the start alone.
    Driver().requests.clear();
    EXPECT_FALSE(RwEngineStart());
    EXPECT_EQ(g_rwEngineInstance->state, RwEngineStateOpened);
    EXPECT_EQ(Driver().requests, (std::vector<int32_t>{2, 3}));
    // Modules that had opened before the failing one are closed again, and the engine is back in
    // the opened state.
    EXPECT_EQ(RwColourModuleOpenCount(), 0);
}

TEST_F(Engine, VersionAndMetrics) {
    ASSERT_TRUE(StartEngine());
    EXPECT_EQ(RwEngineGetVersion(), 0x37002);
    EXPECT_EQ(RwEngineGetMetrics(), nullptr);
}

TEST_F(Engine, QueriesGoToTheDriver) {
    ASSERT_TRUE(RwEngineInit(nullptr, 0, 0));
    ASSERT_TRUE(RwEngineOpen(&Params));
    // The fake driver offers two adapters and two video modes. Index 1 is therefore valid for
    // both, while adapter 5 and mode 2 are out of range and must be refused.
    EXPECT_EQ(RwEngineGetNumSubSystems(), 2);
    RwSubSystemInfo info;
    ASSERT_EQ(RwEngineGetSubSystemInfo(&info, 1), &info);
    EXPECT_STREQ(info.name, "Adapter 1");
    EXPECT_TRUE(RwEngineSetSubSystem(1));
    // Reads the selection back through the driver; the refused choice of adapter 5 comes after
    // this check.
    EXPECT_EQ(RwEngineGetCurrentSubSystem(), 1);
    EXPECT_FALSE(RwEngineSetSubSystem(5));
    EXPECT_EQ(RwEngineGetSubSystemInfo(&info, 5), nullptr);
    EXPECT_EQ(RwEngineGetNumVideoModes(), 2);
    RwVideoMode mode;
    ASSERT_EQ(RwEngineGetVideoModeInfo(&mode, 1), &mode);
    EXPECT_EQ(mode.width, 1280);
    EXPECT_EQ(RwEngineGetVideoModeInfo(&mode, 2), nullptr);
    EXPECT_TRUE(RwEngineSetVideoMode(1));
    EXPECT_EQ(RwEngineGetCurrentVideoMode(), 1);
}

TEST_F(Engine, ADriverWithoutAdaptersStillHasTheOnlyRenderingSubSystem) {
    Driver().adapters = 0;
    // With these requests failing, the engine answers the sub-system queries itself: one
    // sub-system, number 0. Video modes have no such fallback and give -1.
    Driver().failing = {RwRequestSubSystemCount, RwRequestCurrentSubSystem, RwRequestVideoModeCount,
                        RwRequestCurrentVideoMode};
    ASSERT_TRUE(RwEngineInit(nullptr, 0, 0));
    ASSERT_TRUE(RwEngineOpen(&Params));
    RwSubSystemInfo info;
    // Fills the structure with text that has no end, so the name below matches only if the call
    // wrote both the name and its terminating zero.
    std::memset(&info, 'x', sizeof(info));
    ASSERT_EQ(RwEngineGetSubSystemInfo(&info, 0), &info);
    EXPECT_STREQ(info.name, "Only rendering sub system");
    EXPECT_TRUE(RwEngineSetSubSystem(0));
    EXPECT_EQ(RwEngineGetNumSubSystems(), 1);
    EXPECT_EQ(RwEngineGetCurrentSubSystem(), 0);
    EXPECT_EQ(RwEngineGetNumVideoModes(), -1);
    EXPECT_EQ(RwEngineGetCurrentVideoMode(), -1);
}

TEST_F(Engine, WithoutADriverOpenFails) {
    // Init still succeeds without a driver; the open is the first step that needs one, and its
    // failure leaves the engine initialised.
    RwEngineSetDriver(nullptr, nullptr);
    ASSERT_TRUE(RwEngineInit(nullptr, 0, 0));
    EXPECT_FALSE(RwEngineOpen(&Params));
    EXPECT_EQ(g_rwEngineInstance->state, RwEngineStateInitialised);
}

}  // namespace
