// The vertex-shader generator: profile choice, constant counts, register
// allocation and the text for a table of feature words against golden files
// (tests/data/render/core/d3d9/shaders). QN_UPDATE_GOLDEN=1 rewrites them.
#include "DriverFixture.h"

#include "platform/devices/d3dx9/ShaderAssembler.h"
#include "render/core/d3d9/RwD3D9Shaders.h"
#include "support/Paths.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace D3D9;
using RenderTest::DriverFixture;

// Feature choices in readable form, one field per part of the shader's feature word. The defaults
// are all zero, so a test sets just the features it needs and an untouched object packs to word
// zero.
struct Features {
    uint32_t directional = 0, point = 0, spot = 0, sets = 0;
    bool morph = false;
    uint32_t bones = 0;
    bool prelit = false, normal = false, renormalise = false, material = false;
    uint32_t fog = 0, effect = 0;

    // Packs the fields into four bytes, two light or set counts to a byte in the first two. The
    // fields are not masked, so a value too wide for its bits spills into its neighbour:
    // directional = 16 would read as one point light, and bones = 8 would set the prelit bit 0x10.
    // Keep counts to 15, bones to 7 and fog to 3.
    RwD3D9ShaderFeatures Word() const {
        RwD3D9ShaderFeatures f;
        f.bytes[0] = uint8_t(directional | (point << 4));
        f.bytes[1] = uint8_t(spot | (sets << 4));
        // Bit 0 is morph, bits 1 to 3 the bone count and the upper four bits the flags. Two bones
        // with normals give 0x04 | 0x20 = 0x24.
        f.bytes[2] = uint8_t((morph ? 1 : 0) | (bones << 1) | (prelit ? 0x10 : 0) | (normal ? 0x20 : 0) |
                             (renormalise ? 0x40 : 0) | (material ? 0x80 : 0));
        // Fog has the low two bits and the effect number the six above, so fog 3 with effect 11
        // gives 3 | 44 = 0x2F.
        f.bytes[3] = uint8_t(fog | (effect << 2));
        return f;
    }
};

// A recording device offering vertex shaders of the given version.
class ShaderDriver : public DriverFixture {
protected:
    // Sets the caps before the device opens, then starts shader support, which picks the profile
    // from them. Call it first in a test, because the generated text depends on that profile.
    void OpenWith(DWORD version, DWORD constants = 256, bool wFog = false, int flowControl = 0) {
        profile.caps.VertexShaderVersion = version;
        profile.caps.MaxVertexShaderConst = constants;
        profile.caps.VS20Caps.DynamicFlowControlDepth = flowControl;
        // Offers the ten vertex declaration types of bits 0 to 9, so that a test can see which of
        // them shader support takes away again.
        profile.caps.DeclTypes = 0x3FF;
        if (wFog)
            profile.caps.RasterCaps |= D3DPRASTERCAPS_WFOG;
        // A failed assertion returns from this helper but not from the calling test; shader
        // support is then left unopened.
        ASSERT_TRUE(OpenAndStart());
        RwD3D9ShaderSupportOpen();
    }
    // Feature words recur under different shader versions, for instance one bone under 1.1 and
    // 2.0, so cached shaders are dropped after each test.
    void TearDown() override { RwD3D9ShaderCacheClear(); }

    // Runs the text writer alone, without creating a device shader. The caller's slots receive the
    // register numbers chosen along the way, and both results depend on the profile set up by
    // OpenWith.
    static std::string Text(const Features& features, RwD3D9ShaderSlots& slots) {
        const RwD3D9ShaderFeatures word = features.Word();
        std::string text;
        RwD3D9WriteVertexShaderText(&word, &slots, text);
        return text;
    }
};

