#pragma once

#include <cstddef>
#include <string_view>

namespace EScr {

// Walks the words (names, keywords, numbers) of a Lua text, passing over
// strings, long strings and comments, and counts lines ("\n" ends a line).
class CLuaTextScanner {
public:
    CLuaTextScanner(std::string_view text, size_t position, int line) : m_text(text), m_position(position), m_line(line) {}

    // The next word and the line it stands on; false at the end of the text.
    bool NextWord(size_t* start, size_t* length, int* line);
    size_t Position() const { return m_position; }

    // The offset just after the "end" that closes a block opened before
    // `position` (inside a function's parameters or body); npos when none.
    static size_t FindBlockEnd(std::string_view text, size_t position);

private:
    void SkipString(char quote);
    // At "[" of a long bracket: skips it and answers true; false when it is none.
    bool SkipLongBracket();

    std::string_view m_text;
    size_t m_position;
    int m_line;
};

}  // namespace EScr
