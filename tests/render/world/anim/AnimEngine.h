#pragma once

#include "../TestEngine.h"

#include "render/world/anim/RtAnim.h"
#include "render/world/hanim/RpHAnim.h"
#include "render/world/hanim/RtCompressedKey.h"
#include "render/world/objects/RpObjectModules.h"
#include "render/world/userdata/RpUserData.h"

#include <gtest/gtest.h>

namespace AnimTest {

// The model modules, user data and the three animation attaches in the engine start-up's order.
inline RwBool AttachAnimation() {
    return RpObjectModulesAttach() && RpUserDataPluginAttach() && RtAnimInitialize() && RpHAnimPluginAttach() &&
           RtCompressedKeyFrameRegister();
}

class AnimEngine : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(engine.Start(AttachAnimation)); }

    WorldTest::TestEngine engine;
};

}  // namespace AnimTest
