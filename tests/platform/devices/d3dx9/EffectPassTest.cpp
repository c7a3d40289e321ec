/*
 * Checks how an effect's passes turn assignments and parameter values into device state. Effects
 * are compiled from short texts against a recording device, and a pass's calls are read either
 * from a recording state manager or from the device's own log. Parameter changes made inside a
 * pass reach that output through CommitChanges, while Begin and End bracket the passes and can
 * save and restore state. Further tests edit the recording device's caps to steer technique
 * validation, and others cover pools, value conversion and vertex shader constants. Each test
 * releases its effects itself, before the fixture's device and manager go away.
 */
#include "platform/devices/d3d9/DeviceFixture.h"
#include "platform/devices/d3dx9/EffectTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace D3D9;
using namespace D3DX9;
using QNTest::CompileEffect;
using Calls = std::vector<std::string>;

class EffectPass : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_device.Ready()); }
    IDirect3DDevice9& Device() { return m_device.Device(); }
    // A failed compile is recorded here without stopping the test, and null is returned, so
    // callers assert on the result before using it.
    ID3DXEffect* Compile(const std::string& text, ID3DXEffectPool* pool = nullptr) {
        std::string errors;
        ID3DXEffect* effect = CompileEffect(Device(), text, nullptr, pool, &errors);
        EXPECT_NE(effect, nullptr) << errors;
        return effect;
    }
    // Begins the current technique's first pass without saving states.
    static void BeginFirstPass(ID3DXEffect& effect) {
        // A failed ASSERT in this helper leaves the helper alone; the calling test carries on.
        UINT passes = 0;
        ASSERT_EQ(effect.Begin(&passes, D3DXFX_DONOTSAVESTATE), S_OK);
        ASSERT_EQ(effect.BeginPass(0), S_OK);
    }
    // Closes the pass before the technique, the reverse of BeginFirstPass, so a test calls this
    // once for each begun pass.
    static void EndPass(ID3DXEffect& effect) {
        EXPECT_EQ(effect.EndPass(), S_OK);
        EXPECT_EQ(effect.End(), S_OK);
    }

    QNTest::DeviceFixture m_device{BackEnd::Recording};
    // A plain member with a counter: it stands at 1 by itself and at 2 while an effect holds it.
    QNTest::RecordingStateManager m_manager;
};

D3DXMATRIX Translation(float x) {
    D3DXMATRIX matrix;
    for (int i = 0; i < 4; ++i)
        matrix.m[i][i] = 1.0f;
    // Row vectors are used, so the translation sits in the fourth row. Tests look for x at
    // m[3][0].
    matrix.m[3][0] = x;
    return matrix;
}

// One pass with thirteen assignments of different kinds, mixing literals and parameters. World
// feeds two transforms, and Fog feeds both a render state and the material, so one changed
// parameter must cause two calls.
const char* const kAllKinds = R"(
float4x4 World;
int Ref = 128;
float4 Fog = {1, 0, 0, 1};
texture Tex;
technique T {
    pass {
        Lighting = FALSE;
        WorldTransform[0] = <World>;
        AlphaRef = <Ref>;
        ColorOp[1] = MODULATE;
        MinFilter[2] = LINEAR;
        Texture[0] = <Tex>;
        FogColor = <Fog>;
        WorldTransform[1] = <World>;
        MaterialDiffuse = <Fog>;
        LightEnable[2] = TRUE;
        FVF = XYZ | NORMAL;
        FogStart = -2.5;
        VertexShader = NULL;
    }
})";

