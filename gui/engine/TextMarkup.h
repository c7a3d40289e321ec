#pragma once

#include "gui/engine/Color.h"

#include <cstdint>
#include <string>

namespace EGUIX {

// What a token of a text means to the drawing. A token that begins with "@"
// and has one more character is a code; the characters after the "@" are
// compared without letter case with "cr", "bs", "color", "customcolor", "ra",
// "center" and "@", in this order, over each keyword's length (so "@crab" is
// a line break). "@@x" is the word "@x"; any other token is a word, unknown
// codes with their "@".
enum class ETextCode {
    Word,
    LineBreak,    // "@cr"
    Backspace,    // "@bs": back by one blank
    Color,        // "@color:r,g,b,a", missing values 255
    CustomColor,  // "@customcolor:n", entry n of the caller's table
    RightAlign,   // "@ra": the rest ends at the right edge
    Center,       // "@center": the rest centred
};

template <class Char>
struct CTextCode {
    ETextCode kind = ETextCode::Word;
    const Char* word = nullptr;  // the word to draw (inside the token)
    CColor color;                // of a colour code
    int32_t number = 0;          // of a custom colour code
};

CTextCode<char> ParseTextCode(const char* token);
CTextCode<uint16_t> ParseTextCode(const uint16_t* token);

// The text with an "@" put before each "@" that begins a word, so that it is
// drawn as it is, without codes (what a player types).
std::string LiteralText(const std::string& text);

}  // namespace EGUIX
