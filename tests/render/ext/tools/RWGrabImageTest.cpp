/*
 * Checks screen grabs end to end: a painted camera raster goes through the grabber and the gamma
 * ramp to an image writer chosen by the file name's extension. The fixture registers a real bitmap
 * writer, one that records its input in a global list and one that refuses, then paints a known
 * gradient. Tests compare the recorded or re-read pixels with the raster's own pixels, read back
 * through the engine. The file systems and formats must be registered before a grab, and the
 * constructor empties the global list so that tests do not see each other's writes.
 */
#include "../RecordingEngine.h"

#include "core/FileSystemMgr.h"
#include "core/Log.h"
#include "platform/devices/d3d9/D3D9.h"
#include "render/core/RwCamera.h"
#include "render/core/RwImage.h"
#include "render/core/RwRaster.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/ext/EngineFileSystem.h"
#include "render/ext/GammaRamp.h"
#include "render/ext/tools/RWGrabImage.h"
#include "render/world/fs/RtFSManager.h"
#include "render/world/images/RtBMPImage.h"
#include "support/TempDir.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using ERwTools::CRWGrabImage;

constexpr int32_t Width = 16;
constexpr int32_t Height = 8;

// What the "rec" writer was handed, and the "fail" writer that writes nothing.
struct SWritten {
    std::string name;
    std::vector<uint8_t> pixels;
};
// Global because an image writer is a plain function that gets only the image and the name, so it
// has no way to reach the fixture.
std::vector<SWritten> g_written;

// Copies row by row because the stride may exceed width * 4; the record then holds no padding and
// compares directly with RasterPixels(). A 16 x 8 grab gives 512 bytes. Returning the image
// signals success, null signals failure.
RwImage* RecordWrite(RwImage* image, const char* name) {
    SWritten written{name, {}};
    for (int32_t y = 0; y < image->height; ++y)
        written.pixels.insert(written.pixels.end(), image->pixels + y * image->stride,
                              image->pixels + y * image->stride + image->width * 4);
    g_written.push_back(written);
    return image;
}

RwImage* FailWrite(RwImage*, const char*) {
    return nullptr;
}

struct SImageDeleter {
    void operator()(RwImage* image) const { RwImageDestroy(image); }
};
using ImagePtr = std::unique_ptr<RwImage, SImageDeleter>;

// The grabber is given up through Release(), so the smart pointer must not call delete on it.
struct SGrabberDeleter {
    void operator()(CRWGrabImage* grabber) const { grabber->Release(); }
};
using GrabberPtr = std::unique_ptr<CRWGrabImage, SGrabberDeleter>;

class RWGrabImage : public RenderExtTest::RecordingEngine {
protected:
    RWGrabImage() {
        QN::InitLog((m_dir.Path() / "grab.log").c_str(), 0);
        g_written.clear();
        // Files are written through the game's engine file system.
        RtFSManagerOpen(RTFSMAN_UNLIMITED_NUM_FS);
        RtFileSystem* fileSystem = QNRw::CreateEngineFileSystem();
        RtFSManagerRegister(fileSystem);
        RtFSManagerSetDefaultFileSystem(fileSystem);
        // The first argument is the extension that selects the writer: "shot.rec" ends in
        // RecordWrite and "lost.fail" in FailWrite. Only "bmp" is used with a reader, to load the
        // written file again.
        RwImageRegisterImageFormat("bmp", RtBMPImageRead, RtBMPImageWrite);
        RwImageRegisterImageFormat("rec", nullptr, RecordWrite);
        RwImageRegisterImageFormat("fail", nullptr, FailWrite);
        m_camera = RwCameraCreate();
        m_camera->frameBuffer = RwRasterCreate(Width, Height, 0, rwRASTERTYPECAMERA);
        Paint(0);
    }

    ~RWGrabImage() override {
        // The raster goes first and the pointer is cleared, so that the camera is not destroyed
        // while it still refers to a freed raster.
        RwRasterDestroy(m_camera->frameBuffer);
        m_camera->frameBuffer = nullptr;
        RwCameraDestroy(m_camera);
        RtFSManagerClose();
        QN::CloseLogFile();
    }

