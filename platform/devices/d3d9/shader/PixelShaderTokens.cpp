/*
 * Decodes a pixel shader's token stream into a PixelShaderCode and rejects streams that break the
 * limits of their version. DecodePixelShader clears the outputs and runs a PixelReader, which
 * takes the version word first, since the limits depend on it, and then one instruction after
 * another. Tex instructions must come before arithmetic ones, so the set of sampled stages is
 * complete when sources are checked. Writes to temps are held back until the next instruction that
 * is not co-issued, which lets both halves of a pair be checked against the earlier register
 * state.
 */
#include "platform/devices/d3d9/shader/PixelShaderTokens.h"

#include <algorithm>
#include <iterator>

namespace D3D9 {

namespace {

// Bits a destination or source word of a pixel shader must leave 0.
constexpr DWORD kPixelDestinationReserved = 0x70E00800u;
constexpr DWORD kPixelSourceReserved = 0x0E000800u;
// Leaves bits 0 to 7 for the operation, 8 to 11 for the operand count, and bit 30.
constexpr DWORD kPixelInstructionReserved = 0xBFFFF000u;

struct PixelLimits {
    uint32_t temps, constants, textures, tex, arithmetic;
};

// The limits also bound later indexing: 32 constants match the uniform array pc, 8 textures match
// the key's stages, and m_written needs room for 12 temps.
PixelLimits PixelLimitsOf(uint32_t version) {
    return version < 0x0200 ? PixelLimits{2, 8, 4, 4, 8} : PixelLimits{12, 32, 8, 16, 64};
}

// The upper half of the word must be the pixel-shader tag; the lower half is the version, major
// number in its high byte. 1.1 to 1.3 and 2.0 pass, so 0x0104 is refused.
bool KnownPixelVersion(DWORD word) {
    if ((word & kShaderVersionMask) != kPixelShaderVersionTag)
        return false;
    const DWORD version = word & 0xFFFF;
    return (version >= 0x0101 && version <= 0x0103) || version == 0x0200;
}

// The table is indexed by the value of ShaderOp, so its order must follow the enum. The operation
// is a raw byte of the stream and may lie past the end, which gives "?".
const char* PixelOpName(ShaderOp op) {
    static const char* const names[] = {"?",   "dcl", "mov", "mova", "add",  "mul",  "mad",  "dp3", "dp4",
                                        "rsq", "rcp", "max", "expp", "slt",  "m4x4", "m4x3", "m3x3", "tex"};
    const auto index = size_t(op);
    return index < std::size(names) ? names[index] : "?";
}

bool PixelSupported(ShaderOp op, uint32_t version) {
    switch (op) {
    case ShaderOp::Mov:
    case ShaderOp::Add:
    case ShaderOp::Mul:
    case ShaderOp::Mad:
    case ShaderOp::Dp3: return true;
    case ShaderOp::Dp4: return version >= 0x0102;
    case ShaderOp::Rsq:
    case ShaderOp::Rcp:
    case ShaderOp::Max: return version >= 0x0200;
    default: return false;
    }
}

// Checks one stream word by word; the first violation ends it with a message.
class PixelReader {
public:
    PixelReader(PixelShaderCode& out, std::string& error) : m_out(out), m_error(error) {}

    bool Read(const DWORD* tokens, size_t count) {
        // At least a version word and an end word are needed. The loop below stops before the end
        // word, so operands cannot run into it.
        if (!tokens || count < 2 || tokens[count - 1] != kShaderEnd)
            return Fail(0, "no end word");
        if (!KnownPixelVersion(tokens[0]))
            return Fail(0, "unknown version");
        m_out.version = tokens[0] & 0xFFFF;
        m_limits = PixelLimitsOf(m_out.version);
        const size_t end = count - 1;
        for (size_t at = 1; at < end;) {
            const DWORD word = tokens[at];
            const uint32_t operands = (word >> 8) & 0xF;
            // With count 6, end is 5; an instruction at word 1 may have up to 3 operands, words 2
            // to 4. As at is below end, the subtraction cannot wrap.
            if ((word & kPixelInstructionReserved) || operands == 0 || operands > end - at - 1)
                return Fail(at, "malformed instruction word");
            // Set before decoding, so that a failure in any operand is reported at its instruction
            // word.
            m_at = at;
            if (!Instruction(ShaderOp(word & 0xFF), (word & kShaderCoIssue) != 0, tokens + at + 1, operands))
                return false;
            at += 1 + operands;
        }
        // The last instruction's writes are still pending; without this a shader whose single
        // instruction writes r0 would fail the next test. One written component of r0 is enough to
        // pass.
        Commit();
        if (!m_written[0])
            return Fail(end, "r0 is never written");
        return true;
    }

private:
    bool Fail(size_t at, const std::string& what) {
        m_error = "word " + std::to_string(at) + ": " + what;
        return false;
    }
    bool Fail(const std::string& what) { return Fail(m_at, what); }