// Reads in binary so that line ends reach the comparison unchanged. A file that cannot be opened
// gives an empty string, which then shows up as a mismatch with the generated text.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The fixed part of a shader uses c0 to c3 for the object-to-clip matrix and c4 for the base
// colour. Optional features therefore get their registers from c5 upwards, as the later tests
// expect.
TEST_F(ShaderDriver, WordZeroGivesTheShortestShaderAndNoSlots) {
    OpenWith(D3DVS_VERSION(1, 1));
    RwD3D9ShaderSlots slots;
    EXPECT_EQ(Text({}, slots), "vs_1_1\ndcl_position0 v0\nm4x4 oPos.xyzw, v0, c[0]\nmov oD0, c[4]\n");
    // A slot is one byte and 0xFF means that no register was given out. Comparing raw bytes checks
    // the eight slots without naming them.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&slots);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(bytes[i], 0xFF) << i;
}

TEST_F(ShaderDriver, PrelitMaterialColourTakesRegisterFive) {
    OpenWith(D3DVS_VERSION(1, 1));
    RwD3D9ShaderSlots slots;
    Features f;
    f.prelit = f.material = true;
    const std::string text = Text(f, slots);
    // The vertex colour is added to the base colour in c4 before the material scales the sum. With
    // no lights in between, the material gets c5, the first register after the fixed five.
    EXPECT_NE(text.find("add r11, v4, c[4]\nmul oD0, r11, c[5]\n"), std::string::npos) << text;
    EXPECT_EQ(slots.materialColour, 5);
}

// Point lights go in groups of up to four. A group takes one register for its radii, a light per
// component, then a position and a colour register per light. Four lights use 1 + 8 = 9 registers,
// c5 to c13, and the fifth opens a new group at c14.
TEST_F(ShaderDriver, FivePointLightsFillTwoGroups) {
    OpenWith(D3DVS_VERSION(1, 1));
    RwD3D9ShaderSlots slots;
    Features f;
    f.point = 5;
    f.normal = f.material = true;
    const std::string text = Text(f, slots);
    // Group one: c5 radii, c6-c13 positions and colours; group two: c14 radii, c15 position, c16 colour.
    EXPECT_NE(text.find("max r8.xyzw, c[5].xyzw, r1.xyzw\n"), std::string::npos);
    EXPECT_NE(text.find("add r7.xyz, -c[12].xyz, v0.xyz\n"), std::string::npos);
    EXPECT_NE(text.find("mad r11.xyz, c[13].xyz, r6.www, r11.xyz\n"), std::string::npos);
    // The second group holds a single light, so its instructions touch just the x component.
    EXPECT_NE(text.find("max r8.x, c[14].x, r1.x\n"), std::string::npos);
    EXPECT_NE(text.find("add r7.xyz, -c[15].xyz, v0.xyz\n"), std::string::npos);
    EXPECT_NE(text.find("mad r11.xyz, c[16].xyz, r6.xxx, r11.xyz\nmul oD0, r11, c[17]\n"), std::string::npos);
    EXPECT_EQ(slots.materialColour, 17);
    const RwD3D9ShaderFeatures word = f.Word();
    // The count is built from five fixed registers, two of radii, ten of positions and colours,
    // and one for the material. The total of 18 agrees with the material sitting in c17, the last
    // one used.
    EXPECT_EQ(RwD3D9CountShaderConstants(&word), 5u + 2 + 10 + 1);
}

// One directional light takes two registers, c5 and c6, so the fog parameters land in c7 and the
// total is 5 + 2 + 1 = 8.
TEST_F(ShaderDriver, LinearFogWithoutWFogTakesARegister) {
    OpenWith(D3DVS_VERSION(1, 1));
    RwD3D9ShaderSlots slots;
    Features f;
    f.fog = 1;
    f.directional = 1;
    f.normal = true;
    const std::string text = Text(f, slots);
    EXPECT_EQ(slots.fog, 7);
    // The product with c3, the fourth row of the clip transform, gives the clip-space w. Fog is
    // then that depth times c7.x plus c7.y, worked out in the shader.
    EXPECT_NE(text.find("dp4 r0.w, v0, c[3]\nmad oFog, r0.w, c[7].x, c[7].y\n"), std::string::npos) << text;
    const RwD3D9ShaderFeatures word = f.Word();
    EXPECT_EQ(RwD3D9CountShaderConstants(&word), 8u);
}

