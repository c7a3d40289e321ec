// The six pixel shaders of the effect passes drawn on the OpenGL back end,
// each against the same formula built from fixed-function stages (and a
// second blended pass where the stages cannot hold it), on the same inputs.
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/devices/d3d9/recording/Device.h"
#include "render/world/matfx/MatFXD3D9Shaders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using namespace D3D9;

// Draws a full-target quad of constant inputs twice on one device, once with a pixel shader and
// once with an equivalent set of texture stages and blended passes, and compares the centre pixel.
// FixedFunctionRoute describes the second way as data, which DrawFixedFunction turns into device
// state. Both ways go through Begin, Quad and Finish in that order, and Begin resets what the
// previous drawing may have left. Textures made on the way belong to the fixture until TearDown.
constexpr UINT Size = 16;
// In steps of an 8-bit component; stages and blended passes may round between steps where a shader
// rounds once.
constexpr int Tolerance = 4;

// The member order is the memory layout that the vertex format set in Begin describes: transformed
// position, diffuse colour, one texture coordinate set.
struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    float u, v;
};

// The inputs of one comparison: textures T0 to T2, the diffuse colour D and the constant K.
struct Inputs {
    D3DCOLOR t[3];
    D3DCOLOR diffuse;
    D3DCOLOR k;
};

// One fixed-function stage: its texture (-1 none), colour and alpha operations and arguments.
struct Stage {
    int texture;
    DWORD colourOp, colour0, colour1, colour2;
    DWORD alphaOp, alpha0, alpha1, alpha2;
};

// A pass of stages; blended passes add source times `sourceBlend` to the frame.
struct Pass {
    std::vector<Stage> stages;
    // Zero marks an opaque pass, since blending is switched on only for a non-zero value.
    DWORD sourceBlend = 0;
};

constexpr DWORD Tex = D3DTA_TEXTURE;
constexpr DWORD TexAlpha = D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE;
// The complement applies after the alpha is replicated, giving 1 - T.a in each component.
constexpr DWORD TexOneMinusAlpha = D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE | D3DTA_COMPLEMENT;
constexpr DWORD Cur = D3DTA_CURRENT;
constexpr DWORD Dif = D3DTA_DIFFUSE;
constexpr DWORD K = D3DTA_TFACTOR;

// (T0 (1 - T0.a) + T1 T1.a) D; alpha as colour, or (T0.a + T1.a) D.a when `keepAlpha`.
std::vector<Stage> BumpStages(bool keepAlpha) {
    // MULTIPLYADD computes argument 0 + argument 1 * argument 2. With the first inputs red runs
    // 192 * (1 - 64/255) = 144, plus 48 * 192/255 = 36, makes 180, and times 160/255 gives about
    // 113. With the third inputs the kept alpha is (32 + 96) * 128/255, about 64.
    if (keepAlpha)
        return {{0, D3DTOP_MODULATE, 0, Tex, TexOneMinusAlpha, D3DTOP_SELECTARG1, 0, Tex, 0},
                {1, D3DTOP_MULTIPLYADD, Cur, Tex, TexAlpha, D3DTOP_ADD, 0, Cur, Tex},
                {-1, D3DTOP_MODULATE, 0, Cur, Dif, D3DTOP_MODULATE, 0, Cur, Dif}};
    return {{0, D3DTOP_MODULATE, 0, Tex, TexOneMinusAlpha, D3DTOP_MODULATE, 0, Tex, TexOneMinusAlpha},
            {1, D3DTOP_MULTIPLYADD, Cur, Tex, TexAlpha, D3DTOP_MULTIPLYADD, Cur, Tex, TexAlpha},
            {-1, D3DTOP_MODULATE, 0, Cur, Dif, D3DTOP_MODULATE, 0, Cur, Dif}};
}