    bool Instruction(ShaderOp op, bool coIssue, const DWORD* operand, uint32_t operands) {
        if (op == ShaderOp::Tex)
            return Tex(coIssue, operand, operands);
        if (!PixelSupported(op, m_out.version))
            return Fail(std::string("instruction ") + PixelOpName(op) + " is not supported in this version");
        PixelShaderInstruction in;
        in.op = op;
        in.coIssue = coIssue;
        const uint32_t sources = ShaderSourceCount(op);
        if (operands != 1 + sources)
            return Fail("wrong operand count");
        // Destination runs first because CoIssue compares its mask with that of the previous
        // instruction, which is still the last in the list: this one is appended at the end.
        if (!Destination(operand[0], in) || !CoIssue(in))
            return false;
        // The reads of a co-issued pair see the registers as they were before it.
        if (!in.coIssue)
            Commit();
        for (uint32_t i = 0; i < sources; ++i) {
            if (!Source(operand[1 + i], ReadPositions(op, in.mask), in.sources[i]))
                return false;
        }
        m_pending[m_pendingCount++] = {in.dest, in.mask};
        // A pair counts once, through its first half, so version 1.x allows 8 pairs, or 16
        // instructions.
        if (!in.coIssue && ++m_arithmetic > m_limits.arithmetic)
            return Fail("too many arithmetic instructions");
        m_out.instructions.push_back(in);
        return true;
    }

    bool CoIssue(const PixelShaderInstruction& in) {
        if (!in.coIssue)
            return true;
        if (!m_out.Version1x())
            return Fail("co-issue needs version 1.x");
        const PixelShaderInstruction* first = m_out.instructions.empty() ? nullptr : &m_out.instructions.back();
        // Refusing a first half that is itself co-issued stops chains of three, which also keeps
        // m_pending within its two entries.
        if (!first || first->coIssue || first->op == ShaderOp::Tex)
            return Fail("co-issue without an arithmetic instruction before it");
        const bool split = (first->mask == kShaderMaskRgb && in.mask == kShaderMaskAlpha) ||
                           (first->mask == kShaderMaskAlpha && in.mask == kShaderMaskRgb);
        return split || Fail("a co-issued pair must write rgb and alpha apart");
    }

    // The writes of the last instruction (or pair) take effect.
    void Commit() {
        // Masks add up, so writing r0.xyz and later r0.w makes the whole of r0 readable.
        for (uint32_t i = 0; i < m_pendingCount; ++i)
            m_written[m_pending[i].dest] |= m_pending[i].mask;
        m_pendingCount = 0;
    }

    bool Tex(bool coIssue, const DWORD* operand, uint32_t operands) {
        if (coIssue || operands != 1)
            return Fail("malformed tex");
        if (m_arithmetic > 0 || (!m_out.instructions.empty() && m_out.instructions.back().op != ShaderOp::Tex))
            return Fail("tex after an arithmetic instruction");
        const DWORD word = operand[0];
        const auto kind = ShaderRegisterKind((word >> 12) & 0xF);
        const uint32_t stage = word & 0x7FF;
        // Beside the top bit, just the register number, kind and write mask may be set; a
        // saturate, shift or other modifier is refused.
        if (!(word & 0x80000000u) || (word & ~(0x80000000u | 0xF7FFu | 0xF0000u)) || kind != kPixelShaderTexture ||
            ((word >> 16) & 0xF) != kShaderMaskAll)
            return Fail("tex needs a whole texture register");
        if (stage >= m_limits.textures)
            return Fail("texture register out of range");
        // The range check above must come first, since the stage is an 11-bit number and would
        // otherwise be too large for the shift.
        if (m_out.sampledStages & (1u << stage))
            return Fail("stage sampled twice");
        if (++m_tex > m_limits.tex)
            return Fail("too many tex instructions");
        m_out.sampledStages |= 1u << stage;
        // The highest sampled stage plus one, not the number of samples: a shader that samples
        // stage 2 alone gets 3.
        m_out.stageCount = std::max(m_out.stageCount, stage + 1);
        PixelShaderInstruction in;
        in.op = ShaderOp::Tex;
        // For a tex, dest holds the stage, which is also the number of the t register it fills.
        in.dest = uint16_t(stage);
        m_out.instructions.push_back(in);
        return true;
    }

