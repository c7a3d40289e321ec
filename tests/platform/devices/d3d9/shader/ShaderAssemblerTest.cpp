// The vertex-shader assembler and the device's check of the token stream.
#include "platform/devices/d3d9/DeviceFixture.h"

#include "platform/devices/d3d9/shader/ShaderTokens.h"
#include "platform/devices/d3dx9/ShaderAssembler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace D3D9;
using namespace D3DX9;

// Assembles; on failure answers the error text in `error`.
bool Assemble(const std::string& text, std::vector<DWORD>& tokens, std::string& error) {
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    // Macros and includes are passed as null, and the length is given explicitly, so an empty text
    // is a valid call that reaches the assembler.
    const HRESULT result = D3DXAssembleShader(text.data(), UINT(text.size()), nullptr, nullptr,
                                              D3DXSHADER_SKIPVALIDATION, &code, &errors);
    // Both outputs are emptied first, so a failed run leaves no words from an earlier one; the
    // error tests rely on that.
    tokens.clear();
    error.clear();
    if (code) {
        const auto* words = static_cast<const DWORD*>(code->GetBufferPointer());
        // The buffer reports its size in bytes, so it is divided by the word size. The words are
        // copied before the buffer is released.
        tokens.assign(words, words + code->GetBufferSize() / sizeof(DWORD));
        code->Release();
    }
    if (errors) {
        // The message is read as a zero-terminated string and copied, because the buffer goes away
        // on the next line.
        error = static_cast<const char*>(errors->GetBufferPointer());
        errors->Release();
    }
    return SUCCEEDED(result);
}

constexpr auto R = ShaderRegisterKind::Temp;
constexpr auto V = ShaderRegisterKind::Input;
constexpr auto C = ShaderRegisterKind::Constant;

// Packs two bits a component, x lowest. The order 0, 1, 2, 3 gives 0xE4, and 3, 3, 3, 3 gives
// 0xFF.
constexpr uint8_t Swizzle(int x, int y, int z, int w) { return uint8_t(x | (y << 2) | (z << 4) | (w << 6)); }

struct LineCase {
    const char* line;
    // The words of this one line; the test adds the version and end words around them.
    std::vector<DWORD> words;
};

class AssemblerLines : public testing::TestWithParam<LineCase> {};

TEST_P(AssemblerLines, GiveTheirWords) {
    const LineCase& row = GetParam();
    std::vector<DWORD> tokens;
    std::string error;
    // A fatal check, because the comparison below would say little without the assembler's
    // message.
    ASSERT_TRUE(Assemble(std::string("vs_2_0\n") + row.line + "\n", tokens, error)) << error;
    std::vector<DWORD> expected{kVertexShaderVersionTag | 0x0200};
    expected.insert(expected.end(), row.words.begin(), row.words.end());
    expected.push_back(kShaderEnd);
    // The whole stream is compared, so an extra or missing word fails as well as a wrong one.
    EXPECT_EQ(tokens, expected);
    VertexShaderCode code;
    // Passes the assembler's output to the device's own decoder, so the two have to agree on the
    // encoding of each row.
    EXPECT_TRUE(DecodeVertexShader(tokens.data(), tokens.size(), code));
}

