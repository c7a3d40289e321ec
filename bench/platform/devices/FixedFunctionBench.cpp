// The OpenGL back end's fixed function: frames of 2,000 lit, textured meshes
// of 100 triangles at 1024 x 768 with the program cache's hit rate, and DXT
// texture uploads.
#include "BenchDevice.h"

#include "platform/devices/d3d9/BackEnd.h"
#include "platform/devices/d3d9/recording/Device.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace D3D9;

// Eight floats, 32 bytes, in the order Direct3D fixes for kMeshFVF: position, normal, then one
// texture pair. The size is also the stream stride, so a new field needs a matching FVF flag.
struct MeshVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
constexpr DWORD kMeshFVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
constexpr int kMeshes = 2000;
// A grid of 10 x 5 cells, two triangles each.
constexpr int kColumns = 10, kRows = 5;
// A grid has one more line of points than cells in each direction: 11 x 6 = 66 vertices.
constexpr UINT kMeshVertices = (kColumns + 1) * (kRows + 1);
// 10 x 5 cells of two triangles give 100 triangles, which is 300 indices.
constexpr UINT kMeshTriangles = kColumns * kRows * 2;

D3DMATRIX Identity() {
    D3DMATRIX m;
    for (int i = 0; i < 4; ++i) {
        m.m[i][i] = 1.0f;
    }
    return m;
}

// A device over the OpenGL back end at 1024 x 768 with one mesh in buffers,
// a texture, two lights, a material and vertex fog.
class LitScene {
public:
    // Sets up once the state that the frames share; Frame then changes only the world matrix and
    // the material. Without a device it returns early with the resource pointers still null, so
    // callers must test Device() before using the scene.
    LitScene() {
        m_direct3D = CreateDirect3D(BackEnd::OpenGL, StartingProfile());
        m_device = CreateBenchDevice(*m_direct3D);
        if (!m_device) {
            return;
        }
        MakeMesh();
        // Zero levels asks for the full mipmap chain, 64 x 64 down to 1 x 1, so the loop below
        // fills seven levels.
        m_device->CreateTexture(64, 64, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &m_texture, nullptr);
        for (UINT level = 0; level < m_texture->GetLevelCount(); ++level) {
            D3DSURFACE_DESC desc;
            m_texture->GetLevelDesc(level, &desc);
            D3DLOCKED_RECT locked;
            m_texture->LockRect(level, &locked, nullptr, 0);
            for (UINT y = 0; y < desc.Height; ++y) {
                // Pitch counts bytes and may exceed the width times four, so the row is found in
                // bytes before it is treated as 32-bit texels.
                auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
                for (UINT x = 0; x < desc.Width; ++x) {
                    // Bit 2 of x ^ y makes a checkerboard of 4 x 4 texel squares: (0, 0) takes the
                    // second colour, (4, 0) the first, (4, 4) the second again. Levels of 4 x 4
                    // and smaller have one colour throughout.
                    row[x] = ((x ^ y) & 4) ? 0xFFE0E0E0 : 0xFF6080C0;
                }
            }
            m_texture->UnlockRect(level);
        }
        const D3DMATRIX view = Identity();
        D3DMATRIX projection;
        // A 90 degree vertical view, with 0.75 = 768 / 1024 correcting the width. Depth maps 1 to
        // 0 and 100 to 1: at z = 100 the result is (10000 - 100) / 99 = 100, divided by w = 100.
        projection.m[0][0] = 0.75f;
        projection.m[1][1] = 1.0f;
        projection.m[2][2] = 100.0f / 99.0f;
        projection.m[2][3] = 1.0f;
        projection.m[3][2] = -100.0f / 99.0f;
        m_device->SetTransform(D3DTS_VIEW, &view);
        m_device->SetTransform(D3DTS_PROJECTION, &projection);
        D3DLIGHT9 sun;
        sun.Type = D3DLIGHT_DIRECTIONAL;
        sun.Diffuse = D3DCOLORVALUE{1.0f, 0.9f, 0.8f, 1.0f};
        // The light travels into the screen, along +z. The mesh normals point mainly along -z, so
        // the visible side is lit.
        sun.Direction = D3DVECTOR{0.3f, -0.5f, 0.8f};
        m_device->SetLight(0, &sun);
        m_device->LightEnable(0, 1);
        D3DLIGHT9 lamp;
        lamp.Type = D3DLIGHT_POINT;
        lamp.Diffuse = D3DCOLORVALUE{0.4f, 0.4f, 1.0f, 1.0f};
        lamp.Position = D3DVECTOR{0.0f, 0.0f, 20.0f};
        lamp.Range = 30.0f;
        lamp.Attenuation0 = 1.0f;
        // At the range limit of 30 the divisor is 1 + 900 x 5 / 900 = 6, so the lamp has dropped
        // to a sixth of its strength where it is cut off.
        lamp.Attenuation2 = 5.0f / 900.0f;
        m_device->SetLight(1, &lamp);
        m_device->LightEnable(1, 1);
        m_device->SetRenderState(D3DRS_AMBIENT, 0xFF202020);
        m_device->SetRenderState(D3DRS_FOGENABLE, 1);
        m_device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
        // Render states carry floats as their bit patterns. The meshes lie at depths of about 25
        // to 31, so between 20 and 40 they are roughly 25% to 55% fogged.
        m_device->SetRenderState(D3DRS_FOGSTART, 0x41A00000);  // 20.0f
        m_device->SetRenderState(D3DRS_FOGEND, 0x42200000);    // 40.0f
        // The same colour as the clear in Frame, so distant meshes fade into the background.
        m_device->SetRenderState(D3DRS_FOGCOLOR, 0xFF8090A0);
        m_device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        m_device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        m_device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
        // The texture, format and buffers stay bound for the life of the scene. Frame and the
        // upload benchmark draw without binding the buffers again.
        m_device->SetTexture(0, m_texture);
        m_device->SetFVF(kMeshFVF);
        m_device->SetStreamSource(0, m_vertices, 0, sizeof(MeshVertex));
        m_device->SetIndices(m_indices);
    }
    ~LitScene() {
        if (m_device) {
            // The device's bindings are undone before the resources are released, and the device
            // goes before the Direct3D object. When the device is null, no resources were made and
            // only the Direct3D object is left to release.
            m_device->SetTexture(0, nullptr);
            m_device->SetStreamSource(0, nullptr, 0, 0);
            m_device->SetIndices(nullptr);
            m_texture->Release();
            m_vertices->Release();
            m_indices->Release();
            m_device->Release();
        }
        m_direct3D->Release();
    }

