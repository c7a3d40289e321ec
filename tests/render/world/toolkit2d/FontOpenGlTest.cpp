// Text drawn through a perspective camera on the OpenGL device: a line in
// each of the sample fonts (two bitmap fonts drawn by the asset tool, the
// hand-written outline font) against their golden frame.
#include "render/world/OpenGlWorld.h"

#include "platform/devices/d3d9/Types.h"

#include "render/core/RwCamera.h"
#include "render/core/RwEngine.h"
#include "render/core/RwRaster.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/world/toolkit2d/Rt2D.h"
#include "render/world/toolkit2d/Rt2DBrush.h"
#include "render/world/toolkit2d/Rt2DDevice.h"
#include "render/world/toolkit2d/Rt2DFont.h"
#include "render/world/toolkit2d/Rt2DFontMetrics.h"
#include "render/world/toolkit2d/Rt2DFontShow.h"
#include "support/Image.h"
#include "support/Paths.h"
#include "tools/assetc/FontStep.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace D3D9;
using QNTest::Image;

// Renders three lines of text on an OpenGL engine and holds the frame against a stored PNG. SetUp
// starts the engine, opens the 2D toolkit on a camera, builds two bitmap fonts in memory and reads
// a third from disk, each through an input that serves lines and textures. Draw relies on the
// fonts, brush and pixel steps that SetUp leaves in the fixture. The test first counts coloured
// pixels in bands of rows, so a blank frame fails even while the golden is being written, and then
// compares a repeat and the golden.
constexpr int32_t Width = 256;
constexpr int32_t Height = 192;  // square pixels under the 4:3 view window

// A file that cannot be opened gives an empty string and no error here. For an empty outline.met,
// ReadFont gets no first line and returns nullptr, which the check at the end of SetUp catches.
std::string SampleFontFile(const char* name) {
    std::ifstream file(QNTest::TestDataDir() / ".." / ".." / "data" / "menu" / "fonts" / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Copies the bytes because the offset need not be aligned for a 32-bit read. The caller must make
// sure that four bytes exist at the offset; ReadTexture does so with its size check.
uint32_t Read32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// The fonts' lines from memory and their textures from the asset tool's
// BMP pairs, the mask's red channel as alpha, as 8888 rasters.
class FontFiles : public Rt2DFontInput {
public:
    FontFiles(const std::vector<QNTools::CFontFile>& files, const std::string& met) : m_lines(met) {
        for (const QNTools::CFontFile& file : files)
            m_files[file.first] = file.second;
    }
    char* ReadLine(char* buffer, uint32_t size) override {
        std::string line;
        if (!std::getline(m_lines, line))
            return nullptr;
        // getline drops the newline, so it is put back, as fgets would deliver it. A line longer
        // than the buffer is cut at size - 1 characters and its rest is lost, since the stream has
        // already moved past it.
        line += '\n';
        std::snprintf(buffer, size, "%s", line.c_str());
        return buffer;
    }
    bool ReadTexture(const char* name, const char* mask, bool withPixels, Rt2DFontTexture& texture) override {
        const std::string& colour = m_files[name];
        // Without a mask name the mask is the texture's name with an m in front. An unknown name
        // creates an empty map entry, which the size check below turns into a failure.
        const std::string& alpha = m_files[mask ? mask : (std::string("m") + name).c_str()];
        // 54 bytes are the two BMP headers before the pixels. Equal sizes let one offset serve
        // both the colour and the mask file.
        if (colour.size() < 54 || alpha.size() != colour.size())
            return false;
        const auto width = int32_t(Read32(colour, 18));
        const auto height = int32_t(Read32(colour, 22));
        // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes
        // 16.
        const size_t rowBytes = (size_t(width) * 3 + 3) & ~size_t(3);
        m_pixels.assign(size_t(width * height) * 4, 0);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                // BMP stores the bottom row first, so y = 0 reads the last row of the file. Pixels
                // lie as blue, green, red, which is why the mask's red is at + 2.
                const size_t at = 54 + size_t(height - 1 - y) * rowBytes + size_t(x) * 3;
                uint8_t* p = &m_pixels[size_t(y * width + x) * 4];
                p[0] = uint8_t(colour[at]);
                p[1] = uint8_t(colour[at + 1]);
                p[2] = uint8_t(colour[at + 2]);
                p[3] = uint8_t(alpha[at + 2]);
            }
        RwRaster* raster = RwRasterCreate(width, height, 32, int32_t(rwRASTERTYPETEXTURE | rwRASTERFORMAT8888));
        uint8_t* bits = raster ? RwRasterLock(raster, 0, rwRASTERLOCKWRITE) : nullptr;
        // Copied row by row because the raster's stride may be wider than width * 4.
        for (int32_t y = 0; bits && y < height; ++y)
            std::memcpy(bits + y * raster->stride, &m_pixels[size_t(y * width) * 4], size_t(width) * 4);
        if (bits)
            RwRasterUnlock(raster);
        texture.texture = raster ? RwTextureCreate(raster) : nullptr;
        if (!texture.texture)
            return false;
        texture.texture->filterAddressing = 0x1101;  // nearest, wrapped
        texture.width = width;
        texture.height = height;
        if (withPixels) {
            // Points into this object's own buffer, so the pixels hold only until the next
            // ReadTexture call or the end of the input object.
            texture.pixels = m_pixels.data();
            texture.stride = width * 4;
        }
        return true;
    }
    // Asked with the search path in front of the name.
    bool FileExists(const char* name) override {
        const std::string path(name);
        // Without a backslash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name
        // is looked up.
        return m_files.count(path.substr(path.find_last_of('\\') + 1)) != 0;
    }

private:
    std::istringstream m_lines;
    std::map<std::string, std::string> m_files;
    std::vector<uint8_t> m_pixels;
};

Rt2DFont* ReadFont(const std::vector<QNTools::CFontFile>& files, const std::string& met) {
    FontFiles input(files, met);
    char first[256];
    Rt2DFont* font = Rt2DFontCreate();
    // The first line is read here and handed over separately; the metrics reader takes the
    // following lines from the same input, which lives only for this call.
    if (font && input.ReadLine(first, sizeof(first)) && Rt2DFontReadMetrics(font, first, input))
        return font;
    Rt2DFontDestroy(font);
    return nullptr;
}

// A 16-bit string of UTF-8 text.
std::vector<uint16_t> Wide(const std::string& text) {
    std::vector<uint16_t> out;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = uint8_t(text[i]);
        // Decodes two-byte sequences only, enough up to U+07FF: C3 84 gives (3 << 6) | 4 = 0xC4.
        // Other bytes pass through as they are.
        if (c >= 0xC0 && i + 1 < text.size())
            out.push_back(uint16_t(((c & 0x1F) << 6) | (uint8_t(text[++i]) & 0x3F)));
        else
            out.push_back(c);
    }
    out.push_back(0);
    return out;
}

