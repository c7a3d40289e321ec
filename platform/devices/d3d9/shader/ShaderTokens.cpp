/*
 * Unpacks a stream of vertex-shader words into declarations and instructions, checking each word
 * on the way. DecodeVertexShader tests the frame of the stream, then steps from one instruction
 * word to the next and hands the operands to ReadDeclaration, ReadDestination and ReadSource. The
 * first broken rule ends the decoding with false and leaves the output partly filled.
 * VertexShaderGlsl depends on the register limits kept here when it indexes arrays and names
 * registers.
 */
#include "platform/devices/d3d9/shader/ShaderTokens.h"

namespace D3D9 {

namespace {

// Bit 11 and bits 20 to 30, which include the saturate and result shift bits of pixel shaders.
constexpr DWORD kDestinationReserved = 0x7FF00800u;
// Bit 11 and bits 28 to 30, the latter being the complement, bias and times-two modifiers of pixel
// shaders.
constexpr DWORD kSourceReserved = 0x70000800u;

uint32_t RegisterLimit(ShaderRegisterKind kind) {
    switch (kind) {
    case ShaderRegisterKind::Temp: return kShaderTemps;
    case ShaderRegisterKind::Input: return kShaderInputs;
    case ShaderRegisterKind::Constant: return kShaderConstants;
    case ShaderRegisterKind::Address:
    case ShaderRegisterKind::Position:
    case ShaderRegisterKind::Fog: return 1;
    case ShaderRegisterKind::Colour: return kShaderColours;
    case ShaderRegisterKind::TexCoord: return kShaderTexCoords;
    }
    // The four-bit kind field can also hold 8 to 15. A limit of 0 makes every register number of
    // such a kind too large.
    return 0;
}

bool KnownVersion(DWORD word) {
    if ((word & kShaderVersionMask) != kVertexShaderVersionTag)
        return false;
    const DWORD version = word & 0xFFFF;
    return version == 0x0101 || version == 0x0200 || version == 0x0201;
}

bool ReadDestination(DWORD word, ShaderOp op, ShaderDestination& out) {
    if (!(word & 0x80000000u) || (word & kDestinationReserved))
        return false;
    out.number = uint16_t(word & 0x7FF);
    out.kind = ShaderRegisterKind((word >> 12) & 0xF);
    out.mask = uint8_t((word >> 16) & 0xF);
    if (out.mask == 0 || out.number >= RegisterLimit(out.kind))
        return false;
    // The address register is written by mov and mova alone, and mova writes nothing else.
    switch (out.kind) {
    case ShaderRegisterKind::Input:
    case ShaderRegisterKind::Constant: return false;
    case ShaderRegisterKind::Address: return op == ShaderOp::Mov || op == ShaderOp::Mova;
    default: return op != ShaderOp::Mova;
    }
}

// Rows a matrix operation reads from its second source.
uint32_t RowsOf(ShaderOp op) { return op == ShaderOp::M4x4 ? 4 : op == ShaderOp::M4x3 || op == ShaderOp::M3x3 ? 3 : 1; }

bool ReadSource(DWORD word, uint32_t rows, ShaderSource& out) {
    if (!(word & 0x80000000u) || (word & kSourceReserved))
        return false;
    out.number = uint16_t(word & 0x7FF);
    out.kind = ShaderRegisterKind((word >> 12) & 0xF);
    out.swizzle = uint8_t(word >> 16);
    out.negate = (word >> 24) & 1;
    out.relative = (word >> 25) & 1;
    out.addressComponent = uint8_t((word >> 26) & 3);
    switch (out.kind) {
    case ShaderRegisterKind::Temp:
    // All rows must lie inside the file: a four-row read from r8 ends at r11 and passes, while one
    // from r9 would need r12 and fails.
    case ShaderRegisterKind::Input: return !out.relative && out.number + rows <= RegisterLimit(out.kind);
    // Constant rows past the file read as 0.
    case ShaderRegisterKind::Constant: return out.number < kShaderConstants;
    default: return false;
    }
}

bool ReadDeclaration(const DWORD* words, std::vector<ShaderDeclaration>& declarations) {
    const DWORD usage = words[0];
    // Bits 8 to 15 and 20 to 31 must be 0, and usages above 13 are refused.
    if ((usage & 0xFFF0FF00u) || (usage & 0xFF) > 13)
        return false;
    ShaderDestination dest;
    const DWORD word = words[1];
    if (!(word & 0x80000000u) || (word & kDestinationReserved))
        return false;
    dest.number = uint16_t(word & 0x7FF);
    dest.kind = ShaderRegisterKind((word >> 12) & 0xF);
    if (dest.kind != ShaderRegisterKind::Input || dest.number >= kShaderInputs)
        return false;
    // Refusing repeats also keeps the list at no more than kShaderInputs entries, so a linear
    // search is enough.
    for (const ShaderDeclaration& declared : declarations) {
        if (declared.input == dest.number)
            return false;
    }
    declarations.push_back({uint8_t(usage & 0xFF), uint8_t((usage >> 16) & 0xF), uint8_t(dest.number)});
    return true;
}

}  // namespace

bool DecodeVertexShader(const DWORD* tokens, size_t count, VertexShaderCode& out) {
    out = VertexShaderCode{};
    // The order matters: the pointer and the count are tested before the last word is read, and a
    // count of 2 leaves room for just the version and end words.
    if (!tokens || count < 2 || tokens[count - 1] != kShaderEnd || !KnownVersion(tokens[0]))
        return false;
    out.version = tokens[0] & 0xFFFF;
    const size_t end = count - 1;
    size_t at = 1;
    while (at < end) {
        const DWORD word = tokens[at];
        const auto op = ShaderOp(word & 0xFF);
        const uint32_t operands = (word >> 8) & 0xF;
        // Since at < end, the subtraction cannot wrap. The operands must stop before the end word:
        // with end 5 and at 1, at most three fit, in words 2 to 4.
        if ((word & 0xFFFFF000u) || operands == 0 || operands > end - at - 1)
            return false;
        const DWORD* operand = tokens + at + 1;
        at += 1 + operands;
        if (op == ShaderOp::Dcl) {
            if (operands != 2 || !ReadDeclaration(operand, out.declarations))
                return false;
            continue;
        }
        const uint32_t sources = ShaderSourceCount(op);
        ShaderInstruction instruction;
        instruction.op = op;
        // No sources means an unknown operation or Tex. The operand count is compared before any
        // operand is read, so mad needs exactly four words.
        if (sources == 0 || operands != 1 + sources || !ReadDestination(operand[0], op, instruction.dest))
            return false;
        for (uint32_t i = 0; i < sources; ++i) {
            // Only the second source of a matrix operation spans several registers; RowsOf gives 1
            // for the others.
            if (!ReadSource(operand[1 + i], i == 1 ? RowsOf(op) : 1, instruction.sources[i]))
                return false;
        }
        out.instructions.push_back(instruction);
    }
    return true;
}

}  // namespace D3D9