INSTANTIATE_TEST_SUITE_P(
    Table, AssemblerLines,
    testing::Values(
        LineCase{"dcl_texcoord3 v8",
                 {ShaderInstructionWord(ShaderOp::Dcl, 2), ShaderUsageWord(D3DDECLUSAGE_TEXCOORD, 3),
                  ShaderDestinationWord(V, 8, 0xF)}},
        LineCase{"m4x4 oPos.xyzw, v0, c[0]",
                 {ShaderInstructionWord(ShaderOp::M4x4, 3),
                  ShaderDestinationWord(ShaderRegisterKind::Position, 0, 0xF),
                  ShaderSourceWord(V, 0, kShaderNoSwizzle, false, false, 0),
                  ShaderSourceWord(C, 0, kShaderNoSwizzle, false, false, 0)}},
        LineCase{"max r6.xy, c[5].w, -r6.xy",
                 {ShaderInstructionWord(ShaderOp::Max, 3), ShaderDestinationWord(R, 6, 0x3),
                  ShaderSourceWord(C, 5, Swizzle(3, 3, 3, 3), false, false, 0),
                  ShaderSourceWord(R, 6, Swizzle(0, 1, 1, 1), true, false, 0)}},
        LineCase{"mad r10, v1.z, c[a0.z + 11], r10",
                 {ShaderInstructionWord(ShaderOp::Mad, 4), ShaderDestinationWord(R, 10, 0xF),
                  ShaderSourceWord(V, 1, Swizzle(2, 2, 2, 2), false, false, 0),
                  ShaderSourceWord(C, 11, kShaderNoSwizzle, false, true, 2),
                  ShaderSourceWord(R, 10, kShaderNoSwizzle, false, false, 0)}},
        LineCase{"add r7.xyz, c[1 + 5].xyz, -r3.xyz",
                 {ShaderInstructionWord(ShaderOp::Add, 3), ShaderDestinationWord(R, 7, 0x7),
                  ShaderSourceWord(C, 6, Swizzle(0, 1, 2, 2), false, false, 0),
                  ShaderSourceWord(R, 3, Swizzle(0, 1, 2, 2), true, false, 0)}},
        LineCase{"mova a0.xyzw, v2",
                 {ShaderInstructionWord(ShaderOp::Mova, 2),
                  ShaderDestinationWord(ShaderRegisterKind::Address, 0, 0xF),
                  ShaderSourceWord(V, 2, kShaderNoSwizzle, false, false, 0)}},
        LineCase{"mul r2, r4.zxyw, r5.yzxw",
                 {ShaderInstructionWord(ShaderOp::Mul, 3), ShaderDestinationWord(R, 2, 0xF),
                  ShaderSourceWord(R, 4, Swizzle(2, 0, 1, 3), false, false, 0),
                  ShaderSourceWord(R, 5, Swizzle(1, 2, 0, 3), false, false, 0)}},
        LineCase{"rcp oFog, r0.w",
                 {ShaderInstructionWord(ShaderOp::Rcp, 2), ShaderDestinationWord(ShaderRegisterKind::Fog, 0, 0xF),
                  ShaderSourceWord(R, 0, Swizzle(3, 3, 3, 3), false, false, 0)}},
        LineCase{"  mov oT3.xy, v6  ",
                 {ShaderInstructionWord(ShaderOp::Mov, 2),
                  ShaderDestinationWord(ShaderRegisterKind::TexCoord, 3, 0x3),
                  ShaderSourceWord(V, 6, kShaderNoSwizzle, false, false, 0)}}),
    [](const auto& info) { return "line" + std::to_string(info.index); });

struct BadCase {
    const char* text;
    // The start of the expected message, down to the line number where the wording does not
    // matter.
    const char* error;
};

class AssemblerErrors : public testing::TestWithParam<BadCase> {};

TEST_P(AssemblerErrors, NameTheLine) {
    std::vector<DWORD> tokens;
    std::string error;
    EXPECT_FALSE(Assemble(GetParam().text, tokens, error));
    // No partial stream may come out when a later line is wrong.
    EXPECT_TRUE(tokens.empty());
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test.
    // Text further along in the message does not count.
    EXPECT_EQ(error.rfind(GetParam().error, 0), 0u) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Table, AssemblerErrors,
    testing::Values(BadCase{"vs_3_0\n", "line 1:"}, BadCase{"", "line 0: no version"},
                    BadCase{"vs_1_1\n\ndcl_position0 v0\nfrc r0, v0\n", "line 4: unknown instruction 'frc'"},
                    BadCase{"vs_1_1\nmov r12, v0\n", "line 2:"}, BadCase{"vs_1_1\nmov r0, v16\n", "line 2:"},
                    BadCase{"vs_1_1\nmov oT8, v0\n", "line 2:"}, BadCase{"vs_1_1\nmov v0, r0\n", "line 2:"},
                    BadCase{"vs_1_1\nmov c0, r0\n", "line 2:"}, BadCase{"vs_1_1\nmov r0, c[256]\n", "line 2:"},
                    BadCase{"vs_1_1\nmov r0, c[a0.x + a0.y]\n", "line 2:"},
                    BadCase{"vs_1_1\nmov r0.yx, v0\n", "line 2:"}, BadCase{"vs_1_1\nmov r0, v0.xyzwx\n", "line 2:"},
                    BadCase{"vs_1_1\nadd r0, v0\n", "line 2: expected 3 operands"},
                    BadCase{"vs_1_1\nm4x3 r0.xyz, v0, r10\n", "line 2:"},
                    BadCase{"vs_1_1\nmova r0, v0\n", "line 2:"}, BadCase{"vs_1_1\ndcl_fancy0 v0\n", "line 2:"},
                    BadCase{"vs_1_1\ndcl_position0 r0\n", "line 2:"}),
    [](const auto& info) { return "text" + std::to_string(info.index); });

