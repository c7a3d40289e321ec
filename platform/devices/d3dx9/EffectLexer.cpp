/*
 * Turns effect text into one flat token list, with the tokens of an included file standing where
 * its directive was. Run resets the state and calls Tokenize, which hands a '#' line to Include
 * and an asm block to Assembly; Include opens the file and calls Tokenize again one level deeper.
 * These calls append to one vector and share m_files, m_includes and m_textBytes, so the limits
 * hold for the whole effect and not per file. The first fault sets m_error, and false is passed
 * straight up to Run's caller.
 */
#include "platform/devices/d3dx9/EffectLexer.h"

#include "platform/devices/d3dx9/D3DXEffect.h"

namespace D3DX9 {

namespace {

bool IsIdentifierStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsIdentifierChar(char c) { return IsIdentifierStart(c) || IsDigit(c); }
// Newline is left out because the scanning loops must see it to count lines. Carriage return
// counts as blank, so text with CRLF line ends works.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// Closes an opened include block however the tokenizing ends.
class IncludeBlock {
public:
    IncludeBlock(ID3DXInclude& include, const void* data) : m_include(include), m_data(data) {}
    ~IncludeBlock() { m_include.Close(m_data); }
    IncludeBlock(const IncludeBlock&) = delete;
    IncludeBlock& operator=(const IncludeBlock&) = delete;

private:
    ID3DXInclude& m_include;
    const void* m_data;
};

}  // namespace

bool CEffectLexer::Run(std::string_view text, std::vector<Token>& tokens) {
    // Entry 0 is the main text, which lets Fail name a file from the very first check on.
    m_files.assign(1, kMainName);
    m_includes = 0;
    m_error.clear();
    if (text.size() > kMaxTextBytes)
        return Fail(0, 1, "effect text larger than " + std::to_string(kMaxTextBytes) + " bytes");
    m_textBytes = text.size();
    if (!Tokenize(text, nullptr, 0, 0, tokens))
        return false;
    Token end;
    end.line = tokens.empty() ? 1 : tokens.back().line;
    end.file = tokens.empty() ? 0 : tokens.back().file;
    tokens.push_back(end);
    return true;
}

// Returns false so that callers can write "return Fail(...)". The file index must already be in
// m_files.
bool CEffectLexer::Fail(uint16_t file, uint32_t line, const std::string& reason) {
    m_error = m_files[file] + "(" + std::to_string(line) + "): " + reason;
    return false;
}

// block is the buffer the text came from, null for the main text; it is passed on to the include
// handler as the parent. Token texts are copies, so the buffer may be closed once this returns.
bool CEffectLexer::Tokenize(std::string_view text, const void* block, uint16_t file, int depth,
                            std::vector<Token>& tokens) {
    uint32_t line = 1;
    // Blanks and comments leave this set, so an indented "#include" or one after a short block
    // comment is accepted; a token clears it.
    bool lineStart = true;
    size_t i = 0;
    const size_t n = text.size();
    auto push = [&](Token::Kind kind, std::string value) {
        Token token;
        token.kind = kind;
        token.text = std::move(value);
        token.file = file;
        token.line = line;
        tokens.push_back(std::move(token));
    };
    while (i < n) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            lineStart = true;
            ++i;
            continue;
        }
        if (IsSpace(c)) {
            ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            // Stops on the newline without consuming it, so the main loop counts the line and sets
            // lineStart.
            while (i < n && text[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            // Kept because line moves on inside the comment, while the error should name where it
            // began.
            const uint32_t startLine = line;
            i += 2;
            while (i < n && !(text[i] == '*' && i + 1 < n && text[i + 1] == '/')) {
                if (text[i] == '\n')
                    ++line;
                ++i;
            }
            if (i >= n)
                return Fail(file, startLine, "unterminated comment");
            i += 2;
            continue;
        }
        if (c == '#') {
            if (!lineStart)
                return Fail(file, line, "'#' must begin a line");
            size_t end = i;
            while (end < n && text[end] != '\n')
                ++end;
            if (!Include(text.substr(i + 1, end - i - 1), block, file, line, depth, tokens))
                return false;
            // Resumes at the newline, not after it, so the line count of the including file goes
            // on correctly.
            i = end;
            continue;
        }
        lineStart = false;
        if (IsIdentifierStart(c)) {
            const size_t start = i;
            while (i < n && IsIdentifierChar(text[i]))
                ++i;
            const std::string_view word = text.substr(start, i - start);
            if (word == "asm" || word == "ASM") {
                if (!Assembly(text, i, file, line, tokens))
                    return false;
                continue;
            }
            push(Token::Kind::Identifier, std::string(word));
            continue;
        }
        if (IsDigit(c) || (c == '.' && i + 1 < n && IsDigit(text[i + 1]))) {
            const size_t start = i;
            // In a hex number 'e' is a digit, so a following sign does not belong to it: "0x1e-3"
            // gives "0x1e", "-", "3", while "1e-3f" stays one token.
            const bool hex = c == '0' && i + 1 < n && (text[i + 1] == 'x' || text[i + 1] == 'X');
            // Digits, letters (hex digits, exponents, the 'f' suffix), points and exponent signs.
            auto exponentSign = [&](size_t at) {
                return !hex && (text[at] == '-' || text[at] == '+') && (text[at - 1] == 'e' || text[at - 1] == 'E');
            };
            // The spelling is not checked here: "1.2.3" also becomes one Number token.
            while (i < n && (IsIdentifierChar(text[i]) || text[i] == '.' || exponentSign(i)))
                ++i;
            push(Token::Kind::Number, std::string(text.substr(start, i - start)));
            continue;
        }
        if (c == '"') {
            std::string value;
            ++i;
            while (true) {
                if (i >= n || text[i] == '\n')
                    return Fail(file, line, "unterminated string");
                if (text[i] == '"')
                    break;
                // A backslash makes n a newline and t a tab; another character stands for itself,
                // so an escaped quote does not end the string. A backslash before a line end is
                // not an escape, and the string then fails as unterminated.
                if (text[i] == '\\' && i + 1 < n && text[i + 1] != '\n') {
                    const char e = text[i + 1];
                    value += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                    i += 2;
                    continue;
                }
                value += text[i++];
            }
            ++i;
            push(Token::Kind::String, std::move(value));
            continue;
        }
        static constexpr std::string_view kSymbols = "{}()[]<>;,=:|-+";
        // A minus sign is a token of its own, so "-1" arrives as "-" and "1".
        if (kSymbols.find(c) != std::string_view::npos) {
            push(Token::Kind::Symbol, std::string(1, c));
            ++i;
            continue;
        }
        return Fail(file, line, "unexpected character");
    }
    return true;
}

// From just after "asm": blanks, the "{", the text up to the first "}".
bool CEffectLexer::Assembly(std::string_view text, size_t& i, uint16_t file, uint32_t& line,
                            std::vector<Token>& tokens) {
    const size_t n = text.size();
    while (i < n && (IsSpace(text[i]) || text[i] == '\n')) {
        if (text[i] == '\n')
            ++line;
        ++i;
    }
    if (i >= n || text[i] != '{')
        return Fail(file, line, "'{' expected after asm");
    const size_t close = text.find('}', i + 1);
    if (close == std::string_view::npos)
        return Fail(file, line, "unterminated asm block");
    Token token;
    token.kind = Token::Kind::Assembly;
    token.text = std::string(text.substr(i + 1, close - i - 1));
    token.file = file;
    token.line = line;
    tokens.push_back(std::move(token));
    // Counted after the token is stored, so the token keeps the line of its "{" and the caller's
    // line ends up at the "}".
    for (char c : text.substr(i, close - i))
        line += c == '\n';
    i = close + 1;
    return true;
}

bool CEffectLexer::Include(std::string_view directive, const void* parent, uint16_t file, uint32_t lineNumber,
                           int depth, std::vector<Token>& tokens) {
    size_t i = 0;
    while (i < directive.size() && IsSpace(directive[i]))
        ++i;
    const size_t wordStart = i;
    while (i < directive.size() && IsIdentifierChar(directive[i]))
        ++i;
    if (directive.substr(wordStart, i - wordStart) != "include")
        return Fail(file, lineNumber, "only #include is supported");
    while (i < directive.size() && IsSpace(directive[i]))
        ++i;
    if (i >= directive.size() || (directive[i] != '"' && directive[i] != '<'))
        return Fail(file, lineNumber, "#include needs a \"name\"");
    const char close = directive[i] == '"' ? '"' : '>';
    const D3DXINCLUDE_TYPE type = close == '"' ? D3DXINC_LOCAL : D3DXINC_SYSTEM;
    const size_t nameEnd = directive.find(close, i + 1);
    // The second test refuses an empty name, as in "".
    if (nameEnd == std::string_view::npos || nameEnd == i + 1)
        return Fail(file, lineNumber, "#include needs a \"name\"");
    const std::string name(directive.substr(i + 1, nameEnd - i - 1));
    // A control byte (a 0 above all) would make the handler open another name than the one written.
    for (char c : name) {
        if (static_cast<unsigned char>(c) < 0x20)
            return Fail(file, lineNumber, "control character in an #include name");
    }
    size_t rest = nameEnd + 1;
    while (rest < directive.size() && IsSpace(directive[rest]))
        ++rest;
    // Only blanks or a "//" comment may follow the name; a block comment there is an error.
    if (rest < directive.size() && directive.substr(rest, 2) != "//")
        return Fail(file, lineNumber, "unexpected text after #include");
    if (!m_include)
        return Fail(file, lineNumber, "cannot open include \"" + name + "\": no include handler");
    // The main text has depth 0, so a file at depth 8 can still be read, but an include inside it
    // fails.
    if (depth >= kMaxIncludeDepth)
        return Fail(file, lineNumber, "includes nested deeper than " + std::to_string(kMaxIncludeDepth));
    if (m_includes >= kMaxIncludes)
        return Fail(file, lineNumber, "more than " + std::to_string(kMaxIncludes) + " includes");
    // Counts openings, not distinct files: a file included twice counts twice. The limit also
    // keeps m_files small enough for the 16-bit file index.
    ++m_includes;
    const void* data = nullptr;
    UINT bytes = 0;
    if (D3D9::FAILED(m_include->Open(type, name.c_str(), parent, &data, &bytes)) || (!data && bytes))
        return Fail(file, lineNumber, "cannot open include \"" + name + "\"");
    // A null pointer with zero bytes is an empty file; no block was handed out, so there is none
    // to close.
    if (!data)
        return true;
    // Must exist before the size check, so that the early return there closes the block too.
    IncludeBlock guard(*m_include, data);
    // Written as a subtraction so that a huge byte count cannot overflow a sum. m_textBytes stays
    // at or below kMaxTextBytes, so the difference cannot wrap.
    if (bytes > kMaxTextBytes - m_textBytes)
        return Fail(file, lineNumber, "effect text with its includes larger than " + std::to_string(kMaxTextBytes) +
                                          " bytes");
    m_textBytes += bytes;
    m_files.push_back(name);
    const uint16_t included = uint16_t(m_files.size() - 1);
    return Tokenize(std::string_view(static_cast<const char*>(data), bytes), data, included, depth + 1, tokens);
}

}  // namespace D3DX9