class FontOpenGl : public testing::Test {
protected:
    void SetUp() override {
        if (!engine.Start(Width, Height, 1 << 18))
            GTEST_SKIP() << "no OpenGL 4.5 through EGL (Mesa llvmpipe)";
        camera = WorldTest::CreateSceneCamera(Width, Height);
        ASSERT_NE(camera, nullptr);
        ASSERT_EQ(Rt2DOpen(camera), 1);
        opened = true;
        ASSERT_EQ(Rt2DDeviceSetLayerDepth(1.0f), 1);
        // Read after the layer depth is set; Draw builds every position from this origin and these
        // steps, so its offsets count in pixels.
        ASSERT_EQ(Rt2DDeviceGetMetric(&origin, &xStep, &yStep), 1);
        ASSERT_NE(brush = Rt2DBrushCreate(), nullptr);
        const RwRGBA c0{255, 255, 255, 255}, c1{255, 160, 64, 255}, c2{64, 200, 255, 255}, c3{255, 255, 160, 255};
        Rt2DBrushSetRGBA(brush, &c0, &c1, &c2, &c3);
        // Half of the stroke is 0.75 pixel rows, so outline strokes come out 1.5 pixels wide.
        brush->halfWidth = 0.75f * yStep.y;

        QNTools::CPixelGlyphs glyphs;
        std::string error;
        ASSERT_TRUE(QNTools::ParsePixelGlyphs(SampleFontFile("src/PixelGlyphs.txt"), glyphs, error)) << error;
        const std::vector<QNTools::CFontFile> files = QNTools::WritePixelFonts(glyphs, "pixel", "pixelcells", error);
        ASSERT_FALSE(files.empty()) << error;
        for (const QNTools::CFontFile& file : files)
            if (file.first == "pixel.met" || file.first == "pixelcells.met")
                fonts.push_back(ReadFont(files, file.second));
        // Must come after the loop: Draw takes the outline font as fonts[2] and the two bitmap
        // fonts as 0 and 1, in the order of the written files.
        fonts.push_back(ReadFont(files, SampleFontFile("outline.met")));
        for (Rt2DFont* font : fonts)
            ASSERT_NE(font, nullptr);
    }

    // Also runs after a skip or a failed assertion in SetUp, hence the checks for what was never
    // made. The toolkit closes after the fonts and the brush are gone, and before its camera goes.
    void TearDown() override {
        for (Rt2DFont* font : fonts)
            Rt2DFontDestroy(font);
        if (brush)
            Rt2DBrushDestroy(brush);
        if (opened)
            Rt2DClose();
        if (camera)
            WorldTest::DestroySceneCamera(camera);
    }