// The fixed-function route of shader `index` (0 to 5).
std::vector<Pass> FixedFunctionRoute(int index) {
    // T2 * T2.a * K as a pass of its own, because the bump stages already fill three.
    const Stage envTimesK[] = {{2, D3DTOP_MODULATE, 0, Tex, TexAlpha, D3DTOP_MODULATE, 0, Tex, TexAlpha},
                               {-1, D3DTOP_MODULATE, 0, Cur, K, D3DTOP_MODULATE, 0, Cur, K}};
    switch (index) {
    case 0: return {{BumpStages(false)}};
    case 1:
        // T1 * T1.a * K + T0 * D. The first two stages only carry the diffuse alpha along, and the
        // last replaces it with T0.a * D.a. Red for the first inputs is 36 * 96/255 + 192 *
        // 160/255, about 134.
        return {{{{1, D3DTOP_MODULATE, 0, Tex, TexAlpha, D3DTOP_SELECTARG1, 0, Dif, 0},
                  {-1, D3DTOP_MODULATE, 0, Cur, K, D3DTOP_SELECTARG1, 0, Dif, 0},
                  {0, D3DTOP_MULTIPLYADD, Cur, Tex, Dif, D3DTOP_MODULATE, 0, Tex, Dif}}}};
    case 2:
        // D + T0 * T0.a * K with the diffuse alpha, which takes a single texture.
        return {{{{0, D3DTOP_MODULATE, 0, Tex, TexAlpha, D3DTOP_SELECTARG1, 0, Dif, 0},
                  {-1, D3DTOP_MULTIPLYADD, Dif, Cur, K, D3DTOP_SELECTARG1, 0, Dif, 0}}}};
    case 3: return {{BumpStages(false)}, {{envTimesK[0], envTimesK[1]}, D3DBLEND_ONE}};
    // The first pass leaves (T0.a + T1.a) * D.a in the frame's alpha, and the second is scaled by
    // it, so this route needs both `keepAlpha` and a back buffer with alpha.
    case 4: return {{BumpStages(true)}, {{envTimesK[0], envTimesK[1]}, D3DBLEND_DESTALPHA}};
    default:
        // Index 5: like index 4, but the environment is not multiplied by its own alpha, so one
        // stage is enough.
        return {{BumpStages(true)},
                {{{2, D3DTOP_MODULATE, 0, Tex, K, D3DTOP_MODULATE, 0, Tex, K}}, D3DBLEND_DESTALPHA}};
    }
}

class MatFXPixelShaders : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        AdapterProfile profile = StartingProfile();
        // The capabilities have to be changed before the profile is handed to CreateDirect3D.
        OfferShaders(profile.caps);
        m_direct3D = CreateDirect3D(BackEnd::OpenGL, profile);
        D3DPRESENT_PARAMETERS parameters;
        parameters.Windowed = 1;
        parameters.BackBufferWidth = Size;
        parameters.BackBufferHeight = Size;
        // Destination alpha for the blended passes of shaders 5 and 6.
        parameters.BackBufferFormat = D3DFMT_A8R8G8B8;
        parameters.SwapEffect = D3DSWAPEFFECT_COPY;
        ASSERT_EQ(m_direct3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                           &parameters, &m_device),
                  D3D_OK)
            << "no OpenGL 4.5 through EGL (Mesa llvmpipe)";
    }
    void TearDown() override {
        for (IDirect3DTexture9* texture : m_textures)
            texture->Release();
        // TearDown also runs when SetUp failed to create the device, hence the check. Textures go
        // before the device, and the device before the object that made it.
        if (m_device)
            m_device->Release();
        m_direct3D->Release();
    }

    // A single texel, so the coordinates do not matter. Each call makes a new texture, kept in the
    // list because the device may still have it bound after the draw.
    IDirect3DTexture9* Texture(D3DCOLOR colour) {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(m_device->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
        D3DLOCKED_RECT locked;
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        *static_cast<D3DCOLOR*>(locked.pBits) = colour;
        texture->UnlockRect(0);
        m_textures.push_back(texture);
        return texture;
    }

    void Begin(const Inputs& in) {
        ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
        ASSERT_EQ(m_device->BeginScene(), D3D_OK);
        m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        m_device->SetRenderState(D3DRS_ZENABLE, 0);
        m_device->SetRenderState(D3DRS_LIGHTING, 0);
        // A route that ends in a blended pass leaves blending on, and the next case's shader
        // drawing would add to the cleared frame instead of replacing it.
        m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        m_device->SetRenderState(D3DRS_TEXTUREFACTOR, in.k);
        m_device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        // The vertex has only coordinate set 0, while stage n reads set n by default.
        for (DWORD stage = 0; stage < 4; ++stage)
            m_device->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, 0);
    }

    void Quad(D3DCOLOR diffuse) {
        const float s = float(Size);
        // Positions are already in pixels with rhw 1, so no transform applies, and the constant
        // colour and coordinates give every covered pixel the same value.
        const Vertex quad[4] = {{0, 0, 0.5f, 1, diffuse, 0.5f, 0.5f},
                                {s, 0, 0.5f, 1, diffuse, 0.5f, 0.5f},
                                {0, s, 0.5f, 1, diffuse, 0.5f, 0.5f},
                                {s, s, 0.5f, 1, diffuse, 0.5f, 0.5f}};
        ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
    }

    // The centre pixel of the presented frame, RGBA.
    std::vector<uint8_t> Finish() {
        EXPECT_EQ(m_device->EndScene(), D3D_OK);
        EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        std::vector<uint8_t> rgba;
        UINT width = 0, height = 0;
        EXPECT_TRUE(RecordingDevice(m_device)->ReadPresentedFrame(rgba, width, height));
        // For a size of 16 this is (8 * 16 + 8) * 4 = 544, the first byte of pixel (8, 8).
        const size_t at = (size_t(Size / 2) * Size + Size / 2) * 4;
        return rgba.size() >= at + 4 ? std::vector<uint8_t>(rgba.begin() + long(at), rgba.begin() + long(at) + 4)
                                     : std::vector<uint8_t>(4, 0);
    }

    std::vector<uint8_t> DrawWithShader(int index, const Inputs& in) {
        IDirect3DPixelShader9* shader = nullptr;
        EXPECT_EQ(m_device->CreatePixelShader(RpMatFXD3D9ShaderTokens(index), &shader), D3D_OK);
        Begin(in);
        for (DWORD stage = 0; stage < 3; ++stage)
            m_device->SetTexture(stage, Texture(in.t[stage]));
        // The stage operations do not count under a pixel shader.
        m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
        float k[4];
        // Reorders the packed ARGB into r, g, b, a: the shifts are 16, 8, 0 and then 24.
        for (int i = 0; i < 4; ++i)
            k[i] = float((in.k >> (i == 3 ? 24 : 16 - 8 * i)) & 0xFF) / 255.0f;
        m_device->SetPixelShaderConstantF(0, k, 1);
        m_device->SetPixelShader(shader);
        Quad(in.diffuse);
        // The fixed-function drawing that follows uses the same device, and its stages would be
        // ignored with a shader still set.
        m_device->SetPixelShader(nullptr);
        if (shader)
            shader->Release();
        return Finish();
    }

    std::vector<uint8_t> DrawFixedFunction(int index, const Inputs& in) {
        Begin(in);
        // Passes are drawn in order within one scene, since a blended pass builds on the colour
        // and alpha that the previous one left.
        for (const Pass& pass : FixedFunctionRoute(index)) {
            m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, pass.sourceBlend != 0);
            m_device->SetRenderState(D3DRS_SRCBLEND, pass.sourceBlend);
            m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
            DWORD stage = 0;
            for (const Stage& s : pass.stages) {
                m_device->SetTexture(stage, s.texture >= 0 ? Texture(in.t[s.texture]) : nullptr);
                const DWORD states[][2] = {{D3DTSS_COLOROP, s.colourOp},   {D3DTSS_COLORARG0, s.colour0},
                                           {D3DTSS_COLORARG1, s.colour1},  {D3DTSS_COLORARG2, s.colour2},
                                           {D3DTSS_ALPHAOP, s.alphaOp},    {D3DTSS_ALPHAARG0, s.alpha0},
                                           {D3DTSS_ALPHAARG1, s.alpha1},   {D3DTSS_ALPHAARG2, s.alpha2}};
                for (const auto& [state, value] : states)
                    m_device->SetTextureStageState(stage, D3DTEXTURESTAGESTATETYPE(state), value);
                ++stage;
            }
            // Ends the cascade after the last stage in use. Index 5 needs it: its second pass has
            // one stage, and stage 1 would otherwise still hold the bump operation from the first.
            m_device->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
            Quad(in.diffuse);
        }
        return Finish();
    }

    IDirect3D9* m_direct3D = nullptr;
    IDirect3DDevice9* m_device = nullptr;
    std::vector<IDirect3DTexture9*> m_textures;
};