TEST_F(EffectPass, AssignmentsReachTheStateManagerInFileOrderAndCommitSendsOnlyWhatChanged) {
    ID3DXEffect* effect = Compile(kAllKinds);
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(effect->SetStateManager(&m_manager), S_OK);
    EXPECT_EQ(m_manager.references, 2u);
    BeginFirstPass(*effect);
    // Values are logged as raw DWORDs. Fog {1, 0, 0, 1} packs to 0xFFFF0000, which is 4294901760,
    // and -2.5 is sent as its float bits 0xC0200000, which is 3223322624. Transforms 256 and 257
    // are world matrices 0 and 1, and FVF 18 is XYZ (2) | NORMAL (16).
    const Calls all = {"RenderState 137 0",   "Transform 256",  "RenderState 24 128",
                       "StageState 1 1 4",    "SamplerState 2 6 2", "Texture 0 null",
                       "RenderState 34 4294901760", "Transform 257", "Material",
                       "LightEnable 2 1",     "FVF 18",         "RenderState 36 3223322624",
                       "VertexShader null"};
    EXPECT_EQ(m_manager.calls, all);
    EXPECT_EQ(m_manager.material.Diffuse.r, 1.0f);

    // With the log emptied and no parameter touched since BeginPass, a commit has nothing to send.
    m_manager.calls.clear();
    EXPECT_EQ(effect->CommitChanges(), S_OK);
    EXPECT_EQ(m_manager.calls, Calls{});

    const D3DXMATRIX moved = Translation(7.0f);
    ASSERT_EQ(effect->SetMatrix(effect->GetParameterByName(nullptr, "World"), &moved), S_OK);
    EXPECT_EQ(effect->CommitChanges(), S_OK);
    // Both transforms read World, so both go out again, while the literals and the other
    // parameters stay quiet.
    EXPECT_EQ(m_manager.calls, (Calls{"Transform 256", "Transform 257"}));
    EXPECT_EQ(m_manager.matrices.back().m[3][0], 7.0f);

    // The previous commit used up the change to World; a second one must not repeat it.
    m_manager.calls.clear();
    EXPECT_EQ(effect->CommitChanges(), S_OK);
    EXPECT_EQ(m_manager.calls, Calls{});
    ASSERT_EQ(effect->SetInt(effect->GetParameterByName(nullptr, "Ref"), 64), S_OK);
    const D3DXVECTOR4 green{0, 1, 0, 1};
    ASSERT_EQ(effect->SetVector(effect->GetParameterByName(nullptr, "Fog"), &green), S_OK);
    EXPECT_EQ(effect->CommitChanges(), S_OK);
    // Green {0, 1, 0, 1} packs to 0xFF00FF00, which is 4278255360. The material follows because
    // its diffuse colour reads Fog too.
    EXPECT_EQ(m_manager.calls, (Calls{"RenderState 24 64", "RenderState 34 4278255360", "Material"}));
    EndPass(*effect);

    // After End there is no pass to commit to and no begun technique to take a pass from, so both
    // calls are refused.
    EXPECT_EQ(effect->CommitChanges(), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->BeginPass(0), D3DERR_INVALIDCALL);
    effect->Release();
    // Destroying the effect drops its reference to the manager, leaving the count where it
    // started.
    EXPECT_EQ(m_manager.references, 1u);
}

TEST_F(EffectPass, WithoutAStateManagerTheStatesReachTheDevice) {
    ID3DXEffect* effect = Compile(kAllKinds);
    ASSERT_NE(effect, nullptr);
    CCallLog& log = m_device.Recording().Log();
    // Drops what was logged before the pass begins, so that the counts below belong to the pass.
    log.Clear();
    BeginFirstPass(*effect);
    const std::string text = log.ToText();
    EXPECT_NE(text.find("SetRenderState 137 0"), std::string::npos) << text;
    EXPECT_NE(text.find("SetRenderState 24 128"), std::string::npos) << text;
    EXPECT_NE(text.find("SetTextureStageState 1 1 4"), std::string::npos) << text;
    EXPECT_NE(text.find("SetSamplerState 2 6 2"), std::string::npos) << text;
    // World matrices 0 and 1 give one call each.
    EXPECT_EQ(log.CountOf(Call::SetTransform), 2u);
    EXPECT_EQ(log.CountOf(Call::SetMaterial), 1u);
    EXPECT_EQ(log.CountOf(Call::LightEnable), 1u);
    EXPECT_EQ(log.CountOf(Call::SetFVF), 1u);
    // Reading the state back shows that the value took effect on the device and was not merely
    // logged.
    DWORD ref = 0;
    Device().GetRenderState(D3DRS_ALPHAREF, &ref);
    EXPECT_EQ(ref, 128u);
    EndPass(*effect);
    effect->Release();
}

