/*
 * Runs the effect manager over a recording Direct3D 9 device, with effect files written to a
 * temporary folder, and then loads the game's own effect files. A test writes files, sets the caps
 * or the ForceFFP switch, and creates the manager, which picks its pipeline and folder at that
 * moment. It then asks for effects through handles, which load on first use, or sends lights, fog
 * and camera matrices to the shared effect "Default". Results are read back from the shared
 * effect, the state caches or the log file. Caps and ForceFFP are global, so the fixtures put them
 * back.
 */
#include "RecordingEngine.h"

#include "core/FileSystemMgr.h"
#include "core/IDManager.h"
#include "core/Log.h"
#include "platform/devices/d3d9/recording/Device.h"
#include "render/core/d3d9/RwD3D9Camera.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9DriverState.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/ext/EffectOptions.h"
#include "render/ext/Effects.h"
#include "support/Paths.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace {

using namespace D3DX9;
using QNRw::CEffect;
using QNRw::IEffects;

// Hands the text back so that a caller can fetch a log and count in it in one expression. The
// search resumes one character after each match, so overlapping matches count: "aa" occurs twice
// in "aaa".
std::string Count(const std::string& text, const std::string& part, size_t* count) {
    *count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++*count;
    return text;
}

// The shared parameters of the game's effects, without anything drawn.
constexpr const char* SharedInclude = R"(
shared float g_FogEnd : FogEnd;
shared float g_FogStart : FogStart;
shared float4x4 g_View : View;
shared float4x4 g_ViewInverse : ViewInverse;
shared float4x4 g_Projection : Projection;
shared float4x4 g_ViewProjection : ViewProjection;
shared float4 g_LightAmbient : LIGHT_AMBIENT;
shared float4 g_LightDiffuse : LIGHT_DIRECT_DIFFUSE_0;
shared float4 g_LightDirection : LIGHT_DIRECT_DIR_0;
shared float4 g_SkywardColorDiffuse;
shared float4 g_SkywardColorGlobal;
shared int g_SkywardColorGlobalEx;
shared float g_IceStatus;
shared float g_Time : Time;
shared bool g_ShowRain = true;
)";

// The smallest effect that is usable: one technique, one pass and no shaders, so it works in
// either pipeline.
constexpr const char* Plain = "technique T { pass P0 { ZEnable = TRUE; } }\n";

// An effect manager over the recording device, reading effect files from a
// temporary "graphics\effects\" and "graphics\effects\ffp\" and logging to a file.
class Effects : public RenderExtTest::RecordingEngine {
protected:
    Effects() {
        // The log is opened before any manager exists, because the pipeline choice is logged while
        // the manager is being created.
        QN::InitLog((dir.Path() / "effects.log").c_str(), 0);
        for (const char* folder : {"data/graphics/effects/", "data/graphics/effects/ffp/"}) {
            Write(folder, "Shared.fxh", SharedInclude);
            // "Default" is the one file that includes the shared parameters. Both folders get
            // their own copy of the include beside it.
            Write(folder, "Default.fx", std::string("#include \"Shared.fxh\"\n") + Plain);
            Write(folder, "SimpleObject.fx", Plain);
        }
        // The folder added is the parent of "graphics", so the manager's relative paths such as
        // "graphics\effects\" are found below it.
        files.AddDirectory((dir.Path() / "data").c_str(), false, {});
    }
    // The manager goes first, while the log, the caps and the file system it worked with are still
    // in place. Caps and ForceFFP outlive the fixture, and a later test would otherwise choose its
    // pipeline from them.
    ~Effects() override {
        effects.reset();
        RwD3D9State().caps = savedCaps;
        QNRw::SetForceFFP(false);
        QN::CloseLogFile();
    }

    void Write(const std::string& folder, const std::string& name, const std::string& text) {
        dir.WriteFile(folder + name, text);
    }
    // Which folder is read depends on the pipeline, so a test that does not care about the
    // pipeline writes the same file to both.
    void WriteBoth(const std::string& name, const std::string& text) {
        Write("data/graphics/effects/", name, text);
        Write("data/graphics/effects/ffp/", name, text);
    }

    // Caps, ForceFFP and the "Default" file must be ready before this call, since the manager
    // reads them while it is created. Other effect files can be written later, because they load
    // on use.
    IEffects& Start() {
        effects = QNRw::CreateEffects(RwD3D9GetDevice());
        return *effects;
    }

    // Closing the file gets every line written so far onto disk before it is read. It is opened
    // again so that the manager can go on logging and the destructor has a log to close.
    std::string Log() {
        QN::CloseLogFile();
        const std::string text = QNTest::ReadFile(dir.Path() / "effects.log");
        QN::InitLog((dir.Path() / "effects.log").c_str(), 0);
        return text;
    }

