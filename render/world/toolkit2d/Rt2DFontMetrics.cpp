/*
 * Parses three text formats into a font: glyph rectangles written as numbers, glyph cells found by
 * marker pixels in a texture, and outlines given as path commands. Each reader pulls lines from
 * Rt2DFontInput and adds glyphs through a Reading, which numbers them in file order and records
 * their codes. Success ends in Finish, which sets the glyph count and builds the extended map; a
 * failure after glyphs were begun goes through Abandon, so the caller can destroy the font. The
 * code table is shared, so reads must not overlap.
 */
#include "render/world/toolkit2d/Rt2DFontMetrics.h"

#include "render/world/toolkit2d/Rt2DFont.h"
#include "render/world/toolkit2d/Rt2DFontModule.h"
#include "render/world/toolkit2d/Rt2DFontShow.h"
#include "render/world/toolkit2d/Rt2DPath.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t LineSize = 256;
constexpr size_t TextureNameSize = 128;
constexpr size_t MaskNameSize = 80;
constexpr size_t ProbeNameSize = 256;
constexpr uint32_t LargestCode = 0xFFFF;
constexpr int32_t MostGlyphs = 0x8000;  // glyph indices fit the maps' 16 bits
// Cannot collide with a decoded code, as the longest sequence carries 31 bits.
constexpr uint32_t Invalid = UINT32_MAX;

// The words of a "%s %s" line; `fields` as the scan would count them, -1
// when a word does not fit its buffer.
struct Names {
    char texture[TextureNameSize];
    char mask[MaskNameSize];
    int32_t fields = 0;
};

// At the end of the line the word is empty and the result still true, so callers test the first
// character to see whether a word was there.
bool TakeWord(const char*& at, char* out, size_t size) {
    while (*at && std::isspace(static_cast<unsigned char>(*at)))
        ++at;
    const char* start = at;
    while (*at && !std::isspace(static_cast<unsigned char>(*at)))
        ++at;
    const size_t length = size_t(at - start);
    // Equal length is refused too, since the terminator needs a byte: a texture name may have at
    // most 127 characters.
    if (length >= size)
        return false;
    std::memcpy(out, start, length);
    out[length] = '\0';
    return true;
}

// On a blank line fields stays 0 and mask is never written, so callers look at fields before they
// use either name.
Names ScanNames(const char* line) {
    Names names;
    const char* at = line;
    if (!TakeWord(at, names.texture, sizeof(names.texture)))
        return names.fields = -1, names;
    if (!names.texture[0])
        return names;
    names.fields = 1;
    if (!TakeWord(at, names.mask, sizeof(names.mask)))
        return names.fields = -1, names;
    if (names.mask[0])
        names.fields = 2;
    return names;
}

// The code of the UTF-8 sequence at `at`, which moves past it; Invalid for a
// bad first byte or a sequence cut by the end of the line.
uint32_t DecodeUtf8(const char*& at) {
    const auto first = static_cast<uint8_t>(*at);
    int32_t more = 0;
    uint32_t code = 0;
    if (first < 0x80)
        code = first;
    else if ((first & 0xE0) == 0xC0)
        more = 1, code = first & 0x1F;
    else if ((first & 0xF0) == 0xE0)
        more = 2, code = first & 0x0F;
    else if ((first & 0xF8) == 0xF0)
        more = 3, code = first & 0x07;
    else if ((first & 0xFC) == 0xF8)
        more = 4, code = first & 0x03;
    else if ((first & 0xFE) == 0xFC)
        more = 5, code = first & 0x01;
    else
        return Invalid;
    ++at;
    for (int32_t i = 0; i < more; ++i, ++at) {
        // Stops on the terminator or newline without passing it, so the caller's pointer stays
        // within the line.
        if (*at == '\0' || *at == '\n')
            return Invalid;
        code = (code << 6) | (static_cast<uint8_t>(*at) & 0x3F);
    }
    return code;
}

// The glyphs of a read, and the texture dictionary made current while it runs.
class Reading {
public:
    // The font's own glyphCount stays untouched until Finish or Abandon; m_count is the running
    // number and the index of the next glyph.
    explicit Reading(Rt2DFont* font) : m_font(font) {}
    // Runs on every way out of a reader, and after Finish has used the codes.
    ~Reading() { Rt2DFontResetCodes(); }