TEST_F(EffectPass, BeginSavesWhatThePassesSetAndEndPutsItBack) {
    // AlphaRef is assigned twice on purpose. The later 100 must win inside the pass, and the
    // restore must bring back the 7 from before Begin, not the intermediate 200.
    ID3DXEffect* effect = Compile("technique T { pass { AlphaRef = 200; AlphaRef = 100; ColorOp[0] = DISABLE; } }");
    ASSERT_NE(effect, nullptr);
    // These values must be in place before Begin, because with flags 0 it saves the states that
    // End restores.
    Device().SetRenderState(D3DRS_ALPHAREF, 7);
    Device().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), S_OK);
    EXPECT_EQ(passes, 1u);
    ASSERT_EQ(effect->BeginPass(0), S_OK);
    DWORD value = 0;
    Device().GetRenderState(D3DRS_ALPHAREF, &value);
    EXPECT_EQ(value, 100u);
    EndPass(*effect);
    Device().GetRenderState(D3DRS_ALPHAREF, &value);
    EXPECT_EQ(value, 7u);
    Device().GetTextureStageState(0, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, DWORD(D3DTOP_MODULATE));
    effect->Release();
}

TEST_F(EffectPass, SharedParametersOfOnePoolAreOneValue) {
    // The semantic is written VIEW but looked up below as "View", so the lookup must ignore case.
    const char* const text = "shared float4x4 View : VIEW;\ntechnique T { pass { ViewTransform = <View>; } }";
    ID3DXEffectPool* pool = nullptr;
    ASSERT_EQ(D3DXCreateEffectPool(&pool), S_OK);
    ID3DXEffect* first = Compile(text, pool);
    ID3DXEffect* second = Compile(text, pool);
    ASSERT_TRUE(first && second);
    const D3DXMATRIX view = Translation(5.0f);
    ASSERT_EQ(first->SetMatrix(first->GetParameterBySemantic(nullptr, "View"), &view), S_OK);
    // The manager goes on the second effect, while the matrix was set through the first: what it
    // records can have come through the pool alone.
    second->SetStateManager(&m_manager);
    BeginFirstPass(*second);
    ASSERT_EQ(m_manager.matrices.size(), 1u);
    EXPECT_EQ(m_manager.matrices[0].m[3][0], 5.0f);
    // A change through the first effect is a change for the second one's commit.
    const D3DXMATRIX later = Translation(6.0f);
    first->SetMatrix(first->GetParameterByName(nullptr, "View"), &later);
    second->CommitChanges();
    ASSERT_EQ(m_manager.matrices.size(), 2u);
    EXPECT_EQ(m_manager.matrices[1].m[3][0], 6.0f);
    EndPass(*second);
    D3DXPARAMETER_DESC desc;
    second->GetParameterDesc(second->GetParameter(nullptr, 0), &desc);
    EXPECT_EQ(desc.Flags, D3DXPARAMETER_SHARED);
    // GetPool hands out a reference of its own, which is released below apart from the one created
    // with the pool.
    ID3DXEffectPool* answered = nullptr;
    EXPECT_EQ(second->GetPool(&answered), S_OK);
    EXPECT_EQ(answered, pool);
    answered->Release();

    // The same name with another type cannot join the pool.
    std::string errors;
    // The pool already holds View as a float4x4, so a float4 of that name makes the whole compile
    // fail with a message and no effect.
    EXPECT_EQ(CompileEffect(Device(), "shared float4 View;", nullptr, pool, &errors), nullptr);
    EXPECT_EQ(errors, "memory: shared parameter 'View' differs from the one in the pool");
    first->Release();
    second->Release();
    pool->Release();
}

TEST_F(EffectPass, WithoutAPoolSharedParametersAreSeparate) {
    const char* const text = "shared float4x4 View;\ntechnique T { pass { ViewTransform = <View>; } }";
    ID3DXEffect* first = Compile(text);
    ID3DXEffect* second = Compile(text);
    ASSERT_TRUE(first && second);
    const D3DXMATRIX view = Translation(5.0f);
    first->SetMatrix(first->GetParameterByName(nullptr, "View"), &view);
    second->SetStateManager(&m_manager);
    BeginFirstPass(*second);
    ASSERT_EQ(m_manager.matrices.size(), 1u);
    // The second effect still has its own View, which nothing has set, so it sends 0 and not the
    // first effect's 5.
    EXPECT_EQ(m_manager.matrices[0].m[3][0], 0.0f);
    EndPass(*second);
    first->Release();
    second->Release();
}

