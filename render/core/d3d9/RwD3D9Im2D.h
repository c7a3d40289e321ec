#pragma once

#include "render/core/RwTypes.h"

#include <cstdint>

// Immediate 2D drawing of the Direct3D 9 driver: screen-space vertices from
// the caller's array are copied into a vertex buffer (the module's own one, or
// a shared dynamic one), the 2D states are set and the primitive is drawn at
// once. Vertex x and y gain the frame-buffer raster's offset within its parent.
// Rendering thread only; open at device start and after each reset.

// A pre-transformed vertex: position in pixels, z, reciprocal w, ARGB colour, texture coordinates.
struct RwIm2DVertex {
    float x, y, z, rhw;
    uint32_t emissiveColor;
    float u, v;
};
static_assert(sizeof(RwIm2DVertex) == 28);

inline constexpr uint32_t RwD3D9Im2DOwnBufferBytes = 262144;
inline constexpr uint32_t RwD3D9Im2DOwnBufferVertices = RwD3D9Im2DOwnBufferBytes / sizeof(RwIm2DVertex);
inline constexpr uint32_t RwD3D9Im2DMaxIndices = 10000;

// Engine primitive types 1 to 6: line list, polyline, triangle list, strip, fan, point list.
RwBool RwD3D9Im2DRenderLine(RwIm2DVertex* vertices, int32_t numVertices, int32_t vert1, int32_t vert2);
RwBool RwD3D9Im2DRenderTriangle(RwIm2DVertex* vertices, int32_t numVertices, int32_t vert1, int32_t vert2,
                                int32_t vert3);
RwBool RwD3D9Im2DRenderPrimitive(int32_t primitiveType, RwIm2DVertex* vertices, int32_t numVertices);
RwBool RwD3D9Im2DRenderIndexedPrimitive(int32_t primitiveType, RwIm2DVertex* vertices, int32_t numVertices,
                                        uint16_t* indices, int32_t numIndices);
// The 2D declaration, shaders, states, stage 0 and stream 0; then flushes the caches.
void RwD3D9Im2DPrepareStates();

// Inspection: whether the module has its own vertex buffer, and the next vertex and index.
bool RwD3D9Im2DHasOwnBuffer();
uint32_t RwD3D9Im2DNextVertex();
uint32_t RwD3D9Im2DNextIndex();
// Moves the next vertex of the own buffer (tests of the wrap).
void RwD3D9Im2DSetNextVertex(uint32_t vertex);
