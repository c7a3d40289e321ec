/*
 * Creates, destroys and looks up fonts, and keeps the two maps that lead from a character code to
 * a glyph index. During a read, Rt2DFontNewGlyph grows the glyph list and Rt2DFontRecordCode files
 * each code: below 128 directly in the font, higher ones in the code table shared by all reads.
 * Rt2DFontBuildCharMap then turns that table into the font's own extended map, so it has to run
 * after glyphCount is set and before Rt2DFontResetCodes. Later lookups use the font alone.
 */
#include "render/world/toolkit2d/Rt2DFont.h"

#include "render/core/RwEngineAccessors.h"
#include "render/core/RwMemory.h"
#include "render/core/RwTexture.h"
#include "render/world/fs/SList.h"
#include "render/world/toolkit2d/Rt2DFontModule.h"
#include "render/world/toolkit2d/Rt2DFontShow.h"
#include "render/world/toolkit2d/Rt2DPath.h"

#include <cstring>

namespace {

constexpr uint32_t FontHint = RwHintLifetimeObject;
constexpr int32_t FirstGlyphs = 256;
constexpr int32_t GlyphStep = 32;
constexpr int32_t CodeStep = 32;
constexpr uint32_t LargestCode = 0xFFFF;

}  // namespace

Rt2DFont* Rt2DFontCreate() {
    RwFreeList* fonts = Rt2DFontFreeList();
    if (!fonts)
        return nullptr;
    auto* font = static_cast<Rt2DFont*>(RwFreeListTake(fonts, FontHint));
    if (!font)
        return nullptr;
    // Rt2DFontDestroy relies on the null textures and null extended map this leaves in a font that
    // was never filled.
    std::memset(font, 0, sizeof(*font));
    font->glyphs = SListCreate(sizeof(Rt2DGlyph), FontHint);
    if (!font->glyphs) {
        RwFreeListGiveBack(fonts, font);
        return nullptr;
    }
    font->kind = Rt2DFontKindOutline;
    font->height = 1.0f;
    font->draw = Rt2DFontShowBitmap;
    // Glyph index 0 is valid, so the zeroed map has to be marked empty with -1.
    for (int16_t& entry : font->directMap)
        entry = -1;
    return font;
}

RwBool Rt2DFontDestroy(Rt2DFont* font) {
    if (!font)
        return 0;
    // The list grows in blocks and can be longer than glyphCount, so the loop stops at the lower
    // of the two. Outlines go first, because the list holds the only pointers to them.
    const int32_t held = font->glyphs ? font->glyphs->count : 0;
    for (int32_t i = 0; i < font->glyphCount && i < held; ++i)
        Rt2DPathDestroy(Rt2DFontGetGlyph(font, i)->outline);
    SListDestroy(font->glyphs);
    RwFree(font->extendedMap);
    for (RwTexture* texture : font->textures)
        if (texture)
            RwTextureDestroy(texture);
    RwFreeListGiveBack(Rt2DFontFreeList(), font);
    return 1;
}

// The map spans the smallest to the largest collected code. With code 0x100 at glyph 3 and 0x105
// at glyph 7 it has six entries: map[0] is 3, map[5] is 7 and the four between are -1. The font is
// returned even when no map could be made, and any earlier map then stays in place.
Rt2DFont* Rt2DFontBuildCharMap(Rt2DFont* font) {
    const Rt2DFontCodeTable& table = Rt2DFontCodes();
    // The table's length is rounded up to 32 and stops growing at the last glyph with a high code,
    // so it can be longer or shorter than the glyph count.
    const int32_t count = font->glyphCount < table.length ? font->glyphCount : table.length;
    int32_t smallest = 65535;
    int32_t largest = 0;
    for (int32_t g = 0; g < count; ++g) {
        const int32_t code = table.codes[g];
        if (code <= 0)
            continue;
        if (code < smallest)
            smallest = code;
        if (code > largest)
            largest = code;
    }
    // Still 0 when no glyph has a code of 128 or above; the direct map is then enough.
    if (largest == 0)
        return font;
    const int32_t length = largest - smallest + 1;
    auto* map = static_cast<int16_t*>(RwMalloc(size_t(length) * sizeof(int16_t), FontHint));
    if (!map)
        return font;
    for (int32_t i = 0; i < length; ++i)
        map[i] = -1;
    // Ascending, so a code that occurs twice maps to the later glyph.
    for (int32_t g = 0; g < count; ++g)
        if (table.codes[g] > 0)
            map[table.codes[g] - smallest] = int16_t(g);
    RwFree(font->extendedMap);
    font->extendedMap = map;
    font->firstExtendedCode = smallest;
    font->extendedLength = length;
    return font;
}