// Operations are numbered from 1 and cap bits from 0: D3DTOP_MODULATE is 4, so its bit is 1 << 3 =
// 8.
constexpr DWORD OpBit(D3DTEXTUREOP op) { return 1u << (op - 1); }
constexpr D3DTEXTUREOP kMultiplyAdd = D3DTEXTUREOP(25);

TEST_F(EffectPass, ValidationFollowsTheCapsAndTheDeviceLoss) {
    ID3DXEffect* effect = Compile(
        "technique Add { pass { ColorOp[0] = MULTIPLYADD; } }\n"
        "technique Modulate { pass { ColorOp[0] = MODULATE; ColorArg1[0] = TEXTURE; ColorOp[1] = DISABLE; } }\n");
    ASSERT_NE(effect, nullptr);
    D3DCAPS9& caps = m_device.Recording().Caps();
    // The caps change after the effect was compiled, so validation has to read them at each call.
    // The mask has no bit for DISABLE, yet Modulate, which uses it on stage 1, must still pass.
    caps.TextureOpCaps = OpBit(D3DTOP_SELECTARG1) | OpBit(D3DTOP_SELECTARG2) | OpBit(D3DTOP_MODULATE);
    const D3DXHANDLE add = effect->GetTechniqueByName("Add");
    const D3DXHANDLE modulate = effect->GetTechniqueByName("Modulate");
    EXPECT_EQ(effect->ValidateTechnique(add), E_FAIL);
    EXPECT_EQ(effect->ValidateTechnique(modulate), S_OK);
    D3DXHANDLE next = nullptr;
    // A null start searches from the first technique, so Add is passed over and Modulate is found.
    EXPECT_EQ(effect->FindNextValidTechnique(nullptr, &next), S_OK);
    EXPECT_EQ(next, modulate);
    // Running out of techniques is not an error: the call succeeds and the handle becomes null.
    EXPECT_EQ(effect->FindNextValidTechnique(modulate, &next), S_OK);
    EXPECT_EQ(next, nullptr);
    caps.TextureOpCaps |= OpBit(kMultiplyAdd);
    EXPECT_EQ(effect->ValidateTechnique(add), S_OK);

    // A lost device takes precedence over the caps: even the technique that was valid a moment ago
    // answers D3DERR_DEVICELOST, and the search clears its handle.
    m_device.Recording().LoseDevice();
    EXPECT_EQ(effect->ValidateTechnique(modulate), D3DERR_DEVICELOST);
    EXPECT_EQ(effect->FindNextValidTechnique(nullptr, &next), D3DERR_DEVICELOST);
    EXPECT_EQ(next, nullptr);
    effect->Release();
}

// One row of the caps table: a test name, the assignments placed inside a pass, and the expected
// validation result.
struct CapsCase {
    const char* name;
    const char* pass;
    HRESULT withStartingCaps;
};

class EffectValidation : public EffectPass, public ::testing::WithParamInterface<CapsCase> {};

// Caps of these cases: every stage operation, 2 blend stages, 4 textures, no TEMP or CONSTANT arguments.
TEST_P(EffectValidation, FailsWhatTheCapsLack) {
    // Tex is declared for all cases, so a row can bind it without declaring it.
    ID3DXEffect* effect = Compile(std::string("texture Tex; technique T { pass { ") + GetParam().pass + " } }");
    ASSERT_NE(effect, nullptr);
    D3DCAPS9& caps = m_device.Recording().Caps();
    // Twenty-six set bits cover operations 1 to 26, which makes 27 the first one refused.
    caps.TextureOpCaps = 0x3FFFFFF;
    caps.MaxTextureBlendStages = 2;
    caps.MaxSimultaneousTextures = 4;
    // Zero takes away the caps for the TEMP register and for per-stage constants, so arguments
    // naming either must fail.
    caps.PrimitiveMiscCaps = 0;
    EXPECT_EQ(effect->ValidateTechnique(effect->GetTechnique(0)), GetParam().withStartingCaps);
    effect->Release();
}