    // Needs a started manager whose "Default" has loaded, since the shared effect is used without
    // a null check. A name that is not found fails the expectation and leaves zeros.
    std::array<float, 4> Shared4(const char* name) {
        std::array<float, 4> value{};
        ID3DXEffect* shared = effects->GetSharedEffect();
        EXPECT_EQ(shared->GetFloatArray(shared->GetParameterByName(nullptr, name), value.data(), 4), S_OK) << name;
        return value;
    }
    // Writes straight to the D3DX effect, behind the manager's back. Tests use it to plant values
    // that a skipped update must leave alone.
    void SetShared4(const char* name, std::array<float, 4> value) {
        ID3DXEffect* shared = effects->GetSharedEffect();
        ASSERT_EQ(shared->SetFloatArray(shared->GetParameterByName(nullptr, name), value.data(), 4), S_OK);
    }

    // Declaration order matters: members are destroyed in reverse, so the temporary folder is
    // removed after the file system that reads from it.
    QNTest::TempDir dir;
    QN::CFileSystemMgr files;
    std::unique_ptr<IEffects> effects;
    // Copied during construction, before a test body can change the caps.
    D3D9::D3DCAPS9 savedCaps = RwD3D9State().caps;
};

// One row of caps and the pipeline they must lead to. The versions are just the low words, with
// the major number in the high byte, so 0x101 is 1.1. The line is the complete log line expected,
// without its line ending.
struct PipelineCase {
    const char* name;
    bool force;
    uint32_t vertexShader;
    uint32_t pixelShader;
    uint32_t constants;
    bool fixedFunction;
    const char* line;
};

class EffectPipeline : public Effects, public testing::WithParamInterface<PipelineCase> {};

TEST_P(EffectPipeline, IsChosenOnceFromForceFFPAndTheCapsWithItsLogLine) {
    const PipelineCase& c = GetParam();
    D3D9::D3DCAPS9& caps = RwD3D9State().caps;
    // Direct3D marks vertex shader versions with 0xFFFE and pixel shader versions with 0xFFFF in
    // the high word, so 0x101 becomes 0xFFFE0101 here. The row without shaders gives 0xFFFE0000,
    // not 0.
    caps.VertexShaderVersion = 0xFFFE0000 | c.vertexShader;
    caps.PixelShaderVersion = 0xFFFF0000 | c.pixelShader;
    caps.MaxVertexShaderConst = c.constants;
    // Like the caps, this has to be set before Start, because the choice is made once at creation.
    QNRw::SetForceFFP(c.force);
    IEffects& manager = Start();
    EXPECT_EQ(manager.UsesFixedFunction(), c.fixedFunction);
    EXPECT_STREQ(manager.GetEffectsFolder(), c.fixedFunction ? "graphics\\effects\\ffp\\" : "graphics\\effects\\");
    size_t lines = 0;
    const std::string log = Count(Log(), "Using ", &lines);
    // The line ending is part of the search, so the sentence must end there and a longer line with
    // the same beginning does not pass.
    EXPECT_NE(log.find(std::string(c.line) + "\r\n"), std::string::npos) << log;
    EXPECT_EQ(lines, 1u) << log;
    // "NoPixelShader" follows the vertex-shader version alone.
    EXPECT_EQ(manager.GetOptions()->IsOptionSet("NoPixelShader"), c.vertexShader < 0x101 ? 1u : 0u);
}

// The rows isolate the conditions. ForceFFP wins over sufficient caps, 192 constants are enough
// while 191 are not, and pixel shader 1.0 fails alone beside vertex shader 2.0 and 256 constants.
// The last function supplies the test names, which gtest requires to be free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Caps, EffectPipeline,
    testing::Values(
        PipelineCase{"ForcedWithShaderCaps", true, 0x101, 0x101, 192, true,
                     "Using FFP effect pipeline, because ForceFFP is set."},
        PipelineCase{"Shaders11With192Constants", false, 0x101, 0x101, 192, false, "Using VS effect pipeline."},
        PipelineCase{"Only191Constants", false, 0x101, 0x101, 191, true,
                     "Using FFP effect pipeline, because graphics card is not able to handle VS effect pipeline."},
        PipelineCase{"PixelShader10", false, 0x200, 0x100, 256, true,
                     "Using FFP effect pipeline, because graphics card is not able to handle VS effect pipeline."},
        PipelineCase{"NoShaders", false, 0, 0, 0, true,
                     "Using FFP effect pipeline, because graphics card is not able to handle VS effect pipeline."}),
    [](const testing::TestParamInfo<PipelineCase>& info) { return info.param.name; });