// With the W-fog cap the shader hands the clip-space w straight to oFog and needs no fog
// parameters, so the fog slot stays at 0xFF.
TEST_F(ShaderDriver, LinearFogWithWFogWritesTheDepth) {
    OpenWith(D3DVS_VERSION(1, 1), 256, true);
    RwD3D9ShaderSlots slots;
    Features f;
    f.fog = 1;
    f.directional = 1;
    f.normal = true;
    const std::string text = Text(f, slots);
    EXPECT_EQ(slots.fog, 0xFF);
    EXPECT_NE(text.find("dp4 oFog, v0, c[3]\n"), std::string::npos) << text;
    const RwD3D9ShaderFeatures word = f.Word();
    // The count is the same 8 as without W fog: it still includes one register for fog, although
    // no slot is given out. Code that sizes uploads must go by the slots for what is really used.
    EXPECT_EQ(RwD3D9CountShaderConstants(&word), 8u);
}

class OneBone : public ShaderDriver, public testing::WithParamInterface<DWORD> {};

// With a single bone there is nothing to blend, so no weight input may be declared. The bone index
// still has to reach the address register, and it should be loaded once and then reused.
TEST_P(OneBone, LoadsTheAddressOnceAndHasNoWeight) {
    const DWORD version = GetParam();
    OpenWith(version);
    RwD3D9ShaderSlots slots;
    Features f;
    f.bones = 1;
    const std::string text = Text(f, slots);
    EXPECT_EQ(text.find("dcl_blendweight0"), std::string::npos);
    // Shader model 1.1 loads the address register with mov, whereas 2.0 needs mova.
    const std::string load = version == D3DVS_VERSION(1, 1) ? "mov a0.x, v2.x\n" : "mova a0.x, v2.x\n";
    const size_t first = text.find(load);
    EXPECT_NE(first, std::string::npos) << text;
    // The search starts behind the first load and leaves out the opcode, so a second load would be
    // found in either spelling.
    EXPECT_EQ(text.find("a0.x, v2", first + load.size()), std::string::npos);
    EXPECT_EQ(slots.bones, 5);
}

INSTANTIATE_TEST_SUITE_P(Profiles, OneBone, testing::Values(D3DVS_VERSION(1, 1), D3DVS_VERSION(2, 0)));

// Effect 11 on a skinned shader takes its registers from the end of the file: starting at 250
// leaves six of the 256 constants. The bones can then begin at c5 and run upwards.
TEST_F(ShaderDriver, SkinnedEffectRegistersSitAtTheTop) {
    OpenWith(D3DVS_VERSION(2, 0));
    RwD3D9ShaderSlots slots;
    Features f;
    f.bones = 2;
    f.normal = true;
    f.sets = 1;
    f.effect = 11;
    // The text itself is dropped here; the call is made for the slots it fills.
    Text(f, slots);
    EXPECT_EQ(slots.effect, 250);
    EXPECT_EQ(slots.bones, 5);
}

// The feature word has room for bone counts up to 7, but the generator returns null above 4. Slots
// are still worked out: morph takes c5 and the bones follow at c6, so a caller must test the
// shader and not the slots.
TEST_F(ShaderDriver, BoneCountsFiveToSevenGiveNoShaderButSlots) {
    OpenWith(D3DVS_VERSION(2, 0));
    for (uint32_t bones : {5u, 6u, 7u}) {
        RwD3D9ShaderSlots slots;
        Features f;
        f.bones = bones;
        f.morph = true;
        const RwD3D9ShaderFeatures word = f.Word();
        EXPECT_EQ(RwD3D9GenerateVertexShader(&word, &slots), nullptr);
        EXPECT_EQ(slots.morph, 5);
        EXPECT_EQ(slots.bones, 6);
    }
}

// One set of device caps with the profile it should lead to. The last field tells whether opening
// shader support removes the normalised vertex types from the driver's caps.
struct ProfileRow {
    const char* name;
    DWORD version;
    int flowControl;
    RwD3D9ShaderProfile profile;
    bool clearsNormalisedTypes;
};

class ShaderProfiles : public ShaderDriver, public testing::WithParamInterface<ProfileRow> {};

