// The device layer's throughput: frames of textured 2D quads at 1024 x 768,
// draw calls per second and texture uploads, on both back ends.
#include "BenchDevice.h"

#include "platform/devices/d3d9/BackEnd.h"
#include "platform/devices/d3d9/recording/Device.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

using namespace D3D9;

// The layout must match kFVF field for field, in Direct3D's fixed order: position with rhw,
// diffuse colour, one texture coordinate pair. That is 16 + 4 + 8 = 28 bytes, the stride DrawQuad
// passes.
struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};
constexpr DWORD kFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// A device with a 1024 x 768 back buffer and a 64 x 64 texture bound at stage 0.
class Scene {
public:
    // If no device can be made, the constructor stops with m_device and m_texture null, so callers
    // must check Device() before they draw.
    explicit Scene(BackEnd backEnd) {
        m_direct3D = CreateDirect3D(backEnd, StartingProfile());
        m_device = CreateBenchDevice(*m_direct3D);
        if (!m_device) {
            return;
        }
        m_device->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &m_texture, nullptr);
        D3DLOCKED_RECT locked;
        m_texture->LockRect(0, &locked, nullptr, 0);
        for (int y = 0; y < 64; ++y) {
            // Rows are found through Pitch, in bytes, because a locked row may be longer than its
            // 64 * 4 bytes of pixels.
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
            for (int x = 0; x < 64; ++x) {
                // Bit 3 of x ^ y makes a checkerboard of 8-pixel squares: (0, 0) gives 0 and blue,
                // (8, 0) gives 8 and white, (8, 8) gives 0 and blue again.
                row[x] = ((x ^ y) & 8) ? 0xFFFFFFFF : 0xFF4080C0;
            }
        }
        m_texture->UnlockRect(0);
        m_device->SetTexture(0, m_texture);
        m_device->SetFVF(kFVF);
        m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        // Without a depth test, overlapping quads all reach the blending stage, in the order
        // drawn.
        m_device->SetRenderState(D3DRS_ZENABLE, 0);
        m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    }
    ~Scene() {
        if (m_device) {
            // Unbinding first drops the device's hold on the texture; then the objects are
            // released in the reverse order of their making.
            m_device->SetTexture(0, nullptr);
            m_texture->Release();
            m_device->Release();
        }
        m_direct3D->Release();
    }

    IDirect3DDevice9* Device() { return m_device; }
    CDevice& Recording() { return *RecordingDevice(m_device); }

    // One textured quad of the given size at the n-th place of a grid over the screen.
    void DrawQuad(int n, float size) {
        // The place depends on n alone, so every run draws the same picture. As 37 and 1000 share
        // no factor, n from 0 to 999 takes each x once: 27 gives 999, 28 gives 36. Quads near the
        // right or bottom edge may reach past the screen.
        const float x = float((n * 37) % 1000);
        const float y = float((n * 53) % 740);
        // The product is unsigned and wraps; its low 24 bits are the colour under a fixed alpha
        // byte of C0. For n = 1 it is 9E3779B1, giving C03779B1.
        const D3DCOLOR colour = 0xC0000000u | D3DCOLOR(n * 2654435761u & 0xFFFFFF);
        // Strip order: top left, top right, bottom left, bottom right, so four vertices make the
        // two triangles.
        const Vertex quad[4] = {{x, y, 0, 1, colour, 0, 0},
                                {x + size, y, 0, 1, colour, 1, 0},
                                {x, y + size, 0, 1, colour, 0, 1},
                                {x + size, y + size, 0, 1, colour, 1, 1}};
        m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
    }

private:
    IDirect3D9* m_direct3D = nullptr;
    IDirect3DDevice9* m_device = nullptr;
    IDirect3DTexture9* m_texture = nullptr;
};

BackEnd BackEndOf(const benchmark::State& state) { return state.range(0) ? BackEnd::OpenGL : BackEnd::Recording; }

// A clear and 1,000 textured 32 x 32 quads, one draw each, presented.
void BM_QuadFrame(benchmark::State& state) {
    Scene scene(BackEndOf(state));
    if (!scene.Device()) {
        state.SkipWithError("no device");
        return;
    }
    for (auto _ : state) {
        scene.Device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0);
        scene.Device()->BeginScene();
        for (int n = 0; n < 1000; ++n) {
            scene.DrawQuad(n, 32.0f);
        }
        scene.Device()->EndScene();
        scene.Device()->Present(nullptr, nullptr, nullptr, nullptr);
        // The recording is emptied after each frame, on either back end, so that it does not grow
        // with the number of iterations.
        scene.Recording().Log().Clear();
    }
    // kIsRate divides by the elapsed time, which UseRealTime makes wall-clock time: 200 frames in
    // 2 s read as 100.
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_QuadFrame)->ArgName("opengl")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Draw calls of 4 x 4 quads; a frame of 1,000 is presented per iteration.
void BM_DrawCalls(benchmark::State& state) {
    Scene scene(BackEndOf(state));
    if (!scene.Device()) {
        state.SkipWithError("no device");
        return;
    }
    for (auto _ : state) {
        scene.Device()->BeginScene();
        for (int n = 0; n < 1000; ++n) {
            scene.DrawQuad(n, 4.0f);
        }
        scene.Device()->EndScene();
        scene.Device()->Present(nullptr, nullptr, nullptr, nullptr);
        scene.Recording().Log().Clear();
    }
    state.counters["draws"] = benchmark::Counter(double(state.iterations()) * 1000, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawCalls)->ArgName("opengl")->Arg(0)->Arg(1)->UseRealTime();

// Lock, write and unlock of a 1024 x 1024 A8R8G8B8 texture; on OpenGL one
// small draw with it and the present carry the upload to the renderer.
void BM_TextureUpload(benchmark::State& state) {
    Scene scene(BackEndOf(state));
    if (!scene.Device()) {
        state.SkipWithError("no device");
        return;
    }
    IDirect3DTexture9* texture = nullptr;
    scene.Device()->CreateTexture(1024, 1024, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
    // Takes the place of the scene's own texture at stage 0, so DrawQuad samples this one.
    scene.Device()->SetTexture(0, texture);
    std::vector<uint32_t> source(1024, 0xFF336699);
    uint32_t frame = 0;
    for (auto _ : state) {
        D3DLOCKED_RECT locked;
        texture->LockRect(0, &locked, nullptr, 0);
        // A new first pixel, copied into every row, makes each frame's contents differ from the
        // last.
        source[0] = frame++;
        for (int y = 0; y < 1024; ++y) {
            // 4096 is one row, 1024 pixels of 4 bytes; the destination steps by Pitch.
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, source.data(), 4096);
        }
        texture->UnlockRect(0);
        scene.Device()->BeginScene();
        // A 2 x 2 quad uses the texture while adding little drawing to the 4 MB upload.
        scene.DrawQuad(0, 2.0f);
        scene.Device()->EndScene();
        scene.Device()->Present(nullptr, nullptr, nullptr, nullptr);
        scene.Recording().Log().Clear();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 1024 * 1024 * 4);
    // Unbound and released here, while the device still exists; scene's destructor releases that
    // afterwards.
    scene.Device()->SetTexture(0, nullptr);
    texture->Release();
}
BENCHMARK(BM_TextureUpload)->ArgName("opengl")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