TEST_F(Effects, DefaultBecomesTheSharedEffectAndEveryNamedEffectHasAHandleThatLoadsOnUse) {
    IEffects& manager = Start();
    ASSERT_NE(manager.GetSharedEffect(), nullptr);
    EXPECT_STREQ(manager.GetSharedEffectObject()->GetName(), "Default");
    // Every built-in name has a handle from the start, whether or not a file for it exists; the
    // fixture writes just two. A handle that is not empty therefore says nothing about whether its
    // effect can load.
    for (const QN::CStaticIDEntry* entry = QNRw::GetEffectIDList().First(); entry; entry = entry->Next()) {
        ASSERT_NE(entry->GetID(), 0u) << entry->GetName();
        EXPECT_FALSE(manager.GetHandleAt(entry->GetID()).IsEmpty()) << entry->GetName();
    }
    // The lower-case spelling finds the same entry as "SimpleObject", since names are matched
    // without regard to case. The id then gives the same handle as the name does.
    const uint32_t simple = manager.GetIDManager().GetIDByName("simpleobject");
    // GetIfLoaded reports without loading, while Get reads the file. The order of these two calls
    // is what shows that nothing was loaded in advance.
    EXPECT_EQ(manager.GetHandleAt(simple).GetIfLoaded(), nullptr);
    CEffect* effect = manager.GetHandleAt(simple).Get();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(manager.GetHandle("SIMPLEOBJECT").GetIfLoaded(), effect);
    // An id beyond the list and an empty name both give an empty handle instead of an error.
    EXPECT_TRUE(manager.GetHandleAt(100000).IsEmpty());
    EXPECT_TRUE(manager.GetHandle("").IsEmpty());
    // The float parameters the file has are found, the others stay unresolved.
    EXPECT_NE(manager.GetFloatParam(IEffects::Time).handle, nullptr);
    EXPECT_NE(manager.GetFloatParam(IEffects::IceStatus).handle, nullptr);
    EXPECT_EQ(manager.GetFloatParam(IEffects::DepthBias).handle, nullptr);
    EXPECT_TRUE(manager.GetFloatParam(IEffects::Time).Set(manager.GetSharedEffectObject(), 2.5f));
    EXPECT_FALSE(manager.GetFloatParam(IEffects::Time).Set(manager.GetSharedEffectObject(), 2.5f));
}

TEST_F(Effects, ASecondIdenticalGlobalLightSendsNothing) {
    IEffects& manager = Start();
    const float ambient[4] = {0.2f, 0.3f, 0.4f, 1.0f};
    const float diffuse[4] = {0.8f, 0.6f, 0.4f, 1.0f};
    const float direction[3] = {0.0f, 0.6f, -0.8f};
    manager.SetGlobalLight(ambient, diffuse, direction);
    EXPECT_EQ(Shared4("g_LightAmbient"), (std::array<float, 4>{0.2f, 0.3f, 0.4f, 1.0f}));
    // The direction is given as three floats and stored with w = 0, unlike the colours, which keep
    // their alpha.
    EXPECT_EQ(Shared4("g_LightDirection"), (std::array<float, 4>{0.0f, 0.6f, -0.8f, 0.0f}));
    const std::array<float, 4> skyward = Shared4("g_SkywardColorDiffuse");
    // The diffuse colour is scaled by how steeply the light falls, which is minus the z of its
    // direction: here 0.8 times 0.8 gives 0.64. Alpha is not scaled and stays 1.
    EXPECT_FLOAT_EQ(skyward[0], 0.8f * 0.8f);
    EXPECT_FLOAT_EQ(skyward[3], 1.0f);
    int packed = 0;
    ID3DXEffect* shared = manager.GetSharedEffect();
    shared->GetInt(shared->GetParameterByName(nullptr, "g_SkywardColorGlobalEx"), &packed);
    // Truncated channels: 0.2 + 0.64 = 0.84 -> 214, 0.3 + 0.48 = 0.78 -> 198, 0.4 + 0.32 = 0.72 -> 183.
    EXPECT_EQ(uint32_t(packed), 0xFFD6C6B7u);
    EXPECT_EQ(manager.GetPackedAmbient(), 0xFF334D66u);  // rounded: 51.5 -> 51, 77 -> 77, 102.5 -> 102
    EXPECT_EQ(manager.GetFixedFunctionLight().Type, D3D9::D3DLIGHT_DIRECTIONAL);
    EXPECT_FLOAT_EQ(manager.GetFixedFunctionLight().Direction.y, 0.6f);

    // None of the values sent above is 9 in all four channels. If the second, identical call sent
    // a parameter again, its marker would be overwritten.
    const std::array<float, 4> marker{9, 9, 9, 9};
    for (const char* name : {"g_LightAmbient", "g_LightDiffuse", "g_LightDirection", "g_SkywardColorDiffuse",
                             "g_SkywardColorGlobal"})
        SetShared4(name, marker);
    manager.SetGlobalLight(ambient, diffuse, direction);
    for (const char* name : {"g_LightAmbient", "g_LightDiffuse", "g_LightDirection", "g_SkywardColorDiffuse",
                             "g_SkywardColorGlobal"})
        EXPECT_EQ(Shared4(name), marker) << name;
}

