/*
 * Compiles effect source into an EffectProgram. The lexer first turns the text into tokens, then
 * CParser walks them by recursive descent and adds parameters, shaders and techniques to the
 * program as it meets them. Names are looked up at once, so a pass can refer only to what is
 * declared above it. Each state's value kind decides which literals or parameter shapes it takes,
 * and mismatches are refused here, before anything is applied. A parsing method that fails records
 * the message and returns false, and its callers pass that straight up, so the first error is the
 * one reported.
 */
#include "platform/devices/d3dx9/EffectCompiler.h"

#include "platform/devices/d3dx9/EffectLexer.h"
#include "platform/devices/d3dx9/ShaderAssembler.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <charconv>
#include <strings.h>
#include <unordered_map>

namespace D3DX9 {

namespace {

bool SameWord(std::string_view a, const char* b) {
    // The lengths are compared first, so a mere prefix does not match and the comparison never
    // runs past the view.
    return a.size() == std::char_traits<char>::length(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

// `isFloat` tells which of the two values counts. The integer is wider than 32 bits so that it can
// hold both 0xFFFFFFFF and its negative until it is narrowed.
struct Literal {
    bool isFloat = false;
    double number = 0.0;  // the value of a float literal
    int64_t integer = 0;  // the value of an integer literal
};

// Types of the language by name.
bool TypeByName(std::string_view name, ValueShape& shape) {
    static const struct {
        const char* name;
        ValueType type;
        uint8_t rows;
        uint8_t columns;
    } kTypes[] = {
        {"bool", ValueType::Bool, 1, 1},     {"int", ValueType::Int, 1, 1},        {"float", ValueType::Float, 1, 1},
        {"float2", ValueType::Float, 1, 2},  {"float3", ValueType::Float, 1, 3},   {"float4", ValueType::Float, 1, 4},
        {"float4x4", ValueType::Float, 4, 4}, {"string", ValueType::String, 1, 1},
        {"texture", ValueType::Texture, 1, 1},
    };
    for (const auto& t : kTypes) {
        // Type names are matched by exact case. When none matches, `shape` is left as it was.
        if (name == t.name) {
            shape = {t.type, t.rows, t.columns, 0};
            return true;
        }
    }
    return false;
}

// Whether a parameter of this shape may feed a state of this value kind.
bool Fits(const ValueShape& shape, StateValue value) {
    // Comes before the array test because constant registers are the one target that accepts
    // arrays.
    if (value == StateValue::Constants)
        return shape.type == ValueType::Float;
    if (shape.elements != 0)
        return false;
    const bool scalar = shape.rows == 1 && shape.columns == 1;
    // A float2 is no vector here: colours and directions need at least three components.
    const bool vector = shape.type == ValueType::Float && shape.rows == 1 && (shape.columns == 3 || shape.columns == 4);
    switch (value) {
    case StateValue::Dword:
    case StateValue::Bool:
        return scalar && (shape.type == ValueType::Int || shape.type == ValueType::Bool);
    case StateValue::Float:
        return scalar && (shape.type == ValueType::Float || shape.type == ValueType::Int);
    case StateValue::Color:
        // An int is taken as a colour already packed; DwordOf tells the two forms apart by the
        // number of columns.
        return (scalar && shape.type == ValueType::Int) || vector;
    case StateValue::Matrix:
        return shape.type == ValueType::Float && shape.rows == 4 && shape.columns == 4;
    case StateValue::Texture:
        return shape.type == ValueType::Texture;
    case StateValue::Vector:
        return vector;
    case StateValue::Shader:
    case StateValue::Constants:
        return false;
    }
    return false;
}

// Vertex-shader constant registers a float parameter fills: a float4x4 four
// (its columns), anything else one (padded with zeros), per element.
uint32_t RegistersOf(const ValueShape& shape) {
    // A float4x4[3] needs 12 registers and a float3[5] needs 5. The layout built when the
    // constants are applied must keep to the same count, at four floats per register.
    const uint32_t each = shape.rows == 4 && shape.columns == 4 ? 4 : 1;
    return each * (shape.elements ? shape.elements : 1);
}

// Parses one token list, once. The list must finish with an End token: Next never moves past it,
// and Peek relies on that instead of checking bounds. Tokens, lexer and program are borrowed and
// must outlive the parser.
class CParser {
public:
    CParser(const std::vector<Token>& tokens, const CEffectLexer& lexer, EffectProgram& program)
        : m_tokens(tokens), m_lexer(lexer), m_program(program) {}

    bool Run() {
        while (Peek().kind != Token::Kind::End) {
            // Techniques and shader variables are tried first, because Parameter would take any
            // identifier as a type name. Each branch consumes a token or fails, so the loop ends.
            if (IsWord("technique")) {
                if (!Technique())
                    return false;
            } else if (Peek().kind == Token::Kind::Identifier && SameWord(Peek().text, "vertexshader")) {
                if (!VertexShaderVariable())
                    return false;
            } else if (!Parameter()) {
                return false;
            }
        }
        return true;
    }
    const std::string& Error() const { return m_error; }

private:
    const Token& Peek() const { return m_tokens[m_pos]; }
    // The returned reference stays valid after the step, since the token list does not change
    // during parsing.
    const Token& Next() {
        const Token& token = m_tokens[m_pos];
        if (token.kind != Token::Kind::End)
            ++m_pos;
        return token;
    }
    // Compares with exact case; words that may be written in any case go through SameWord.
    bool IsWord(const char* word) const { return Peek().kind == Token::Kind::Identifier && Peek().text == word; }
    bool IsSymbol(char c) const {
        return Peek().kind == Token::Kind::Symbol && Peek().text[0] == c;
    }
    bool Accept(char c) {
        if (!IsSymbol(c))
            return false;
        Next();
        return true;
    }
    // Reports the line of the token at the cursor, so a check made after a token was consumed
    // names the place of the one behind it. The result is false without exception, which lets
    // callers return it directly.
    bool Fail(const std::string& reason) {
        const Token& at = Peek();
        m_error = m_lexer.FileName(at.file) + "(" + std::to_string(at.line) + "): " + reason;
        return false;
    }
    bool Expect(char c) { return Accept(c) || Fail(std::string("'") + c + "' expected"); }
    bool Name(std::string& out, const char* what) {
        if (Peek().kind != Token::Kind::Identifier)
            return Fail(std::string(what) + " expected");
        out = Next().text;
        return true;
    }

    bool Components(uint32_t count) {
        // Subtracting from the limit avoids an overflow that adding `count` first could cause.
        // m_components therefore never passes kMaxComponents, counted over all the parameters and
        // annotations of the program.
        if (count > kMaxComponents - m_components)
            return Fail("parameters too large");
        m_components += count;
        return true;
    }

    // Tries the text as an integer first and as a float if that does not use it up: "1.5" stops at
    // the point and "2f" at the suffix, so both become floats. The caller has already consumed any
    // sign. On success the token is consumed; on failure it stays, so that the message names its
    // line.
    bool Number(bool negative, Literal& out) {
        if (Peek().kind != Token::Kind::Number)
            return Fail("number expected");
        std::string_view text = Peek().text;
        const char* end = text.data() + text.size();
        uint64_t integer = 0;
        std::from_chars_result parsed{};
        // Hexadecimal is settled before the suffix is looked at, so 0x1F is 31 and its F is a
        // digit.
        if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
            parsed = std::from_chars(text.data() + 2, end, integer, 16);
        else
            parsed = std::from_chars(text.data(), end, integer, 10);
        if (parsed.ec == std::errc() && parsed.ptr == end) {
            if (integer > 0xFFFFFFFFull)
                return Fail("number too large");
            out.isFloat = false;
            // The sign is applied in 64 bits; narrowing later wraps, so -1 ends as 0xFFFFFFFF.
            out.integer = negative ? -int64_t(integer) : int64_t(integer);
            Next();
            return true;
        }
        if (text.back() == 'f' || text.back() == 'F')
            text.remove_suffix(1);
        double value = 0.0;
        parsed = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || parsed.ec != std::errc() || parsed.ptr != text.data() + text.size())
            return Fail("bad number '" + Peek().text + "'");
        // Written as a negated comparison so that not-a-number is refused too. The limit is that
        // of float, since the value is narrowed to one later.
        if (!(std::fabs(value) <= double(FLT_MAX)))
            return Fail("number out of range");
        out.isFloat = true;
        out.number = negative ? -value : value;
        Next();
        return true;
    }

    // A number, TRUE or FALSE, with an optional sign.
    bool ScalarLiteral(Literal& out) {
        const Token& token = Peek();
        if (token.kind == Token::Kind::Identifier && (SameWord(token.text, "TRUE") || SameWord(token.text, "FALSE"))) {
            out.isFloat = false;
            out.integer = SameWord(Next().text, "TRUE") ? 1 : 0;
            return true;
        }
        // A minus commits to a number, so -TRUE is refused.
        const bool negative = Accept('-');
        return Number(negative, out);
    }

    // Converts a literal to the 32 bits stored for a component of `type`: for a bool 0.5 gives 1,
    // for an int -1 gives 0xFFFFFFFF, for a float the integer 2 gives 0x40000000. A float literal
    // is not rounded to fit an int but refused.
    bool Component(const Literal& literal, ValueType type, uint32_t& out) {
        switch (type) {
        case ValueType::Bool:
            out = literal.isFloat ? literal.number != 0.0 : literal.integer != 0;
            return true;
        case ValueType::Int:
            if (literal.isFloat)
                return Fail("integer expected");
            out = uint32_t(literal.integer);
            return true;
        default:
            out = std::bit_cast<uint32_t>(literal.isFloat ? float(literal.number) : float(literal.integer));
            return true;
        }
    }

    // Items of an initialiser: numbers, { lists } and type(constructors), flattened.
    bool InitialItems(const ValueShape& shape, std::vector<uint32_t>& out, int depth) {
        // Bounds the recursion. The outermost item has depth 0, so a number may stand inside four
        // pairs of brackets and no more.
        if (depth > 4)
            return Fail("initial value nested too deep");
        ValueShape constructed;
        // A type name counts as a constructor only with "(" behind it. Looking one token further
        // stays within the list, because an identifier is never the closing End token. The shape
        // found serves the recognition alone; the items are counted against the whole parameter.
        const bool constructor = Peek().kind == Token::Kind::Identifier && TypeByName(Peek().text, constructed) &&
                                 m_tokens[m_pos + 1].kind == Token::Kind::Symbol && m_tokens[m_pos + 1].text == "(";
        if (constructor || IsSymbol('{')) {
            if (constructor)
                Next();
            const char close = constructor ? ')' : '}';
            Next();
            while (!IsSymbol(close)) {
                if (!InitialItems(shape, out, depth + 1))
                    return false;
                // A comma may stand before the closing bracket, since the loop tests for the
                // bracket again after each one.
                if (!Accept(','))
                    break;
            }
            return Expect(close);
        }
        Literal literal;
        uint32_t component = 0;
        if (!ScalarLiteral(literal) || !Component(literal, shape.type, component))
            return false;
        // Checked before the append, so the list never outgrows the parameter.
        if (out.size() >= shape.Components())
            return Fail("too many initial values");
        out.push_back(component);
        return true;
    }

    bool Initial(EffectParameter& parameter) {
        if (parameter.shape.type == ValueType::String) {
            if (Peek().kind != Token::Kind::String)
                return Fail("string expected");
            parameter.text = Next().text;
            return true;
        }
        if (parameter.shape.type == ValueType::Texture)
            return Fail("a texture takes no initial value");
        if (!InitialItems(parameter.shape, parameter.initial, 0))
            return false;
        // Too few values are an error; the rest is not filled with zeros.
        if (parameter.initial.size() != parameter.shape.Components())
            return Fail("expected " + std::to_string(parameter.shape.Components()) + " initial values");
        return true;
    }

    bool Annotations(std::vector<EffectParameter>& out) {
        // The block is optional: without "<" nothing is consumed and `out` stays as it is.
        if (!Accept('<'))
            return true;
        while (!Accept('>')) {
            EffectParameter annotation;
            std::string type;
            if (!Name(type, "annotation type"))
                return false;
            // Textures and matrices are refused, and as no "[" is read here, annotations are never
            // arrays.
            if (!TypeByName(type, annotation.shape) || annotation.shape.type == ValueType::Texture ||
                annotation.shape.rows != 1)
                return Fail("bad annotation type '" + type + "'");
            // The order matters: the components are charged to the limit before the values are
            // parsed and stored.
            if (!Name(annotation.name, "annotation name") || !Expect('=') ||
                !Components(annotation.shape.Components()) || !Initial(annotation) || !Expect(';'))
                return false;
            out.push_back(std::move(annotation));
        }
        return true;
    }

    bool Parameter() {
        EffectParameter parameter;
        if (IsWord("shared")) {
            Next();
            parameter.shared = true;
        }
        std::string type;
        if (!Name(type, "declaration"))
            return false;
        if (!TypeByName(type, parameter.shape))
            return Fail("unknown type '" + type + "'");
        if (!Name(parameter.name, "parameter name"))
            return false;
        // Parameters and vertex shader variables share one set of names, so the check covers both
        // maps.
        if (FindParameter(parameter.name) >= 0 || m_shaderIndex.count(parameter.name))
            return Fail("parameter '" + parameter.name + "' declared twice");
        if (Accept('[')) {
            if (!parameter.shape.IsNumeric())
                return Fail("arrays of " + type + " are not supported");
            Literal size;
            if (!Number(false, size))
                return false;
            // Number has already refused a minus sign, so the lower bound catches only a size of
            // 0.
            if (size.isFloat || size.integer < 1 || size.integer > kMaxArrayElements)
                return Fail("array size must be 1 to " + std::to_string(kMaxArrayElements));
            parameter.shape.elements = uint32_t(size.integer);
            if (!Expect(']'))
                return false;
        }
        // Comes after the array size is known and before the values are allocated, so an oversized
        // declaration is refused without taking its memory.
        if (!Components(parameter.shape.Components()))
            return false;
        if (Accept(':') && !Name(parameter.semantic, "semantic"))
            return false;
        if (!Annotations(parameter.annotations))
            return false;
        if (Accept('=')) {
            if (!Initial(parameter))
                return false;
        } else if (parameter.shape.IsNumeric()) {
            // Numeric parameters thus hold a full set of components whether or not the source
            // gives values.
            parameter.initial.assign(parameter.shape.Components(), 0);
        }
        if (!Expect(';'))
            return false;
        // Must precede the append: the size is then still the index of the new entry, and the name
        // has not been moved away.
        m_parameterIndex.emplace(parameter.name, int32_t(m_program.parameters.size()));
        m_program.parameters.push_back(std::move(parameter));
        return true;
    }

    // "vertexshader Name = asm { ... };"
    bool VertexShaderVariable() {
        Next();
        std::string name;
        if (!Name(name, "vertex shader name"))
            return false;
        if (FindParameter(name) >= 0 || m_shaderIndex.count(name))
            return Fail("'" + name + "' declared twice");
        uint32_t literal = 0;
        if (!Expect('=') || !AssemblyBlock(literal) || !Expect(';'))
            return false;
        // Only the number is kept under the name; the code itself goes into the program, so
        // several passes can use one shader.
        m_shaderIndex.emplace(name, literal);
        return true;
    }

    // An asm block assembled into the program's shaders; literal = 1 + its index.
    bool AssemblyBlock(uint32_t& literal) {
        // Caught apart from the general case below to give a clearer message.
        if (IsWord("compile"))
            return Fail("only asm { ... } vertex shaders are supported");
        if (Peek().kind != Token::Kind::Assembly)
            return Fail("asm { ... } expected");
        if (m_program.vertexShaders.size() >= kMaxVertexShaders)
            return Fail("more than " + std::to_string(kMaxVertexShaders) + " vertex shaders");
        const Token& block = Peek();
        std::vector<uint32_t> tokens;
        std::string reason;
        uint32_t line = 0;
        if (!AssembleVertexShader(block.text, tokens, reason, line)) {
            const uint32_t at = block.line + (line > 0 ? line - 1 : 0);
            // Set without Fail, which would report the token's own line instead of the one inside
            // the block.
            m_error = m_lexer.FileName(block.file) + "(" + std::to_string(at) + "): vertex shader: " + reason;
            return false;
        }
        Next();
        m_program.vertexShaders.push_back(std::move(tokens));
        // Taken after the append, so the first shader is 1 and 0 stays free to mean NULL.
        literal = uint32_t(m_program.vertexShaders.size());
        return true;
    }

    // VertexShader = NULL, asm { ... } or <a vertexshader variable>.
    bool ShaderValue(const StateInfo& state, const std::string& name, Assignment& assignment) {
        if (Peek().kind == Token::Kind::Identifier && SameWord(Peek().text, "NULL")) {
            // Leaves the assignment's literal untouched, so NULL depends on its initial value
            // being 0.
            Next();
            return true;
        }
        if (state.target != StateTarget::VertexShader)
            return Fail("type mismatch: '" + name + "' takes NULL");
        // Without "<" the block is written in the pass itself and adds a shader of its own to the
        // program.
        if (!Accept('<'))
            return AssemblyBlock(assignment.literal);
        std::string shader;
        if (!Name(shader, "vertex shader name"))
            return false;
        const auto found = m_shaderIndex.find(shader);
        if (found == m_shaderIndex.end())
            return Fail("unknown vertex shader '" + shader + "'");
        assignment.literal = found->second;
        return Expect('>');
    }

    // The -1 for an unknown name matches the convention in Assignment, where a negative parameter
    // means that there is none.
    int32_t FindParameter(const std::string& name) const {
        const auto found = m_parameterIndex.find(name);
        return found == m_parameterIndex.end() ? -1 : found->second;
    }

    bool Technique() {
        Next();
        EffectTechnique technique;
        // The names of techniques and passes are optional and are not checked for duplicates.
        if (Peek().kind == Token::Kind::Identifier)
            technique.name = Next().text;
        if (!Annotations(technique.annotations) || !Expect('{'))
            return false;
        while (!Accept('}')) {
            if (!IsWord("pass"))
                return Fail("'pass' expected");
            Next();
            EffectPass pass;
            if (Peek().kind == Token::Kind::Identifier)
                pass.name = Next().text;
            if (!Annotations(pass.annotations) || !Expect('{'))
                return false;
            while (!Accept('}')) {
                if (!AssignmentOf(pass))
                    return false;
            }
            technique.passes.push_back(std::move(pass));
        }
        m_program.techniques.push_back(std::move(technique));
        return true;
    }

    bool AssignmentOf(EffectPass& pass) {
        Assignment assignment;
        assignment.line = Peek().line;
        std::string name;
        if (!Name(name, "state name"))
            return false;
        assignment.state = FindState(name);
        if (!assignment.state)
            return Fail("unknown state '" + name + "'");
        const StateInfo& state = *assignment.state;
        if (Accept('[')) {
            Literal index;
            if (!Number(false, index))
                return false;
            if (state.indexCount == 0)
                return Fail("'" + name + "' takes no index");
            // The count is exclusive: 8 allows 0 to 7. Number never yields a negative value here,
            // so the upper bound is enough.
            if (index.isFloat || index.integer >= state.indexCount)
                return Fail("index of '" + name + "' out of range (0 to " + std::to_string(state.indexCount - 1) + ")");
            assignment.index = uint32_t(index.integer);
            if (!Expect(']'))
                return false;
        }
        if (!Expect('=') || !Value(state, name, assignment) || !Expect(';'))
            return false;
        // Assignments keep the order of the source, repeated states included.
        pass.assignments.push_back(assignment);
        return true;
    }

    bool Value(const StateInfo& state, const std::string& name, Assignment& assignment) {
        // Shader states go first because their "<name>" refers to a shader variable, not to a
        // parameter.
        if (state.value == StateValue::Shader)
            return ShaderValue(state, name, assignment);
        if (Accept('<')) {
            std::string parameter;
            if (!Name(parameter, "parameter name"))
                return false;
            assignment.parameter = FindParameter(parameter);
            if (assignment.parameter < 0)
                return Fail("unknown parameter '" + parameter + "'");
            const ValueShape& shape = m_program.parameters[size_t(assignment.parameter)].shape;
            // The apply code reads components without checking shapes and relies on this test.
            if (!Fits(shape, state.value))
                return Fail("type mismatch: parameter '" + parameter + "' cannot set '" + name + "'");
            // There are 256 registers: a float4x4 taking four fits at index 252 (252 + 4 = 256)
            // and is refused at 253.
            if (state.value == StateValue::Constants && assignment.index + ConstantRegisters(state, shape) > 256)
                return Fail("parameter '" + parameter + "' runs past constant register 255");
            return Expect('>');
        }
        if (Peek().kind == Token::Kind::Identifier && SameWord(Peek().text, "NULL")) {
            if (state.value != StateValue::Texture)
                return Fail("type mismatch: '" + name + "' cannot be NULL");
            // Neither parameter nor literal is set; Apply sends a null texture for this.
            Next();
            return true;
        }
        switch (state.value) {
        case StateValue::Texture:
            return Fail("type mismatch: '" + name + "' takes NULL or a texture parameter");
        case StateValue::Matrix:
        case StateValue::Vector:
        case StateValue::Constants:
            return Fail("type mismatch: '" + name + "' takes a parameter");
        // Float states take one number and no names or "|". An integer is converted, so 1 is
        // stored as 0x3F800000, the bits of 1.0f.
        case StateValue::Float: {
            Literal literal;
            const bool negative = Accept('-');
            if (!Number(negative, literal))
                return false;
            const float number = literal.isFloat ? float(literal.number) : float(literal.integer);
            assignment.literal = std::bit_cast<uint32_t>(number);
            return true;
        }
        default:
            break;
        }
        uint32_t value = 0;
        // Names and integers may be mixed and are combined by OR: 1 | 2 | 4 gives 7. Colour states
        // without a parameter come through here as well, as packed integers.
        do {
            if (Peek().kind == Token::Kind::Identifier) {
                const std::string& word = Peek().text;
                bool found = false;
                // A name is looked up among the constants of this state alone, so the same word
                // can have another value elsewhere or be unknown.
                for (const ConstantName& constant : state.constants) {
                    if (SameWord(word, constant.name)) {
                        value |= constant.value;
                        found = true;
                        break;
                    }
                }
                if (!found)
                    return Fail("unknown value '" + word + "' for '" + name + "'");
                Next();
                // In a do-while loop this jumps to the condition, so a "|" after the name is still
                // consumed there.
                continue;
            }
            Literal literal;
            const bool negative = Accept('-');
            if (!Number(negative, literal))
                return false;
            if (literal.isFloat)
                return Fail("type mismatch: '" + name + "' takes an integer");
            value |= uint32_t(literal.integer);
        } while (Accept('|'));
        assignment.literal = value;
        return true;
    }

    const std::vector<Token>& m_tokens;
    const CEffectLexer& m_lexer;
    EffectProgram& m_program;
    size_t m_pos = 0;
    // The running total that Components holds to the limit.
    uint32_t m_components = 0;
    std::string m_error;
    // Parameters by name: a file may declare tens of thousands.
    std::unordered_map<std::string, int32_t> m_parameterIndex;
    // Vertex-shader variables by name: 1 + the index of their shader.
    std::unordered_map<std::string, uint32_t> m_shaderIndex;
};

}  // namespace

uint32_t ConstantRegisters(const StateInfo& state, const ValueShape& shape) {
    const uint32_t registers = RegistersOf(shape);
    // A state number other than 0 caps the registers: a float4x4 under a cap of 3 gives 3, under 4
    // or 0 it gives 4. The parser's range check and Apply both call this, so what is checked is
    // what is sent.
    return state.number != 0 && state.number < registers ? state.number : registers;
}

// Returns false with the message in `error`. A lexer failure leaves `program` as it was, while a
// parser failure leaves it partly filled, so it is to be used only after true.
bool CompileEffect(std::string_view text, ID3DXInclude* include, EffectProgram& program, std::string& error) {
    CEffectLexer lexer(include);
    std::vector<Token> tokens;
    if (!lexer.Run(text, tokens)) {
        error = lexer.Error();
        return false;
    }
    // Clears what an earlier compilation left, because the parser only appends.
    program = EffectProgram();
    // The lexer has to live as long as the parser, which asks it for file names when it reports an
    // error.
    CParser parser(tokens, lexer, program);
    if (!parser.Run()) {
        error = parser.Error();
        return false;
    }
    return true;
}

}  // namespace D3DX9