    Rt2DGlyph* Next(uint32_t code) {
        if (m_count >= MostGlyphs || code > LargestCode)
            return nullptr;
        Rt2DGlyph* glyph = Rt2DFontNewGlyph(m_font, m_count);
        if (!glyph || !Rt2DFontRecordCode(m_font, code, m_count))
            return nullptr;
        // Advances only when both the glyph and its code are stored, so a refused glyph is not
        // counted and the read ends with the last good one.
        ++m_count;
        return glyph;
    }
    // Glyph count and extended map, after a read that succeeded.
    void Finish() {
        // Must come first, because Rt2DFontBuildCharMap looks at no more than glyphCount codes.
        m_font->glyphCount = m_count;
        Rt2DFontBuildCharMap(m_font);
    }
    // So that Rt2DFontDestroy frees the outlines of a read that failed.
    void Abandon() { m_font->glyphCount = m_count; }
    int32_t Count() const { return m_count; }

private:
    Rt2DFont* m_font;
    int32_t m_count = 0;
};

// The texture becomes the font's texture k (so a failed read releases it).
bool ReadTexture(Rt2DFont* font, int32_t k, Rt2DFontInput& input, const Names& names, const char* mask,
                 bool withPixels, Rt2DFontTexture& texture) {
    if (!input.ReadTexture(names.texture, mask, withPixels, texture))
        return false;
    font->textures[k] = texture.texture;
    if (texture.width <= 0 || texture.height <= 0)
        return false;
    // SamePixel reads four bytes per pixel, so a row has to hold at least width * 4.
    return !withPixels || (texture.pixels && texture.stride >= texture.width * 4);
}

// Whether a folder of the search path holds the mask file; each folder is
// asked on its own, as the texture reader looks for the texture.
bool MaskBeside(Rt2DFontInput& input, const char* maskName) {
    for (const char* element = Rt2DFontGetPath();;) {
        const char* end = std::strchr(element, ';');
        const size_t length = end ? size_t(end - element) : std::strlen(element);
        char probe[ProbeNameSize];
        const int probeLength =
            std::snprintf(probe, sizeof(probe), "%.*s%s", int(length < sizeof(probe) ? length : sizeof(probe)),
                          element, maskName);
        if (probeLength >= 0 && size_t(probeLength) < sizeof(probe) && input.FileExists(probe))
            return true;
        if (!end)
            return false;
        element = end + 1;
    }
}

// Expects a line with the texture and an optional mask, a baseline line, then one line per glyph
// with its code and rectangle. A file that ends early or has a blank name line succeeds as a font
// without glyphs.
bool ReadMetrics1(Rt2DFont* font, Rt2DFontInput& input) {
    font->kind = Rt2DFontKindBitmap;
    char line[LineSize];
    if (!input.ReadLine(line, LineSize))
        return true;
    const Names names = ScanNames(line);
    if (names.fields < 0)
        return false;
    if (names.fields == 0)
        return true;

    char maskName[MaskNameSize];
    const char* mask = nullptr;
    // With one name the mask is looked up by convention: texture "abc" tries "mabc", and when no
    // folder has it the texture is read without a mask.
    if (names.fields == 2) {
        mask = names.mask;
    } else {
        const int maskLength = std::snprintf(maskName, sizeof(maskName), "m%s", names.texture);
        // A mask name that does not fit its buffer names no mask file.
        if (maskLength >= 0 && size_t(maskLength) < sizeof(maskName) && MaskBeside(input, maskName))
            mask = maskName;
    }
    Rt2DFontTexture texture;
    if (!ReadTexture(font, 0, input, names, mask, false, texture))
        return false;

    int baseline = 0;
    if (input.ReadLine(line, LineSize))
        std::sscanf(line, "%d", &baseline);

    Reading reading(font);
    int64_t height = 0;
    while (input.ReadLine(line, LineSize)) {
        int code = 0, left = 0, top = 0, right = 0, bottom = 0;
        // %i also takes hexadecimal, so 65 and 0x41 mean the same code. Lines with fewer than five
        // numbers are skipped.
        if (std::sscanf(line, "%i %i %i %i %i\n", &code, &left, &top, &right, &bottom) < 5)
            continue;
        // Widened so that the difference of two ints cannot overflow. The value outlives the loop:
        // the last glyph line sets the font's height.
        height = int64_t(bottom) - top;
        if (code < 0 || height == 0)
            return reading.Abandon(), false;
        Rt2DGlyph* glyph = reading.Next(uint32_t(code));
        if (!glyph)
            return reading.Abandon(), false;
        // Width over height, in units of the font height: left 10, top 4, right 26, bottom 36
        // gives 16 / 32 = 0.5. The 0.5 added below moves each edge to a pixel centre, so leftU in
        // a texture 256 wide is 10.5 / 256.
        glyph->advance = float(double(int64_t(right) - left) / double(height));
        glyph->texture = texture.texture;
        glyph->leftU = float((left + 0.5) / texture.width);
        glyph->topV = float((top + 0.5) / texture.height);
        glyph->rightU = float((right + 0.5) / texture.width);
        glyph->bottomV = float((bottom + 0.5) / texture.height);
        glyph->textureIndex = 0;
    }
    if (reading.Count() == 0)
        return false;  // no glyph line gives no height
    reading.Finish();
    font->gap = 0;
    font->height = float(height);
    // A baseline of 8 pixels in a height of 32 is stored as 0.25.
    font->baseline = float(baseline / double(height));
    return true;
}