TEST_F(Effects, ALightFromBelowTheHorizonGivesNoSkywardDiffuseAndTheClampedAmbient) {
    IEffects& manager = Start();
    const float ambient[4] = {1.5f, 0.25f, -0.5f, 0.3f};
    const float diffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // Zero is a light exactly along the horizon and 0.7 one shining upwards. Both must give a
    // factor of 0; a negative one would subtract light from the ambient colour.
    for (float z : {0.0f, 0.7f}) {
        const float direction[3] = {0.7f, 0.0f, z};
        manager.SetGlobalLight(ambient, diffuse, direction);
        EXPECT_EQ(Shared4("g_SkywardColorDiffuse"), (std::array<float, 4>{0, 0, 0, 1})) << z;
        // With no diffuse share the result is the ambient colour clamped to 0..1 per channel: 1.5
        // becomes 1, 0.25 stays and -0.5 becomes 0. Alpha is 1, not the 0.3 passed in.
        EXPECT_EQ(Shared4("g_SkywardColorGlobal"), (std::array<float, 4>{1.0f, 0.25f, 0.0f, 1.0f})) << z;
    }
}

TEST_F(Effects, ModifyingASharedBoolTogglesClearsAndSets) {
    IEffects& manager = Start();
    ID3DXEffect* shared = manager.GetSharedEffect();
    const D3DXHANDLE rain = shared->GetParameterByName(nullptr, "g_ShowRain");
    auto value = [&] {
        // Starts at neither 0 nor 1, so a read that fails cannot pass for a valid value.
        D3D9::BOOL on = 7;
        shared->GetBool(rain, &on);
        return on;
    };
    // The parameter starts as true in the include, so the first toggle must clear it. Any -1
    // toggles, 0 clears and another value such as 5 sets it to 1.
    manager.ModifySharedBoolParameter("g_ShowRain", -1);
    EXPECT_EQ(value(), 0);
    manager.ModifySharedBoolParameter("g_ShowRain", -1);
    EXPECT_EQ(value(), 1);
    manager.ModifySharedBoolParameter("g_ShowRain", 0);
    EXPECT_EQ(value(), 0);
    manager.ModifySharedBoolParameter("g_ShowRain", 5);
    EXPECT_EQ(value(), 1);
    // Names that are unknown or null are ignored, and the existing parameter keeps its value.
    manager.ModifySharedBoolParameter("g_Unknown", -1);
    manager.ModifySharedBoolParameter(nullptr, -1);
    EXPECT_EQ(value(), 1);
}

TEST_F(Effects, WithoutDefaultEverySharedOperationDoesNothing) {
    // Removing this one copy is enough: with the caps this fixture starts from, the manager reads
    // the "ffp" folder.
    std::filesystem::remove(dir.Path() / "data/graphics/effects/ffp/Default.fx");
    IEffects& manager = Start();
    EXPECT_EQ(manager.GetSharedEffect(), nullptr);
    const float ambient[4] = {1, 1, 1, 1};
    const float direction[3] = {0, 0, -1};
    manager.SetGlobalLight(ambient, ambient, direction);
    // The derived colours still come from the initial light: nothing was taken over.
    EXPECT_FLOAT_EQ(manager.GetSkywardDiffuse()[0], 0.5f);
    EXPECT_FLOAT_EQ(manager.GetSkywardGlobal()[0], 1.0f);
    // These calls have no result to check; they must simply get by without a shared effect.
    manager.SetFog(1, 2);
    manager.SetCameraMatrices();
    manager.ModifySharedBoolParameter("g_ShowRain", 1);
    for (uint32_t i = 0; i < IEffects::FloatParamCount; ++i)
        EXPECT_EQ(manager.GetFloatParam(IEffects::FloatParam(i)).handle, nullptr);
    // The fixed-function light is the given one all the same.
    EXPECT_EQ(manager.GetPackedAmbient(), 0xFFFFFFFFu);
}

