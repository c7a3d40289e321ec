// The reader of pixel-shader token streams: what it accepts, and a table of
// streams it refuses with the reason it gives.
#include "platform/devices/d3d9/shader/PixelShaderTokens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace D3D9;
using Kind = ShaderRegisterKind;
using Words = std::vector<DWORD>;

// Feeds hand-built token streams to the pixel-shader decoder and checks both what it reads out and
// why it refuses. Small helpers make the words, and a stream builder puts a version word and a
// sample of t0 in front of a body and the end word behind it. One test decodes accepted streams
// and inspects the resulting instructions. The rest is a table of faulty streams, each paired with
// a piece of the error text, which one parameterised test runs through the same decoder.
DWORD Src(Kind kind, uint32_t number, uint8_t swizzle = kShaderNoSwizzle) {
    return ShaderSourceWord(kind, number, swizzle, false, false, 0);
}
DWORD Dst(Kind kind, uint32_t number, uint32_t mask = kShaderMaskAll) { return ShaderDestinationWord(kind, number, mask); }
DWORD Op(ShaderOp op, uint32_t operands) { return ShaderInstructionWord(op, operands); }

// Here tex has a single operand, its destination, so the instruction takes two words.
const DWORD Tex0[] = {Op(ShaderOp::Tex, 1), Dst(kPixelShaderTexture, 0)};
const DWORD T0 = Src(kPixelShaderTexture, 0);
const DWORD V0 = Src(Kind::Input, 0);
const DWORD R0 = Src(Kind::Temp, 0);

// version, tex t0, the body, end.
Words Stream(DWORD version, const Words& body) {
    // The sample makes t0 readable in the body. It also takes index 0 among the decoded
    // instructions, so a body starts at index 1 and at word 3.
    Words words{version, Tex0[0], Tex0[1]};
    words.insert(words.end(), body.begin(), body.end());
    words.push_back(kShaderEnd);
    return words;
}

// A complete body that writes r0. Replacing one operand therefore leaves that operand as the
// reason for a refusal.
Words MulR0(DWORD a = T0, DWORD b = V0) { return {Op(ShaderOp::Mul, 3), Dst(Kind::Temp, 0), a, b}; }

TEST(PixelShaderTokens, AcceptsModifiersCoIssueAndTheOperationsOfEachVersion) {
    const Words body = {Op(ShaderOp::Mul, 3),
                        Dst(Kind::Temp, 0, kShaderMaskRgb) | kShaderSaturate | ShaderResultShift(1),
                        T0 | kShaderSourceComplement,
                        V0 | kShaderSourceBias | kShaderSourceTimesTwo,
                        Op(ShaderOp::Add, 3) | kShaderCoIssue,
                        Dst(Kind::Temp, 0, kShaderMaskAlpha) | ShaderResultShift(15),
                        T0,
                        Src(Kind::Constant, 7, kShaderAlphaReplicate)};
    PixelShaderCode code;
    std::string error;
    const Words stream = Stream(kPixelShaderVersion11, body);
    // Decoding must succeed before the fields are read, so this is an ASSERT that prints the
    // decoder's own reason.
    ASSERT_TRUE(DecodePixelShader(stream.data(), stream.size(), code, error)) << error;
    // The version field keeps the low half of the version word, without the pixel-shader tag.
    EXPECT_EQ(code.version, 0x0101u);
    EXPECT_EQ(code.stageCount, 1u);
    // The tex from the stream builder, then mul and add.
    ASSERT_EQ(code.instructions.size(), 3u);
    const PixelShaderInstruction& mul = code.instructions[1];
    EXPECT_TRUE(mul.saturate);
    EXPECT_EQ(mul.shift, 1);
    EXPECT_TRUE(mul.sources[0].complement);
    // Bias and doubling are kept as two separate flags, although together they mean 2x - 1.
    EXPECT_TRUE(mul.sources[1].bias && mul.sources[1].timesTwo);
    EXPECT_TRUE(code.instructions[2].coIssue);
    // The shift is a signed four-bit value: 15 reads as -1, a halving, where 1 is a doubling.
    EXPECT_EQ(code.instructions[2].shift, -1);

    // r11 and c31 are accepted in 2.0, whereas the table below has r2 and c8 refused in 1.1. r11
    // is written by the rcp before the mul reads it.
    const Words rcp = Stream(kPixelShaderVersion20, {Op(ShaderOp::Rcp, 2), Dst(Kind::Temp, 11), T0,
                                                     Op(ShaderOp::Mul, 3), Dst(Kind::Temp, 0),
                                                     Src(Kind::Temp, 11), Src(Kind::Constant, 31)});
    EXPECT_TRUE(DecodePixelShader(rcp.data(), rcp.size(), code, error)) << error;
}

