/*
 * Classifies a single token as a drawing code or a word, and escapes plain text so that it
 * survives that step. Both public overloads run the same template, which matches keywords as
 * prefixes and leaves their values to ReadColor and ReadNumber. The resulting word points into the
 * caller's token, so the token must outlive the result.
 */
#include "gui/engine/TextMarkup.h"

#include <type_traits>

namespace EGUIX {

namespace {

template <class Char>
uint32_t Lower(Char c) {
    // Going through the unsigned type keeps a negative char from being sign-extended into a huge
    // code.
    const auto code = uint32_t(static_cast<std::make_unsigned_t<Char>>(c));
    return code >= 'A' && code <= 'Z' ? code + ('a' - 'A') : code;
}

template <class Char>
bool StartsWith(const Char* text, const char* keyword) {
    // A token shorter than the keyword fails at its terminator, so nothing behind it is read.
    for (; *keyword; ++keyword, ++text)
        if (*text == 0 || Lower(*text) != uint32_t(*keyword))
            return false;
    return true;
}

template <class Char>
bool IsDigit(Char c) {
    return c >= '0' && c <= '9';
}

// A decimal number; digits beyond what an int32 holds are read and ignored.
template <class Char>
int32_t ReadNumber(const Char*& p) {
    const bool negative = *p == '-';
    if (negative)
        ++p;
    // 64 bits hold the one step past the limit: a value just below 0x7FFFFFFF times ten still
    // fits, and is then cut back to 0x7FFFFFFF.
    int64_t value = 0;
    for (; IsDigit(*p); ++p)
        if (value < 0x7FFFFFFF)
            value = value * 10 + (*p - '0');
    if (value > 0x7FFFFFFF)
        value = 0x7FFFFFFF;
    return int32_t(negative ? -value : value);
}

// ":" and up to four values separated by ","; missing values stay 255.
template <class Char>
CColor ReadColor(const Char* p) {
    CColor color;
    int32_t* values[4] = {&color.red, &color.green, &color.blue, &color.alpha};
    if (*p != ':')
        return color;
    ++p;
    // Reading stops at the first gap: ":10,20" sets red and green, while ":10,,30" sets red alone.
    for (int32_t* value : values) {
        if (!IsDigit(*p) && *p != '-')
            break;
        *value = ReadNumber(p);
        if (*p != ',')
            break;
        ++p;
    }
    return color;
}

template <class Char>
CTextCode<Char> Parse(const Char* token) {
    CTextCode<Char> code;
    // The whole token is the default word, so a lone "@" and unknown codes are drawn as they
    // stand.
    code.word = token;
    if (!token || token[0] != '@' || token[1] == 0)
        return code;
    const Char* rest = token + 1;
    if (StartsWith(rest, "cr")) {
        code.kind = ETextCode::LineBreak;
    } else if (StartsWith(rest, "bs")) {
        code.kind = ETextCode::Backspace;
    } else if (StartsWith(rest, "color")) {
        code.kind = ETextCode::Color;
        // 5 is the length of "color", as 11 below is that of "customcolor"; the values start right
        // behind the keyword.
        code.color = ReadColor(rest + 5);
    } else if (StartsWith(rest, "customcolor")) {
        code.kind = ETextCode::CustomColor;
        const Char* p = rest + 11;
        if (*p == ':') {
            ++p;
            code.number = ReadNumber(p);
        }
    } else if (StartsWith(rest, "ra")) {
        code.kind = ETextCode::RightAlign;
    } else if (StartsWith(rest, "center")) {
        code.kind = ETextCode::Center;
    } else if (rest[0] == '@') {
        // Skipping one "@" makes "@@cr" the word "@cr" instead of a line break.
        code.word = rest;
    }
    return code;
}

}  // namespace

CTextCode<char> ParseTextCode(const char* token) {
    return Parse(token);
}

CTextCode<uint16_t> ParseTextCode(const uint16_t* token) {
    return Parse(token);
}

std::string LiteralText(const std::string& text) {
    std::string literal;
    literal.reserve(text.size());
    bool wordStart = true;
    for (const char c : text) {
        // Only an "@" at the start or after a blank is doubled: "a@b @cr" becomes "a@b @@cr".
        if (c == '@' && wordStart)
            literal += '@';
        literal += c;
        wordStart = c == ' ' || c == '\t' || c == '\n' || c == '\r';
    }
    return literal;
}

}  // namespace EGUIX