TEST_P(ShaderProfiles, FollowTheVersionAndFlowControl) {
    const ProfileRow& row = GetParam();
    // The device claims 300 constants, more than the 256 the generator will use, so the limit
    // check below sees the clamp at work.
    OpenWith(row.version, 300, false, row.flowControl);
    EXPECT_EQ(RwD3D9GetShaderProfile(), row.profile);
    // Without a profile the limit stays what it was.
    if (row.profile != RwD3D9ShaderProfileNone) {
        EXPECT_EQ(RwD3D9GetShaderMaxConstants(), 256u);
    }
    // The five types that the 1.1 profile clears. DEC3N is left out of this mask because it must
    // survive under every profile in the table, which the last check makes sure of.
    const DWORD normalised =
        D3DDTCAPS_UBYTE4N | D3DDTCAPS_SHORT2N | D3DDTCAPS_SHORT4N | D3DDTCAPS_USHORT2N | D3DDTCAPS_USHORT4N;
    EXPECT_EQ((RwD3D9GetCaps()->DeclTypes & normalised) == 0, row.clearsNormalisedTypes);
    EXPECT_EQ(RwD3D9GetCaps()->DeclTypes & D3DDTCAPS_DEC3N, DWORD(D3DDTCAPS_DEC3N));
}

// Version 2.0 becomes the 2x profile once the device reports a flow control depth, while version
// 3.0 gets it with a depth of 0. Having no vertex shaders at all leaves the declaration types
// alone.
INSTANTIATE_TEST_SUITE_P(
    Versions, ShaderProfiles,
    testing::Values(ProfileRow{"none", 0, 0, RwD3D9ShaderProfileNone, false},
                    ProfileRow{"vs11", D3DVS_VERSION(1, 1), 0, RwD3D9ShaderProfileVs11, true},
                    ProfileRow{"vs20", D3DVS_VERSION(2, 0), 0, RwD3D9ShaderProfileVs20, false},
                    ProfileRow{"vs20flow", D3DVS_VERSION(2, 0), 1, RwD3D9ShaderProfileVs2x, false},
                    ProfileRow{"vs30", D3DVS_VERSION(3, 0), 0, RwD3D9ShaderProfileVs2x, false}),
    [](const auto& info) { return std::string(info.param.name); });

// One golden comparison. The name serves as the file name without .vsh and as the test's name, so
// it must be unique and made of letters, digits and underscores.
struct GoldenRow {
    const char* name;
    DWORD version;
    bool wFog;
    Features features;
};

// Starts from defaults and lets the lambda set the fields that matter, so a row in the table can
// name its features inside an initialiser.
Features Make(auto&& fill) {
    Features f;
    fill(f);
    return f;
}