    bool Destination(DWORD word, PixelShaderInstruction& in) {
        if (!(word & 0x80000000u) || (word & kPixelDestinationReserved))
            return Fail("malformed destination");
        const auto kind = ShaderRegisterKind((word >> 12) & 0xF);
        const uint32_t number = word & 0x7FF;
        if (kind != ShaderRegisterKind::Temp || number >= m_limits.temps)
            return Fail("destination is no temp register in range");
        in.dest = uint16_t(number);
        in.mask = uint8_t((word >> 16) & 0xF);
        if (in.mask == 0)
            return Fail("empty write mask");
        in.saturate = (word & kShaderSaturate) != 0;
        // The field is a signed four-bit power of two, where 15 means -1 and halves the result.
        // The accepted range must match the scale table in PixelResult.
        switch ((word >> 24) & 0xF) {
        case 0: in.shift = 0; break;
        case 1: in.shift = 1; break;
        case 2: in.shift = 2; break;
        case 15: in.shift = -1; break;
        default: return Fail("unknown result shift");
        }
        return true;
    }

    // The positions of a source's swizzle an operation reads (bit per position).
    static uint8_t ReadPositions(ShaderOp op, uint8_t mask) {
        // Dp3 ignores the fourth position, so it can read a temp with just rgb written. Rcp and
        // Rsq take the fourth position whatever the write mask, and the component-wise operations
        // need the positions they write.
        switch (op) {
        case ShaderOp::Dp3: return 0x7;
        case ShaderOp::Dp4: return 0xF;
        case ShaderOp::Rcp:
        case ShaderOp::Rsq: return 0x8;
        default: return mask;
        }
    }

    bool Source(DWORD word, uint8_t positions, PixelShaderSource& s) {
        if (!(word & 0x80000000u) || (word & kPixelSourceReserved))
            return Fail("malformed source");
        s.kind = ShaderRegisterKind((word >> 12) & 0xF);
        s.number = uint16_t(word & 0x7FF);
        s.swizzle = uint8_t(word >> 16);
        s.negate = (word >> 24) & 1;
        s.complement = (word & kShaderSourceComplement) != 0;
        s.bias = (word & kShaderSourceBias) != 0;
        s.timesTwo = (word & kShaderSourceTimesTwo) != 0;
        // PixelSource would nest these modifiers with the complement, so the complement has to
        // stand alone.
        if (s.complement && (s.negate || s.bias || s.timesTwo))
            return Fail("complement with another modifier");
        switch (s.kind) {
        case ShaderRegisterKind::Temp:
            if (s.number >= m_limits.temps)
                return Fail("temp register out of range");
            // Written indexes m_written by register number, so the range check has to precede it.
            if (!Written(s, positions))
                return Fail("temp read before it is written");
            return true;
        case ShaderRegisterKind::Input:
            return s.number < 2 || Fail("input register out of range");
        case ShaderRegisterKind::Constant:
            return s.number < m_limits.constants || Fail("constant register out of range");
        case kPixelShaderTexture:
            if (s.number >= m_limits.textures)
                return Fail("texture register out of range");
            return (m_out.sampledStages & (1u << s.number)) || Fail("texture read before it is sampled");
        default: return Fail("register kind not readable");
        }
    }

    // Every component the read positions of the swizzle name has been written (before this pair).
    bool Written(const PixelShaderSource& s, uint8_t positions) const {
        // With write mask 0x3 and swizzle wzyx, positions 0 and 1 name w and z, so those two must
        // have been written, not x and y.
        for (uint32_t i = 0; i < 4; ++i) {
            if ((positions & (1u << i)) && !(m_written[s.number] & (1u << s.Component(i))))
                return false;
        }
        return true;
    }

    PixelShaderCode& m_out;
    std::string& m_error;
    PixelLimits m_limits{};
    size_t m_at = 0;
    uint32_t m_tex = 0;
    uint32_t m_arithmetic = 0;
    // One bit per component of each temp, set by Commit and not at the write itself.
    uint8_t m_written[kShaderTemps] = {};
    struct Write {
        uint16_t dest;
        uint8_t mask;
    };
    Write m_pending[2] = {};
    uint32_t m_pendingCount = 0;
};

}  // namespace

bool DecodePixelShader(const DWORD* tokens, size_t count, PixelShaderCode& out, std::string& error) {
    // The reader adds to the instructions, sampled stages and stage count, so it must start from
    // an empty result. After a failure, out keeps what was decoded up to that point, and callers
    // must go by the return value.
    out = PixelShaderCode{};
    error.clear();
    return PixelReader(out, error).Read(tokens, count);
}

}  // namespace D3D9