    // A gradient over the frame buffer, every channel different, shifted by `seed`.
    void Paint(int seed) {
        // The assertions return from Paint only. A failure in the constructor's call is reported,
        // but the constructor itself runs on.
        ImagePtr image(RwImageCreate(Width, Height, 32));
        ASSERT_TRUE(RwImageAllocatePixels(image.get()));
        for (int32_t y = 0; y < Height; ++y)
            for (int32_t x = 0; x < Width; ++x) {
                uint8_t* pixel = image->pixels + y * image->stride + x * 4;
                // With seed 0 the pixel at x 5, y 2 is 80, 71, 180; with seed 3 it is 83, 74, 177.
                // For both seeds used here no channel leaves 0..255, so nothing wraps.
                pixel[0] = uint8_t(x * 16 + seed);
                pixel[1] = uint8_t(y * 32 + 7 + seed);
                pixel[2] = uint8_t(255 - x * 15 - seed);
                pixel[3] = 255;
            }
        ASSERT_TRUE(RwRasterSetFromImage(m_camera->frameBuffer, image.get()));
    }

    // The frame buffer as the engine reads it, rows without gaps.
    std::vector<uint8_t> RasterPixels() {
        // Reading the raster back, instead of repeating Paint's arithmetic, makes the expected
        // values include whatever the raster's own format does to the colours.
        ImagePtr image(RwImageCreate(Width, Height, 32));
        EXPECT_TRUE(RwImageAllocatePixels(image.get()));
        EXPECT_TRUE(RwImageSetFromRaster(image.get(), m_camera->frameBuffer));
        std::vector<uint8_t> pixels;
        for (int32_t y = 0; y < Height; ++y)
            pixels.insert(pixels.end(), image->pixels + y * image->stride,
                          image->pixels + y * image->stride + Width * 4);
        return pixels;
    }

    std::string Path(const char* name) const { return (m_dir.Path() / name).string(); }

    // Closes the log before reading it, then opens a second one so that logging can go on. Later
    // lines go to grab2.log, so a second call would not return them.
    std::string LogText() {
        QN::CloseLogFile();
        const std::string text = QNTest::ReadFile(m_dir.Path() / "grab.log");
        QN::InitLog((m_dir.Path() / "grab2.log").c_str(), 0);
        return text;
    }

    // Members are destroyed after the destructor's body, so the folder still exists when the log
    // in it is closed.
    QNTest::TempDir m_dir;
    QN::CFileSystemMgr m_files;
    RwCamera* m_camera = nullptr;
};

TEST_F(RWGrabImage, WithAnIdentityRampTheBitmapHoldsTheRastersColours) {
    const std::vector<uint8_t> raster = RasterPixels();
    GrabberPtr grabber(CRWGrabImage::Create());
    ASSERT_NE(grabber, nullptr);
    EXPECT_EQ(grabber->GetImage(), nullptr);
    // This writer creates a real file, so the name has to lead into the temporary folder. The
    // "rec" names are only recorded and need no path.
    const std::string path = Path("shot.bmp");
    grabber->GrabCamera(m_camera, path.c_str());

    ImagePtr written(RtBMPImageRead(path.c_str()));
    ASSERT_NE(written, nullptr);
    ASSERT_EQ(written->width, Width);
    ASSERT_EQ(written->height, Height);
    // The two buffers are indexed differently: the loaded bitmap by its own stride, the raster
    // copy by packed rows. Pixel x 3, y 2 starts at byte (2 * 16 + 3) * 4 = 140 in the copy. Alpha
    // is not compared.
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(written->pixels[y * written->stride + x * 4 + c], raster[(y * Width + x) * 4 + c])
                    << x << "," << y << " channel " << c;
}

