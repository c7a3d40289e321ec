// The GUI renderer on the recording device: GUI units scaled to the screen,
// the frame's states, quads, lines and outlines, and the texture manager's
// names and reads.
#include "GuiRenderEngine.h"

#include "gui/engine/Material.h"
#include "gui/engine/Rectangle.h"
#include "gui/engine/Renderer.h"
#include "gui/engine/TextureManager.h"
#include "platform/devices/d3d9/Types.h"
#include "render/core/RwEngineAccessors.h"
#include "render/core/RwImmediate3D.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9RenderState.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/world/toolkit2d/Rt2DDevice.h"

#include <gtest/gtest.h>

namespace {

using Engine = GuiTest::CGuiRenderEngine;
using EGUIX::CColor;
using EGUIX::CMaterial;
using EGUIX::CRectangle;

// One screen size and the filter value that the renderer must choose for it, both in its getter
// and in the quad it draws.
struct ScreenCase {
    const char* name;
    int32_t width;
    int32_t height;
    uint32_t filter;
};

class GuiRendererScreen : public testing::TestWithParam<ScreenCase> {};

TEST_P(GuiRendererScreen, ScalesTheDesignSpaceAndPicksTheFilter) {
    Engine engine;
    ASSERT_TRUE(engine.Start(false, GetParam().width, GetParam().height));
    engine.BeginCamera();
    EGUIX::CRenderer* renderer = EGUIX::GetRenderer();
    ASSERT_NE(renderer, nullptr);
    ASSERT_TRUE(renderer->BeginFrame());
    EXPECT_EQ(renderer->GetTextureFilter(), GetParam().filter);
    // The design space is 1024 x 768 units, so 512, 384 is its middle and must land in the middle
    // of the screen: 640, 512 at 1280 x 1024, and 400, 300 at 800 x 600.
    ASSERT_TRUE(renderer->RenderMaterial(CMaterial(), true, CRectangle(512, 384, 100, 100)));
    renderer->EndFrame();

    ASSERT_EQ(Engine::draws.size(), 1u);
    const Engine::Draw& quad = Engine::draws[0];
    EXPECT_EQ(quad.type, RwPrimTypeTriStrip);
    ASSERT_EQ(quad.vertices.size(), 4u);
    // The axes scale apart from each other. At 1280 x 1024 the factors are 1.25 and 1.333, so the
    // square of 100 units becomes 125 x 133.33 pixels and is no longer square.
    const float sx = GetParam().width / 1024.0f, sy = GetParam().height / 768.0f;
    EXPECT_NEAR(quad.vertices[0].x, 512 * sx, 0.01);
    EXPECT_NEAR(quad.vertices[0].y, 384 * sy, 0.01);
    // In strip order vertices 0 and 3 are opposite corners, so their difference is the size of the
    // whole quad.
    EXPECT_NEAR(quad.vertices[3].x - quad.vertices[0].x, 100 * sx, 0.01);
    EXPECT_NEAR(quad.vertices[3].y - quad.vertices[0].y, 100 * sy, 0.01);
    EXPECT_EQ(quad.minFilter, GetParam().filter);
    EXPECT_EQ(quad.magFilter, GetParam().filter);
    EXPECT_EQ(quad.mipFilter, 0u);
    EXPECT_EQ(quad.addressU, 3u);
    EXPECT_EQ(quad.addressV, 3u);
}

// The rows lie on both sides of the design size and on it: the larger screen takes filter 2, the
// smaller one filter 1, and a screen of exactly 1024 x 768 counts with the smaller.
INSTANTIATE_TEST_SUITE_P(Screens, GuiRendererScreen,
                         testing::Values(ScreenCase{"Wide1280x1024", 1280, 1024, 2},
                                         ScreenCase{"Small800x600", 800, 600, 1},
                                         ScreenCase{"Design1024x768", 1024, 768, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

class GuiRenderer : public testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests use the renderer without
    // a check of their own. The frame is left to each test, because some of them look at what
    // happens outside one.
    void SetUp() override {
        ASSERT_TRUE(engine.Start(false, 1280, 1024));
        engine.BeginCamera();
        renderer = EGUIX::GetRenderer();
        ASSERT_NE(renderer, nullptr);
    }

    Engine engine;
    EGUIX::CRenderer* renderer = nullptr;
};

TEST_F(GuiRenderer, The1280x1024WidgetLandsOnItsPixels) {
    float x = 640.0f, y = 512.0f;
    // The values are changed in place, by the inverse of the drawing scale: 640 / 1.25 = 512 and
    // 512 / 1.333 = 384.
    renderer->ScreenToGui(x, y);
    EXPECT_FLOAT_EQ(x, 512.0f);
    EXPECT_FLOAT_EQ(y, 384.0f);
    EXPECT_FLOAT_EQ(renderer->ScaleX(100.0f), 125.0f);
    EXPECT_NEAR(renderer->ScaleY(100.0f), 133.33f, 0.01f);
}

TEST_F(GuiRenderer, BeginFrameSetsTheLayerDepthAndTheStatesEndFrameUndoesThem) {
    ASSERT_TRUE(renderer->BeginFrame());
    EXPECT_TRUE(renderer->IsInFrame());
    // The sum is 1.505; it is written out in its terms to show how the depth is made up.
    EXPECT_FLOAT_EQ(Rt2DDeviceGetLayerDepth(), 100.0f * 0.01f + 0.5f * 1.01f);
    // The start values are the opposite of what is expected, so a getter that writes nothing
    // cannot pass. The same holds after EndFrame, where the variables still carry the values read
    // inside the frame.
    uint32_t blend = 0, zTest = 1, zWrite = 1;
    RwD3D9GetRenderStateCached(D3D9::D3DRS_ALPHABLENDENABLE, &blend);
    RwRenderStateGet(rwRENDERSTATEZTESTENABLE, &zTest);
    RwRenderStateGet(rwRENDERSTATEZWRITEENABLE, &zWrite);
    EXPECT_EQ(blend, 1u);
    EXPECT_EQ(zTest, 0u);
    EXPECT_EQ(zWrite, 0u);

    renderer->EndFrame();
    EXPECT_FALSE(renderer->IsInFrame());
    RwD3D9GetRenderStateCached(D3D9::D3DRS_ALPHABLENDENABLE, &blend);
    RwRenderStateGet(rwRENDERSTATEZTESTENABLE, &zTest);
    RwRenderStateGet(rwRENDERSTATEZWRITEENABLE, &zWrite);
    EXPECT_EQ(blend, 0u);
    EXPECT_EQ(zTest, 1u);
    EXPECT_EQ(zWrite, 1u);
}

// A refused call answers false and leaves no draw behind, which tells it apart from a call that
// had nothing to draw and answers true.
TEST_F(GuiRenderer, OutsideAFrameOnlyRenderTextureDraws) {
    const CRectangle area(10, 10, 20, 20);
    EXPECT_FALSE(renderer->RenderMaterial(CMaterial(), true, area));
    EXPECT_FALSE(renderer->RenderLine(CColor{}, true, 0, 0, 10, 10));
    EXPECT_FALSE(renderer->RenderRectangleOutline(CColor{}, true, area));
    EXPECT_FALSE(renderer->RenderText("text", 1, true, 0, 0, 0, nullptr, nullptr, 0));
    EXPECT_TRUE(Engine::draws.empty());
    // RenderTexture needs neither a frame nor a texture, and it does not skip alpha 0 as
    // RenderMaterial and RenderLine do: this colour has alpha 0 and the quad is still recorded.
    EXPECT_TRUE(renderer->RenderTexture(nullptr, CRectangle(0, 0, 1, 1), CColor{1, 2, 3, 0}, true, area));
    EXPECT_EQ(Engine::draws.size(), 1u);
}

TEST_F(GuiRenderer, AlphaZeroDrawsNothingAndAnswersTrue) {
    ASSERT_TRUE(renderer->BeginFrame());
    // Invisible output counts as success. A caller that stops at the first false would otherwise
    // stop at a fully transparent material.
    EXPECT_TRUE(renderer->RenderMaterial(CMaterial(nullptr, 0, 0, 1, 1, 255, 255, 255, 0), true,
                                         CRectangle(0, 0, 50, 50)));
    EXPECT_TRUE(renderer->RenderLine(CColor{255, 255, 255, 0}, true, 0, 0, 5, 5));
    renderer->EndFrame();
    EXPECT_TRUE(Engine::draws.empty());
}

TEST_F(GuiRenderer, AMissingTextureDrawsAColouredUntexturedQuad) {
    ASSERT_TRUE(renderer->BeginFrame());
    // The texture part is set on purpose although the file does not exist: the vertices below must
    // carry 0 for u and v, not these corners.
    const CMaterial material("data\\graphics\\textures\\gui\\nothing.png", 0.25f, 0.25f, 0.75f, 0.75f, 10, 20, 30,
                             200);
    ASSERT_TRUE(renderer->RenderMaterial(material, false, CRectangle(1, 2, 3, 4)));
    renderer->EndFrame();
    ASSERT_EQ(Engine::draws.size(), 1u);
    EXPECT_FALSE(Engine::draws[0].textured);
    for (const RwIm2DVertex& vertex : Engine::draws[0].vertices) {
        // The colour is packed as alpha, red, green, blue: 200 is C8, 10 is 0A, 20 is 14 and 30 is
        // 1E.
        EXPECT_EQ(vertex.emissiveColor, 0xC80A141Eu);
        EXPECT_EQ(vertex.u, 0.0f);
        EXPECT_EQ(vertex.v, 0.0f);
        EXPECT_EQ(vertex.rhw, 1.0f);
    }
    EXPECT_EQ(Engine::draws[0].vertices[3].x, 4.0f);  // unscaled: pixels as given
    EXPECT_EQ(Engine::draws[0].vertices[3].y, 6.0f);
}

TEST_F(GuiRenderer, ATexturedQuadTakesTheMaterialsPartInStripOrder) {
    // The material asks for a .png and gets this .bmp. The file has to be in place before the
    // first question about the texture, since a failed read is remembered.
    engine.files.files["graphics\\textures\\gui\\panel.bmp"] = GuiTest::SolidBmp(8, 8, 200, 100, 50);
    const CMaterial material("graphics\\textures\\gui\\panel.png", 0.25f, 0.5f, 0.75f, 1.0f, 255, 255, 255, 255);
    float width = 0, height = 0;
    material.GetTextureSize(width, height);
    EXPECT_EQ(width, 8.0f);
    EXPECT_EQ(height, 8.0f);
    ASSERT_TRUE(renderer->BeginFrame());
    ASSERT_TRUE(renderer->RenderMaterial(material, true, CRectangle(0, 0, 10, 10)));
    renderer->EndFrame();
    ASSERT_EQ(Engine::draws.size(), 1u);
    EXPECT_TRUE(Engine::draws[0].textured);
    const auto& v = Engine::draws[0].vertices;
    // The strip runs top left, bottom left, top right, bottom right, so v changes with every
    // vertex and u changes once, in the middle.
    const float expected[4][2] = {{0.25f, 0.5f}, {0.25f, 1.0f}, {0.75f, 0.5f}, {0.75f, 1.0f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[size_t(i)].u, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(v[size_t(i)].v, expected[i][1]) << i;
    }
}

TEST_F(GuiRenderer, AnOutlineIsFourLinesAndStopsAtTheFirstFailure) {
    ASSERT_TRUE(renderer->BeginFrame());
    ASSERT_TRUE(renderer->RenderRectangleOutline(CColor{255, 0, 0, 255}, false, CRectangle(10, 20, 30, 40)));
    ASSERT_EQ(Engine::draws.size(), 4u);
    // The lines go round the rectangle, each starting where the one before ended: right to 10 + 30
    // = 40, down to 20 + 40 = 60, then back to the start.
    const float ends[4][4] = {{10, 20, 40, 20}, {40, 20, 40, 60}, {40, 60, 10, 60}, {10, 60, 10, 20}};
    for (size_t i = 0; i < 4; ++i) {
        const Engine::Draw& line = Engine::draws[i];
        EXPECT_EQ(line.type, RwPrimTypeLineList);
        ASSERT_EQ(line.vertices.size(), 2u);
        EXPECT_EQ(line.vertices[0].x, ends[i][0]);
        EXPECT_EQ(line.vertices[0].y, ends[i][1]);
        EXPECT_EQ(line.vertices[1].x, ends[i][2]);
        EXPECT_EQ(line.vertices[1].y, ends[i][3]);
        // Lines are drawn with mip filter 2, while the quads of this renderer are drawn with 0.
        EXPECT_EQ(line.minFilter, 2u);
        EXPECT_EQ(line.mipFilter, 2u);
    }
    Engine::draws.clear();
    // The recorder also notes a draw that fails, so one entry means that the first line was tried
    // and the other three were not. The flag is static and outlives this test; the check before
    // its reset is an EXPECT, because an ASSERT would leave the flag set for later tests.
    Engine::failDraws = true;
    EXPECT_FALSE(renderer->RenderRectangleOutline(CColor{}, false, CRectangle(10, 20, 30, 40)));
    Engine::failDraws = false;
    EXPECT_EQ(Engine::draws.size(), 1u);
    renderer->EndFrame();
}

// A quad draws with its texture clamped; the frame's end gives stage 0 back
// the addressing it had, for the world's textures that wrap.
TEST_F(GuiRenderer, AQuadClampsItsTextureAndTheFramesEndGivesBackTheAddressing) {
    constexpr uint32_t Wrap = 1, Clamp = 3;
    // The wrap values must be in place before BeginFrame, so that there is something to give back.
    // The recorded quad shows 3 and the cache shows 1 again after EndFrame.
    RwD3D9SetSamplerStateCached(0, D3D9::D3DSAMP_ADDRESSU, Wrap);
    RwD3D9SetSamplerStateCached(0, D3D9::D3DSAMP_ADDRESSV, Wrap);
    ASSERT_TRUE(renderer->BeginFrame());
    ASSERT_TRUE(renderer->RenderMaterial(CMaterial(), true, CRectangle(0, 0, 5, 5)));
    renderer->EndFrame();
    ASSERT_EQ(Engine::draws.size(), 1u);
    EXPECT_EQ(Engine::draws[0].addressU, Clamp);
    uint32_t u = 0, v = 0;
    RwD3D9GetSamplerStateCached(0, D3D9::D3DSAMP_ADDRESSU, &u);
    RwD3D9GetSamplerStateCached(0, D3D9::D3DSAMP_ADDRESSV, &v);
    EXPECT_EQ(u, Wrap);
    EXPECT_EQ(v, Wrap);
}

TEST_F(GuiRenderer, DrawingKeepsTheCullMode) {
    // The render state call takes its value inside a pointer, hence the cast. The value is read
    // back after a whole frame with a quad and a line, so a change made by any of these steps
    // would show.
    RwRenderStateSet(rwRENDERSTATECULLMODE, reinterpret_cast<void*>(uintptr_t(3)));
    ASSERT_TRUE(renderer->BeginFrame());
    ASSERT_TRUE(renderer->RenderMaterial(CMaterial(), true, CRectangle(0, 0, 5, 5)));
    ASSERT_TRUE(renderer->RenderLine(CColor{}, true, 0, 0, 5, 5));
    renderer->EndFrame();
    uint32_t cull = 0;
    RwRenderStateGet(rwRENDERSTATECULLMODE, &cull);
    EXPECT_EQ(cull, 3u);
}

TEST(GuiRendererWithoutCamera, BeginFrameAnswersFalse) {
    // This renderer is built directly, without the fixture's engine. As no frame could begin, the
    // line is refused just as it is outside a frame.
    EGUIX::CRenderer renderer(nullptr);
    EXPECT_FALSE(renderer.BeginFrame());
    EXPECT_FALSE(renderer.RenderLine(CColor{}, true, 0, 0, 1, 1));
}

// The texture manager's names and reads.
class GuiTextures : public GuiRenderer {
protected:
    EGUIX::CTextureManager* textures() { return EGUIX::CTextureManager::GetInstance(); }
};

TEST_F(GuiTextures, NamesAreLowerCasedCutAndFound) {
    // Id 0 stands for no name: null and the empty text both give it.
    EXPECT_EQ(EGUIX::GetResourceID(textures(), nullptr), 0u);
    EXPECT_EQ(EGUIX::GetResourceID(textures(), ""), 0u);
    // Finding never makes an id, so the name is unknown until GetResourceID has been called with
    // it. After that, other capitals lead to the same id.
    EXPECT_EQ(EGUIX::FindResourceID(textures(), "Data\\A.png"), 0u);
    const uint32_t id = EGUIX::GetResourceID(textures(), "Data\\A.png");
    EXPECT_NE(id, 0u);
    EXPECT_EQ(EGUIX::FindResourceID(textures(), "data\\a.PNG"), id);
    EXPECT_STREQ(textures()->GetFileName(id), "data\\a.png");
    // Names are cut to 199 characters: the 250 letters are stored as 199 in lower case, and that
    // shortened name finds the same id.
    const std::string longName(250, 'X');
    const uint32_t longId = EGUIX::GetResourceID(textures(), longName.c_str());
    EXPECT_EQ(std::string(textures()->GetFileName(longId)), std::string(199, 'x'));
    EXPECT_EQ(EGUIX::FindResourceID(textures(), std::string(199, 'x').c_str()), longId);
    // Neither 0 nor a number that was not handed out here is an error; both answer null.
    EXPECT_EQ(textures()->GetTexture(0), nullptr);
    EXPECT_EQ(textures()->GetTexture(9999), nullptr);
}

TEST_F(GuiTextures, TwoSpellingsGetTwoIdsAndOneFile) {
    engine.files.files["graphics\\textures\\x.bmp"] = GuiTest::SolidBmp(4, 4, 1, 2, 3);
    // An id belongs to a spelling, a texture to a file. With or without the leading folder and the
    // ending, both names lead to x.bmp, and the equal pointers show that the two ids share one
    // texture.
    const uint32_t first = EGUIX::GetResourceID(textures(), "data\\graphics\\textures\\x.png");
    const uint32_t second = EGUIX::GetResourceID(textures(), "graphics\\textures\\x");
    EXPECT_NE(first, second);
    RwTexture* a = textures()->GetTexture(first);
    RwTexture* b = textures()->GetTexture(second);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->filterAddressing, 0x3302u);  // linear, clamped both ways
}

TEST_F(GuiTextures, OutsideTheTextureFoldersTheNameIsReadAsGiven) {
    // Here the folder is part of what is read, instead of being replaced by the search path. The
    // search path must still be the usual one afterwards, because the names under the texture
    // folders depend on it.
    engine.files.files["data\\menu\\pics\\y.bmp"] = GuiTest::SolidBmp(2, 2, 9, 9, 9);
    EXPECT_NE(textures()->GetTexture(EGUIX::GetResourceID(textures(), "data\\menu\\pics\\y.png")), nullptr);
    EXPECT_STREQ(RwImageGetPath(), "graphics\\textures\\");
}

// A missing texture is not read again on every draw: only another search
// path, or a replacement, brings it.
TEST_F(GuiTextures, AMissingTextureIsNotReadAgainUnderTheSameSearchPath) {
    const uint32_t id = EGUIX::GetResourceID(textures(), "graphics\\textures\\later.png");
    // The second id is the control: it is made before its file exists, but its texture is not
    // asked for until later, so no failed read is noted for it.
    const uint32_t other = EGUIX::GetResourceID(textures(), "graphics\\textures\\other.png");
    EXPECT_EQ(textures()->GetTexture(id), nullptr);
    // Both files appear after the failed read of the first id. That id stays null although its
    // file could now be read.
    engine.files.files["graphics\\textures\\later.bmp"] = GuiTest::SolidBmp(2, 2, 5, 5, 5);
    engine.files.files["graphics\\textures\\other.bmp"] = GuiTest::SolidBmp(2, 2, 5, 5, 5);
    EXPECT_EQ(textures()->GetTexture(id), nullptr);
    // An id not asked for before is read.
    EXPECT_NE(textures()->GetTexture(other), nullptr);

    engine.files.files["graphics\\textures\\high\\later.bmp"] = GuiTest::SolidBmp(2, 2, 5, 5, 5);
    // The changed search path is what lets the id be tried again; the arrival of a file was not
    // enough above. The path is put back afterwards for the names that follow.
    RwImageSetPath("graphics\\textures\\high\\");
    EXPECT_NE(textures()->GetTexture(id), nullptr);
    RwImageSetPath("graphics\\textures\\");

    const uint32_t gone = EGUIX::GetResourceID(textures(), "graphics\\textures\\gone.png");
    EXPECT_EQ(textures()->GetTexture(gone), nullptr);
    // No file called gone exists at any point, so the texture found afterwards can come from the
    // replacement alone.
    ASSERT_TRUE(textures()->ReplaceTexture("graphics\\textures\\gone.png", "graphics\\textures\\other.png"));
    EXPECT_NE(textures()->GetTexture(gone), nullptr);
}

TEST_F(GuiTextures, ReplacingATextureTakesTheImageAndKeepsTheOldOneWhenItCannot) {
    engine.files.files["graphics\\textures\\gui\\mappics\\first.bmp"] = GuiTest::SolidBmp(2, 2, 1, 1, 1);
    engine.files.files["maps\\externalmap\\preview.bmp"] = GuiTest::SolidBmp(16, 8, 1, 1, 1);
    const char* name = "data\\graphics\\Textures\\GUI\\MapPics\\externalmap";
    // A source that cannot be read answers false, and the name can still be given a texture by the
    // next call.
    EXPECT_FALSE(textures()->ReplaceTexture(name, "maps\\externalmap\\missing.png"));
    ASSERT_TRUE(textures()->ReplaceTexture(name, "maps\\externalmap\\preview.png"));
    RwTexture* texture = textures()->GetTexture(EGUIX::FindResourceID(textures(), name));
    ASSERT_NE(texture, nullptr);
    float width = 0, height = 0;
    // The material is built from the same name and sees 16 x 8, the size of the preview; the other
    // image in this test is 2 x 2.
    CMaterial(name, 0, 0, 1, 1, 255, 255, 255, 255).GetTextureSize(width, height);
    EXPECT_EQ(width, 16.0f);
    EXPECT_EQ(height, 8.0f);
}

TEST(GuiMaterial, TheValueConstructorKeepsCornersAsPositionAndSize) {
    // The arguments are two corners: 0.75 - 0.25 gives the width 0.5 and 0.625 - 0.5 the height
    // 0.125. These fractions are exact in binary, so they can be compared without a tolerance.
    const CMaterial material(nullptr, 0.25f, 0.5f, 0.75f, 0.625f, 1, 2, 3, 4);
    EXPECT_EQ(material.texture, 0u);
    EXPECT_EQ(material.textureCoordinates, CRectangle(0.25f, 0.5f, 0.5f, 0.125f));
    EXPECT_EQ(material.color.Packed(), 0x04010203u);
    EXPECT_EQ(CMaterial::ClassId, 0xF1CAFF46u);
    // The sizes start at 1, so the zeros show that GetTextureSize writes its results even when
    // there is no texture.
    float width = 1, height = 1;
    material.GetTextureSize(width, height);
    EXPECT_EQ(width, 0.0f);
    EXPECT_EQ(height, 0.0f);
}

}  // namespace
