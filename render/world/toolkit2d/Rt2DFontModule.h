#pragma once

#include "render/core/RwTypes.h"

#include <cstdint>

struct RwFreeList;
struct RwTexDictionary;

// The font module's part of Rt2DOpen and Rt2DClose, between the brushes and
// the device: the font free list, the search path (initially "fonts\"), the
// quad index table, the font texture dictionary and the code table shared by
// all reads. Closing destroys the fonts still alive, then the dictionary.
RwBool Rt2DFontModuleOpen();
void Rt2DFontModuleClose();

// The font search path: folder prefixes separated by semicolons, each used as
// written. Null for a null path, or when a longer buffer cannot be had (the old path stays).
const char* Rt2DFontSetPath(const char* path);
const char* Rt2DFontGetPath();

RwFreeList* Rt2DFontFreeList();
RwTexDictionary* Rt2DFontTexDictionary();
// 384 indices: quad k (0 to 63) is the triangles 4k, 4k+2, 4k+3 and 4k, 4k+3, 4k+1.
const uint16_t* Rt2DFontQuadIndices();

// The codes of 128 or above collected while a font is read, by glyph index;
// -1 for none. Grows in steps of 32 entries.
struct Rt2DFontCodeTable {
    int32_t* codes;
    int32_t length;
};
Rt2DFontCodeTable& Rt2DFontCodes();
