#pragma once

#include "render/core/RwImage.h"
#include "render/core/RwTypes.h"
#include "render/core/RwVector.h"

#include <cstdint>

struct RwIm3DVertex;
struct RwTexture;

// A colour of four channels from 0 to 255.
struct Rt2DBrushColour {
    float red;
    float green;
    float blue;
    float alpha;
};

// How the 2D toolkit colours and textures what it draws. Corners: c0 starts
// and c1 ends side B, c3 starts and c2 ends side A. Side A is the top of a
// text line and the left of a stroke's direction of travel; side B the bottom
// and the right. A drawing operation takes each vertex's colour (and, with
// flag 0x2, texture coordinates) at its run parameter t, 0 at the start and 1
// at the end. Brushes come from a free list and are reference counted; the
// brush holds one reference to its texture.
struct Rt2DBrush {
    Rt2DBrushColour colourA;       // c3, the start of side A
    RwV2d uvA;
    Rt2DBrushColour colourDeltaA;  // c2 - c3
    RwV2d uvDeltaA;
    Rt2DBrushColour colourB;       // c0, the start of side B
    RwV2d uvB;
    Rt2DBrushColour colourDeltaB;  // c1 - c0
    RwV2d uvDeltaB;
    RwRGBA packed;                 // c3 as given
    uint32_t flags;
    RwTexture* texture;
    float halfWidth;               // of a stroke, in 2D units
    int32_t refCount;
};

inline constexpr uint32_t Rt2DBrushFlagColoured = 0x1;  // the corner colours differ
inline constexpr uint32_t Rt2DBrushFlagTextured = 0x2;  // texture coordinates are generated

// Opaque white, untextured, half width 0.5, one reference; null when the free list has no record.
Rt2DBrush* Rt2DBrushCreate();
// Drops a reference: 1 when that freed the brush (and released its texture), else 0.
RwBool Rt2DBrushDestroy(Rt2DBrush* brush);
// The four corner colours; flag 0x1 unless all four are equal.
Rt2DBrush* Rt2DBrushSetRGBA(Rt2DBrush* brush, const RwRGBA* c0, const RwRGBA* c1, const RwRGBA* c2,
                            const RwRGBA* c3);
// The four corner texture coordinates; flag 0x2 when any delta is not zero.
Rt2DBrush* Rt2DBrushSetUV(Rt2DBrush* brush, const RwV2d* p0, const RwV2d* p1, const RwV2d* p2, const RwV2d* p3);
// Takes a reference to the texture before releasing the old one; null clears flag 0x2.
Rt2DBrush* Rt2DBrushSetTexture(Rt2DBrush* brush, RwTexture* texture);

// The packed colour 0xAARRGGBB of a vertex on side A or B at t.
uint32_t Rt2DBrushColourAt(const Rt2DBrush* brush, bool sideA, float t);
// The texture coordinates of a vertex on side A or B at t.
RwV2d Rt2DBrushUVAt(const Rt2DBrush* brush, bool sideA, float t);

// The brush module's part of Rt2DOpen and Rt2DClose: the free list and the
// shared vertex buffer. Closing frees every brush left, without releasing
// their textures.
RwBool Rt2DBrushModuleOpen();
void Rt2DBrushModuleClose();
// The shared buffer of Rt2DVertexBufferSize vertices; null while closed.
RwIm3DVertex* Rt2DVertexBuffer();
