#pragma once

#include "render/core/RwTypes.h"
#include "render/core/RwVector.h"

#include <cstdint>

// Immediate mode in 3D: the caller's vertices are drawn without engine
// objects. RwImmediate3DTransform opens a batch over the caller's array and a
// matrix and runs the transform pipeline on it; any number of
// RwImmediate3DRenderIndexedPrimitive calls then draw indexed primitives of it
// through the render pipeline of their type; RwImmediate3DEnd closes it. The
// caller keeps its vertices and indices alive and unchanged while the batch
// is open. Both steps run through pipelines the application may replace; the
// defaults hold the Direct3D 9 back end's immediate-mode nodes. Failures
// answer null or false after raising an RwError (plugin id 1). Rendering
// thread only; one batch per engine.

struct RwMatrix;
struct RwPipeline;

// The caller's vertex: position, normal, colour (D3DCOLOR byte order), texture coordinates.
struct RwIm3DVertex {
    RwV3d objVertex;
    RwV3d objNormal;
    uint32_t color;
    float u;
    float v;
};
static_assert(sizeof(RwIm3DVertex) == 36);

// Primitive types, shared with immediate 2D.
inline constexpr int32_t RwPrimTypeLineList = 1;
inline constexpr int32_t RwPrimTypePolyLine = 2;
inline constexpr int32_t RwPrimTypeTriList = 3;
inline constexpr int32_t RwPrimTypeTriStrip = 4;
inline constexpr int32_t RwPrimTypeTriFan = 5;
inline constexpr int32_t RwPrimTypePointList = 6;

// Transform flags: bit 0 the vertices are textured, bit 2 no clipping; the transform adds 0x08 and 0x10.
inline constexpr uint32_t RwIm3DVertexUV = 0x01;
inline constexpr uint32_t RwIm3DAllOpaque = 0x02;
inline constexpr uint32_t RwIm3DNoClip = 0x04;
inline constexpr uint32_t RwIm3DVertexXYZ = 0x08;
inline constexpr uint32_t RwIm3DVertexRGBA = 0x10;

// Module error codes (plugin id 1).
inline constexpr uint32_t RwErrIm3DNotActive = 35;
inline constexpr uint32_t RwErrPrimitiveType = 37;
inline constexpr uint32_t RwErrIm3DTooManyVertices = 50;

// The part of the batch a render pipeline runs on.
struct RwIm3DRenderBatch {
    uint32_t flags;
    const RwMatrix* matrix;  // null: the identity
    uint32_t backEnd[6];     // words for the back end's nodes
    RwPipeline* pipeline;
    int32_t primitiveType;
    const uint16_t* indices;
    int32_t numIndices;
};

// The batch a transform pipeline runs on. The count is 16-bit: 0 with vertices means 65536 and is refused.
struct RwIm3DBatch {
    uint16_t numVertices;
    uint16_t pad;
    RwIm3DVertex* vertices;  // null: no open batch
    uint32_t stride;
    RwIm3DRenderBatch render;
};

// Opens a batch and runs the transform pipeline (scratch heap reset); the
// vertices, or null: more than 65535 vertices (error 50) or a failed run.
void* RwImmediate3DTransform(RwIm3DVertex* vertices, int32_t numVertices, const RwMatrix* matrix, uint32_t flags);
// Draws from the open batch; line lists round the count down to even,
// triangle lists to a multiple of 3. No batch: error 35; a type outside 1-5: error 37.
RwBool RwImmediate3DRenderIndexedPrimitive(int32_t primitiveType, const uint16_t* indices, int32_t numIndices);
// Closes the batch: true, or false without one.
RwBool RwImmediate3DEnd();
// Replaces the transform pipeline (null: the default); answers the one in effect.
RwPipeline* RwImmediateSetTransformPipeline(RwPipeline* pipeline);
RwPipeline* RwImmediateGetTransformPipeline();
// Replaces a type's render pipeline (null: the type's default, none for
// point lists); answers the one in effect, or null and error 37 for a type outside 1-6.
RwPipeline* RwImmediateSetRenderPipeline(RwPipeline* pipeline, int32_t primitiveType);
RwPipeline* RwImmediateGetRenderPipeline(int32_t primitiveType);
// The batch state (inspection and the back end's nodes).
RwIm3DBatch* RwImmediate3DBatch();

// Registers the immediate-mode module on the engine (plugin 0x40A), after the pipelines; false on failure.
bool RwImmediatePluginAttach();
// How often the module is open.
int32_t RwImmediateModuleOpenCount();
