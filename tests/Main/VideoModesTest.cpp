/*
 * Checks how an engine's display modes become the list of usable mode texts and the default
 * choice. A fake engine supplies the modes, so each case sets its own adapters before it asks for
 * anything. The first tests use a CUsableModes object directly; the later ones also go through the
 * process-wide functions, which depend on the engine last set.
 */
#include "Main/FakeRwEngine.h"
#include "Main/FatalError.h"
#include "Main/Framework/VideoModes.h"
#include "core/Exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using QNTest::CFakeRwEngine;

TEST(VideoModes, UsableModesAre32BitFirstAndExclusiveInRange) {
    CFakeRwEngine engine;
    // The rejected modes lie just past the limits: widths 1023 and 1601, heights 767 and 1201, and
    // one of fitting size whose last argument is false.
    engine.adapters = {{"A",
                        {CFakeRwEngine::Mode(1280, 1024, 16), CFakeRwEngine::Mode(1024, 768, 32),
                         CFakeRwEngine::Mode(1023, 768, 32), CFakeRwEngine::Mode(1600, 1200, 24),
                         CFakeRwEngine::Mode(1601, 1200, 32), CFakeRwEngine::Mode(1280, 767, 32),
                         CFakeRwEngine::Mode(1280, 1201, 32), CFakeRwEngine::Mode(1280, 960, 32, false),
                         CFakeRwEngine::Mode(1600, 1200, 32)},
                        0}};
    Framework::CUsableModes modes(&engine);
    // The 32-bit modes come first and the others after them, each group in the engine's order: 16
    // bits stays ahead of 24, so depth is not sorted further.
    const std::vector<std::string> expected = {"1024 x 768 x 32", "1600 x 1200 x 32", "1280 x 1024 x 16",
                                               "1600 x 1200 x 24"};
    EXPECT_EQ(modes.GetTexts(), expected);
    EXPECT_TRUE(modes.IsUsableText("1600 x 1200 x 24"));
    EXPECT_FALSE(modes.IsUsableText("1280 x 960 x 32"));
    // The text must match exactly, spaces included.
    EXPECT_FALSE(modes.IsUsableText("1024x768x32"));
    EXPECT_EQ(modes.GetDefaultText(), "1024 x 768 x 32");

    // Built once: the engine's later modes do not change it.
    engine.adapters[0].modes.clear();
    EXPECT_EQ(modes.GetTexts(), expected);
}

TEST(VideoModes, DefaultIsTheFirstUsableWithout1024x768x32) {
    CFakeRwEngine engine;
    // The 16-bit 1024 x 768 does not count as the preferred mode, and the 32-bit mode moves ahead
    // of it, so the engine's second mode becomes the default.
    engine.adapters = {{"A", {CFakeRwEngine::Mode(1024, 768, 16), CFakeRwEngine::Mode(1280, 1024, 32)}, 0}};
    Framework::CUsableModes modes(&engine);
    EXPECT_EQ(modes.GetDefaultText(), "1280 x 1024 x 32");
}

TEST(VideoModes, NoUsableModeThrowsNoValidVideoMode) {
    CFakeRwEngine engine;
    engine.adapters = {{"A", {CFakeRwEngine::Mode(800, 600, 32)}, 0}};
    char expected[256];
    Framework::GetErrorText(expected, sizeof expected, "ErrNoValidVideoMode");
    // Stands outside the try block: building the object without a usable mode must not throw, only
    // asking for the default does.
    Framework::CUsableModes modes(&engine);
    try {
        modes.GetDefaultText();
        FAIL() << "no error";
    } catch (const QN::CException& exception) {
        char message[256];
        exception.GetMessage(message, sizeof message);
        EXPECT_STREQ(message, expected);
    }
    // Without an engine the list is simply empty, while the default still throws.
    Framework::SetVideoModeEngine(nullptr);
    EXPECT_TRUE(Framework::GetUsableModeTexts().empty());
    EXPECT_THROW(Framework::GetDefaultModeText(), QN::CException);
}

TEST(VideoModes, ProcessWideListFollowsTheSetEngine) {
    CFakeRwEngine engine;
    engine.adapters = {{"A", {CFakeRwEngine::Mode(1280, 1024, 32)}, 0}};
    Framework::SetVideoModeEngine(&engine);
    EXPECT_EQ(Framework::GetUsableModeTexts(), std::vector<std::string>{"1280 x 1024 x 32"});
    EXPECT_TRUE(Framework::IsUsableModeText("1280 x 1024 x 32"));
    EXPECT_EQ(Framework::GetDefaultModeText(), "1280 x 1024 x 32");
    // The engine is local to this test, so the process-wide setting is cleared before it goes out
    // of scope.
    Framework::SetVideoModeEngine(nullptr);
    EXPECT_FALSE(Framework::IsUsableModeText("1280 x 1024 x 32"));
}

}  // namespace