// The characters of a METRICS2 file, one per cell.
class CharacterText {
public:
    explicit CharacterText(Rt2DFontInput& input) : m_input(input) {}

    // Drops unused characters, so the next texture's characters start on a fresh line after its
    // name and baseline lines.
    void Forget() { m_loaded = false; }
    // Invalid at the end of the text or on a bad sequence.
    uint32_t Next() {
        if (!m_loaded || *m_at == '\n' || *m_at == '\0') {
            if (!m_input.ReadLine(m_line, LineSize))
                return Invalid;
            m_loaded = true;
            m_at = m_line;
        }
        const size_t offset = size_t(m_at - m_line);
        const size_t rest = std::strlen(m_at);
        // Offset plus rest is the length of the held text; 255 means the buffer is full and the
        // line may continue. Refilling before decoding keeps a sequence from being cut at the
        // buffer's end, and waiting for offset 128 leaves at least 129 bytes for the next piece.
        if (offset >= 128 && offset + rest >= LineSize - 1) {
            // A long line read in part: its rest goes to the front and the line goes on behind it.
            std::memmove(m_line, m_at, rest + 1);
            size_t kept = rest;
            if (kept > 0 && m_line[kept - 1] == '\n')
                m_line[--kept] = '\0';
            // A failed read must not disturb the kept characters, so the terminator is put back
            // behind them.
            if (!m_input.ReadLine(m_line + kept, uint32_t(LineSize - kept)))
                m_line[kept] = '\0';
            m_at = m_line;
        }
        if (*m_at == '\0')
            return Invalid;
        return DecodeUtf8(m_at);
    }

private:
    Rt2DFontInput& m_input;
    char m_line[LineSize]{};
    const char* m_at = m_line;
    bool m_loaded = false;
};

// All four bytes count, alpha included. Needs a texture read with pixels, whose stride ReadTexture
// has checked.
bool SamePixel(const Rt2DFontTexture& texture, int32_t x, int32_t y, const uint8_t* colour) {
    return std::memcmp(texture.pixels + size_t(y) * size_t(texture.stride) + size_t(x) * 4, colour, 4) == 0;
}

// The cell rows of one texture; false when its text runs out or is bad.
bool ReadCells(Reading& reading, CharacterText& text, const Rt2DFontTexture& texture, int32_t k,
               int32_t r) {
    const uint8_t* separator = texture.pixels;
    const double w = texture.width;
    const double h = texture.height;
    for (int32_t y = 0; y < texture.height; y += r) {
        int32_t x0 = 0;
        for (int32_t x = 1; x < texture.width; ++x) {
            if (!SamePixel(texture, x, y, separator))
                continue;
            if (x - x0 == 1)
                break;  // the rest of this cell row is empty
            const uint32_t code = text.Next();
            Rt2DGlyph* glyph = code == Invalid ? nullptr : reading.Next(code);
            if (!glyph)
                return false;
            // Three pixels of the cell pitch are not glyph, across and down. Edges at 0 and 20
            // with r = 19 give 17 / 16 = 1.0625, with leftU at 2.5 / w and rightU at 19.5 / w.
            glyph->advance = float(double(x - x0 - 3) / double(r - 3));
            glyph->texture = texture.texture;
            glyph->leftU = float((x0 + 2.5) / w);
            glyph->topV = float((y + 2.5) / h);
            glyph->rightU = float((x - 0.5) / w);
            glyph->bottomV = float((int64_t(y) + r - 0.5) / h);
            glyph->textureIndex = uint8_t(k);
            // The right edge of this cell is also the left edge of the next.
            x0 = x;
        }
    }
    return true;
}

// Handles up to four blocks, each a name line, a baseline line and the characters of that
// texture's cells. The end of the file or a blank name line ends the loop. One Reading serves all
// blocks, so glyph indices run on from texture to texture.
bool ReadMetrics2(Rt2DFont* font, Rt2DFontInput& input) {
    font->kind = Rt2DFontKindBitmap;
    Reading reading(font);
    CharacterText text(input);
    char line[LineSize];
    for (int32_t k = 0; k < Rt2DFontTextures; ++k) {
        if (!input.ReadLine(line, LineSize))
            break;
        const Names names = ScanNames(line);
        if (names.fields < 0)
            return reading.Abandon(), false;
        if (names.fields == 0)
            break;
        Rt2DFontTexture texture;
        if (!ReadTexture(font, k, input, names, names.fields == 2 ? names.mask : nullptr, true, texture))
            return reading.Abandon(), false;

        int baseline = 0;
        if (input.ReadLine(line, LineSize))
            std::sscanf(line, "%d", &baseline);

        // The first separator pixel below the top in column 0 gives the distance between cell
        // rows: one at row 19 means r = 19 and a glyph height of 16. Without one, r stays 0 and
        // the test below rejects the texture.
        int32_t r = 0;
        for (int32_t row = 1; row < texture.height && r == 0; ++row)
            if (SamePixel(texture, 0, row, texture.pixels))
                r = row;
        // Cells of three rows or fewer leave no glyph height.
        if (r <= 3)
            return reading.Abandon(), false;
        if (!ReadCells(reading, text, texture, k, r))
            return reading.Abandon(), false;
        font->gap = 0;
        font->height = float(r - 3);
        font->baseline = float(baseline / double(r - 3));
        text.Forget();
    }
    reading.Finish();
    return true;
}

