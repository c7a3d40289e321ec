// Text on the recording back end: a string of 1,000 glyphs of one texture
// drawn once per frame with a graded brush: time per frame, allocations per
// frame once warm (0) and the draw calls per frame (one per 64 glyphs, 16).
#include "BenchWindow.h"
#include "CountingEngineMemory.h"
#include "support/AllocationCounter.h"
#include "platform/devices/d3d9/AdapterProfile.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/devices/d3d9/recording/Device.h"
#include "platform/os/win32/Window.h"
#include "render/core/RwCamera.h"
#include "render/core/RwEngine.h"
#include "render/core/RwFrame.h"
#include "render/core/RwRaster.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/world/toolkit2d/Rt2D.h"
#include "render/world/toolkit2d/Rt2DBrush.h"
#include "render/world/toolkit2d/Rt2DFont.h"
#include "render/world/toolkit2d/Rt2DFontShow.h"
#include "support/BenchEngineStop.h"
#include "tests/render/CameraTeardown.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int Width = 1024;
constexpr int Height = 768;
constexpr int Glyphs = 1000;

// The engine on the recording device, the toolkit open on a camera and a
// font of the 95 printable characters on one 256 x 128 texture.
class TextScene {
public:
    bool Start() {
        m_window = RenderBench::CreateBenchWindow(Width, Height);
        // Set before the engine opens, because the driver creates its Direct3D object through this
        // function.
        RwD3D9SetDirect3DCreate(RenderBench::CreateRecordingDirect3D);
        RwEngineSetDriver(RwD3D9System, RwD3D9RasterPluginAttach);
        RwEngineOpenParams params{m_window};
        m_started = RwEngineInit(RenderBench::CountingMemory(), 0, 0) && RwEngineOpen(&params) && RwEngineStart();
        if (!m_started)
            return false;
        camera = RwCameraCreate();
        RwCameraSetFrame(camera, RwFrameCreate());
        camera->frameBuffer = RwRasterCreate(Width, Height, 0, rwRASTERTYPECAMERA);
        // The ratio 0.5 to 0.375 is 4:3, the same as 1024 x 768, so glyphs are not stretched.
        const RwV2d window{0.5f, 0.375f};
        RwCameraSetViewWindow(camera, &window);
        if (!camera->frameBuffer || !Rt2DOpen(camera))
            return false;
        // From here on the destructor must close the toolkit, even if a later step of Start fails.
        m_opened = true;
        brush = Rt2DBrushCreate();
        const RwRGBA c0{255, 0, 0, 255}, c1{0, 0, 255, 255}, c2{0, 255, 255, 255}, c3{255, 255, 0, 255};
        Rt2DBrushSetRGBA(brush, &c0, &c1, &c2, &c3);
        font = Rt2DFontCreate();
        texture = RwTextureCreate(RwRasterCreate(256, 128, 32, rwRASTERTYPETEXTURE));
        if (!brush || !font || !texture)
            return false;
        font->kind = Rt2DFontKindBitmap;
        font->height = 18;
        // Codes 32 to 126 take the glyph indices 0 to 94.
        for (int code = 32; code < 127; ++code) {
            const int index = code - 32;
            Rt2DGlyph* glyph = Rt2DFontNewGlyph(font, index);
            if (!glyph || !Rt2DFontRecordCode(font, uint32_t(code), index))
                return false;
            // Widths are fractions of the font height: 12 pixels of 18.
            glyph->advance = 12.0f / 18.0f;
            glyph->texture = texture;
            // Glyphs of 12 x 18 pixels sit in cells of 13 x 19, 19 to a row, so the five rows take
            // 247 x 95 pixels of the texture. Code 65 has index 33, which is column 14 of row 1:
            // its left edge is at 182 / 256 and its top at 19 / 128.
            glyph->leftU = float(index % 19) * 13.0f / 256.0f;
            glyph->rightU = glyph->leftU + 12.0f / 256.0f;
            glyph->topV = float(index / 19) * 19.0f / 128.0f;
            glyph->bottomV = glyph->topV + 18.0f / 128.0f;
            font->glyphCount = index + 1;
        }
        // Runs through codes 33 to 126 and leaves out the space at 32, so each of the 1,000
        // characters has a visible glyph.
        for (int i = 0; i < Glyphs; ++i)
            text += char(33 + i % 94);
        return true;
    }

    ~TextScene() {
        // The font and brush belong to the toolkit and go before it closes. The texture follows
        // the font whose glyphs point to it, and the engine stops last because every destroy call
        // before it needs it running.
        if (m_opened) {
            Rt2DFontDestroy(font);
            Rt2DBrushDestroy(brush);
            Rt2DClose();
        }
        if (texture)
            RwTextureDestroy(texture);
        QNTest::DestroyCameraAndBuffers(camera);
        BenchSupport::StopBenchEngine(m_started, m_window);
    }

    // One frame drawing the string; answers the draw calls it made.
    uint64_t Frame() {
        D3D9::CCallLog& log = D3D9::RecordingDevice(RwD3D9GetDevice())->Log();
        // Clearing each frame makes the counts below those of this frame alone and keeps the log
        // from growing over a long run.
        log.Clear();
        RwCameraBeginUpdate(camera);
        // Passed by a pointer the toolkit may write through, so it is set afresh each frame to
        // keep the text in the same place.
        RwV2d position{0.01f, 0.5f};
        Rt2DFontShow(font, text.c_str(), 0.001f, &position, brush);
        RwCameraEndUpdate(camera);
        return log.CountOf(D3D9::Call::DrawIndexedPrimitive) + log.CountOf(D3D9::Call::DrawPrimitive);
    }

    RwCamera* camera = nullptr;
    Rt2DBrush* brush = nullptr;
    Rt2DFont* font = nullptr;
    RwTexture* texture = nullptr;
    std::string text;

private:
    Win32::HWND m_window = nullptr;
    bool m_started = false;
    bool m_opened = false;
};

void BM_Draw1000Glyphs(benchmark::State& state) {
    TextScene scene;
    if (!scene.Start()) {
        state.SkipWithError("the engine or the toolkit did not start");
        return;
    }
    scene.Frame();  // the device's buffers grow once
    uint64_t draws = 0;
    // Both counts are read after the warm frame, so scene set-up and first growth are left out.
    const uint64_t news = AllocationCount();
    const uint64_t engineAllocations = RenderBench::EngineAllocations();
    for (auto _ : state)
        draws += scene.Frame();
    const double frames = double(state.iterations());
    // Adds operator new and the engine's own memory functions, since either could allocate while
    // text is drawn.
    state.counters["allocations_per_frame"] =
        double(AllocationCount() - news + RenderBench::EngineAllocations() - engineAllocations) / frames;
    state.counters["draws_per_frame"] = double(draws) / frames;
}
BENCHMARK(BM_Draw1000Glyphs)->Unit(benchmark::kMicrosecond);

}  // namespace
