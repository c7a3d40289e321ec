#pragma once

#include "platform/devices/d3d9/Types.h"

#include <cstdint>
#include <vector>

// Small operations over the engine and the Direct3D 9 device that the
// display, the effect manager and the effect pipelines share. Each tolerates
// null arguments, reports failure by null or 0 and logs nothing.

struct RpGeometry;
struct RwCamera;
struct RwPipeline;
struct RwPipelineNode;
struct RwV3d;

namespace D3D9 {
class IDirect3DVertexBuffer9;
}

namespace QN {
struct CFieldInfo;
}

namespace QNRw {

class IDynamicIB16;

// A camera with a frame of its own; null when either cannot be made.
RwCamera* CreateCameraWithFrame();
// CreateCameraWithFrame with a size x size Z-buffer raster of its own.
RwCamera* CreateCameraWithRaster(int32_t size);
// Clears the camera's rasters (destroying neither), destroys its frame and the camera.
void DestroyCameraWithFrame(RwCamera* camera);
// Destroys the Z-buffer raster, then as DestroyCameraWithFrame.
void DestroyCameraWithRaster(RwCamera* camera);
// Destroys the camera held (not its frame) and clears the pointer.
void DestroyCameraPointer(RwCamera*& camera);

// An engine pipeline of the Direct3D 9 all-in-one atomic node alone.
RwPipeline* CreateAllInOneAtomicPipeline();
// The pipeline's first node made from that node definition.
RwPipelineNode* FindAllInOneAtomicNode(RwPipeline* pipeline);

// View x projection of the camera being drawn, computed at the first call
// after the camera's begin update and shared by every reader until the next.
const D3D9::D3DMATRIX* GetViewProjectionMatrix();

// A textured quad from (x0, y0) to (x1, y1) at depth z, drawn untransformed
// by this call (the device's transforms apply): texture (0, 0) at (x0, y0),
// (1, 1) at (x1, y1). The device's answer, or 0 when no vertices could be had.
D3D9::HRESULT DrawScreenQuad(float x0, float y0, float x1, float y1, float z);

// Whether two vertices (by index) are the same, for welding.
using VertexEqualFunction = bool (*)(void* context, uint32_t first, uint32_t second);

// Maps each vertex to the first earlier representative equal to it (or to
// itself, which makes it a representative); answers the number of representatives.
uint32_t WeldVertices(void* context, uint32_t vertexCount, VertexEqualFunction equal, uint32_t* map);
// Replaces each index by its map entry. Indices not below vertexCount (in
// this and the next operation) are left as they are.
void RemapIndices(uint16_t* indices, uint32_t count, const uint32_t* map, uint32_t vertexCount);
// Rewrites each index to its vertex's new position, given for each new
// position the old vertex (0xFFFFFFFF: none).
void ApplyInverseVertexRemap(uint16_t* indices, uint32_t count, const uint32_t* vertexRemap, uint32_t vertexCount);

// Packs the faces (four 16-bit words each, the first three the vertices),
// welds the vertices when a context and `equal` are given, orders the faces
// for the vertex cache into `outIndices` (3 per face) and the vertices into
// `outVertexRemap` (vertexCount entries: the old vertex of each new position,
// 0xFFFFFFFF after the used ones), with `outIndices` rewritten to the new
// positions. Answers the welded vertex count (without welding, vertexCount;
// without faces, 0).
uint32_t OptimizeMeshIndices(void* context, VertexEqualFunction equal, const uint16_t* faces, uint32_t faceCount,
                             uint32_t vertexCount, uint16_t* outIndices, uint32_t* outVertexRemap);

// Triangles drawn through the shared dynamic index buffer.
struct SIndexedTriangles {
    IDynamicIB16* indexBuffer = nullptr;
    std::vector<uint16_t> indices;  // three per triangle
};

// Copies the indices into the dynamic buffer and draws the triangle list over
// the vertex buffer; nothing is drawn without a triangle or when the
// indices cannot be locked.
void DrawIndexedTriangles(const SIndexedTriangles& triangles, uint32_t vertexCount,
                          D3D9::IDirect3DVertexBuffer9* vertexBuffer, uint32_t offset, uint32_t stride);

// The positions of the geometry's first morph target; null without one.
RwV3d* GetGeometryVertices(RpGeometry* geometry);

// The field table of a four-byte colour: "R", "G", "B", "A" as unsigned bytes.
const QN::CFieldInfo* GetColorRGBAFieldInfo();

}  // namespace QNRw

namespace QN {

// Releases a Direct3D or D3DX object held in a pointer and clears the pointer.
struct TD3DComPtr {
    template <class T>
    static void Release(T*& pointer) {
        if (T* held = pointer) {
            pointer = nullptr;
            held->Release();
        }
    }
};

// Releases one of the program's own objects (by its Release) held in a pointer and clears the pointer.
struct TComPtr {
    template <class T>
    static void Release(T*& pointer) {
        if (T* held = pointer) {
            pointer = nullptr;
            held->Release();
        }
    }
};

}  // namespace QN
