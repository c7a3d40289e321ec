// The OpenGL back end's particles at 1024 x 768: 20,000 point sprites against
// 20,000 camera-facing quads of 8 x 8 pixels (the frame goal is 30 a second on
// 2 cores), and the program cache's hit rate over a scene that switches
// sprites, texture matrices, generated co-ordinates and stage operations per draw.
#include "BenchDevice.h"

#include "platform/devices/d3d9/BackEnd.h"
#include "platform/devices/d3d9/recording/Device.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace {

using namespace D3D9;

constexpr int kParticles = 20000;
// The most vertices one indexed quad draw takes with 16-bit indices.
constexpr int kQuadsPerDraw = 16383;

// 16 bytes in the order of D3DFVF_XYZ | D3DFVF_DIFFUSE; the size is passed as the stride. Sprites
// carry no texture pair, because the point sprite state generates it.
struct SpriteVertex {
    float x, y, z;
    D3DCOLOR colour;
};

// 24 bytes in the order of the format set in DrawQuads: position, colour, texture pair.
struct QuadVertex {
    float x, y, z;
    D3DCOLOR colour;
    float u, v;
};

// SetRenderState takes a DWORD, so a float is passed by its bits and not converted: 1.0f becomes
// 0x3F800000.
DWORD Bits(float value) { return std::bit_cast<DWORD>(value); }

D3DMATRIX Identity() {
    D3DMATRIX m;
    for (int i = 0; i < 4; ++i) {
        m.m[i][i] = 1.0f;
    }
    return m;
}

// Where particle n lies in camera space: a grid over the screen at depth 20.
void Place(int n, float& x, float& y) {
    // 200 columns by 100 rows. At depth 20 the view reaches 20 / 0.75 to each side and 20 up and
    // down, and 0.95 leaves a margin. Particle 0 is at about (-25.3, -19), and particle 10,100,
    // column 100 of row 50, is at (0, 0).
    x = (float(n % 200) / 200.0f - 0.5f) * 2.0f * 20.0f / 0.75f * 0.95f;
    y = (float(n / 200) / 100.0f - 0.5f) * 2.0f * 20.0f * 0.95f;
}