// Inputs whose sums stay inside 0..1, where both routes agree.
const Inputs Cases[] = {
    {{0x40C09060, 0xC0304870, 0x80E02010}, 0xE0A0C0FF, 0x60606060},
    {{0xFF806040, 0x00FFFFFF, 0x40FF8000}, 0xFF808080, 0xFFFFFFFF},
    {{0x20102030, 0x60405060, 0xFF303030}, 0x80FFFFFF, 0x40404040},
};

TEST_P(MatFXPixelShaders, DrawAsTheFixedFunctionRouteOnTheSameInputs) {
    const int index = GetParam();
    for (const Inputs& in : Cases) {
        const std::vector<uint8_t> shader = DrawWithShader(index, in);
        const std::vector<uint8_t> fixed = DrawFixedFunction(index, in);
        // Alpha is compared as well as colour.
        for (int i = 0; i < 4; ++i)
            EXPECT_LE(std::abs(int(shader[size_t(i)]) - int(fixed[size_t(i)])), Tolerance)
                << "shader " << index + 1 << " component " << i << ": " << int(shader[size_t(i)]) << " against "
                << int(fixed[size_t(i)]);
        // The first inputs light every shader.
        if (&in == &Cases[0])
            EXPECT_NE(shader[0] | shader[1] | shader[2], 0);
    }
}

// Yields 0 to 5, the indices FixedFunctionRoute describes; failure messages add one to name the
// shader.
INSTANTIATE_TEST_SUITE_P(Six, MatFXPixelShaders, ::testing::Range(0, 6));

}  // namespace
