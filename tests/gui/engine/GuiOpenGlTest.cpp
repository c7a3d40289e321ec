// The GUI drawn on the OpenGL device at two screen sizes: a textured and an
// untextured material, an outline and two lines of text in our fonts (the
// default font and an 8-bit one), against their golden frames.
#include "GuiRenderEngine.h"

#include "gui/engine/FontManager.h"
#include "gui/engine/Material.h"
#include "gui/engine/Rectangle.h"
#include "gui/engine/Renderer.h"
#include "support/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using EGUIX::CColor;
using EGUIX::CMaterial;
using EGUIX::CRectangle;

// The two sizes stretch the 1024 x 768 GUI space differently: 1280 x 1024 scales x by 1.25 and y
// by about 1.33, so a mix-up of the axes shows in its frame.
struct ScreenSize {
    int32_t width;
    int32_t height;
};

// A 16 x 16 texture of 4 x 4 checks in two colours.
std::string CheckerBmp() {
    std::string bmp = GuiTest::SolidBmp(16, 16, 0, 0, 0);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            const bool light = ((x / 4) + (y / 4)) % 2 == 0;
            // 54 bytes of headers come first, and a row of 16 pixels takes 48 bytes, already a
            // multiple of 4, so no padding enters the sum. Pixel (5, 2) lies at 54 + 96 + 15 =
            // 165. The three bytes are blue, green and red, so the light colour is red 120, green
            // 200, blue 240.
            const size_t at = 54 + size_t(y) * 48 + size_t(x) * 3;
            bmp[at] = char(light ? 240 : 60);
            bmp[at + 1] = char(light ? 200 : 90);
            bmp[at + 2] = char(light ? 120 : 160);
        }
    return bmp;
}

class GuiOpenGl : public testing::TestWithParam<ScreenSize> {
protected:
    // The checks in here are EXPECTs because the fatal ASSERT macros need a function returning
    // void. EndCamera has to show the frame before PresentedFrame can read it.
    QNTest::Image DrawFrame() {
        engine.BeginCamera();
        EGUIX::CRenderer* renderer = EGUIX::GetRenderer();
        EXPECT_TRUE(renderer->BeginFrame());
        EXPECT_TRUE(renderer->RenderMaterial(
            CMaterial("data\\graphics\\textures\\gui\\checks.png", 0, 0, 1, 1, 255, 255, 255, 255), true,
            CRectangle(64, 64, 384, 256)));
        EXPECT_TRUE(renderer->RenderMaterial(CMaterial(nullptr, 0, 0, 1, 1, 40, 160, 90, 160), true,
                                             CRectangle(320, 224, 448, 320)));
        EXPECT_TRUE(renderer->RenderRectangleOutline(CColor{255, 230, 60, 255}, true, CRectangle(32, 32, 960, 704)));
        EGUIX::CFontManager* fonts = EGUIX::CFontManager::GetInstance();
        const uint32_t wide = EGUIX::GetResourceID(fonts, "data\\menu\\fonts\\verdana10.met");
        const uint32_t ascii = EGUIX::GetResourceID(fonts, "data\\menu\\fonts\\asciitest.met");
        const CColor white;
        // The literal is split before the "e" because a hex escape takes all hex digits that
        // follow it, and 9Fe would be one escape too large for a char.
        EXPECT_TRUE(renderer->RenderText("Gr\xC3\xBC\xC3\x9F" "e aus @color:255,200,80 K\xC3\xB6ln", wide, true, 96, 600,
                                         0, &white, nullptr, 0));
        EXPECT_TRUE(renderer->RenderText("Plain 8-bit @cr text, two lines", ascii, true, 96, 640, 0, &white, nullptr,
                                         0));
        renderer->EndFrame();
        engine.EndCamera();
        return engine.PresentedFrame();
    }

    GuiTest::CGuiRenderEngine engine;
};

TEST_P(GuiOpenGl, MaterialsAnOutlineAndTextMatchTheGoldenFrame) {
    const ScreenSize size = GetParam();
    GuiTest::AddPixelFont(engine.files.files, "data\\menu\\fonts\\", "verdana10", false);
    GuiTest::AddPixelFont(engine.files.files, "data\\menu\\fonts\\", "asciitest", true);
    engine.files.files["graphics\\textures\\gui\\checks.bmp"] = CheckerBmp();
    if (!engine.Start(true, size.width, size.height))
        GTEST_SKIP() << "no OpenGL 4.5 through EGL (Mesa llvmpipe)";
    const QNTest::Image frame = DrawFrame();
    ASSERT_EQ(frame.width, uint32_t(size.width));
    ASSERT_EQ(frame.height, uint32_t(size.height));
    // The checks' light colour inside the textured quad, away from the other quad.
    const uint8_t* check = frame.At(uint32_t(size.width * 80 / 1024), uint32_t(size.height * 80 / 768));
    // Point (80, 80) in GUI units becomes pixel (80, 80) at 1024 x 768 and (100, 106) at 1280 x
    // 1024. The cleared background adds up to 24 + 24 + 40 = 88, so a sum above 200 means
    // something was drawn there.
    EXPECT_GT(check[0] + check[1] + check[2], 200);

    const std::string name = "gui_" + std::to_string(size.width) + "x" + std::to_string(size.height);
    const std::filesystem::path golden = QNTest::TestDataDir() / "gui" / "engine" / (name + ".png");
    // With the variable set, the frame is written first and then read back, so the run replaces
    // the golden image and compares the frame with itself.
    if (std::getenv("QN_WRITE_GOLDEN")) {
        std::filesystem::create_directories(golden.parent_path());
        ASSERT_TRUE(QNTest::WritePng(golden, frame));
    }
    QNTest::Image expected;
    ASSERT_TRUE(QNTest::ReadPng(golden, expected)) << golden;
    EXPECT_TRUE(QNTest::ImagesMatch(frame, expected, 2, name));
}

INSTANTIATE_TEST_SUITE_P(Screens, GuiOpenGl, testing::Values(ScreenSize{1024, 768}, ScreenSize{1280, 1024}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