// A device over the OpenGL back end at 1024 x 768 with a 16 x 16 particle
// texture, alpha blending and a camera looking along +z.
class ParticleScene {
public:
    // Sets the state that stays the same between frames. Without a device it stops early and
    // leaves the texture null, so callers must test Device() first.
    ParticleScene() {
        m_direct3D = CreateDirect3D(BackEnd::OpenGL, StartingProfile());
        m_device = CreateBenchDevice(*m_direct3D);
        if (!m_device) {
            return;
        }
        m_device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &m_texture, nullptr);
        D3DLOCKED_RECT locked;
        m_texture->LockRect(0, &locked, nullptr, 0);
        for (UINT y = 0; y < 16; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
            for (UINT x = 0; x < 16; ++x) {
                const int dx = int(x) - 8, dy = int(y) - 8;
                // A disc about texel (8, 8) with a radius of just under 7.5: at (15, 8) the sum is
                // 49 and the texel is three quarters opaque, at (0, 8) it is 64 and the texel is
                // clear. Both are white, so only the alpha shapes the particle.
                row[x] = dx * dx + dy * dy < 56 ? 0xC0FFFFFF : 0x00FFFFFF;
            }
        }
        m_texture->UnlockRect(0);
        const D3DMATRIX identity = Identity();
        D3DMATRIX projection;
        // Maps depths 1 to 100 onto 0 to 1 with a 90 degree vertical view. Place and DrawQuads
        // divide by the same 0.75 to get camera units, so the three must change together.
        projection.m[0][0] = 0.75f;
        projection.m[1][1] = 1.0f;
        projection.m[2][2] = 100.0f / 99.0f;
        projection.m[2][3] = 1.0f;
        projection.m[3][2] = -100.0f / 99.0f;
        m_device->SetTransform(D3DTS_WORLD, &identity);
        m_device->SetTransform(D3DTS_VIEW, &identity);
        m_device->SetTransform(D3DTS_PROJECTION, &projection);
        // With lighting off, the colour in each vertex is used as the diffuse colour.
        m_device->SetRenderState(D3DRS_LIGHTING, 0);
        // Blended particles leave the depth buffer alone, so one drawn earlier cannot hide a later
        // one.
        m_device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
        m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        m_device->SetTexture(0, m_texture);
        // Texture times vertex colour, for colour and alpha alike. The first arguments are not set
        // and keep their default, the texture.
        m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        m_device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        m_device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    }
    ~ParticleScene() {
        if (m_device) {
            // The stage is cleared before the texture is released. A null device means that no
            // texture was made either.
            m_device->SetTexture(0, nullptr);
            m_texture->Release();
            m_device->Release();
        }
        m_direct3D->Release();
    }

    IDirect3DDevice9* Device() { return m_device; }
    CDevice& Recording() { return *RecordingDevice(m_device); }

    // Opens a frame that EndFrame must close; the draw methods belong between the two.
    void BeginFrame() {
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.0f, 0);
        m_device->BeginScene();
    }
    void EndFrame() {
        m_device->EndScene();
        m_device->Present(nullptr, nullptr, nullptr, nullptr);
        // Cleared with each frame, so the log does not grow with the number of iterations.
        Recording().Log().Clear();
    }

    // Sprites 8 pixels wide at depth 20 (viewport height 768 x size x sqrt(1 / (C d^2)) with C = 1).
    void DrawSprites() {
        // Allocates on the first call only. Later frames overwrite the same storage, though the
        // positions and colours are worked out again.
        m_sprites.resize(kParticles);
        for (int n = 0; n < kParticles; ++n) {
            Place(n, m_sprites[n].x, m_sprites[n].y);
            m_sprites[n].z = 20.0f;
            // The multiplication wraps at 32 bits and the shift keeps the top 24 as the colour,
            // under full alpha: n = 1 gives 0xFF9E3779.
            m_sprites[n].colour = 0xFF000000u | (uint32_t(n) * 2654435761u >> 8);
        }
        m_device->SetRenderState(D3DRS_POINTSPRITEENABLE, 1);
        m_device->SetRenderState(D3DRS_POINTSCALEENABLE, 1);
        // The size is about 0.208. By the formula above, 768 x 0.208 = 160, and 160 x sqrt(1 /
        // 400) = 8 pixels.
        m_device->SetRenderState(D3DRS_POINTSIZE, Bits(8.0f * 20.0f / 768.0f));
        m_device->SetRenderState(D3DRS_POINTSIZE_MIN, Bits(0.0f));
        // With A and B at zero only the squared distance counts, so the size falls in proportion
        // to the distance.
        m_device->SetRenderState(D3DRS_POINTSCALE_A, Bits(0.0f));
        m_device->SetRenderState(D3DRS_POINTSCALE_B, Bits(0.0f));
        m_device->SetRenderState(D3DRS_POINTSCALE_C, Bits(1.0f));
        m_device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        m_device->DrawPrimitiveUP(D3DPT_POINTLIST, kParticles, m_sprites.data(), sizeof(SpriteVertex));
        // Both switches are turned off again, so the sprite settings do not carry over to the next
        // draw.
        m_device->SetRenderState(D3DRS_POINTSPRITEENABLE, 0);
        m_device->SetRenderState(D3DRS_POINTSCALEENABLE, 0);
    }

    // Quads of 8 x 8 pixels built each frame, drawn indexed in batches of the 16-bit index range.
    void DrawQuads() {
        // Built on the first call and then kept. The same list serves each batch, because its
        // indices count from the start of the batch's own vertices.
        if (m_quadIndices.empty()) {
            MakeQuadIndices();
        }
        // Half of 8 pixels in camera units at depth 20.
        const float halfX = 4.0f / 512.0f * 20.0f / 0.75f, halfY = 4.0f / 384.0f * 20.0f;
        m_quads.resize(size_t(kParticles) * 4);
        for (int n = 0; n < kParticles; ++n) {
            float x = 0.0f, y = 0.0f;
            Place(n, x, y);
            // The same formula as in DrawSprites, so both benchmarks draw particles of the same
            // colours.
            const D3DCOLOR colour = 0xFF000000u | (uint32_t(n) * 2654435761u >> 8);
            QuadVertex* v = &m_quads[size_t(n) * 4];
            // Corners run top left, top right, bottom left, bottom right, which MakeQuadIndices
            // relies on. The texture's v grows downwards while y grows upwards. Both half sizes
            // come to about 0.208 camera units.
            v[0] = {x - halfX, y + halfY, 20.0f, colour, 0.0f, 0.0f};
            v[1] = {x + halfX, y + halfY, 20.0f, colour, 1.0f, 0.0f};
            v[2] = {x - halfX, y - halfY, 20.0f, colour, 0.0f, 1.0f};
            v[3] = {x + halfX, y - halfY, 20.0f, colour, 1.0f, 1.0f};
        }
        m_device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        for (int first = 0; first < kParticles; first += kQuadsPerDraw) {
            // 20,000 quads take two draws, one of 16,383 and one of the remaining 3,617.
            const int quads = std::min(kQuadsPerDraw, kParticles - first);
            // The vertex pointer moves on with each batch and the indices start again at 0. The
            // shorter last batch uses just the front of the index list.
            m_device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(quads * 4), UINT(quads * 2),
                                             m_quadIndices.data(), D3DFMT_INDEX16, &m_quads[size_t(first) * 4],
                                             sizeof(QuadVertex));
        }
    }