// Rows that share their features but differ in version, such as four_bones_lit_vs11 and
// four_bones_lit_vs2x, pin down how the text changes with the profile. The vs2x rows ask for
// version 3.0, which selects the 2x profile without flow control. A new row needs its golden file
// written before it can pass.
const GoldenRow GoldenRows[] = {
    {"word0_vs11", D3DVS_VERSION(1, 1), false, {}},
    {"prelit_material", D3DVS_VERSION(1, 1), false, Make([](Features& f) { f.prelit = f.material = true; })},
    {"five_points", D3DVS_VERSION(1, 1), false, Make([](Features& f) { f.point = 5, f.normal = true; })},
    {"fog_linear", D3DVS_VERSION(1, 1), false, Make([](Features& f) { f.fog = 1, f.directional = 1, f.normal = true; })},
    {"fog_linear_wfog", D3DVS_VERSION(1, 1), true,
     Make([](Features& f) { f.fog = 1, f.directional = 1, f.normal = true; })},
    {"fog_exp_spots_material", D3DVS_VERSION(2, 0), false,
     Make([](Features& f) { f.fog = 2, f.spot = 5, f.normal = f.material = true; })},
    {"fog_exp2_prelit", D3DVS_VERSION(2, 0), false, Make([](Features& f) { f.fog = 3, f.prelit = true; })},
    {"one_bone_vs11", D3DVS_VERSION(1, 1), false,
     Make([](Features& f) { f.bones = 1, f.directional = 1, f.normal = true; })},
    {"one_bone_vs20", D3DVS_VERSION(2, 0), false,
     Make([](Features& f) { f.bones = 1, f.directional = 1, f.normal = true; })},
    {"four_bones_lit_vs11", D3DVS_VERSION(1, 1), false,
     Make([](Features& f) { f.bones = 4, f.directional = 2, f.normal = true; })},
    {"four_bones_lit_vs2x", D3DVS_VERSION(3, 0), false,
     Make([](Features& f) { f.bones = 4, f.directional = 2, f.normal = true; })},
    {"two_bones_unlit_vs11", D3DVS_VERSION(1, 1), false, Make([](Features& f) { f.bones = 2; })},
    {"three_bones_unlit_vs11", D3DVS_VERSION(1, 1), false, Make([](Features& f) { f.bones = 3, f.sets = 2; })},
    {"three_bones_unlit_vs2x", D3DVS_VERSION(3, 0), false, Make([](Features& f) { f.bones = 3, f.sets = 2; })},
    {"morph_bones_point", D3DVS_VERSION(2, 0), false,
     Make([](Features& f) { f.morph = true, f.bones = 2, f.point = 1, f.normal = true; })},
    {"morph_spot_renormalise", D3DVS_VERSION(1, 1), false,
     Make([](Features& f) { f.morph = f.normal = f.renormalise = true, f.spot = 1; })},
    {"mixed_lights_material", D3DVS_VERSION(1, 1), false,
     Make([](Features& f) { f.directional = 5, f.point = 2, f.spot = 2, f.prelit = f.normal = f.material = true; })},
    {"skinned_effect11", D3DVS_VERSION(2, 0), false,
     Make([](Features& f) { f.bones = 2, f.normal = f.renormalise = true, f.sets = 1, f.effect = 11, f.directional = 1; })},
    {"effect1", D3DVS_VERSION(1, 1), false, Make([](Features& f) { f.effect = 1, f.sets = 1, f.normal = true; })},
    {"effect2_no_sets", D3DVS_VERSION(1, 1), false, Make([](Features& f) { f.effect = 2, f.normal = true; })},
    {"effect2_sets", D3DVS_VERSION(1, 1), false, Make([](Features& f) { f.effect = 2, f.sets = 1, f.normal = true; })},
    {"effect3", D3DVS_VERSION(1, 1), false, Make([](Features& f) { f.effect = 3, f.sets = 1, f.normal = true; })},
    {"effect4", D3DVS_VERSION(1, 1), false, Make([](Features& f) { f.effect = 4, f.sets = 2; })},
    {"effect5", D3DVS_VERSION(1, 1), false, Make([](Features& f) { f.effect = 5, f.sets = 1; })},
    {"effect6", D3DVS_VERSION(1, 1), false, Make([](Features& f) { f.effect = 6, f.sets = 1; })},
    {"effect7", D3DVS_VERSION(1, 1), false, Make([](Features& f) { f.effect = 7, f.sets = 2; })},
    {"effect8_point_bone", D3DVS_VERSION(2, 0), false,
     Make([](Features& f) { f.effect = 8, f.sets = 2, f.point = 1, f.bones = 1, f.prelit = f.normal = f.renormalise = true; })},
    {"effect9_directional_morph", D3DVS_VERSION(1, 1), false,
     Make([](Features& f) { f.effect = 9, f.sets = 1, f.directional = 1, f.morph = f.normal = true; })},
    {"effect9_spot_prelit", D3DVS_VERSION(1, 1), false,
     Make([](Features& f) { f.effect = 9, f.sets = 1, f.spot = 1, f.prelit = f.normal = true; })},
    {"effect10_no_sets", D3DVS_VERSION(1, 1), false, Make([](Features& f) { f.effect = 10, f.normal = true; })},
    {"effect10_sets", D3DVS_VERSION(1, 1), false, Make([](Features& f) { f.effect = 10, f.sets = 1, f.normal = true; })},
    {"texcoords3", D3DVS_VERSION(1, 1), false, Make([](Features& f) { f.sets = 3; })},
};