// Stage indices start at 0, so with two blend stages index 2 is already too far, even for a state
// that is not an operation. Four textures allow indices 0 to 3, and index 4 fails even when it is
// set to NULL. The argument cases fail whether the source stands alone or carries a modifier such
// as COMPLEMENT.
const CapsCase kCapsCases[] = {
    {"SecondStage", "ColorOp[1] = MODULATE;", S_OK},
    {"ThirdStage", "ColorOp[2] = MODULATE;", E_FAIL},
    {"ThirdStageEvenDisabled", "TexCoordIndex[2] = 0;", E_FAIL},
    {"FourthTexture", "Texture[3] = <Tex>;", S_OK},
    {"FifthTexture", "Texture[4] = NULL;", E_FAIL},
    {"TempArgument", "ColorArg1[0] = TEMP;", E_FAIL},
    {"ConstantResult", "AlphaArg2[1] = CONSTANT | COMPLEMENT;", E_FAIL},
    {"OperationBeyondTheKnown", "AlphaOp[0] = 27;", E_FAIL},
};

// The row's name becomes part of the test name, so names must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, EffectValidation, ::testing::ValuesIn(kCapsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EffectPass, AParameterIsUsedOnlyByTheTechniquesThatReadIt) {
    // Resolves the fixture text's includes from its folder, and has to stay alive during the
    // compile.
    QNTest::FolderInclude include(QNTest::EffectFixtureFolder());
    ID3DXEffect* effect = CompileEffect(Device(), QNTest::EffectFixtureText(), &include);
    ASSERT_NE(effect, nullptr);
    // A null technique name passes a null handle, and World then counts as used although Classic
    // does not read it.
    const auto used = [&](const char* name, const char* technique) {
        return effect->IsParameterUsed(effect->GetParameterByName(nullptr, name),
                                       technique ? effect->GetTechniqueByName(technique) : nullptr) != 0;
    };
    EXPECT_TRUE(used("World", nullptr));
    EXPECT_TRUE(used("World", "Modern"));
    EXPECT_TRUE(used("MipBias", "Modern"));
    EXPECT_FALSE(used("World", "Classic"));
    EXPECT_TRUE(used("AlphaReference", "Classic"));
    EXPECT_TRUE(used("LightColour", "Classic"));
    EXPECT_FALSE(used("Luminance", "Modern"));
    EXPECT_FALSE(used("Luminance", "Classic"));
    EXPECT_FALSE(used("Bones", "fallback_Plain"));
    effect->Release();
}