TEST_F(Effects, UnchangedCameraMatricesSendNothingAndAChangedViewSendsItsInverse) {
    IEffects& manager = Start();
    ID3DXEffect* shared = manager.GetSharedEffect();
    // Fills the shared matrices with a value no camera produces, so that a matrix still full of
    // nines was not sent.
    D3DXMATRIX poison;
    for (auto& row : poison.m)
        for (float& v : row)
            v = 9.0f;
    for (const char* name : {"g_View", "g_ViewInverse", "g_Projection", "g_ViewProjection"})
        shared->SetMatrix(shared->GetParameterByName(nullptr, name), &poison);
    // The manager compares with the matrices it already knows. The camera has not moved since
    // Start, so the nines must survive.
    manager.SetCameraMatrices();
    D3DXMATRIX read;
    shared->GetMatrix(shared->GetParameterByName(nullptr, "g_View"), &read);
    EXPECT_EQ(std::memcmp(&read, &poison, sizeof read), 0);

    // The camera's begin update writes this matrix; here the test plays the camera.
    auto* view = const_cast<D3D9::D3DMATRIX*>(RwD3D9GetViewMatrix());
    const D3D9::D3DMATRIX saved = *view;
    *view = D3D9::D3DMATRIX{};
    view->m[0][0] = view->m[1][1] = view->m[2][2] = 2.0f;
    view->m[3][3] = 1.0f;
    view->m[3][0] = 4.0f;
    // The view scales by 2 and moves by 4 along x. Its inverse scales by 0.5 and moves by -4 * 0.5
    // = -2, which are the two numbers checked below.
    manager.SetCameraMatrices();
    *view = saved;
    shared->GetMatrix(shared->GetParameterByName(nullptr, "g_ViewInverse"), &read);
    EXPECT_FLOAT_EQ(read.m[0][0], 0.5f);
    EXPECT_FLOAT_EQ(read.m[3][0], -2.0f);
    shared->GetMatrix(shared->GetParameterByName(nullptr, "g_Projection"), &read);
    EXPECT_EQ(std::memcmp(&read, &poison, sizeof read), 0);  // the projection did not change
    // The product depends on the view as well, so it is sent although the projection alone was
    // not.
    shared->GetMatrix(shared->GetParameterByName(nullptr, "g_ViewProjection"), &read);
    EXPECT_NE(std::memcmp(&read, &poison, sizeof read), 0);
}

TEST_F(Effects, ReloadReplacesTheEffectForEveryHandleAndIgnoresUnknownNames) {
    IEffects& manager = Start();
    // Reloading a name nobody has asked for must not register it, so the number of ids stays the
    // same.
    const uint32_t count = manager.GetIDManager().GetCount();
    manager.Reload("NeverRegistered");
    manager.Reload("");
    manager.Reload(nullptr);
    EXPECT_EQ(manager.GetIDManager().GetCount(), count);

    // Taken before the reload and used throughout, this handle shows that holders need not ask the
    // manager again. The raw pointer fetched from it is not used after the reload.
    QN::TResourcePtr<CEffect*> held = manager.GetHandle("SimpleObject");
    CEffect* before = held.Get();
    ASSERT_NE(before, nullptr);
    EXPECT_FALSE(before->GetFlags() & CEffect::FlagIsUnit);
    // The added property changes a flag, which makes the new file content visible through the old
    // handle.
    WriteBoth("SimpleObject.fx", std::string("bool EffectProperty_IsUnit = true;\n") + Plain);
    manager.Reload("simpleobject");
    ASSERT_NE(held.GetIfLoaded(), nullptr);
    EXPECT_TRUE(held.GetIfLoaded()->GetFlags() & CEffect::FlagIsUnit);

    // A failed reload leaves no effect; the next use loads the file again.
    WriteBoth("SimpleObject.fx", "technique {");
    manager.Reload("SimpleObject");
    EXPECT_EQ(held.GetIfLoaded(), nullptr);
    WriteBoth("SimpleObject.fx", Plain);
    EXPECT_NE(held.Get(), nullptr);
}