TEST(ShaderAssembler, RefusesMacrosAndIncludes) {
    const std::string text = "vs_1_1\n";
    ID3DXBuffer* code = nullptr;
    // A macro list ends with a null entry, so this one holds a single definition.
    const D3DXMACRO macros[] = {{"A", "1"}, {nullptr, nullptr}};
    EXPECT_EQ(D3DXAssembleShader(text.data(), UINT(text.size()), macros, nullptr, 0, &code, nullptr),
              D3DERR_INVALIDCALL);
    // The pointer started as null and must still be null after the refusal.
    EXPECT_EQ(code, nullptr);
    // The terminator alone is an empty list and is accepted just like no list at all.
    const D3DXMACRO none[] = {{nullptr, nullptr}};
    EXPECT_EQ(D3DXAssembleShader(text.data(), UINT(text.size()), none, nullptr, 0, &code, nullptr), D3D_OK);
    code->Release();
}

std::vector<DWORD> Tokens(const std::string& text) {
    std::vector<DWORD> tokens;
    std::string error;
    // EXPECT instead of ASSERT, because GoogleTest's fatal checks return without a value and
    // cannot stand in a function that returns one. After a failure the caller gets an empty
    // vector.
    EXPECT_TRUE(Assemble(text, tokens, error)) << error;
    return tokens;
}

// Streams the device must refuse, each made from a good one by one change.
TEST(ShaderTokens, DecodingChecksEveryWord) {
    // The indices below depend on this layout: 0 version, 1 to 3 the declaration, 4 to 7 m4x4 with
    // its destination and two sources, 8 to 10 mov, 11 the end word. A change to the text shifts
    // them.
    const std::vector<DWORD> good = Tokens("vs_1_1\ndcl_position0 v0\nm4x4 oPos, v0, c[a0.x + 250]\n"
                                           "mov r1, c[255]\n");
    VertexShaderCode code;
    ASSERT_TRUE(DecodeVertexShader(good.data(), good.size(), code));
    EXPECT_EQ(code.version, 0x0101u);
    ASSERT_EQ(code.declarations.size(), 1u);
    // The declaration is held apart, so the two instructions are m4x4 and mov.
    ASSERT_EQ(code.instructions.size(), 2u);
    EXPECT_TRUE(code.instructions[0].sources[1].relative);
    // Works on a fresh copy for each call, so changes do not add up, and answers true when the
    // decoder refuses the stream.
    const auto broken = [&](size_t index, DWORD word) {
        std::vector<DWORD> copy = good;
        copy[index] = word;
        return !DecodeVertexShader(copy.data(), copy.size(), code);
    };
    EXPECT_TRUE(broken(0, 0xFFFE0300));                                                   // unknown version
    EXPECT_TRUE(broken(1, ShaderInstructionWord(ShaderOp::Dcl, 3)));                      // wrong operand count
    EXPECT_TRUE(broken(3, ShaderDestinationWord(V, 16, 0xF)));                            // input 16
    EXPECT_TRUE(broken(4, ShaderInstructionWord(ShaderOp(40), 3)));                       // unknown operation
    // Twelve operands from word 4 would reach word 16, while the stream ends at word 11.
    EXPECT_TRUE(broken(4, ShaderInstructionWord(ShaderOp::M4x4, 12)));                    // runs past the end
    EXPECT_TRUE(broken(5, ShaderDestinationWord(C, 0, 0xF)));                             // constants are read-only
    EXPECT_TRUE(broken(5, ShaderDestinationWord(R, 12, 0xF)));                            // r12
    EXPECT_TRUE(broken(5, ShaderDestinationWord(R, 0, 0)));                               // no mask
    // m4x4 reads four rows from its second source, so starting at r9 it would need r12.
    EXPECT_TRUE(broken(7, ShaderSourceWord(R, 9, kShaderNoSwizzle, false, false, 0)));    // rows past r11
    // Relative addressing is accepted on the constant in word 7 but not on an input.
    EXPECT_TRUE(broken(6, ShaderSourceWord(V, 0, kShaderNoSwizzle, false, true, 0)));     // relative input
    EXPECT_TRUE(broken(7, ShaderSourceWord(C, 256, kShaderNoSwizzle, false, false, 0)));  // c256
    // Keeps the good source word and sets one bit more, so nothing else can be the cause.
    EXPECT_TRUE(broken(7, good[7] | 0x00000800u));                                         // reserved bit
    EXPECT_TRUE(broken(good.size() - 1, 0));                                              // no end word
    // Declaring one input twice.
    const std::vector<DWORD> twice = Tokens("vs_1_1\ndcl_position0 v0\ndcl_normal0 v0\n");
    EXPECT_FALSE(DecodeVertexShader(twice.data(), twice.size(), code));
    // A length of one leaves the version word by itself, with no room for an end word.
    EXPECT_FALSE(DecodeVertexShader(good.data(), 1, code));
}