// Alternates between two states: waiting for a character line, then taking path commands until
// "end" stores the glyph. The name line only has to be there; its text is not kept. Without it the
// font stays empty and keeps the draw function it was created with.
bool ReadMetrics3(Rt2DFont* font, Rt2DFontInput& input) {
    font->kind = Rt2DFontKindOutline;
    font->height = 1.0f;
    font->baseline = 0;
    font->gap = 0;
    char line[LineSize];
    char name[LineSize];
    if (!input.ReadLine(line, LineSize) || std::sscanf(line, "%255[^\n]", name) != 1)
        return true;

    Reading reading(font);
    bool haveCharacter = false;
    uint32_t character = 0;
    Rt2DPath* path = nullptr;
    float numbers[6] = {};
    // The path under construction does not belong to the font yet, so Abandon alone would leave it
    // behind.
    const auto fail = [&]() {
        Rt2DPathDestroy(path);
        reading.Abandon();
        return false;
    };
    while (input.ReadLine(line, LineSize)) {
        if (!haveCharacter) {
            // The character stands second in its line, as in a quoted 'A'; what follows it is
            // ignored. A blank line decodes to 0, which leaves the state unchanged and so is
            // skipped.
            const char* at = line[0] ? line + 1 : line;
            character = DecodeUtf8(at);
            if (character == Invalid || character > LargestCode)
                return fail();
            haveCharacter = character != 0;
            continue;
        }
        // The comparison includes the newline, so the command must be the whole line.
        if (std::strcmp(line, "begin\n") == 0) {
            Rt2DPathDestroy(path);
            path = Rt2DPathCreate();
            if (!path)
                return fail();
        } else if (std::strcmp(line, "end\n") == 0) {
            Rt2DPath* outline = path ? Rt2DPathPrune(path) : nullptr;
            if (outline)
                Rt2DPathUnlock(outline);
            // Cleared before Next can fail, since fail() destroys path and the outline is
            // destroyed separately. An "end" without a "begin" stores a glyph with a null outline.
            path = nullptr;
            Rt2DGlyph* glyph = reading.Next(character);
            if (!glyph) {
                Rt2DPathDestroy(outline);
                return fail();
            }
            glyph->outline = outline;
            // The advance is the first number of the last command that was scanned: a closing
            // "moveto 0.6 0" gives 0.6. "closepath" leaves the numbers alone.
            glyph->advance = numbers[0];
            haveCharacter = false;
        } else if (path) {
            float* n = numbers;
            if (std::sscanf(line, "moveto %f %f\n", &n[0], &n[1]) == 2)
                Rt2DPathMoveto(path, n[0], n[1]);
            else if (std::sscanf(line, "lineto %f %f\n", &n[0], &n[1]) == 2)
                Rt2DPathLineto(path, n[0], n[1]);
            else if (std::sscanf(line, "curveto %f %f %f %f %f %f\n", &n[0], &n[1], &n[2], &n[3], &n[4], &n[5]) == 6)
                Rt2DPathCurveto(path, n[0], n[1], n[2], n[3], n[4], n[5]);
            else if (std::strcmp(line, "closepath\n") == 0)
                Rt2DPathClose(path);
        }
    }
    // An outline still open at the end of the input is dropped and adds no glyph.
    Rt2DPathDestroy(path);
    reading.Finish();
    font->draw = Rt2DFontShowOutline;
    return true;
}

}  // namespace

// The caller has already consumed the first line, so each reader starts at the second. The newline
// is part of the match.
bool Rt2DFontReadMetrics(Rt2DFont* font, const char* firstLine, Rt2DFontInput& input) {
    if (std::strcmp(firstLine, "METRICS1\n") == 0)
        return ReadMetrics1(font, input);
    if (std::strcmp(firstLine, "METRICS2\n") == 0)
        return ReadMetrics2(font, input);
    if (std::strcmp(firstLine, "METRICS3\n") == 0)
        return ReadMetrics3(font, input);
    return false;
}
