// One GUI frame on the OpenGL device through EGL at 1024 x 768: 1,000
// textured material quads and 100 lines of text in the default font, between
// the camera's begin and end of update and the present. Figures: frames per
// second (the target is 60 on two cores, measured under taskset -c 0,1) and
// the device's draw calls per frame (one per quad, one per word of a wide font).
#include "core/FileSystemMgr.h"
#include "gui/engine/Engine.h"
#include "gui/engine/FontManager.h"
#include "gui/engine/Material.h"
#include "gui/engine/Rectangle.h"
#include "gui/engine/Renderer.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/devices/d3d9/recording/Device.h"
#include "render/core/RwCamera.h"
#include "render/core/RwImage.h"
#include "render/core/RwMemory.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/world/images/RtBMPImage.h"
#include "support/OpenGlScreen.h"
#include "tests/gui/engine/MemoryMount.h"
#include "tools/assetc/FontStep.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Times a whole GUI frame, from clearing the camera to presenting it, with its font and texture
// built in memory. The scene has to start first: it mounts the generated files, opens the screen
// and creates the GUI engine, which sets the camera and font id that frames then use. One frame
// runs untimed before the loop and its draw calls are discarded. The draw count is read once after
// the loop, so it covers the timed frames alone.
constexpr int Width = 1024;
constexpr int Height = 768;
constexpr int Quads = 1000;
constexpr int TextLines = 100;
constexpr const char* FontFile = "data\\menu\\fonts\\verdana10.met";

// Builds a 16 x 16, 24-bit BMP byte by byte: 54 bytes of headers, then 16 rows of 48 bytes. BMP
// rows must be multiples of four bytes and 48 is one, so no padding is written. The file size
// comes to 54 + 768 = 822.
std::string Checker() {
    const uint32_t rowBytes = 16 * 3;
    std::string bmp = "BM";
    // Writes the low byte first, as BMP requires, whatever the host's byte order: 822 (0x336)
    // becomes 36 03 00 00.
    const auto put32 = [&bmp](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bmp += char((v >> (8 * i)) & 0xFF);
    };
    put32(54 + rowBytes * 16);
    put32(0);
    put32(54);
    put32(40);
    put32(16);
    put32(16);
    // Two 16-bit fields, one plane and 24 bits per pixel. The braces keep the zero bytes, at which
    // a plain string literal would be cut short.
    bmp += std::string{1, 0, 24, 0};
    for (int i = 0; i < 6; ++i)
        put32(0);
    // Squares are 4 pixels wide: x = 5, y = 0 gives 1 + 0, an odd sum, so the pixel is coloured.
    // BMP stores blue, green, red, which makes that colour red 160, green 90, blue 60.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            bmp += ((x / 4 + y / 4) % 2) ? std::string{char(60), char(90), char(160)} : std::string(3, char(220));
    return bmp;
}

// The GUI engine over the OpenGL device, with the default font (the sample
// glyphs, drawn by the asset tool) and a GUI texture in memory.
class CGuiScene {
public:
    bool Start() {
        QNTools::CPixelGlyphs glyphs;
        std::string error;
        std::ifstream source(QN_GLYPH_SOURCE, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(source), std::istreambuf_iterator<char>()};
        if (!QNTools::ParsePixelGlyphs(text, glyphs, error))
            return false;
        for (const QNTools::CFontFile& file : QNTools::WriteBitmapFont(glyphs, "verdana10", error))
            m_files.files["data\\menu\\fonts\\" + file.first] = file.second;
        m_files.files["graphics\\textures\\gui\\checks.bmp"] = Checker();

        if (!m_screen.Start("GuiBench", Width, Height))
            return false;
        RwImageRegisterImageFormat("bmp", RtBMPImageRead, RtBMPImageWrite);
        camera = m_screen.Camera();
        EGUIX::CEngine::Create(camera, nullptr, "", "en");
        font = EGUIX::GetResourceID(EGUIX::CFontManager::GetInstance(), FontFile);
        return EGUIX::GetRenderer() && EGUIX::CFontManager::GetInstance()->GetFont(font);
    }

    // The body runs before the members are destroyed, so the GUI engine goes while the screen and
    // the files in memory still exist.
    ~CGuiScene() {
        EGUIX::CEngine::Destroy();
    }

    void Frame(const EGUIX::CMaterial& material) {
        RwRGBA background{24, 24, 40, 255};
        RwCameraBeginUpdate(camera);
        RwCameraClear(camera, &background, RwCameraClearImage | RwCameraClearZ);
        EGUIX::CRenderer* renderer = EGUIX::GetRenderer();
        renderer->BeginFrame();
        // 40 columns by 25 rows. The last quad, i = 999, starts at (975, 720) and ends at (999,
        // 748), so every quad lies inside the 1024 x 768 screen.
        for (int i = 0; i < Quads; ++i)
            renderer->RenderMaterial(material, true, EGUIX::CRectangle(float(i % 40) * 25, float(i / 40) * 30, 24, 28));
        const EGUIX::CColor white;
        for (int i = 0; i < TextLines; ++i)
            renderer->RenderText("Line of text @color:255,220,120 with colour", font, true, float(i % 4) * 256,
                                 float(i / 4) * 30, 0, &white, nullptr, 0);
        renderer->EndFrame();
        RwCameraEndUpdate(camera);
        RwCameraShowRaster(camera, nullptr, 0);
    }

    uint64_t TakeDrawCount() {
        D3D9::CCallLog& log = D3D9::RecordingDevice(RwD3D9GetDevice())->Log();
        const uint64_t draws = log.CountOf(D3D9::Call::DrawIndexedPrimitive) + log.CountOf(D3D9::Call::DrawPrimitive);
        log.Clear();
        return draws;
    }

    RwCamera* camera = nullptr;
    uint32_t font = 0;

private:
    GuiTest::CMemoryFiles m_files;
    BenchSupport::COpenGlScreen m_screen;
};

void BM_GuiFrame(benchmark::State& state) {
    // The final 0 leaves a driver already set in the environment in force. It has to come before
    // Start, which opens the screen.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    CGuiScene scene;
    if (!scene.Start()) {
        state.SkipWithError("no OpenGL 4.5 through EGL, or the GUI did not start");
        return;
    }
    // Declared after the scene, so it is destroyed before the scene's destructor takes the GUI
    // engine down.
    const EGUIX::CMaterial material("data\\graphics\\textures\\gui\\checks.png", 0, 0, 1, 1, 255, 255, 255, 220);
    scene.Frame(material);
    scene.TakeDrawCount();
    for (auto _ : state)
        scene.Frame(material);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draws_per_frame"] = double(scene.TakeDrawCount()) / double(state.iterations());
}
BENCHMARK(BM_GuiFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