TEST_F(Effects, AReloadedDefaultCarriesTheSharedParametersWithTheValuesSetBefore) {
    IEffects& manager = Start();
    const float ambient[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    const float direction[3] = {0, 0, -1};
    manager.SetGlobalLight(ambient, ambient, direction);
    manager.Reload("Default");
    ASSERT_NE(manager.GetSharedEffect(), nullptr);
    // The manager keeps its own pointer to the shared effect, and it must move on to the reloaded
    // object together with the handle.
    EXPECT_EQ(manager.GetSharedEffectObject(), manager.GetHandle("Default").GetIfLoaded());
    EXPECT_EQ(Shared4("g_LightAmbient"), (std::array<float, 4>{0.25f, 0.5f, 0.75f, 1.0f}));
    // Handles belong to one D3DX effect, so the float parameters have to be looked up again in the
    // new "Default".
    EXPECT_NE(manager.GetFloatParam(IEffects::Time).handle, nullptr);
}

TEST_F(Effects, AMissingEffectFileGivesNullAndOneLogLine) {
    IEffects& manager = Start();
    QN::TResourcePtr<CEffect*> handle = manager.GetHandle("Missing");
    // Asked for twice on purpose: both calls give null, but the reason is logged once.
    EXPECT_EQ(handle.Get(), nullptr);
    EXPECT_EQ(handle.Get(), nullptr);
    // Here the effect file exists and its include does not, which must end in the same way as a
    // file that is not there.
    WriteBoth("NeedsInclude.fx", "#include \"Gone.fxh\"\n" + std::string(Plain));
    EXPECT_EQ(manager.GetHandle("NeedsInclude").Get(), nullptr);
    size_t missing = 0;
    size_t include = 0;
    std::string log = Count(Log(), "Effect \"Missing\" not loaded: ", &missing);
    Count(log, "Effect \"NeedsInclude\" not loaded: ", &include);
    EXPECT_EQ(missing, 1u) << log;
    EXPECT_EQ(include, 1u) << log;
    EXPECT_NE(log.find("graphics\\effects\\ffp\\Missing.fx"), std::string::npos) << log;
}

// A modder's broken effect draws nothing; the log says once why.
TEST_F(Effects, AnEffectThatDoesNotCompileGivesNullAndOneLogLineWithTheReason) {
    // The reason is the beginning of the compiler's message, with the line of the error in
    // brackets. In BadRegister and FarConstant the faulty instruction follows two line breaks,
    // hence memory(3). The offset 4000000000 in FarConstant is too large for a signed 32-bit
    // number.
    const struct {
        const char* name;
        const char* text;
        const char* reason;
    } cases[] = {
        {"UnknownState", "technique T { pass P0 { NoSuchState = 1; } }\n", "UnknownState.fx: memory(1): "},
        {"BadRegister", "technique T { pass P0 {\n VertexShader = asm { vs_1_1\n mov r99, v0\n }; } }\n",
         "BadRegister.fx: memory(3): "},
        {"FarConstant",
         "technique T { pass P0 {\n VertexShader = asm { vs_1_1\n mov oPos, c[a0.x + 4000000000]\n }; } }\n",
         "FarConstant.fx: memory(3): "},
        {"Garbage", "\x01\xff technique {{{\n", "Garbage.fx: memory(1): "},
    };
    IEffects& manager = Start();
    for (const auto& c : cases) {
        WriteBoth(std::string(c.name) + ".fx", c.text);
        // Goes to the loader directly, without a handle in between. Two failing calls and one log
        // line show that the manager itself remembers which names it has reported.
        EXPECT_EQ(manager.LoadResource(c.name), nullptr) << c.name;
        EXPECT_EQ(manager.LoadResource(c.name), nullptr) << c.name;
    }
    const std::string log = Log();
    for (const auto& c : cases) {
        size_t lines = 0;
        Count(log, "Effect \"" + std::string(c.name) + "\" not loaded: ", &lines);
        EXPECT_EQ(lines, 1u) << c.name << "\n" << log;
        EXPECT_NE(log.find(c.reason), std::string::npos) << c.name << "\n" << log;
    }
}

TEST_F(Effects, ANameThatIsNotOnePathComponentGivesNullAndOpensNothing) {
    Write("data/graphics/effects/", "x.fx", Plain);  // where "..\x" would lead from the ffp folder
    // With this file and the one above in place, some of the names below would lead to a real
    // effect if they were used as paths. A null result then means that the name was refused.
    Write("data/graphics/effects/ffp/sub/", "x.fx", Plain);
    IEffects& manager = Start();
    for (const char* name : {"..\\x", "../x", "sub\\x", "sub/x", "c:x", ".."}) {
        EXPECT_EQ(manager.GetHandle(name).Get(), nullptr) << name;
        EXPECT_EQ(manager.LoadResource(name), nullptr) << name;
    }
    size_t lines = 0;
    const std::string log = Count(Log(), "is not a file name", &lines);
    // Each of the six names is tried twice, through a handle and through the loader, so twelve
    // attempts leave six lines.
    EXPECT_EQ(lines, 6u) << log;  // once per name
    EXPECT_NE(log.find("Effect \"..\\x\" is not a file name; nothing loaded."), std::string::npos) << log;
}

TEST_F(Effects, AShadowEffectLoadsWithItsEffectAndASelfReferenceEndsThere) {
    WriteBoth("Caster.fx", std::string("string EffectProperty_ShadowEffect = \"CasterShadow\";\n") + Plain);
    WriteBoth("CasterShadow.fx", Plain);
    WriteBoth("Loop.fx", std::string("string EffectProperty_ShadowEffect = \"loop\";\n") + Plain);
    IEffects& manager = Start();
    CEffect* caster = manager.GetHandle("Caster").Get();
    ASSERT_NE(caster, nullptr);
    // Nobody has called Get on the shadow effect, so finding it loaded proves that it came in with
    // its caster.
    EXPECT_NE(caster->shadowEffect.GetIfLoaded(), nullptr);
    EXPECT_EQ(manager.GetHandle("CasterShadow").GetIfLoaded(), caster->shadowEffect.GetIfLoaded());
    // The file names itself in lower case. That resolves to the handle already being loaded, so
    // the load ends instead of starting over.
    CEffect* loop = manager.GetHandle("Loop").Get();
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->shadowEffect.GetProxy(), manager.GetHandle("Loop").GetProxy());
}