private:
    void MakeQuadIndices() {
        for (int q = 0; q < kQuadsPerDraw; ++q) {
            // The last quad starts at 16,382 x 4 = 65,528 and its highest index is 65,531, so the
            // cast to 16 bits loses nothing.
            const auto base = uint16_t(q * 4);
            // Two triangles that share the edge from corner 1 to corner 2. Both run clockwise on
            // screen, as the default culling needs.
            for (uint16_t i : {0, 1, 2, 2, 1, 3}) {
                m_quadIndices.push_back(uint16_t(base + i));
            }
        }
    }

    IDirect3D9* m_direct3D = nullptr;
    IDirect3DDevice9* m_device = nullptr;
    IDirect3DTexture9* m_texture = nullptr;
    // Indices for one full batch, 16,383 x 6 = 98,298 entries; empty until DrawQuads is first
    // called.
    std::vector<uint16_t> m_quadIndices;
    std::vector<SpriteVertex> m_sprites;
    std::vector<QuadVertex> m_quads;
};

// Call it after the timed loop, with the statistics taken just before that loop; the counters come
// from the difference and leave the first frame out.
void Report(benchmark::State& state, ParticleScene& scene, const RendererStats& before) {
    const RendererStats after = scene.Recording().Renderer()->Stats();
    const double frames = double(state.iterations());
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["draws_per_frame"] = double(after.draws - before.draws) / frames;
    // Each lookup is counted as a hit or as a build, so the sum of both increases is the divisor.
    // When there were none, the rate is reported as 0.
    const double lookups = double(after.programHits - before.programHits + after.programsBuilt - before.programsBuilt);
    state.counters["program_hit_rate"] = lookups > 0 ? double(after.programHits - before.programHits) / lookups : 0.0;
}

