// Crates with their material effects drawn by the fixed-function routes on
// the OpenGL back end (Mesa through EGL), matched against golden frames.
#include "MatFXD3D9Scene.h"

#include "../OpenGlWorld.h"
#include "render/core/RpGeometry.h"
#include "render/core/RwFrame.h"
#include "render/core/RwMemory.h"
#include "render/core/RwRaster.h"
#include "render/core/RwStream.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/world/images/DDSRasterStreamRead.h"
#include "render/world/matfx/MatFXD3D9.h"
#include "render/world/matfx/RpMatFX.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpMaterial.h"
#include "support/Image.h"
#include "support/Paths.h"
#include "tools/qntexture/DdsWriter.h"
#include "tools/qntexture/TextureSources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

namespace {

using namespace D3D9;
using namespace MatFXD3D9Test;
using QNTest::Image;

// Draws a turned crate with one material effect on the OpenGL back end and compares the picture
// with a stored PNG. A test builds its textures through Keep, sets the effect on a material, and
// passes the crate to ExpectGolden, which also checks that a repeated frame is identical and that
// the effect differs visibly from a plain crate. The fixture owns the textures until TearDown, and
// the scene must have started before anything else is made.
constexpr uint32_t Prelit = rpGEOMETRYTEXTURED | rpGEOMETRYNORMALS | rpGEOMETRYPRELIT;
constexpr uint32_t Background = 0xFF203040;

// A texture of the picture's pixels, nearest, wrapped.
RwTexture* TextureOf(const QNTexture::Picture& picture) {
    RwRaster* raster = RwRasterCreate(int32_t(picture.width), int32_t(picture.height), 32,
                                      int32_t(rwRASTERTYPETEXTURE | rwRASTERFORMAT8888));
    if (!raster)
        return nullptr;
    uint8_t* bits = RwRasterLock(raster, 0, rwRASTERLOCKWRITE);
    for (uint32_t y = 0; bits && y < picture.height; ++y)
        for (uint32_t x = 0; x < picture.width; ++x) {
            const uint8_t* p = picture.At(x, y);
            // Packs the picture's R, G, B, A bytes into one 0xAARRGGBB texel: D0, A0, 60, FF
            // becomes 0xFFD0A060. Rows are placed by the raster's stride, which need not equal 4 *
            // width.
            const uint32_t texel = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            std::memcpy(bits + y * raster->stride + 4 * x, &texel, 4);
        }
    RwRasterUnlock(raster);
    RwTexture* texture = RwTextureCreate(raster);
    texture->filterAddressing = 0x1101;
    return texture;
}

// A cube map of six plain faces, read from DDS bytes as the game reads its files.
RwTexture* SkyCube() {
    // Six distinct colours, so that a swapped or misread face alters the picture.
    const uint32_t colours[6] = {0xE04040, 0x40E040, 0x4040E0, 0xE0E040, 0x40E0E0, 0xE040E0};
    std::vector<QNTexture::Picture> faces;
    for (uint32_t colour : colours)
        faces.push_back(QNTexture::Checks(8, 8, 8, colour, colour));
    std::vector<uint8_t> bytes = QNTexture::WriteDdsCube(faces, QNTexture::DdsFormat::A8R8G8B8);
    // Points into `bytes`, which therefore has to live until the stream is closed.
    RwMemory memory{bytes.data(), uint32_t(bytes.size())};
    RwStream* stream = RwStreamOpen(RwStreamKindMemory, RwStreamAccessRead, &memory);
    RwRaster* raster = stream ? DDSRasterStreamRead(stream) : nullptr;
    if (stream)
        RwStreamClose(stream, nullptr);
    return raster ? RwTextureCreate(raster) : nullptr;
}

class MatFXD3D9OpenGl : public testing::Test {
protected:
    void SetUp() override {
        // A machine without the back end skips the test instead of failing it; the body does not
        // run then.
        if (!scene.Start(StartingProfile(), BackEnd::OpenGL))
            GTEST_SKIP() << "no OpenGL 4.5 through EGL";
        base = Keep(TextureOf(QNTexture::Checks(16, 16, 4, 0xD0A060, 0x805030)));
    }
    // Runs before the scene member is destroyed, so the textures go while it still exists. It also
    // runs after a skipped SetUp, when the list is empty.
    void TearDown() override {
        for (RwTexture* texture : textures)
            RwTextureDestroy(texture);
    }

    RwTexture* Keep(RwTexture* texture) {
        textures.push_back(texture);
        return texture;
    }