TEST_F(Effects, HandlesHeldAfterTheManagerIsGoneGiveNull) {
    IEffects& manager = Start();
    QN::TResourcePtr<CEffect*> held = manager.GetHandle("SimpleObject");
    ASSERT_NE(held.Get(), nullptr);
    // The handle outlives the manager that loaded its effect. Even Get, which would normally load
    // the file, must give null once no manager is left.
    effects.reset();
    EXPECT_EQ(held.GetIfLoaded(), nullptr);
    EXPECT_EQ(held.Get(), nullptr);
}

TEST_F(Effects, DeviceLossReachesLoadedEffectsAndAResetPutsBackTheStages) {
    IEffects& manager = Start();
    CEffect* simple = manager.GetHandle("SimpleObject").Get();
    ASSERT_NE(simple, nullptr);
    manager.OnDeviceLost();
    EXPECT_TRUE(simple->GetFlags() & CEffect::FlagDeviceLost);
    EXPECT_EQ(manager.GetHandle("Fallback").GetIfLoaded(), nullptr);  // nothing loads for it
    // Puts a wrong coordinate index on stage 2. The reset must restore the stage's own number, 2,
    // and the 9 below cannot be mistaken for it.
    RwD3D9SetTextureStageStateCached(2, D3D9::D3DTSS_TEXCOORDINDEX, 0);
    manager.OnDeviceReset();
    EXPECT_FALSE(simple->GetFlags() & CEffect::FlagDeviceLost);
    uint32_t index = 9;
    RwD3D9GetTextureStageStateCached(2, D3D9::D3DTSS_TEXCOORDINDEX, &index);
    EXPECT_EQ(index, 2u);
}

TEST_F(Effects, AForcedEffectIsCurrentFromBeginToEnd) {
    // An effect with a technique of this name loads, so its handle gives an object, but it refuses
    // to begin.
    WriteBoth("Never.fx", "technique nop { pass P0 { } }\n");
    IEffects& manager = Start();
    CEffect* simple = manager.GetHandle("SimpleObject").Get();
    ASSERT_NE(simple, nullptr);
    CEffect* never = manager.GetHandle("Never").Get();
    ASSERT_NE(never, nullptr);
    // A refused begin must leave no forced effect behind, and a null effect is refused in the same
    // way.
    EXPECT_FALSE(QNRw::BeginForcedEffect(never));
    EXPECT_FALSE(QNRw::BeginForcedEffect(nullptr));
    EXPECT_EQ(QNRw::ForcedEffect, nullptr);
    // The callbacks for a forced effect are in place before it begins, and the default ones return
    // after it has ended.
    manager.SelectForcedEffectCallbacks();
    ASSERT_TRUE(QNRw::BeginForcedEffect(simple));
    EXPECT_EQ(QNRw::ForcedEffect, simple);
    QNRw::EndForcedEffect(simple);
    manager.SelectDefaultCallbacks();
    EXPECT_EQ(QNRw::ForcedEffect, nullptr);
}

TEST_F(Effects, ScaledFixedFunctionLightingScalesTheSentLightOnly) {
    IEffects& manager = Start();
    const float ambient[4] = {0.4f, 0.2f, 1.0f, 1.0f};
    const float diffuse[4] = {1.0f, 0.5f, 0.25f, 0.5f};
    const float direction[3] = {0, 0, -1};
    manager.SetGlobalLight(ambient, diffuse, direction);
    // The factor applies to the colours as they are sent, so the ambient 0.4, 0.2 and 1.0 go out
    // as 0.2, 0.1 and 0.5.
    manager.ApplyScaledFixedFunctionLighting(0.5f);
    uint32_t value = 0;
    RwD3D9GetRenderStateCached(D3D9::D3DRS_AMBIENT, &value);
    EXPECT_EQ(value, 0xFF331A80u);  // 0.2 * 255 + 0.5 = 51.5 -> 51, 0.1 -> 26, 0.5 -> 128
    RwD3D9GetRenderStateCached(D3D9::D3DRS_LIGHTING, &value);
    EXPECT_EQ(value, 1u);
    // The stored light keeps its full strength, so repeated scaled calls do not add up. The
    // unscaled call below can therefore send the original ambient colour again.
    EXPECT_FLOAT_EQ(manager.GetFixedFunctionLight().Diffuse.r, 1.0f);
    manager.ApplyFixedFunctionLighting();
    RwD3D9GetRenderStateCached(D3D9::D3DRS_AMBIENT, &value);
    EXPECT_EQ(value, manager.GetPackedAmbient());
    manager.RestoreStatesAfterEffects();
    QNRw::ResetFixedFunctionStates();
    RwD3D9GetRenderStateCached(D3D9::D3DRS_CLIPPING, &value);
    EXPECT_EQ(value, 1u);
}