    IDirect3DDevice9* Device() { return m_device; }
    // Dereferences what it gets for the device, so it may be called only once Device() is known
    // not to be null.
    CDevice& Recording() { return *RecordingDevice(m_device); }

    // One frame: every mesh placed on a grid over the screen, in two materials.
    void Frame() {
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF8090A0, 1.0f, 0);
        m_device->BeginScene();
        D3DMATERIAL9 materials[2];
        materials[0].Diffuse = D3DCOLORVALUE{0.9f, 0.8f, 0.7f, 1.0f};
        materials[0].Ambient = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
        materials[1].Diffuse = D3DCOLORVALUE{0.5f, 0.9f, 0.6f, 1.0f};
        materials[1].Ambient = D3DCOLORVALUE{0.5f, 0.5f, 0.5f, 1.0f};
        for (int n = 0; n < kMeshes; ++n) {
            D3DMATRIX world = Identity();
            // Turns of 0 to 4.8 radians in 17 steps. The rotation is about z, in the plane of the
            // screen, so the triangles keep their winding and are not culled.
            const float turn = float(n % 17) * 0.3f;
            world.m[0][0] = std::cos(turn);
            world.m[0][1] = std::sin(turn);
            world.m[1][0] = -std::sin(turn);
            world.m[1][1] = std::cos(turn);
            // 50 columns and 40 rows, with the integer division picking the row. Mesh 1234 has
            // column 34 and row 24, so x = 9.5 and y = 21.6 - 18 = 3.6; 1234 % 7 = 2 puts it at
            // depth 27.
            world.m[3][0] = float(n % 50) - 24.5f;
            world.m[3][1] = float(n / 50) * 0.9f - 18.0f;
            world.m[3][2] = 25.0f + float(n % 7);
            m_device->SetTransform(D3DTS_WORLD, &world);
            // Neighbouring draws have different materials, so the material changes at each draw.
            m_device->SetMaterial(&materials[n % 2]);
            m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, kMeshVertices, 0, kMeshTriangles);
        }
        m_device->EndScene();
        m_device->Present(nullptr, nullptr, nullptr, nullptr);
        // Emptied after each frame, so that what the log gathers does not pile up over a long run.
        Recording().Log().Clear();
    }