// Frames of 20,000 point sprites of 8 x 8 pixels, rebuilt every frame.
void BM_PointSpriteFrame(benchmark::State& state) {
    ParticleScene scene;
    if (!scene.Device()) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    // The first frame builds the program and uploads the texture.
    scene.BeginFrame();
    scene.DrawSprites();
    scene.EndFrame();
    const RendererStats before = scene.Recording().Renderer()->Stats();
    for (auto _ : state) {
        scene.BeginFrame();
        scene.DrawSprites();
        scene.EndFrame();
    }
    Report(state, scene, before);
}
BENCHMARK(BM_PointSpriteFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// Frames of the same 20,000 particles as quads of 8 x 8 pixels, rebuilt every frame.
void BM_ParticleQuadFrame(benchmark::State& state) {
    ParticleScene scene;
    if (!scene.Device()) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    // The first frame builds the program and uploads the texture.
    scene.BeginFrame();
    scene.DrawQuads();
    scene.EndFrame();
    const RendererStats before = scene.Recording().Renderer()->Stats();
    for (auto _ : state) {
        scene.BeginFrame();
        scene.DrawQuads();
        scene.EndFrame();
    }
    Report(state, scene, before);
}
BENCHMARK(BM_ParticleQuadFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// Frames of 400 small draws, each switching sprites, texture matrices, sphere
// and reflection co-ordinates and the stage operation: the cache's hit rate.
void BM_SwitchedStateFrame(benchmark::State& state) {
    ParticleScene scene;
    if (!scene.Device()) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    // The reference is taken only after the null test above.
    IDirect3DDevice9& device = *scene.Device();
    // The operations repeat every 5 draws, the co-ordinates every 3 and the choice of sprite or
    // quad every 4. The pattern therefore comes round after 60 draws, and the 400 draws of a frame
    // hold at most 60 different combinations.
    const DWORD ops[] = {D3DTOP_MODULATE, D3DTOP_MODULATE2X, D3DTOP_ADD, D3DTOP_MULTIPLYADD,
                         D3DTOP_BLENDTEXTUREALPHA};
    const DWORD coords[] = {0, D3DTSS_TCI_CAMERASPACENORMAL, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR};
    struct NormalVertex {
        // Position, normal and texture pair, 32 bytes, in the order of the format set for the
        // quad. The generated co-ordinates need the normal.
        float x, y, z, nx, ny, nz, u, v;
    };
    // In strip order: top left, top right, bottom left, bottom right, with normals facing the
    // camera.
    std::vector<NormalVertex> quad = {{-1, 1, 20, 0, 0, -1, 0, 0},
                                      {1, 1, 20, 0, 0, -1, 1, 0},
                                      {-1, -1, 20, 0, 0, -1, 0, 1},
                                      {1, -1, 20, 0, 0, -1, 1, 1}};
    const SpriteVertex sprites[4] = {{-2, 0, 20, 0xFFFFFFFF}, {2, 0, 20, 0xFFFFFFFF}, {0, 2, 20, 0xFFFFFFFF},
                                     {0, -2, 20, 0xFFFFFFFF}};
    D3DMATRIX shift = Identity();
    // Two-component texture co-ordinates are extended with a 1 in third place, so the third row
    // works as a shift: u = 0.25 becomes 0.75.
    shift.m[2][0] = 0.5f;
    device.SetTransform(D3DTS_TEXTURE0, &shift);
    const auto frame = [&]() {
        scene.BeginFrame();
        for (int n = 0; n < 400; ++n) {
            device.SetTextureStageState(0, D3DTSS_COLOROP, ops[n % 5]);
            device.SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, coords[n % 3]);
            // The texture matrix is on for odd draws. Sprites fall on multiples of 4, so they are
            // drawn with it off.
            device.SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, n % 2 ? D3DTTFF_COUNT2 : D3DTTFF_DISABLE);
            // Every fourth draw is a set of four sprites: 100 of the 400, with 300 quads between
            // them.
            if (n % 4 == 0) {
                device.SetRenderState(D3DRS_POINTSPRITEENABLE, 1);
                device.SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
                device.DrawPrimitiveUP(D3DPT_POINTLIST, 4, sprites, sizeof(SpriteVertex));
                // Restored at once, as the quads that follow do not set this state themselves.
                device.SetRenderState(D3DRS_POINTSPRITEENABLE, 0);
            } else {
                device.SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
                device.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad.data(), sizeof(NormalVertex));
            }
        }
        scene.EndFrame();
    };
    // The first frame builds the programs; the measured ones find them.
    frame();
    const RendererStats before = scene.Recording().Renderer()->Stats();
    for (auto _ : state) {
        frame();
    }
    // Report reads the statistics itself. They are read again below because its snapshot is not
    // returned.
    Report(state, scene, before);
    const RendererStats after = scene.Recording().Renderer()->Stats();
    // The total since the device was made, not a difference: it includes the programs of the first
    // frame, which Report leaves out.
    state.counters["programs"] = double(after.programsBuilt);
}
BENCHMARK(BM_SwitchedStateFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
