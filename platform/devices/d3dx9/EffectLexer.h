#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The tokens of effect text, with "#include" files read through the include
// interface in their place. Untrusted text: every read is bounded by the
// bytes given, includes nest at most kMaxIncludeDepth deep, at most
// kMaxIncludes files are included, and the text with all its includes stays
// under kMaxTextBytes bytes.
namespace D3DX9 {

class ID3DXInclude;

// "asm { ... }" is one Assembly token: its text is everything between the
// braces as written (no comments removed), its line that of the "{".
struct Token {
    enum class Kind : uint8_t { Identifier, Number, String, Symbol, Assembly, End };
    Kind kind = Kind::End;
    std::string text;  // a string without its quotes and with its escapes resolved
    uint16_t file = 0;  // index into the lexer's file names
    uint32_t line = 0;
};

class CEffectLexer {
public:
    static constexpr int kMaxIncludeDepth = 8;
    static constexpr int kMaxIncludes = 64;
    static constexpr size_t kMaxTextBytes = 1u << 20;

    // The name the text given to Run goes by in messages.
    static constexpr const char* kMainName = "memory";

    explicit CEffectLexer(ID3DXInclude* include) : m_include(include) {}
    // Appends the tokens and one End token; false with Error() set.
    bool Run(std::string_view text, std::vector<Token>& tokens);
    const std::string& Error() const { return m_error; }
    const std::string& FileName(uint16_t file) const { return m_files[file]; }

private:
    bool Tokenize(std::string_view text, const void* block, uint16_t file, int depth, std::vector<Token>& tokens);
    bool Assembly(std::string_view text, size_t& i, uint16_t file, uint32_t& line, std::vector<Token>& tokens);
    bool Include(std::string_view line, const void* parent, uint16_t file, uint32_t lineNumber, int depth,
                 std::vector<Token>& tokens);
    bool Fail(uint16_t file, uint32_t line, const std::string& reason);

    ID3DXInclude* m_include;
    std::vector<std::string> m_files;
    int m_includes = 0;
    size_t m_textBytes = 0;
    std::string m_error;
};

}  // namespace D3DX9
