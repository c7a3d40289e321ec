/*
 * Splits Lua text into words without parsing it, so that a function's end can be found by counting
 * block keywords. NextWord drives the scan and hands quotes, comments and long brackets to the two
 * skip methods, which move the shared position and line forward together. FindBlockEnd runs its
 * own scanner over the same text, so its offsets fit the caller's text.
 */
#include "script/LuaTextScanner.h"

#include <cctype>

namespace EScr {

namespace {

bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

}  // namespace

bool CLuaTextScanner::NextWord(size_t* start, size_t* length, int* line) {
    while (m_position < m_text.size()) {
        char c = m_text[m_position];
        if (IsWordChar(c)) {
            *start = m_position;
            *line = m_line;
            while (m_position < m_text.size() && IsWordChar(m_text[m_position]))
                ++m_position;
            *length = m_position - *start;
            return true;
        }
        if (c == '\n') {
            ++m_line;
            ++m_position;
        } else if (c == '"' || c == '\'') {
            SkipString(c);
        } else if (c == '-' && m_text.substr(m_position, 2) == "--") {
            // A long bracket right after the dashes makes a comment that may span lines. Otherwise
            // the skip stops before the newline, which the next pass of the loop counts.
            m_position += 2;
            if (!SkipLongBracket())
                while (m_position < m_text.size() && m_text[m_position] != '\n')
                    ++m_position;
        } else if (c == '[' && SkipLongBracket()) {
        } else {
            // A "[" that opens no long bracket also ends up here, because SkipLongBracket leaves
            // the position alone when it answers false.
            ++m_position;
        }
    }
    return false;
}

void CLuaTextScanner::SkipString(char quote) {
    ++m_position;
    while (m_position < m_text.size()) {
        char c = m_text[m_position++];
        if (c == quote)
            return;
        if (c == '\n') {
            ++m_line;
            return;  // an unfinished string ends with its line
        }
        // The character after a backslash is passed over unread, so an escaped quote doesn't close
        // the string and an escaped newline continues it on the next line.
        if (c == '\\' && m_position < m_text.size()) {
            if (m_text[m_position] == '\n')
                ++m_line;
            ++m_position;
        }
    }
}

bool CLuaTextScanner::SkipLongBracket() {
    size_t p = m_position;
    if (p >= m_text.size() || m_text[p] != '[')
        return false;
    ++p;
    size_t level = 0;
    while (p < m_text.size() && m_text[p] == '=') {
        ++level;
        ++p;
    }
    if (p >= m_text.size() || m_text[p] != '[')
        return false;
    // Without a matching close, the bracket runs to the end of the text.
    size_t end = m_text.size();
    // The close needs as many "=" as the opening. In "[==[a]=]b]==]" the level is 2: the "]" at 5
    // has one "=" after it and the one at 7 has none, while the one at 9 matches and sets the end
    // to 13.
    for (size_t q = m_text.find(']', p + 1); q != std::string_view::npos; q = m_text.find(']', q + 1)) {
        size_t r = q + 1;
        size_t equals = 0;
        while (r < m_text.size() && m_text[r] == '=' && equals < level) {
            ++equals;
            ++r;
        }
        if (equals == level && r < m_text.size() && m_text[r] == ']') {
            end = r + 1;
            break;
        }
    }
    for (size_t i = m_position; i < end; ++i)
        if (m_text[i] == '\n')
            ++m_line;
    m_position = end;
    return true;
}

size_t CLuaTextScanner::FindBlockEnd(std::string_view text, size_t position) {
    CLuaTextScanner scanner(text, position, 1);
    // Starts at 1 for the block that is already open. In "if x then end end" the "if" raises it to
    // 2, the first "end" lowers it to 1 and the second to 0, giving offset 17. "elseif" is a word
    // of its own and doesn't count.
    int depth = 1;
    size_t start = 0;
    size_t length = 0;
    int line = 0;
    while (scanner.NextWord(&start, &length, &line)) {
        std::string_view word = text.substr(start, length);
        // "while" and "for" open their block with "do"; "repeat" closes with "until".
        if (word == "function" || word == "if" || word == "do")
            ++depth;
        else if (word == "end" && --depth == 0)
            return start + length;
    }
    return std::string_view::npos;
}

}  // namespace EScr