TEST_F(EffectPass, ValuesConvertAndKeepTheirBounds) {
    // There is no technique here; parameters can be set and read without one.
    ID3DXEffect* effect = Compile("float4 Colour; int Count; float4 Bones[3]; float4x4 M; texture Tex;");
    ASSERT_NE(effect, nullptr);
    const D3DXHANDLE colour = effect->GetParameterByName(nullptr, "Colour");
    // An integer set on a float4 is unpacked as an ARGB colour: in 0x80FF0000 red is 0xFF, giving
    // x = 1, and alpha is 0x80, giving w = 128 / 255.
    ASSERT_EQ(effect->SetInt(colour, int(0x80FF0000)), S_OK);
    D3DXVECTOR4 read;
    effect->GetVector(colour, &read);
    EXPECT_EQ(read.x, 1.0f);
    EXPECT_EQ(read.y, 0.0f);
    EXPECT_NEAR(read.w, 128.0f / 255.0f, 1e-6);

    const D3DXHANDLE count = effect->GetParameterByName(nullptr, "Count");
    // Conversion to int cuts the fraction off, so 3.75 becomes 3 and not 4.
    EXPECT_EQ(effect->SetFloat(count, 3.75f), S_OK);
    int integer = 0;
    effect->GetInt(count, &integer);
    EXPECT_EQ(integer, 3);
    // A float beyond the int range is accepted and held at the largest int.
    EXPECT_EQ(effect->SetFloat(count, 1e20f), S_OK);
    effect->GetInt(count, &integer);
    EXPECT_EQ(integer, INT32_MAX);

    const D3DXHANDLE bones = effect->GetParameterByName(nullptr, "Bones");
    const D3DXVECTOR4 rows[4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    // Bones has three elements. Four vectors are refused outright rather than cut down to three.
    EXPECT_EQ(effect->SetVectorArray(bones, rows, 4), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->SetVectorArray(bones, rows, 3), S_OK);
    // A single vector does not fit an array parameter as a whole, although GetParameterElement
    // gives access to one element.
    EXPECT_EQ(effect->SetVector(bones, rows), D3DERR_INVALIDCALL);
    // Element 2 is the row {9, 10, 11, 12}, so z is 11.
    effect->GetVector(effect->GetParameterElement(bones, 2), &read);
    EXPECT_EQ(read.z, 11.0f);
    // The array holds 3 x 4 = 12 floats, so 13 is one too many.
    EXPECT_EQ(effect->SetFloatArray(bones, &read.x, 13), D3DERR_INVALIDCALL);

    const D3DXHANDLE m = effect->GetParameterByName(nullptr, "M");
    const D3DXMATRIX moved = Translation(2.0f);
    EXPECT_EQ(effect->SetMatrixTranspose(m, &moved), S_OK);
    D3DXMATRIX stored;
    effect->GetMatrix(m, &stored);
    // The transposed store moves the 2 from m[3][0] to m[0][3].
    EXPECT_EQ(stored.m[0][3], 2.0f);

    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(Device().CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    const D3DXHANDLE tex = effect->GetParameterByName(nullptr, "Tex");
    EXPECT_EQ(effect->SetTexture(tex, texture), S_OK);
    IDirect3DBaseTexture9* answered = nullptr;
    EXPECT_EQ(effect->GetTexture(tex, &answered), S_OK);
    EXPECT_EQ(answered, texture);
    // GetTexture added a reference for the caller. Unless it is given back, the final count below
    // cannot reach 0.
    answered->Release();
    EXPECT_EQ(effect->Release(), 0u);
    // The effect gave its reference back.
    EXPECT_EQ(texture->Release(), 0u);
}

// The assignments lay out the registers without overlap: Transform in c0 to c3, Tint in c4, Bones
// in c5 to c7, and one more register of Transform in c8. The shader itself comes from a parameter
// rather than inline asm.
const char* const kVertexShaderPass = R"(
float4x4 Transform;
float3 Tint = {0.25, 0.5, 0.75};
float4 Bones[3];
vertexshader Shader = asm {
    vs_1_1
    dcl_position v0
    m4x4 oPos, v0, c0
    mov oD0, c4
};
technique T {
    pass {
        VertexShader = <Shader>;
        VertexShaderConstant4[0] = <Transform>;
        VertexShaderConstant[4] = <Tint>;
        VertexShaderConstantF[5] = <Bones>;
        VertexShaderConstant1[8] = <Transform>;
    }
})";

// Takes vs_1_1 with 96 constant registers.
void OfferVertexShaders(D3DCAPS9& caps) {
    caps.VertexShaderVersion = D3DVS_VERSION(1, 1);
    // Registers run from c0 to c95.
    caps.MaxVertexShaderConst = 96;
}

TEST_F(EffectPass, AVertexShaderPassBindsItsShaderAndSendsItsConstantsUntilEnd) {
    // The caps are raised before the compile, so the device can accept the shader when the effect
    // creates it.
    OfferVertexShaders(m_device.Recording().Caps());
    ID3DXEffect* effect = Compile(kVertexShaderPass);
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(effect->SetStateManager(&m_manager), S_OK);
    EXPECT_EQ(effect->ValidateTechnique(effect->GetTechnique(0)), S_OK);
    D3DXMATRIX transform = Translation(7.0f);
    // Makes the first row {1, 2, 0, 0} differ clearly from the first column {1, 0, 0, 7}, so
    // sending rows by mistake would show.
    transform.m[0][1] = 2.0f;
    ASSERT_EQ(effect->SetMatrix(effect->GetParameterByName(nullptr, "Transform"), &transform), S_OK);
    BeginFirstPass(*effect);
    // The two numbers are the first register and the register count. The recorded constants belong
    // to the last call, so the check below sees the single register at c8.
    EXPECT_EQ(m_manager.calls, (Calls{"VertexShader set", "VertexShaderConstant 0 4", "VertexShaderConstant 4 1",
                                      "VertexShaderConstant 5 3", "VertexShaderConstant 8 1"}));
    // A matrix goes in as its columns: the first register is column 0.
    EXPECT_EQ(m_manager.constants, (std::vector<float>{1, 0, 0, 7}));

    m_manager.calls.clear();
    const D3DXVECTOR4 bones[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    ASSERT_EQ(effect->SetVectorArray(effect->GetParameterByName(nullptr, "Bones"), bones, 2), S_OK);
    ASSERT_EQ(effect->CommitChanges(), S_OK);
    EXPECT_EQ(m_manager.calls, Calls{"VertexShaderConstant 5 3"});
    // Two elements were set but the whole array is sent again; the third, never set, goes out as
    // zeros.
    EXPECT_EQ(m_manager.constants, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0}));

    m_manager.calls.clear();
    EndPass(*effect);
    // The shader is unbound by the time End returns, even though the effect was begun without
    // saving states.
    EXPECT_EQ(m_manager.calls, Calls{"VertexShader null"});
    effect->Release();
}