int32_t Rt2DFontGlyphIndex(const Rt2DFont* font, uint32_t code) {
    if (code < uint32_t(Rt2DFontDirectCodes))
        return font->directMap[code];
    if (!font->extendedMap || code < uint32_t(font->firstExtendedCode))
        return -1;
    // Not negative after the test above, so one comparison with the length settles the range. A
    // code inside the range that has no glyph yields the -1 stored in the map.
    const uint32_t index = code - uint32_t(font->firstExtendedCode);
    return index < uint32_t(font->extendedLength) ? font->extendedMap[index] : -1;
}

Rt2DGlyph* Rt2DFontGetGlyph(const Rt2DFont* font, int32_t index) {
    return static_cast<Rt2DGlyph*>(SListGetEntry(font->glyphs, index));
}

Rt2DGlyph* Rt2DFontNewGlyph(Rt2DFont* font, int32_t index) {
    SList* list = font->glyphs;
    // An empty list starts with 256 entries unless glyphCount is already set, then grows by 32.
    // Index 300 on an empty list takes it to 256, 288 and 320.
    while (index >= list->count) {
        const int32_t more = list->count == 0 ? (font->glyphCount > 0 ? font->glyphCount : FirstGlyphs) : GlyphStep;
        void* entries = SListGetNewEntries(list, more, FontHint);
        if (!entries)
            return nullptr;
        std::memset(entries, 0, size_t(more) * sizeof(Rt2DGlyph));
    }
    return Rt2DFontGetGlyph(font, index);
}

bool Rt2DFontRecordCode(Rt2DFont* font, uint32_t code, int32_t index) {
    // Both maps store the index as int16_t, which ends at 0x7FFF.
    if (code > LargestCode || index < 0 || index > 0x7FFF)
        return false;
    if (code < uint32_t(Rt2DFontDirectCodes)) {
        font->directMap[code] = int16_t(index);
        return true;
    }
    font->flags |= Rt2DFontFlagWide;
    Rt2DFontCodeTable& table = Rt2DFontCodes();
    if (index >= table.length) {
        // Rounds up to the next multiple of 32 above the index: index 40 gives (40 / 32 + 1) * 32
        // = 64.
        const int32_t length = (index / CodeStep + 1) * CodeStep;
        auto* codes = static_cast<int32_t*>(
            RwRealloc(table.codes, size_t(length) * sizeof(int32_t), RwHintLifetimeEngine | RwHintReallocation));
        if (!codes)
            return false;
        // Glyphs with a code below 128 never write their entry, so it must already read as none.
        for (int32_t i = table.length; i < length; ++i)
            codes[i] = -1;
        table.codes = codes;
        table.length = length;
    }
    table.codes[index] = int32_t(code);
    return true;
}

// Keeps the memory for the next read and clears only the entries. A code left behind would enter
// the next font's map at any glyph whose own code is below 128.
void Rt2DFontResetCodes() {
    Rt2DFontCodeTable& table = Rt2DFontCodes();
    for (int32_t i = 0; i < table.length; ++i)
        table.codes[i] = -1;
}
