#pragma once

#include "render/core/RwTypes.h"

#include <cstdint>

struct RwTexture;
struct SList;
struct Rt2DPath;
struct Rt2DFont;
struct Rt2DBrush;
struct RwV2d;

inline constexpr uint32_t Rt2DFontKindBitmap = 0;
inline constexpr uint32_t Rt2DFontKindOutline = 1;
// Set when a glyph has a code of 128 or above: the font's strings are 16-bit.
inline constexpr uint32_t Rt2DFontFlagWide = 0x2;
inline constexpr int32_t Rt2DFontTextures = 4;
inline constexpr int32_t Rt2DFontDirectCodes = 128;

// Draws a string of the font at the position (Rt2DFontShow.h).
using Rt2DFontDrawFunction = Rt2DFont* (*)(Rt2DFont* font, const void* string, float height, RwV2d* position,
                                           Rt2DBrush* brush);

struct Rt2DGlyph {
    float advance;         // in units of the font height
    RwTexture* texture;    // no reference of its own; null for outline glyphs
    float leftU;
    float topV;
    float rightU;
    float bottomV;
    Rt2DPath* outline;     // null for bitmap glyphs
    uint8_t textureIndex;  // which of the font's textures holds the glyph
};

struct Rt2DFont {
    uint32_t kind;
    float height;    // bitmap: glyph height in texture pixels; outline: 1
    float baseline;  // from the cell's bottom up to the writing line, as a fraction of the height
    float gap;       // extra advance after every glyph, in units of the height
    uint32_t flags;
    RwTexture* textures[Rt2DFontTextures];  // one reference held to each
    int16_t directMap[Rt2DFontDirectCodes];
    int32_t firstExtendedCode;
    int32_t extendedLength;
    int16_t* extendedMap;
    int32_t glyphCount;
    SList* glyphs;  // of Rt2DGlyph
    Rt2DFontDrawFunction draw;
};

// A font from the free list: outline kind, height 1, no glyphs, no maps,
// drawn by the bitmap renderer.
Rt2DFont* Rt2DFontCreate();
// Frees the glyphs' outlines, the glyph list and the extended map and
// releases the textures; 0 for null.
RwBool Rt2DFontDestroy(Rt2DFont* font);
// The extended map from the codes collected while the font was read.
Rt2DFont* Rt2DFontBuildCharMap(Rt2DFont* font);
// The glyph index of a character code, -1 when the font has none.
int32_t Rt2DFontGlyphIndex(const Rt2DFont* font, uint32_t code);
// Glyph i of the font (no bound check).
Rt2DGlyph* Rt2DFontGetGlyph(const Rt2DFont* font, int32_t index);

// While a font is read: glyph `index` cleared and ready to fill (the list
// grows as needed); null when out of memory.
Rt2DGlyph* Rt2DFontNewGlyph(Rt2DFont* font, int32_t index);
// Maps `code` to glyph `index`; false when out of memory or the code is above 0xFFFF.
bool Rt2DFontRecordCode(Rt2DFont* font, uint32_t code, int32_t index);
// Forgets the codes collected by the read (after building, or when it failed).
void Rt2DFontResetCodes();
