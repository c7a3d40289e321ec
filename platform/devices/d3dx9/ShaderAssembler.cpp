/*
 * Translates vertex-shader text into a token stream in one forward pass and hands results out in
 * reference-counted byte buffers. Both assembling entry points build a fresh Assembler and call
 * Run, which cuts the text into statements; each one is parsed as the version, a declaration or an
 * instruction and appends its words to a shared token vector. The first failure records a message
 * with its line, and false then travels straight back up through Run. AssembleVertexShader copies
 * out the tokens or the bare message, while D3DXAssembleShader packs either into a buffer that the
 * receiver must release.
 */
#include "platform/devices/d3dx9/ShaderAssembler.h"

#include "platform/devices/d3d9/shader/ShaderTokens.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace D3DX9 {

using namespace D3D9;

namespace {

// Owns one block of bytes and frees itself with its last reference. It must be created with new,
// because Release ends in "delete this".
class CBuffer final : public ID3DXBuffer {
public:
    explicit CBuffer(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    // The vector is never resized after construction, so this pointer stays valid until the last
    // Release.
    void* GetBufferPointer() override { return m_bytes.data(); }
    DWORD GetBufferSize() override { return DWORD(m_bytes.size()); }
    D3D9::ULONG AddRef() override { return ++m_references; }
    D3D9::ULONG Release() override {
        // The count goes through a local because the member no longer exists once the object has
        // deleted itself.
        const D3D9::ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

private:
    // Private, so outside code can end a buffer only through Release.
    ~CBuffer() override = default;

    std::vector<uint8_t> m_bytes;
    // Starts at 1: whoever creates the buffer already holds a reference and needs no AddRef.
    D3D9::ULONG m_references = 1;
};

// The text before a "//" or ";" comment.
std::string_view WithoutComment(std::string_view text) {
    // find gives npos, the largest size_t, for a missing marker, so the minimum picks the first
    // marker present. With neither in the line, substr keeps everything.
    const size_t slashes = text.find("//");
    const size_t semicolon = text.find(';');
    return text.substr(0, std::min(slashes, semicolon));
}

std::string_view Trim(std::string_view text) {
    // A carriage return counts as blank, so text with CR LF line ends assembles like text with
    // plain LF.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// A decimal number of at most four digits making up the whole text.
bool Number(std::string_view text, uint32_t& out) {
    // Four digits cap the value at 9999, so the sum below cannot overflow; whether the number
    // suits its use is for the caller to check. When a later character fails, out already holds a
    // partial value, so look at the result before using it.
    if (text.empty() || text.size() > 4)
        return false;
    out = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        out = out * 10 + uint32_t(c - '0');
    }
    return true;
}

// The result serves both as a bit position in write masks and as a two-bit field in swizzles.
// Upper-case letters give -1 like any other character.
int ComponentOf(char c) {
    switch (c) {
    case 'x': return 0;
    case 'y': return 1;
    case 'z': return 2;
    case 'w': return 3;
    default: return -1;
    }
}

// A register name and number ("r3", "oD0", "oPos", "a0").
bool Register(std::string_view name, ShaderRegisterKind& kind, uint32_t& number) {
    struct Prefix {
        const char* text;
        ShaderRegisterKind kind;
    };
    // These names must match as a whole and carry number 0. Listing "a0" here rather than as a
    // prefix "a" means "a1" is no register at all.
    static const Prefix fixed[] = {{"oPos", ShaderRegisterKind::Position}, {"oFog", ShaderRegisterKind::Fog},
                                   {"a0", ShaderRegisterKind::Address}};
    for (const Prefix& p : fixed) {
        if (name == p.text) {
            kind = p.kind;
            number = 0;
            return true;
        }
    }
    static const Prefix numbered[] = {{"oD", ShaderRegisterKind::Colour}, {"oT", ShaderRegisterKind::TexCoord},
                                      {"r", ShaderRegisterKind::Temp},    {"v", ShaderRegisterKind::Input},
                                      {"c", ShaderRegisterKind::Constant}};
    for (const Prefix& p : numbered) {
        const size_t length = std::strlen(p.text);
        // For "c12" the prefix "c" leaves "12", giving constant 12. A bare "c" or "r1x" fails in
        // Number. The range is not tested here: "r99" is accepted as a name and refused later by
        // the callers' checks.
        if (name.substr(0, length) == p.text && Number(name.substr(length), number)) {
            kind = p.kind;
            return true;
        }
    }
    return false;
}

// The state of one assembly. Run adds to the tokens and counters without clearing them, so an
// object serves for one text.
class Assembler {
public:
    explicit Assembler(bool limitInstructions) : m_limitInstructions(limitInstructions) {}

    bool Run(std::string_view text) {
        bool versionSeen = false;
        uint32_t line = 0;
        while (!text.empty()) {
            ++line;
            const size_t end = text.find('\n');
            const std::string_view statement = Trim(WithoutComment(text.substr(0, end)));
            // Moves past the newline before the statement is examined, so the "continue" below
            // cannot loop on the same line. A last line without a newline leaves the text empty
            // and ends the loop.
            text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
            if (statement.empty())
                continue;
            // Blank and comment lines advance the local count but not m_line, so m_line names the
            // last statement begun. If there was none it stays 0, which is what the "no version
            // line" failure reports.
            m_line = line;
            // The version has to come first because it sets the instruction limit and its word
            // opens the token stream.
            if (!versionSeen) {
                if (!Version(statement))
                    return false;
                versionSeen = true;
                continue;
            }
            if (!Statement(statement))
                return false;
        }
        if (!versionSeen)
            return Fail("no version line");
        // Added only after every statement has passed; a failed run leaves an unfinished stream
        // that callers must not use.
        m_tokens.push_back(kShaderEnd);
        return true;
    }

    const std::vector<DWORD>& Tokens() const { return m_tokens; }
    const std::string& Error() const { return m_error; }
    const std::string& Reason() const { return m_reason; }
    uint32_t Line() const { return m_line; }

private:
    // Returns false so that callers can write "return Fail(...)". The message is kept twice: bare
    // for callers that report the line separately, and with "line N: " in front for the error
    // buffer.
    bool Fail(const std::string& what) {
        m_reason = what;
        m_error = "line " + std::to_string(m_line) + ": " + what;
        return false;
    }

    bool Version(std::string_view statement) {
        DWORD version = 0;
        if (statement == "vs_1_1" || statement == "vs.1.1")
            version = 0x0101;
        else if (statement == "vs_2_0" || statement == "vs.2.0")
            version = 0x0200;
        else if (statement == "vs_2_x" || statement == "vs.2.x")
            version = 0x0201;
        else
            return Fail("unknown version '" + std::string(statement) + "'");
        // 2.0 and 2.x share the larger limit. Until this line runs the limit is 0, so no
        // instruction could pass.
        m_maxInstructions = version == 0x0101 ? kMaxVertexShader11Instructions : kMaxVertexShader20Instructions;
        m_tokens.push_back(kVertexShaderVersionTag | version);
        return true;
    }

    bool Statement(std::string_view statement) {
        const size_t space = statement.find_first_of(" \t");
        const std::string_view op = statement.substr(0, space);
        // An operation with nothing after it gets an empty rest, which is refused later: as a bad
        // register in a declaration, or by the operand checks in an instruction.
        const std::string_view rest = space == std::string_view::npos ? std::string_view() : statement.substr(space);
        if (op.substr(0, 4) == "dcl_")
            return Declaration(op.substr(4), Trim(rest));
        static const struct {
            const char* name;
            ShaderOp op;
        } ops[] = {{"mov", ShaderOp::Mov},   {"mova", ShaderOp::Mova}, {"add", ShaderOp::Add},
                   {"mul", ShaderOp::Mul},   {"mad", ShaderOp::Mad},   {"dp3", ShaderOp::Dp3},
                   {"dp4", ShaderOp::Dp4},   {"rsq", ShaderOp::Rsq},   {"rcp", ShaderOp::Rcp},
                   {"max", ShaderOp::Max},   {"expp", ShaderOp::Expp}, {"slt", ShaderOp::Slt},
                   {"m4x4", ShaderOp::M4x4}, {"m4x3", ShaderOp::M4x3}, {"m3x3", ShaderOp::M3x3}};
        for (const auto& entry : ops) {
            // Compares the whole word, so "mov" cannot catch "mova" and the order of the table
            // does not matter.
            if (op == entry.name)
                return Instruction(entry.op, rest);
        }
        return Fail("unknown instruction '" + std::string(op) + "'");
    }

    bool Declaration(std::string_view usageText, std::string_view operand) {
        // Counts before parsing, so the first declaration beyond the limit fails even if it is
        // well formed.
        if (++m_declarations > kShaderInputs)
            return Fail("more than " + std::to_string(kShaderInputs) + " declarations");
        static const struct {
            const char* name;
            uint32_t usage;
        } usages[] = {{"position", D3DDECLUSAGE_POSITION}, {"blendweight", D3DDECLUSAGE_BLENDWEIGHT},
                      {"blendindices", D3DDECLUSAGE_BLENDINDICES}, {"normal", D3DDECLUSAGE_NORMAL},
                      {"texcoord", D3DDECLUSAGE_TEXCOORD}, {"tangent", D3DDECLUSAGE_TANGENT},
                      {"color", D3DDECLUSAGE_COLOR}};
        for (const auto& entry : usages) {
            const size_t length = std::strlen(entry.name);
            // Matches the start of the text and leaves the rest as the index: "texcoord3" gives
            // usage texcoord and digits "3", and plain "texcoord" keeps index 0. No name in the
            // table begins with another, so the first match is the right one.
            if (usageText.substr(0, length) != entry.name)
                continue;
            uint32_t index = 0;
            const std::string_view digits = usageText.substr(length);
            if (!digits.empty() && (!Number(digits, index) || index > 15))
                return Fail("bad usage index '" + std::string(digits) + "'");
            ShaderRegisterKind kind;
            uint32_t number = 0;
            // The operand goes to Register whole, so a mask such as "v0.xyz" is refused here and
            // the word below can always carry the full mask 0xF.
            if (!Register(operand, kind, number) || kind != ShaderRegisterKind::Input || number >= kShaderInputs)
                return Fail("a declaration names an input register v0-v15");
            // The 2 is the number of words that follow: the usage and the register.
            m_tokens.push_back(ShaderInstructionWord(ShaderOp::Dcl, 2));
            m_tokens.push_back(ShaderUsageWord(entry.usage, index));
            m_tokens.push_back(ShaderDestinationWord(kind, number, 0xF));
            return true;
        }
        return Fail("unknown declaration 'dcl_" + std::string(usageText) + "'");
    }

    bool Instruction(ShaderOp op, std::string_view rest) {
        std::vector<std::string_view> operands;
        while (true) {
            const size_t comma = rest.find(',');
            // Splitting always yields at least one operand, possibly empty. A trailing comma adds
            // an empty one, which the count check below normally turns into an error.
            operands.push_back(Trim(rest.substr(0, comma)));
            if (comma == std::string_view::npos)
                break;
            rest = rest.substr(comma + 1);
        }
        // The counter moves only while the limit is on, because && stops early. With 128 allowed,
        // the 129th instruction fails.
        if (m_limitInstructions && ++m_instructions > m_maxInstructions)
            return Fail("more than " + std::to_string(m_maxInstructions) + " instructions");
        const uint32_t sources = ShaderSourceCount(op);
        if (operands.size() != 1 + sources)
            return Fail("expected " + std::to_string(1 + sources) + " operands");
        DWORD dest = 0;
        if (!Destination(op, operands[0], dest))
            return false;
        m_tokens.push_back(ShaderInstructionWord(op, 1 + sources));
        m_tokens.push_back(dest);
        // A matrix operation reads its second source as this many consecutive registers. "m4x4 r0,
        // v0, r8" reads r8 to r11, and r9 would run past the last temporary.
        const uint32_t rows = op == ShaderOp::M4x4 ? 4 : (op == ShaderOp::M4x3 || op == ShaderOp::M3x3) ? 3 : 1;
        for (uint32_t i = 0; i < sources; ++i) {
            DWORD source = 0;
            // Source index 1 is the matrix; the vector in front of it is a single register.
            if (!Source(operands[1 + i], i == 1 ? rows : 1, source))
                return false;
            m_tokens.push_back(source);
        }
        return true;
    }

    bool Destination(ShaderOp op, std::string_view text, DWORD& out) {
        const size_t dot = text.find('.');
        ShaderRegisterKind kind;
        uint32_t number = 0;
        if (!Register(text.substr(0, dot), kind, number))
            return Fail("unknown register '" + std::string(text) + "'");
        uint32_t mask = 0xF;
        if (dot != std::string_view::npos) {
            mask = 0;
            int last = -1;
            const std::string_view letters = text.substr(dot + 1);
            for (char c : letters) {
                const int component = ComponentOf(c);
                // Letters must rise in x, y, z, w order without repeats. Since last starts at -1,
                // this one test also catches unknown letters, for which ComponentOf gives -1.
                // ".xz" builds 1 | 4 = 5, while ".zx" and ".xx" fail.
                if (component <= last)
                    return Fail("bad write mask '" + std::string(letters) + "'");
                mask |= 1u << component;
                last = component;
            }
            // Reached by a name ending in a bare dot, such as "r0.", where the loop never runs.
            if (mask == 0)
                return Fail("empty write mask");
        }
        // Inputs and constants are read-only to a shader. The address register accepts only mov
        // and mova, and mova in turn accepts no other destination.
        const bool writable = kind != ShaderRegisterKind::Input && kind != ShaderRegisterKind::Constant &&
                              (kind != ShaderRegisterKind::Address || op == ShaderOp::Mov || op == ShaderOp::Mova) &&
                              (op != ShaderOp::Mova || kind == ShaderRegisterKind::Address);
        if (!writable || !InRange(kind, number, 1))
            return Fail("register '" + std::string(text) + "' cannot be written here");
        out = ShaderDestinationWord(kind, number, mask);
        return true;
    }

    static bool InRange(ShaderRegisterKind kind, uint32_t number, uint32_t rows) {
        switch (kind) {
        case ShaderRegisterKind::Temp: return number + rows <= kShaderTemps;
        case ShaderRegisterKind::Input: return number + rows <= kShaderInputs;
        case ShaderRegisterKind::Constant: return number < kShaderConstants;
        case ShaderRegisterKind::Colour: return number < kShaderColours;
        case ShaderRegisterKind::TexCoord: return number < kShaderTexCoords;
        // Covers the kinds that exist once: position, fog and address.
        default: return number == 0;
        }
    }

    // "c[...]": numbers and at most one address component, added up.
    bool Relative(std::string_view inside, uint32_t& number, bool& relative, uint32_t& component) {
        number = 0;
        relative = false;
        while (true) {
            const size_t plus = inside.find('+');
            const std::string_view term = Trim(inside.substr(0, plus));
            uint32_t value = 0;
            if (term.size() >= 2 && term.substr(0, 2) == "a0") {
                // A second address term is refused, as is anything but "a0" or "a0." with one
                // valid letter. Plain "a0" means its x component.
                if (relative || (term.size() != 2 && (term.size() != 4 || term[2] != '.' || ComponentOf(term[3]) < 0)))
                    return false;
                relative = true;
                component = term.size() == 4 ? uint32_t(ComponentOf(term[3])) : 0;
            } else if (Number(term, value)) {
                // Plain numbers add up: "c[2 + 3]" gives 5, and "c[a0.y + 5]" gives 5 with
                // component 1. An empty term, as in "c[]" or "c[4 + ]", fails in Number.
                number += value;
            } else {
                return false;
            }
            if (plus == std::string_view::npos)
                return true;
            inside = inside.substr(plus + 1);
        }
    }

    bool Source(std::string_view text, uint32_t rows, DWORD& out) {
        // Keeps the operand with its minus sign for messages, since text is shortened below.
        const std::string original(text);
        const bool negate = !text.empty() && text.front() == '-';
        if (negate)
            text.remove_prefix(1);
        ShaderRegisterKind kind;
        uint32_t number = 0, component = 0;
        bool relative = false;
        size_t after = 0;
        if (text.substr(0, 2) == "c[") {
            const size_t close = text.find(']');
            if (close == std::string_view::npos || !Relative(text.substr(2, close - 2), number, relative, component))
                return Fail("bad constant '" + original + "'");
            kind = ShaderRegisterKind::Constant;
            after = close + 1;
        } else {
            // Clamped to the length because find gives npos when there is no dot, and
            // substr(after) below would throw on that.
            after = std::min(text.find('.'), text.size());
            if (!Register(text.substr(0, after), kind, number))
                return Fail("unknown register '" + original + "'");
        }
        const bool readable = kind == ShaderRegisterKind::Temp || kind == ShaderRegisterKind::Input ||
                              kind == ShaderRegisterKind::Constant;
        // For a relative constant only the written offset can be tested, as the value of a0 is not
        // known until the shader runs.
        if (!readable || !InRange(kind, number, rows))
            return Fail("register '" + original + "' cannot be read here");
        uint8_t swizzle = kShaderNoSwizzle;
        const std::string_view rest = text.substr(after);
        if (!rest.empty()) {
            const std::string_view letters = rest.substr(1);
            // The dot test matters for the bracket form, where other characters could follow the
            // "]", as in "c[4]x".
            if (rest.front() != '.' || letters.empty() || letters.size() > 4)
                return Fail("bad swizzle '" + original + "'");
            swizzle = 0;
            int component = 0;
            for (size_t i = 0; i < 4; ++i) {
                if (i < letters.size()) {
                    component = ComponentOf(letters[i]);
                    if (component < 0)
                        return Fail("bad swizzle '" + original + "'");
                }
                // Packs two bits per target component, x lowest. Once the letters run out,
                // component keeps its last value: ".xy" becomes x, y, y, y, or 0 + 4 + 16 + 64 =
                // 0x54.
                swizzle |= uint8_t(component << (2 * i));
            }
        }
        out = ShaderSourceWord(kind, number, swizzle, negate, relative, component);
        return true;
    }

    std::vector<DWORD> m_tokens;
    std::string m_error;
    std::string m_reason;
    uint32_t m_line = 0;
    bool m_limitInstructions;
    uint32_t m_instructions = 0;
    uint32_t m_declarations = 0;
    uint32_t m_maxInstructions = 0;
};

// Copies the bytes, so the buffer outlives the assembler they came from. The caller receives the
// single reference.
ID3DXBuffer* BufferOf(const void* data, size_t bytes) {
    std::vector<uint8_t> copy(bytes);
    std::memcpy(copy.data(), data, bytes);
    return new CBuffer(std::move(copy));
}

}  // namespace

bool AssembleVertexShader(std::string_view text, std::vector<DWORD>& tokens, std::string& error, uint32_t& line) {
    // On failure the caller's tokens are left untouched; on success error and line are.
    Assembler assembler(true);
    if (!assembler.Run(text)) {
        error = assembler.Reason();
        line = assembler.Line();
        return false;
    }
    tokens = assembler.Tokens();
    return true;
}

HRESULT D3DXCreateBuffer(DWORD bytes, ID3DXBuffer** buffer) {
    if (!buffer)
        return D3D9::D3DERR_INVALIDCALL;
    *buffer = new CBuffer(std::vector<uint8_t>(bytes));
    return D3D9::D3D_OK;
}

HRESULT D3DXAssembleShader(const char* source, UINT length, const D3DXMACRO* defines, ID3DXInclude* include,
                           DWORD flags, ID3DXBuffer** shader, ID3DXBuffer** errors) {
    // Cleared before the argument checks, so even a call refused for its arguments leaves no stale
    // pointer behind.
    if (shader)
        *shader = nullptr;
    if (errors)
        *errors = nullptr;
    // A macro list whose first Name is null counts as empty and is accepted.
    if (!source || !shader || (defines && defines->Name) || include)
        return D3D9::D3DERR_INVALIDCALL;
    Assembler assembler((flags & D3DXSHADER_SKIPVALIDATION) == 0);
    if (!assembler.Run(std::string_view(source, length))) {
        // The extra byte is the terminating 0 that c_str guarantees, so the receiver can read the
        // buffer as a C string.
        if (errors)
            *errors = BufferOf(assembler.Error().c_str(), assembler.Error().size() + 1);
        return D3DXERR_INVALIDDATA;
    }
    const std::vector<DWORD>& tokens = assembler.Tokens();
    *shader = BufferOf(tokens.data(), tokens.size() * sizeof(DWORD));
    return D3D9::D3D_OK;
}

}  // namespace D3DX9
