/*
 * Checks the gamma ramp arithmetic on its own and then its delivery to a device. The first three
 * tests call ComputeGammaRamp directly and need no engine. The last one goes through SetGammaRamp
 * and reads the ramp and the flag back from the recording device, with ComputeGammaRamp supplying
 * the expected entries.
 */
#include "RecordingEngine.h"

#include "render/ext/GammaRamp.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using QNRw::ComputeGammaRamp;

TEST(GammaRamp, NeutralSettingsGiveTheLinearRamp) {
    const D3D9::D3DGAMMARAMP ramp = ComputeGammaRamp(1.0f, 1.0f, 1.0f);
    EXPECT_EQ(ramp.red[0], 0);
    EXPECT_EQ(ramp.red[255], 65535);
    for (int i = 0; i < 256; ++i) {
        // The exact entries are multiples of 65535 / 255 = 257. A product that rounds to just
        // below one truncates to a whole step less, which the tolerance of 1 absorbs.
        EXPECT_NEAR(ramp.red[i], std::trunc(i / 255.0 * 65535.0), 1.0) << i;
        EXPECT_EQ(ramp.green[i], ramp.red[i]);
        EXPECT_EQ(ramp.blue[i], ramp.red[i]);
    }
}

TEST(GammaRamp, HighContrastZeroesTheLowEntriesAndSaturatesTheTop) {
    const D3D9::D3DGAMMARAMP ramp = ComputeGammaRamp(1.0f, 5.0f, 1.0f);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(ramp.red[i], 0) << i;
    EXPECT_EQ(ramp.red[255], 65535);
}

TEST(GammaRamp, ExtremeSettingsStayInRange) {
    // Far beyond 65535 before clamping: brightness 3 adds two whole ramps.
    const D3D9::D3DGAMMARAMP bright = ComputeGammaRamp(3.0f, 5.0f, 0.1f);
    EXPECT_EQ(bright.red[255], 65535);
    EXPECT_EQ(bright.red[0], 0);  // negative base
    // Every red entry must equal that of the 3, 5, 0.1 ramp, so going this far past those settings
    // changes nothing more.
    const D3D9::D3DGAMMARAMP clamped = ComputeGammaRamp(100.0f, 100.0f, 0.0f);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(clamped.red[i], bright.red[i]) << i;
    const D3D9::D3DGAMMARAMP dark = ComputeGammaRamp(-5.0f, 1.0f, 1.0f);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(dark.red[i], 0) << i;
    const D3D9::D3DGAMMARAMP nan = ComputeGammaRamp(NAN, NAN, NAN);
    (void)nan;  // must not trap under the sanitizers
}

class GammaRampDevice : public RenderExtTest::RecordingEngine {};

TEST_F(GammaRampDevice, TheRampReachesSwapChainZeroWithTheCalibrateFlag) {
    QNRw::SetGammaRamp(1.0f, 1.2f, 1.25f, true);
    const D3D9::D3DGAMMARAMP expected = ComputeGammaRamp(1.0f, 1.2f, 1.25f);
    D3D9::D3DGAMMARAMP ramp;
    Device().GetGammaRamp(0, &ramp);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(ramp.blue[i], expected.blue[i]) << i;
    EXPECT_EQ(Device().GammaFlags(), D3D9::DWORD(D3D9::D3DSGR_CALIBRATE));
    // The second call has to replace the flag that the first one left on the device.
    QNRw::SetGammaRamp(1.0f, 1.0f, 1.0f, false);
    EXPECT_EQ(Device().GammaFlags(), D3D9::DWORD(D3D9::D3DSGR_NO_CALIBRATION));
}

}  // namespace
