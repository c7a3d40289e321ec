// The OpenGL back end's vertex shaders: GLSL translation alone, and a new
// shader object's translation and link at its first draw (with that draw).
#include "BenchDevice.h"

#include "platform/devices/d3d9/BackEnd.h"
#include "platform/devices/d3d9/shader/ShaderGlsl.h"
#include "platform/devices/d3dx9/ShaderAssembler.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace D3D9;

// A generated shader of two bones, a directional and a point light, linear fog and one texture set.
const char ShaderText[] = "vs_1_1\n"
                          "dcl_position0 v0\ndcl_blendweight0 v1\ndcl_blendindices0 v2\ndcl_normal0 v3\n"
                          "dcl_texcoord0 v5\n"
                          "mov a0.x, v2.x\nmul r8, v1.x, c[a0.x + 13]\nmul r9, v1.x, c[a0.x + 14]\n"
                          "mul r10, v1.x, c[a0.x + 15]\nmov a0.x, v2.y\nmad r8, v1.y, c[a0.x + 13], r8\n"
                          "mad r9, v1.y, c[a0.x + 14], r9\nmad r10, v1.y, c[a0.x + 15], r10\n"
                          "m4x3 r3.xyz, v0, r8\nm3x3 r5.xyz, v3, r8\nmov r3.w, v0.w\nm4x4 oPos.xyzw, r3, c[0]\n"
                          "dp4 r0.w, r3, c[3]\nmad oFog, r0.w, c[12].x, c[12].y\nmov r11, c[4]\n"
                          "dp3 r6.x, c[5], r5\nmax r6.x, c[5].w, -r6.x\nmad r11.xyz, c[6].xyz, r6.xxx, r11.xyz\n"
                          "add r7.xyz, -c[8].xyz, r3.xyz\ndp3 r1.x, r7, r7\nrsq r1.x, r1.x\ndp3 r6.x, r5, r7\n"
                          "max r8.x, c[7].x, r1.x\nmax r6.x, c[8].wwww, -r6.x\nadd r8.x, -c[7].x, r8.x\n"
                          "mul r6.x, r6.x, r8.x\nmad oD0, c[9], r6.x, r11\nmov oT0.xy, v5\n";

// Assembles ShaderText into shader tokens. The words are copied out because the buffer that holds
// them is released before the return. If assembly fails the vector is empty, and the callers get
// no other sign of it.
std::vector<DWORD> Tokens() {
    D3DX9::ID3DXBuffer* code = nullptr;
    std::vector<DWORD> tokens;
    if (D3DX9::D3DXAssembleShader(ShaderText, UINT(std::strlen(ShaderText)), nullptr, nullptr, 0, &code,
                                  nullptr) == D3D_OK) {
        const auto* words = static_cast<const DWORD*>(code->GetBufferPointer());
        // The buffer gives its size in bytes, so it is divided by the size of a DWORD to get the
        // end of the range.
        tokens.assign(words, words + code->GetBufferSize() / sizeof(DWORD));
        code->Release();
    }
    return tokens;
}

// Decoding happens once before the loop, so the timed part is only the making of GLSL text from
// the decoded shader and the key.
void BM_ShaderGlslTranslation(benchmark::State& state) {
    const std::vector<DWORD> tokens = Tokens();
    VertexShaderCode code;
    if (!DecodeVertexShader(tokens.data(), tokens.size(), code)) {
        state.SkipWithError("the shader did not decode");
        return;
    }
    // One stage in the key goes with the single texture output, oT0, that the shader writes.
    FixedFunctionKey key;
    key.stageCount = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(VertexShaderGlsl(code, key));
    }
}
BENCHMARK(BM_ShaderGlslTranslation);

// The memory layout has to agree with the vertex declaration in BM_ShaderTranslateAndLink:
// position at 0, weights at 12, indices at 20, normal at 24 and texture coordinates at 36, 44
// bytes in all. A member added or moved here needs the same change in the offsets there.
struct Vertex {
    float x, y, z;
    float weights[2];
    uint8_t indices[4];
    float nx, ny, nz;
    float u, v;
};

void BM_ShaderTranslateAndLink(benchmark::State& state) {
    AdapterProfile profile = StartingProfile();
    // The shader is vs_1_1 and reads its constants by index, so the profile is given that version
    // and 256 constants before the device is made from it.
    profile.caps.VertexShaderVersion = D3DVS_VERSION(1, 1);
    profile.caps.MaxVertexShaderConst = 256;
    IDirect3D9* direct3D = CreateDirect3D(BackEnd::OpenGL, profile);
    IDirect3DDevice9* device = CreateBenchDevice(*direct3D);
    if (!device) {
        direct3D->Release();
        state.SkipWithError("no OpenGL device");
        return;
    }
    const std::vector<DWORD> tokens = Tokens();
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDWEIGHT, 0},
        {0, 20, D3DDECLTYPE_UBYTE4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDINDICES, 0},
        {0, 24, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
        {0, 36, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END(),
    };
    IDirect3DVertexDeclaration9* declaration = nullptr;
    device->CreateVertexDeclaration(elements, &declaration);
    device->SetVertexDeclaration(declaration);
    // The bone indices count registers, not bones, because a bone takes three of them from c[13]
    // on: index 0 reads c[13] to c[15] and index 3 reads c[16] to c[18]. With weights 1 and 0 the
    // second bone adds nothing, but its instructions still run.
    const Vertex triangle[3] = {{0, 0, 0.5f, {1, 0}, {0, 3, 0, 0}, 0, 0, -1, 0, 0},
                                {0, 1, 0.5f, {1, 0}, {0, 3, 0, 0}, 0, 0, -1, 0, 1},
                                {1, 0, 0.5f, {1, 0}, {0, 3, 0, 0}, 0, 0, -1, 1, 0}};
    device->BeginScene();
    for (auto _ : state) {
        // A new object in each pass puts a first draw in each pass; drawing again with an old one
        // would leave out the work to be measured. Creation and release are therefore timed as
        // well.
        IDirect3DVertexShader9* shader = nullptr;
        device->CreateVertexShader(tokens.data(), &shader);
        device->SetVertexShader(shader);
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(Vertex));
        // The shader is taken off the device before its release, so the device is not left with it
        // as the current one.
        device->SetVertexShader(nullptr);
        shader->Release();
    }
    device->EndScene();
    declaration->Release();
    device->Release();
    direct3D->Release();
}
BENCHMARK(BM_ShaderTranslateAndLink)->Unit(benchmark::kMillisecond);

}  // namespace