    Image Draw() {
        RwRGBA background{24, 24, 40, 255};
        EXPECT_EQ(RwCameraBeginUpdate(camera), camera);
        EXPECT_TRUE(RwCameraClear(camera, &background, RwCameraClearImage | RwCameraClearZ));
        RwD3D9SetRenderStateCached(D3DRS_ZENABLE, 0);
        RwD3D9SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_NONE);
        g_rwEngineInstance->device.setRenderState(12, reinterpret_cast<void*>(uintptr_t(1)));  // vertex alpha
        g_rwEngineInstance->device.setRenderState(10, reinterpret_cast<void*>(uintptr_t(5)));  // source alpha
        g_rwEngineInstance->device.setRenderState(11, reinterpret_cast<void*>(uintptr_t(6)));  // 1 - source alpha
        const std::vector<uint16_t> pixelLine = Wide("Pixel 1234 \xC3\x84\xC3\xB6\xC3\xBC\xC3\x9F!");
        const std::vector<uint16_t> cellsLine = Wide("Cells: {x = y}");
        // Four pixels from the left and 150 rows up. The position is set anew for each line
        // because drawing a bitmap string moves it.
        RwV2d position{origin.x + 4 * xStep.x, origin.y + 150 * yStep.y};
        EXPECT_EQ(Rt2DFontShow(fonts[0], pixelLine.data(), Rt2DFontGetHeight(fonts[0]), &position, brush), fonts[0]);
        position = {origin.x + 4 * xStep.x, origin.y + 110 * yStep.y};
        EXPECT_EQ(Rt2DFontShow(fonts[1], cellsLine.data(), Rt2DFontGetHeight(fonts[1]), &position, brush), fonts[1]);
        position = {origin.x + 4 * xStep.x, origin.y + 70 * yStep.y};
        EXPECT_EQ(Rt2DFontShow(fonts[2], "OUTLINE 2.0", 24 * yStep.y, &position, brush), fonts[2]);
        EXPECT_EQ(RwCameraEndUpdate(camera), camera);
        EXPECT_NE(RwCameraShowRaster(camera, nullptr, 0), nullptr);
        return engine.PresentedFrame();
    }

    // How many pixels of the rows [bottom, top) (2D pixel rows from the view's bottom) differ from the background.
    static int32_t InkIn(const Image& frame, int32_t bottom, int32_t top) {
        int32_t ink = 0;
        for (int32_t row = bottom; row < top; ++row)
            for (uint32_t x = 0; x < frame.width; ++x)
                if (frame.At(x, uint32_t(Height - 1 - row))[0] > 60)
                    ++ink;
        return ink;
    }

    // As a member it outlives TearDown, so the camera and fonts are released while the engine
    // still exists.
    WorldTest::OpenGlEngine engine;
    RwCamera* camera = nullptr;
    bool opened = false;
    Rt2DBrush* brush = nullptr;
    std::vector<Rt2DFont*> fonts;
    RwV2d origin{}, xStep{}, yStep{};
};

TEST_F(FontOpenGl, ALineInEachSampleFontMatchesTheGoldenFrame) {
    const Image frame = Draw();
    ASSERT_EQ(frame.width, uint32_t(Width));
    ASSERT_EQ(frame.height, uint32_t(Height));
    // The band starts four rows below the line's position at 150, which leaves room for
    // descenders.
    EXPECT_GT(InkIn(frame, 146, 168), 200) << "the METRICS1 line";
    EXPECT_GT(InkIn(frame, 106, 128), 200) << "the METRICS2 line";
    EXPECT_GT(InkIn(frame, 68, 96), 100) << "the outline line";
    EXPECT_EQ(InkIn(frame, 172, Height), 0) << "nothing above the lines";

    // Drawing again with the same fonts and brush shows that the first pass left nothing behind
    // that changes the picture.
    const Image again = Draw();
    EXPECT_TRUE(QNTest::ImagesMatch(again, frame, 0, "FontLinesTwice"));
    const std::filesystem::path golden = QNTest::TestDataDir() / "render" / "world" / "toolkit2d_fonts.png";
    // A run with this variable set stores its own frame and still goes through the read and
    // comparison below.
    if (std::getenv("QN_WRITE_GOLDEN")) {
        std::filesystem::create_directories(golden.parent_path());
        ASSERT_TRUE(QNTest::WritePng(golden, frame));
    }
    Image expected;
    ASSERT_TRUE(QNTest::ReadPng(golden, expected)) << golden;
    EXPECT_TRUE(QNTest::ImagesMatch(frame, expected, 2, "FontLines"));
}

}  // namespace