TEST_F(RWGrabImage, WithTheStartUpRampEachChannelFollowsItsTableOver257) {
    QNRw::SetGammaRamp(1.0f, 1.2f, 1.25f, true);
    D3D9::D3DGAMMARAMP ramp;
    RwD3D9GetDevice()->GetGammaRamp(0, &ramp);
    ramp.green[10] = 0;  // the tables are read one by one
    ramp.blue[200] = 65535;
    // The device and the local copy must hold the same tables, because the expected values below
    // are computed from the local one.
    RwD3D9GetDevice()->SetGammaRamp(0, 0, &ramp);

    const std::vector<uint8_t> raster = RasterPixels();
    GrabberPtr grabber(CRWGrabImage::Create());
    grabber->GrabRaster(m_camera->frameBuffer, "shot.rec");
    ASSERT_EQ(g_written.size(), 1u);
    const std::vector<uint8_t>& pixels = g_written[0].pixels;
    ASSERT_EQ(pixels.size(), raster.size());
    const D3D9::WORD* tables[3] = {ramp.red, ramp.green, ramp.blue};
    bool changed = false;
    for (size_t i = 0; i < pixels.size(); ++i) {
        // Ramp entries have 16 bits and 257 * 255 = 65535, so dividing by 257 maps them to 0..255.
        // The division truncates: 51400 gives 200, 51399 gives 199. Every fourth byte is alpha and
        // passes unchanged.
        const uint8_t expected = i % 4 == 3 ? raster[i] : uint8_t(tables[i % 4][raster[i]] / 257);
        ASSERT_EQ(pixels[i], expected) << "byte " << i;
        changed |= pixels[i] != raster[i];
    }
    // Without this check an identity ramp would let the loop pass even if no table were applied.
    EXPECT_TRUE(changed);
}

TEST_F(RWGrabImage, ASecondGrabReplacesTheKeptImage) {
    GrabberPtr grabber(CRWGrabImage::Create());
    grabber->GrabCamera(m_camera, "first.rec");
    const RwImage* first = grabber->GetImage();
    ASSERT_NE(first, nullptr);
    // Shifts the gradient, so the two grabs must differ: the first pixel's formula goes from 0, 7,
    // 255 to 3, 10, 252.
    Paint(3);
    const std::vector<uint8_t> repainted = RasterPixels();
    grabber->GrabCamera(m_camera, "second.rec");
    ASSERT_NE(grabber->GetImage(), nullptr);
    ASSERT_EQ(g_written.size(), 2u);
    EXPECT_EQ(g_written[1].name, "second.rec");
    EXPECT_EQ(g_written[1].pixels, repainted);
    EXPECT_NE(g_written[0].pixels, g_written[1].pixels);
    const RwImage* kept = grabber->GetImage();
    // Compares the first row only, 64 bytes, which needs no stride.
    EXPECT_EQ(std::vector<uint8_t>(kept->pixels, kept->pixels + Width * 4), 
              std::vector<uint8_t>(repainted.begin(), repainted.begin() + Width * 4));
}

// Each call lacks one thing a grab needs. The names that are given end in "rec", so a write that
// slipped through would show up in the list, and the null image shows that nothing was kept
// either.
TEST_F(RWGrabImage, NoCameraFrameBufferOrNameWritesNothing) {
    GrabberPtr grabber(CRWGrabImage::Create());
    RwCamera* bare = RwCameraCreate();
    grabber->GrabCamera(bare, "bare.rec");
    RwCameraDestroy(bare);
    grabber->GrabCamera(nullptr, "none.rec");
    grabber->GrabCamera(m_camera, "");
    grabber->GrabCamera(m_camera, nullptr);
    grabber->GrabRaster(nullptr, "none.rec");
    grabber->GrabRaster(m_camera->frameBuffer, "");
    EXPECT_TRUE(g_written.empty());
    EXPECT_EQ(grabber->GetImage(), nullptr);
}

// Covers both ways a write can fail: a registered writer that returns null, and an extension that
// has no writer at all.
TEST_F(RWGrabImage, AWriterThatFailsIsLoggedWithTheFileName) {
    GrabberPtr grabber(CRWGrabImage::Create());
    grabber->GrabCamera(m_camera, "lost.fail");
    grabber->GrabCamera(m_camera, "unknown.xyz");  // no writer for the extension
    const std::string log = LogText();
    EXPECT_NE(log.find("\"lost.fail\" not written"), std::string::npos) << log;
    EXPECT_NE(log.find("\"unknown.xyz\" not written"), std::string::npos) << log;
}

}  // namespace
