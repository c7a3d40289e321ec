/*
 * Converts zero-terminated texts between UTF-8, 16-bit characters and Latin-1, keeping no state
 * between calls. Both decoding functions loop over DecodeUtf8Char, which moves their pointer, and
 * stop at its 0, so the end of the text and an unreadable sequence look alike to them. The
 * encoding functions write one- and two-byte forms only.
 */
#include "core/TextConversion.h"

namespace EGUIX {

namespace {

bool IsContinuation(uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

// Holds for 0x80 to 0x7FF: the upper five bits go into the lead byte, the lower six into the
// continuation. 0xE9 gives 0xC3 0xA9.
void AppendTwoBytes(std::string& out, uint32_t c) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
}

}  // namespace

uint16_t DecodeUtf8Char(const char*& text) {
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    if (!p || p[0] == 0)
        return 0;
    if (p[0] < 0x80) {
        ++text;
        return p[0];
    }
    if ((p[0] & 0xE0) == 0xC0) {
        if (!IsContinuation(p[1]))
            return 0;
        text += 2;
        return uint16_t(((p[0] & 0x1F) << 6) | (p[1] & 0x3F));
    }
    if ((p[0] & 0xF0) == 0xE0) {
        // The order of the tests matters: a terminator in p[1] is no continuation, so p[2] is not
        // read beyond the end of the text.
        if (!IsContinuation(p[1]) || !IsContinuation(p[2]))
            return 0;
        text += 3;
        return uint16_t(((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
    }
    return 0;
}

size_t Utf8ToWide(const char* text, uint16_t* buffer, size_t size) {
    if (!buffer || size == 0)
        return 0;
    size_t count = 0;
    while (text && count + 1 < size) {
        const uint16_t c = DecodeUtf8Char(text);
        if (c == 0)
            break;
        buffer[count++] = c;
    }
    buffer[count] = 0;
    return count;
}

size_t WideToUtf8(const uint16_t* text, char* buffer, size_t size) {
    if (!buffer || size == 0)
        return 0;
    size_t count = 0;
    for (; text && *text; ++text) {
        const uint16_t c = *text;
        if (c < 0x80) {
            // The character and the terminator must both fit: with size 3 and count 2, 4 > 3 ends
            // the loop.
            if (count + 2 > size)
                break;
            buffer[count++] = char(c);
        } else if (c <= 0x7FF) {
            if (count + 3 > size)
                break;
            buffer[count++] = char(0xC0 | (c >> 6));
            buffer[count++] = char(0x80 | (c & 0x3F));
        }
    }
    buffer[count] = 0;
    return count;
}

std::string Latin1ToUtf8(const char* text) {
    std::string out;
    for (const auto* p = reinterpret_cast<const uint8_t*>(text); p && *p; ++p) {
        if (*p < 0x80)
            out += char(*p);
        else
            AppendTwoBytes(out, *p);
    }
    return out;
}

std::string Utf8ToLatin1(const char* text) {
    std::string out;
    while (text) {
        const uint16_t c = DecodeUtf8Char(text);
        if (c == 0)
            break;
        if (c < 0x100)
            out += char(c);
    }
    return out;
}

}  // namespace EGUIX
