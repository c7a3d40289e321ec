#pragma once

#include "render/core/RwTypes.h"

#include <cstdint>

struct RwD3D9InstanceData;
struct RwRGBA;
struct RwV2d;
struct RwV3d;

// Vertex converters: the engine's packed arrays written, vertex after vertex
// at `stride` bytes from `destination`, as one element of a vertex
// declaration of any type from D3DDECLTYPE_FLOAT1 (0) to DEC3N (14). Values
// are scaled in single precision, rounded to nearest even and stored in the
// field's low bits without clamping (2.0 as UBYTE4N stores 254). The
// half-float types are never written. Writers answer the type's size.

uint32_t RwD3D9GetDeclTypeSize(uint32_t type);

uint32_t RwD3D9InstanceVectors(uint32_t type, void* destination, const RwV3d* source, uint32_t count,
                               uint32_t stride);
// Four signed bytes per vertex (x, y, z as byte / 128; the fourth unread).
uint32_t RwD3D9InstanceCompressedNormals(uint32_t type, void* destination, const int8_t* source, uint32_t count,
                                         uint32_t stride);
uint32_t RwD3D9InstanceInterpolatedVectors(uint32_t type, void* destination, const RwV3d* start, const RwV3d* end,
                                           float t, uint32_t count, uint32_t stride);
uint32_t RwD3D9InstanceTexCoords(uint32_t type, void* destination, const RwV2d* source, uint32_t count,
                                 uint32_t stride);
// Four floats per vertex; normalised packings store one weight as the remainder to full scale.
uint32_t RwD3D9InstanceWeights(uint32_t type, void* destination, const float* source, uint32_t count,
                               uint32_t stride);
// Four bone indices per vertex, each mapped through the 256-entry table.
uint32_t RwD3D9InstanceBlendIndices(uint32_t type, void* destination, const uint8_t* source, const uint8_t* remap,
                                    uint32_t count, uint32_t stride);
// D3DCOLOR; true when any alpha is below 255.
RwBool RwD3D9InstanceColors(void* destination, const RwRGBA* source, uint32_t count, uint32_t stride);
// Per-vertex tangents from the instance data's triangles, welded across equal
// positions and normals and normalised; `normals` or else `byteNormals` give
// the normals.
uint32_t RwD3D9InstanceTangents(uint32_t type, void* destination, const RwV3d* positions, const RwV3d* normals,
                                const int8_t* byteNormals, const RwV2d* texCoords, const RwD3D9InstanceData* data,
                                uint32_t stride);

void RwD3D9DecodeVector(uint32_t type, RwV3d* out, const void* element);
void RwD3D9DecodeTexCoord(uint32_t type, RwV2d* out, const void* element);
void RwD3D9TexCoordBounds(const RwV2d* coordinates, uint32_t count, RwV2d* smallest, RwV2d* largest);
// A compact type the device takes for the set: USHORT2N, SHORT2N, DEC3N, D3DCOLOR or FLOAT2.
uint32_t RwD3D9FindTexCoordDeclType(const RwV2d* coordinates, uint32_t count);