class ShaderGoldens : public ShaderDriver, public testing::WithParamInterface<GoldenRow> {};

// Checks a row in three steps: the text equals the golden file, the D3DX assembler accepts it, and
// the generator's full path yields a device shader for the same word.
TEST_P(ShaderGoldens, MatchTheGoldenTextAndAssemble) {
    const GoldenRow& row = GetParam();
    OpenWith(row.version, 256, row.wFog);
    RwD3D9ShaderSlots slots;
    const std::string text = Text(row.features, slots);
    const std::filesystem::path golden =
        QNTest::TestDataDir() / "render/core/d3d9/shaders" / (std::string(row.name) + ".vsh");
    // The file is rewritten before the comparison, so an update run compares the text with itself
    // and passes unless the write failed. Look through the changed golden files by hand
    // afterwards.
    if (const char* update = std::getenv("QN_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before ReadFile opens the same path.
        std::ofstream(golden, std::ios::binary) << text;
    }
    EXPECT_EQ(text, ReadFile(golden)) << golden;
    D3DX9::ID3DXBuffer* code = nullptr;
    D3DX9::ID3DXBuffer* errors = nullptr;
    // Validation is skipped, so this proves that the text parses and assembles, not that it keeps
    // within the limits of its shader version. The assembler's message is printed on failure if
    // there is one.
    ASSERT_EQ(D3DX9::D3DXAssembleShader(text.data(), UINT(text.size()), nullptr, nullptr,
                                        D3DX9::D3DXSHADER_SKIPVALIDATION, &code, &errors),
              D3D_OK)
        << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    const RwD3D9ShaderFeatures word = row.features.Word();
    IDirect3DVertexShader9* shader = RwD3D9GenerateVertexShader(&word, &slots);
    // A plain expectation rather than an assertion, so that a null shader still lets the test run
    // on to release the code buffer.
    EXPECT_NE(shader, nullptr);
    if (shader)
        shader->Release();
    code->Release();
}

INSTANTIATE_TEST_SUITE_P(Words, ShaderGoldens, testing::ValuesIn(GoldenRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Fifteen is the largest count a four-bit light field can hold. With every light kind at that
// limit the text passes 4096 characters, so the writer must not depend on a buffer of that size.
TEST_F(ShaderDriver, ManyLightsAndEffectsGrowTheText) {
    OpenWith(D3DVS_VERSION(2, 0));
    Features f;
    f.directional = 15;
    f.point = 15;
    f.spot = 15;
    f.sets = 1;
    f.effect = 11;
    f.normal = f.prelit = f.material = f.renormalise = f.morph = true;
    f.fog = 3;
    RwD3D9ShaderSlots slots;
    const std::string text = Text(f, slots);
    EXPECT_GT(text.size(), 4096u);
    const RwD3D9ShaderFeatures word = f.Word();
    // More constants than the file holds, but the text assembles all the same.
    IDirect3DVertexShader9* shader = RwD3D9GenerateVertexShader(&word, &slots);
    EXPECT_NE(shader, nullptr);
    if (shader)
        shader->Release();
    // A second word keeps effect 11 but has directional lights as its one light kind, which puts
    // many light registers beside the effect's registers at the top of the file.
    Features directional;
    directional.directional = 15;
    directional.effect = 11;
    directional.normal = true;
    directional.sets = 1;
    const RwD3D9ShaderFeatures word2 = directional.Word();
    shader = RwD3D9GenerateVertexShader(&word2, &slots);
    EXPECT_NE(shader, nullptr);
    if (shader)
        shader->Release();
}

// Without vertex shader support the generator returns null, yet the slots are filled as usual: the
// material colour gets c5, the first register after the fixed ones.
TEST_F(ShaderDriver, NoProfileGivesNullWithSlots) {
    OpenWith(0);
    Features f;
    f.material = true;
    const RwD3D9ShaderFeatures word = f.Word();
    RwD3D9ShaderSlots slots;
    EXPECT_EQ(RwD3D9GenerateVertexShader(&word, &slots), nullptr);
    EXPECT_EQ(slots.materialColour, 5);
}

}  // namespace