private:
    void MakeMesh() {
        std::vector<MeshVertex> vertices;
        for (int row = 0; row <= kRows; ++row) {
            for (int column = 0; column <= kColumns; ++column) {
                const float u = float(column) / kColumns, v = float(row) / kRows;
                // The middle column stands out by 0.2 and the side edges by nothing. It is
                // subtracted from z below, so the bulge faces a camera that looks along +z.
                const float bulge = 0.2f * std::sin(u * 3.14159f);
                vertices.push_back({u - 0.5f, (v - 0.5f) * 0.5f, -bulge, 0.0f, -0.3f * (v - 0.5f), -1.0f, u, v});
            }
        }
        // Clockwise on screen, as the default culling keeps.
        std::vector<uint16_t> indices;
        for (int row = 0; row < kRows; ++row) {
            for (int column = 0; column < kColumns; ++column) {
                // The vertex at the cell's lower left corner, with 11 vertices to a row: row 1,
                // column 2 gives 13, and its triangles are 13, 24, 14 and 24, 25, 14.
                const auto at = uint16_t(row * (kColumns + 1) + column);
                for (uint16_t offset : {0, kColumns + 1, 1, kColumns + 1, kColumns + 2, 1}) {
                    indices.push_back(uint16_t(at + offset));
                }
            }
        }
        m_device->CreateVertexBuffer(UINT(vertices.size() * sizeof(MeshVertex)), D3DUSAGE_WRITEONLY, kMeshFVF,
                                     D3DPOOL_MANAGED, &m_vertices, nullptr);
        m_device->CreateIndexBuffer(UINT(indices.size() * 2), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                    &m_indices, nullptr);
        void* data = nullptr;
        // Offset and size of zero lock the whole buffer. The pointer is valid only until Unlock,
        // after which the variable is reused for the indices.
        m_vertices->Lock(0, 0, &data, 0);
        std::memcpy(data, vertices.data(), vertices.size() * sizeof(MeshVertex));
        m_vertices->Unlock();
        m_indices->Lock(0, 0, &data, 0);
        std::memcpy(data, indices.data(), indices.size() * 2);
        m_indices->Unlock();
    }

    IDirect3D9* m_direct3D = nullptr;
    // Stays null when creation fails; the constructor, the destructor and the benchmarks decide by
    // it whether the scene can be used.
    IDirect3DDevice9* m_device = nullptr;
    IDirect3DTexture9* m_texture = nullptr;
    IDirect3DVertexBuffer9* m_vertices = nullptr;
    IDirect3DIndexBuffer9* m_indices = nullptr;
};

// Frames of 2,000 lit, textured, fogged meshes of 100 triangles (the frame goal is 30 a second on 2 cores).
void BM_LitMeshFrame(benchmark::State& state) {
    LitScene scene;
    if (!scene.Device()) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    // An untimed frame takes the first-use work, so programs built for it are not counted in the
    // statistics read next.
    scene.Frame();
    const RendererStats before = scene.Recording().Renderer()->Stats();
    for (auto _ : state) {
        scene.Frame();
    }
    const RendererStats after = scene.Recording().Renderer()->Stats();
    const double frames = double(state.iterations());
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["draws_per_frame"] = double(after.draws - before.draws) / frames;
    // A lookup either hits or builds a program, so the two increases add up to the number of
    // lookups. 1,999 hits and 1 build give 0.9995, and no lookups give 0 and not a division by
    // zero.
    const double lookups = double(after.programHits - before.programHits + after.programsBuilt - before.programsBuilt);
    state.counters["program_hit_rate"] = lookups > 0 ? double(after.programHits - before.programHits) / lookups : 0.0;
}
// Real time makes the fps counter a rate by the clock on the wall and not by the processor time of
// the benchmark's thread.
BENCHMARK(BM_LitMeshFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// Lock, write and unlock of a 1024 x 1024 DXT texture (DXT1 or DXT5), carried
// to the renderer by one small draw with it and the present.
void BM_DxtUpload(benchmark::State& state) {
    LitScene scene;
    if (!scene.Device()) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    const D3DFORMAT format = state.range(0) == 5 ? D3DFMT_DXT5 : D3DFMT_DXT1;
    // Both formats store blocks of 4 x 4 texels, here 256 x 256 = 65,536 of them. DXT1 takes 8
    // bytes a block, 512 KB in all, and DXT5 takes 16, 1 MB.
    const size_t bytes = format == D3DFMT_DXT1 ? 512u * 1024 : 1024u * 1024;
    IDirect3DTexture9* texture = nullptr;
    // A single level, so writing level 0 replaces the whole texture.
    scene.Device()->CreateTexture(1024, 1024, 1, 0, format, D3DPOOL_MANAGED, &texture, nullptr);
    scene.Device()->SetTexture(0, texture);
    std::vector<uint8_t> blocks(bytes);
    for (size_t i = 0; i < bytes; ++i) {
        // Keeps bits 13 to 20 of the product, which spreads the values: byte 0 is 0 and byte 1 is
        // 187. The content is the same on each run.
        blocks[i] = uint8_t(i * 2654435761u >> 13);
    }
    D3DMATRIX world;
    world.m[0][0] = world.m[1][1] = world.m[2][2] = world.m[3][3] = 1.0f;
    world.m[3][2] = 5.0f;
    scene.Device()->SetTransform(D3DTS_WORLD, &world);
    for (auto _ : state) {
        D3DLOCKED_RECT locked;
        texture->LockRect(0, &locked, nullptr, 0);
        std::memcpy(locked.pBits, blocks.data(), bytes);
        texture->UnlockRect(0);
        scene.Device()->BeginScene();
        // Two triangles are the first cell of the mesh, which keeps drawing small beside the
        // upload. The vertex range is still that of the whole mesh.
        scene.Device()->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, kMeshVertices, 0, 2);
        scene.Device()->EndScene();
        scene.Device()->Present(nullptr, nullptr, nullptr, nullptr);
        scene.Recording().Log().Clear();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    // The stage lets go of the texture before the local reference is released. The scene's own
    // texture is not bound again, as nothing more is drawn.
    scene.Device()->SetTexture(0, nullptr);
    texture->Release();
}
BENCHMARK(BM_DxtUpload)->ArgName("dxt")->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