struct Refused {
    const char* name;
    Words stream;
    // A part of the message is enough, so the wording around it may change.
    const char* reason;
};

std::vector<Refused> RefusedStreams() {
    const DWORD v11 = kPixelShaderVersion11;
    Words tooMany;
    // Nine instructions are one more than the eight arithmetic ones that version 1.1 allows.
    for (int i = 0; i < 9; ++i) {
        // The copy is needed because both iterators must come from one vector; two calls of MulR0
        // would give iterators into two different ones.
        const Words mul = MulR0();
        tooMany.insert(tooMany.end(), mul.begin(), mul.end());
    }
    Words noEnd = Stream(v11, MulR0());
    // The decoder is given the shortened size too, so it must notice the missing word from the
    // count.
    noEnd.pop_back();
    // Built by hand, since the stream builder would add a sample of t0 of its own.
    Words fiveTex = {v11};
    for (uint32_t stage = 0; stage < 5; ++stage) {
        fiveTex.push_back(Op(ShaderOp::Tex, 1));
        // The stages run 0, 1, 2, 3, 0. The fifth repeats t0 instead of naming t4, so the
        // complaint is about the repetition and not the range.
        fiveTex.push_back(Dst(kPixelShaderTexture, stage % 4));
    }
    fiveTex.push_back(kShaderEnd);
    Words texLate = Stream(v11, MulR0());
    // Goes in just before the end word. It samples t1, which is still unused, so the position
    // after the mul is the fault.
    texLate.insert(texLate.end() - 1, {Op(ShaderOp::Tex, 1), Dst(kPixelShaderTexture, 1)});
    // Rows are built to break one rule while keeping the others. In CoIssueFirst a tex comes
    // before the flagged mov, and that does not count as a partner. In CoIssueReadsItsPartner the
    // first half writes r1 in rgb alone, so r1.a has no value when the second half reads it.
    // OperandsPastTheEnd claims 15 operands where two words are left.
    return {
        {"NoEndWord", noEnd, "no end word"},
        {"VertexVersion", Stream(kVertexShaderVersionTag | 0x0101, MulR0()), "unknown version"},
        {"Version14", Stream(kPixelShaderVersionTag | 0x0104, MulR0()), "unknown version"},
        {"UnsupportedInstruction", Stream(v11, {Op(ShaderOp::Rcp, 2), Dst(Kind::Temp, 0), T0}), "rcp is not supported"},
        {"Dp4In11", Stream(v11, {Op(ShaderOp::Dp4, 3), Dst(Kind::Temp, 0), T0, V0}), "dp4 is not supported"},
        {"UnknownOperation", Stream(v11, {0x00000163, Dst(Kind::Temp, 0), T0, V0}), "not supported"},
        {"OperandsPastTheEnd", Stream(v11, {Op(ShaderOp::Mul, 15), Dst(Kind::Temp, 0)}), "malformed instruction"},
        {"TempOutOfRange", Stream(v11, {Op(ShaderOp::Mov, 2), Dst(Kind::Temp, 2), T0}), "destination"},
        {"ConstantOutOfRange", Stream(v11, MulR0(T0, Src(Kind::Constant, 8))), "constant register out of range"},
        {"InputOutOfRange", Stream(v11, MulR0(T0, Src(Kind::Input, 2))), "input register out of range"},
        {"TextureOutOfRange", Stream(v11, MulR0(Src(kPixelShaderTexture, 4))), "texture register out of range"},
        {"TextureNotSampled", Stream(v11, MulR0(Src(kPixelShaderTexture, 1))), "before it is sampled"},
        {"TempReadBeforeWritten", Stream(v11, MulR0(Src(Kind::Temp, 1))), "before it is written"},
        {"WritesAConstant", Stream(v11, {Op(ShaderOp::Mov, 2), Dst(Kind::Constant, 0), T0}), "destination"},
        {"RelativeSource", Stream(v11, MulR0(T0, ShaderSourceWord(Kind::Constant, 0, kShaderNoSwizzle, false, true, 0))),
         "malformed source"},
        {"ReservedDestinationBit", Stream(v11, {Op(ShaderOp::Mov, 2), Dst(Kind::Temp, 0) | (1u << 22), T0}),
         "malformed destination"},
        {"UnknownShift", Stream(v11, {Op(ShaderOp::Mov, 2), Dst(Kind::Temp, 0) | ShaderResultShift(5), T0}), "shift"},
        {"ComplementWithNegation", Stream(v11, MulR0(T0 | kShaderSourceComplement | (1u << 24))), "complement"},
        {"TooManyArithmetic", Stream(v11, tooMany), "too many arithmetic"},
        {"StageSampledTwice", fiveTex, "sampled twice"},
        {"TexAfterArithmetic", texLate, "tex after an arithmetic"},
        {"R0NeverWritten", Stream(v11, {Op(ShaderOp::Mov, 2), Dst(Kind::Temp, 1), T0}), "r0 is never written"},
        {"CoIssueFirst", Stream(v11, {Op(ShaderOp::Mov, 2) | kShaderCoIssue, Dst(Kind::Temp, 0, kShaderMaskAlpha), T0}),
         "co-issue without"},
        {"CoIssueSameMask",
         Stream(v11, {Op(ShaderOp::Mov, 2), Dst(Kind::Temp, 0, kShaderMaskRgb), T0, Op(ShaderOp::Mov, 2) | kShaderCoIssue,
                      Dst(Kind::Temp, 0, kShaderMaskRgb), T0}),
         "rgb and alpha apart"},
        {"CoIssueReadsItsPartner",
         Stream(v11, {Op(ShaderOp::Mov, 2), Dst(Kind::Temp, 1, kShaderMaskRgb), T0, Op(ShaderOp::Mov, 2) | kShaderCoIssue,
                      Dst(Kind::Temp, 0, kShaderMaskAlpha), Src(Kind::Temp, 1, kShaderAlphaReplicate)}),
         "before it is written"},
        {"CoIssueIn20",
         Stream(kPixelShaderVersion20, {Op(ShaderOp::Mov, 2), Dst(Kind::Temp, 0, kShaderMaskRgb), T0,
                                        Op(ShaderOp::Mov, 2) | kShaderCoIssue, Dst(Kind::Temp, 0, kShaderMaskAlpha), T0}),
         "needs version 1.x"},
    };
}

class PixelShaderRefused : public ::testing::TestWithParam<Refused> {};

TEST_P(PixelShaderRefused, WithItsReason) {
    const Refused& c = GetParam();
    PixelShaderCode code;
    std::string error;
    EXPECT_FALSE(DecodePixelShader(c.stream.data(), c.stream.size(), code, error));
    // Refusal alone is not enough: a stream turned down for a different reason fails here, which
    // shows that a row no longer tests its own rule.
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
}

// The row's name becomes part of the test name, so it must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Streams, PixelShaderRefused, ::testing::ValuesIn(RefusedStreams()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