TEST_F(EffectPass, AFloat3ConstantIsPaddedWithZeros) {
    OfferVertexShaders(m_device.Recording().Caps());
    ID3DXEffect* effect = Compile(
        "float3 Tint = {0.25, 0.5, 0.75};\n"
        "technique T { pass { VertexShaderConstant[4] = <Tint>; } }\n");
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(effect->SetStateManager(&m_manager), S_OK);
    BeginFirstPass(*effect);
    // A register is four floats wide, so the three of Tint fill x, y and z, and w is 0.
    EXPECT_EQ(m_manager.constants, (std::vector<float>{0.25f, 0.5f, 0.75f, 0.0f}));
    EndPass(*effect);
    effect->Release();
}

// The starting caps run no vertex shaders: the effect loads, but its
// technique is not valid and its pass does not begin.
TEST_F(EffectPass, AVertexShaderTheDeviceRefusesInvalidatesItsTechniqueOnly) {
    // Plain uses no shader, so it must stay valid and be the technique that the search finds.
    ID3DXEffect* effect = Compile(std::string(kVertexShaderPass) + "\ntechnique Plain { pass { Lighting = FALSE; } }");
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->ValidateTechnique(effect->GetTechnique(0)), E_FAIL);
    D3DXHANDLE next = nullptr;
    EXPECT_EQ(effect->FindNextValidTechnique(nullptr, &next), S_OK);
    EXPECT_EQ(next, effect->GetTechniqueByName("Plain"));
    ASSERT_EQ(effect->SetStateManager(&m_manager), S_OK);
    // The pass count may be left out by passing null. Begin succeeds even for this technique; the
    // refusal comes at BeginPass.
    ASSERT_EQ(effect->Begin(nullptr, D3DXFX_DONOTSAVESTATE), S_OK);
    EXPECT_EQ(effect->BeginPass(0), E_FAIL);
    // No pass was begun, so End alone closes the technique.
    EXPECT_EQ(effect->End(), S_OK);
    effect->Release();
}

TEST_F(EffectPass, ConstantsPastTheDevicesRegistersInvalidateTheTechnique) {
    D3DCAPS9& caps = m_device.Recording().Caps();
    OfferVertexShaders(caps);
    // Six vectors from register 90 take c90 to c95, exactly the last of 96 registers.
    ID3DXEffect* effect = Compile("float4 Bones[6];\ntechnique T { pass { VertexShaderConstant[90] = <Bones>; } }");
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->ValidateTechnique(effect->GetTechnique(0)), S_OK);
    // With 95 registers the last is c94, so the sixth vector no longer fits and the same effect
    // turns invalid without a recompile.
    caps.MaxVertexShaderConst = 95;
    EXPECT_EQ(effect->ValidateTechnique(effect->GetTechnique(0)), E_FAIL);
    effect->Release();
}

}  // namespace
