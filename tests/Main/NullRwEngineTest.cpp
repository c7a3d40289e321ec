/*
 * Pins down what the render engine without a window reports about its adapters and video modes.
 */
#include "Main/Services/NullRwEngine.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(NullRwEngine, HeadlessOneAdapterAndThreeExclusiveModes) {
    // SDL reads this variable when its video starts, so it is set before the engine exists; no
    // display is needed then.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    Framework::CNullRwEngine engine;
    EXPECT_TRUE(engine.RwEngineInit(nullptr, 0, 0));
    EXPECT_TRUE(engine.RwEngineOpen(nullptr));
    EXPECT_EQ(engine.RwEngineGetNumSubSystems(), 1);
    Framework::RwSubSystemInfo info;
    EXPECT_TRUE(engine.RwEngineGetSubSystemInfo(info, 0));
    EXPECT_STRNE(info.name, "");
    // With one adapter, index 0 is the only valid one, so 1 is the first to be refused.
    EXPECT_FALSE(engine.RwEngineGetSubSystemInfo(info, 1));
    EXPECT_FALSE(engine.RwEngineSetSubSystem(1));
    ASSERT_EQ(engine.RwEngineGetNumVideoModes(), 3);
    const int sizes[3][2] = {{1024, 768}, {1280, 1024}, {1600, 1200}};
    for (int i = 0; i < 3; ++i) {
        Framework::RwVideoMode mode;
        ASSERT_TRUE(engine.RwEngineGetVideoModeInfo(mode, i));
        EXPECT_EQ(mode.width, sizes[i][0]);
        EXPECT_EQ(mode.height, sizes[i][1]);
        EXPECT_EQ(mode.depth, 32);
        // Masked, so further flags on a mode do not fail the test.
        EXPECT_EQ(mode.flags & Framework::rwVIDEOMODEEXCLUSIVE, Framework::rwVIDEOMODEEXCLUSIVE);
    }
    Framework::RwVideoMode mode;
    // The indices just outside 0 to 2 on either side.
    EXPECT_FALSE(engine.RwEngineGetVideoModeInfo(mode, 3));
    EXPECT_FALSE(engine.RwEngineGetVideoModeInfo(mode, -1));
    EXPECT_EQ(engine.RwEngineGetCurrentVideoMode(), 0);
}

}  // namespace