// The effect files of the game: both folders compile with their include,
// and "Default" declares every shared parameter.
class GameEffectFiles : public RenderExtTest::RecordingEngine, public testing::WithParamInterface<bool> {
protected:
    GameEffectFiles() {
        // The game's data folder lies two levels above the test data, next to the folder that
        // holds the tests.
        files.AddDirectory((QNTest::TestDataDir().parent_path().parent_path() / "data").c_str(), false, {});
    }
    ~GameEffectFiles() override {
        QNRw::SetForceFFP(false);
        RwD3D9State().caps = savedCaps;
        // The device has caps of its own besides the engine's copy, and the test changes both.
        DeviceCaps() = savedDeviceCaps;
    }
    static D3D9::D3DCAPS9& DeviceCaps() { return D3D9::RecordingDevice(RwD3D9GetDevice())->Caps(); }
    QN::CFileSystemMgr files;
    D3D9::D3DCAPS9 savedCaps = RwD3D9State().caps;
    D3D9::D3DCAPS9 savedDeviceCaps = DeviceCaps();
};

TEST_P(GameEffectFiles, LoadWithAUsableTechniqueAndTheParametersTheyUse) {
    // Shader caps, so that the folder follows ForceFFP alone (and the device
    // takes the effects' vertex shaders).
    for (D3D9::D3DCAPS9* caps : {&RwD3D9State().caps, &DeviceCaps()}) {
        caps->VertexShaderVersion = 0xFFFE0101;
        caps->PixelShaderVersion = 0xFFFF0101;
        caps->MaxVertexShaderConst = 256;
    }
    // Has to come before the manager is created, which reads it once.
    QNRw::SetForceFFP(GetParam());
    // A local variable, so the manager is gone before the fixture's destructor puts the caps back.
    std::unique_ptr<IEffects> manager = QNRw::CreateEffects(RwD3D9GetDevice());
    EXPECT_EQ(manager->UsesFixedFunction(), GetParam());
    ASSERT_NE(manager->GetSharedEffect(), nullptr);
    // Unlike the short include of the other fixture, which has no depth bias, the game's "Default"
    // must offer every float parameter.
    for (uint32_t i = 0; i < IEffects::FloatParamCount; ++i)
        EXPECT_NE(manager->GetFloatParam(IEffects::FloatParam(i)).handle, nullptr) << i;
    ID3DXEffect* shared = manager->GetSharedEffect();
    for (const char* semantic : {"FogEnd", "FogStart", "View", "ViewInverse", "Projection", "ViewProjection",
                                 "LIGHT_AMBIENT", "LIGHT_DIRECT_DIFFUSE_0", "LIGHT_DIRECT_DIR_0"})
        EXPECT_NE(shared->GetParameterBySemantic(nullptr, semantic), nullptr) << semantic;
    for (const char* name : {"g_SkywardColorDiffuse", "g_SkywardColorGlobal", "g_SkywardColorGlobalEx"})
        EXPECT_NE(shared->GetParameterByName(nullptr, name), nullptr) << name;

    // Lists the flags an effect must have at least. The check masks with them, so further flags do
    // not fail it.
    struct Expected {
        const char* name;
        uint32_t used;
    };
    // The fixed-function effects take their world transform from the pipeline.
    const uint32_t world = GetParam() ? 0 : CEffect::FlagUsesWorld;
    for (const Expected& e : {Expected{"Default", world | CEffect::FlagUsesDiffuse0},
                              Expected{"SimpleObject", world | CEffect::FlagUsesDiffuse0},
                              Expected{"SimpleObjectUVAnim", CEffect::FlagUsesTextureTransform0},
                              Expected{"SkinnedObject", GetParam() ? CEffect::FlagUsesDiffuse0
                                                                   : world | CEffect::FlagUsesDiffuse0 |
                                                                         CEffect::FlagUsesWorldView |
                                                                         CEffect::FlagUsesWorldViewProjection |
                                                                         CEffect::FlagUsesBones},
                              Expected{"Fallback", world},
                              Expected{"SimpleObjectEmissive",
                                       CEffect::FlagUsesMaterialDiffuseAmbient | CEffect::FlagUsesMaterialEmissive}}) {
        CEffect* effect = manager->GetHandle(e.name).Get();
        ASSERT_NE(effect, nullptr) << e.name;
        EXPECT_TRUE(effect->GetFlags() & CEffect::FlagUsable) << e.name;
        EXPECT_EQ(effect->GetFlags() & e.used, e.used) << e.name;
    }
}

// The parameter is the ForceFFP value: false loads the shader folder and true the fixed-function
// one.
INSTANTIATE_TEST_SUITE_P(Folders, GameEffectFiles, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Ffp" : "Shaders"; });

}  // namespace