    // A crate turned to show three faces, 5 in front of the camera.
    RpAtomic* Crate(RpMaterial* material) {
        RpAtomic* atomic = scene.Cube(material, Prelit);
        RwFrame* frame = RpAtomicGetFrame(atomic);
        const RwV3d y{0, 1, 0};
        const RwV3d x{1, 0, 0};
        const RwV3d at{0, 0, 5};
        // Replace drops whatever the frame held before. Both turns come before the move: turning
        // by -25 degrees about x after it would swing the crate 5 * sin 25, about 2.1 units, off
        // the view axis.
        RwFrameRotate(frame, &y, 35.0f, RwCombineReplace);
        RwFrameRotate(frame, &x, -25.0f, RwCombinePostConcat);
        RwFrameTranslate(frame, &at, RwCombinePostConcat);
        return atomic;
    }

    // Two frames of the crate alike, and like the golden one.
    void ExpectGolden(RpAtomic* atomic, const char* name) {
        const Image frame = scene.Picture(atomic, Background);
        ASSERT_EQ(frame.width, 64u);
        // No difference is allowed here, so device or effect state leaking from one frame into the
        // next fails the test.
        EXPECT_TRUE(QNTest::ImagesMatch(scene.Picture(atomic, Background), frame, 0, std::string(name) + "Twice"));
        const std::filesystem::path golden =
            QNTest::TestDataDir() / "render" / "world" / (std::string("matfx_") + name + ".png");
        // Rewrites the golden file from this frame and then carries on, so the file is read back
        // and the comparison with the plain crate still has to hold.
        if (std::getenv("QN_WRITE_GOLDEN")) {
            ASSERT_TRUE(QNTest::WritePng(golden, frame));
        }
        Image expected;
        ASSERT_TRUE(QNTest::ReadPng(golden, expected)) << golden;
        // The small allowance absorbs rounding differences between renderers; the check against
        // the plain crate uses a wider one, 8, so rounding alone cannot pass for an effect.
        EXPECT_TRUE(QNTest::ImagesMatch(frame, expected, 2, name));
        // Against a plain crate: the effect shows.
        EXPECT_FALSE(QNTest::ImagesMatch(frame, Plain(), 8, std::string(name) + "VersusPlain"));
    }

    // Same base texture, pose and background as the crate under test, so only the effect can make
    // the two differ.
    Image Plain() { return scene.Picture(Crate(scene.Material(base)), Background); }

    Scene scene;
    RwTexture* base = nullptr;
    std::vector<RwTexture*> textures;
};

TEST_F(MatFXD3D9OpenGl, SphereMappedCrate) {
    RpMaterial* material = scene.Material(base);
    RpMatFXMaterialSetEffectKind(material, rpMATFXEFFECTENVMAP);
    RpMatFXMaterialSetEnvTexture(material, Keep(TextureOf(QNTexture::Checks(16, 16, 2, 0xFFFFFF, 0x303030))));
    RpMatFXMaterialSetEnvCoefficient(material, 0.5f);
    ExpectGolden(Crate(material), "sphere");
}

TEST_F(MatFXD3D9OpenGl, CubeMappedCrate) {
    RwTexture* sky = Keep(SkyCube());
    ASSERT_NE(sky, nullptr);
    // Without this an ordinary raster could be drawn and the cube route would go untested.
    ASSERT_TRUE(RwD3D9RasterIsCubeMap(sky->raster));
    RpMaterial* material = scene.Material(base);
    RpMatFXMaterialSetEffectKind(material, rpMATFXEFFECTENVMAP);
    RpMatFXMaterialSetEnvTexture(material, sky);
    RpMatFXMaterialSetEnvCoefficient(material, 0.75f);
    ExpectGolden(Crate(material), "cube");
}

TEST_F(MatFXD3D9OpenGl, DualMultipliedCrate) {
    RpMaterial* material = scene.Material(base);
    RpMatFXMaterialSetEffectKind(material, rpMATFXEFFECTDUAL);
    RpMatFXMaterialSetDualTexture(material, Keep(TextureOf(QNTexture::Stripes(16, 16, 3, 0xFFFFFF, 0x404080))));
    // 9 and 1 multiply the two textures: white stripes keep the base, while 0x404080 takes a base
    // red of 208 down to 208 * 64 / 255, about 52, before lighting.
    RpMatFXMaterialSetDualBlendModes(material, 9, 1);
    ExpectGolden(Crate(material), "dual");
}

TEST_F(MatFXD3D9OpenGl, BumpMappedCrate) {
    RpMaterial* material = scene.Material(base);
    RpMatFXMaterialSetEffectKind(material, rpMATFXEFFECTBUMPMAP);
    RwTexture* heights = Keep(TextureOf(QNTexture::Stripes(16, 16, 2, 0xFFFFFF, 0x000000)));
    // The setter's result is checked because the remaining steps mean nothing without a bump
    // texture.
    ASSERT_NE(RpMatFXMaterialSetBumpTexture(material, heights), nullptr);
    RpMatFXMaterialSetBumpCoefficient(material, 3.0f);
    RpMatFXMaterialSetBumpFrame(material, scene.Frame(-4, 3, 1));
    ExpectGolden(Crate(material), "bump");
}

}  // namespace
