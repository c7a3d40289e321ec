#pragma once

#include <cstdint>

struct Rt2DFont;
struct Rt2DBrush;
struct RwV2d;

// Drawing and measuring strings of a font. A string holds one byte per
// character ended by a 0 byte, or, when the font has flag 0x2, little-endian
// 16-bit codes ended by a 0 code. Characters the font has no glyph for draw
// nothing and do not advance. Heights and positions are in current 2D units;
// a glyph of advance a is a * height wide. The transformation stack is left
// as found.

// Draws the string through the font's draw function; null for a null font.
Rt2DFont* Rt2DFontShow(Rt2DFont* font, const void* string, float height, RwV2d* position, Rt2DBrush* brush);
// Bitmap glyphs as textured quads, at most 64 to a draw and a new draw where
// the texture changes; the brush colours each quad by its place along the
// string (top edge side A, bottom edge side B). The position's x grows by
// the string's width. Null (nothing drawn) for a null font, position or
// brush, and without a camera.
Rt2DFont* Rt2DFontShowBitmap(Rt2DFont* font, const void* string, float height, RwV2d* position,
                             Rt2DBrush* brush);
// Outline glyphs stroked with the brush; glyphs with a texture are skipped.
// The position stays. Null for a null font, position or brush.
Rt2DFont* Rt2DFontShowOutline(Rt2DFont* font, const void* string, float height, RwV2d* position,
                              Rt2DBrush* brush);

// Sum of (advance + gap) over the characters with a glyph, times the height; 0 for an empty string.
float Rt2DFontGetStringWidth(const Rt2DFont* font, const void* string, float height);
// The height at which one texel row of the font covers one screen pixel; 0 without a camera.
float Rt2DFontGetHeight(const Rt2DFont* font);
// 1 when the font's strings are 16-bit, else 0.
int32_t Engine2DFontIsFlag1(const Rt2DFont* font);