struct VersionCase {
    DWORD deviceVersion;
    int flowControl;
    // The version line alone; the test appends an instruction to it.
    const char* text;
    // Whether the device is expected to create the shader.
    bool taken;
};

class DeviceShaderVersions : public testing::TestWithParam<VersionCase> {};

TEST_P(DeviceShaderVersions, FollowTheCaps) {
    const VersionCase& row = GetParam();
    // The caps are filled in before the fixture is built, since the device receives the profile in
    // its constructor. This is why the fixture is a local here and not a member of the test class.
    AdapterProfile profile = StartingProfile();
    profile.caps.VertexShaderVersion = row.deviceVersion;
    profile.caps.MaxVertexShaderConst = 256;
    profile.caps.VS20Caps.DynamicFlowControlDepth = row.flowControl;
    QNTest::DeviceFixture fixture(BackEnd::Recording, 64, 64, profile);
    ASSERT_TRUE(fixture.Ready());
    // One plain mov that is valid in each version of the table, so the outcome depends on the caps
    // and not on the body.
    const std::vector<DWORD> tokens = Tokens(std::string(row.text) + "\nmov oD0, c[4]\n");
    IDirect3DVertexShader9* shader = nullptr;
    // Compares success with the expectation, so a row fails both when a shader is wrongly refused
    // and when it is wrongly accepted.
    EXPECT_EQ(fixture.Device().CreateVertexShader(tokens.data(), &shader) == D3D_OK, row.taken);
    if (shader) {
        EXPECT_EQ(fixture.Device().SetVertexShader(shader), D3D_OK);
        // The recording back end exposes the state it was given, which shows that the binding got
        // through the device.
        EXPECT_EQ(fixture.Recording().State().vertexShader, shader);
        // Unbound before the release below, so the device no longer has it set when the test gives
        // up its reference.
        EXPECT_EQ(fixture.Device().SetVertexShader(nullptr), D3D_OK);
        shader->Release();
    }
}

// vs_2_x depends on more than the version number: a 2.0 device takes it with a flow control depth
// of 1 and refuses it with 0, whereas a 3.0 device takes it even with 0.
INSTANTIATE_TEST_SUITE_P(Table, DeviceShaderVersions,
                         testing::Values(VersionCase{0, 0, "vs_1_1", false},
                                         VersionCase{D3DVS_VERSION(1, 1), 0, "vs_1_1", true},
                                         VersionCase{D3DVS_VERSION(1, 1), 0, "vs_2_0", false},
                                         VersionCase{D3DVS_VERSION(2, 0), 0, "vs_2_0", true},
                                         VersionCase{D3DVS_VERSION(2, 0), 0, "vs_2_x", false},
                                         VersionCase{D3DVS_VERSION(2, 0), 1, "vs_2_x", true},
                                         VersionCase{D3DVS_VERSION(3, 0), 0, "vs_2_x", true}));

TEST(RecordingShaderConstants, StayInsideTheFile) {
    AdapterProfile profile = StartingProfile();
    profile.caps.VertexShaderVersion = D3DVS_VERSION(1, 1);
    profile.caps.MaxVertexShaderConst = 256;
    QNTest::DeviceFixture fixture(BackEnd::Recording, 64, 64, profile);
    ASSERT_TRUE(fixture.Ready());
    const float values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Two registers from 254 fill exactly the last two of 256.
    EXPECT_EQ(fixture.Device().SetVertexShaderConstantF(254, values, 2), D3D_OK);
    // The constants are stored as flat floats, four a register, so the w of c255 is element 1023
    // and holds the eighth value.
    EXPECT_EQ(fixture.Recording().State().vertexShaderConstants[255 * 4 + 3], 8.0f);
    // The start is in range, but 255 + 2 is past 256, so the check has to cover the end of the
    // range as well.
    EXPECT_EQ(fixture.Device().SetVertexShaderConstantF(255, values, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(fixture.Device().SetVertexShaderConstantF(0, nullptr, 1), D3DERR_INVALIDCALL);
    // A stream without its end word within the bound is refused, not read past.
    std::vector<DWORD> noEnd(70000, ShaderInstructionWord(ShaderOp::Mov, 2));
    // A valid version word first, so that the missing end word is what causes the refusal.
    noEnd[0] = D3DVS_VERSION(1, 1);
    IDirect3DVertexShader9* shader = nullptr;
    // The call takes a pointer without a length, so the device's own bound must stop the search
    // inside these 70000 words.
    EXPECT_EQ(fixture.Device().CreateVertexShader(noEnd.data(), &shader), D3DERR_INVALIDCALL);
}

}  // namespace
