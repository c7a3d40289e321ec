#pragma once

#include "render/core/RwTypes.h"

#include <cstdint>

// Vertex and index buffers of the Direct3D 9 driver. Static geometry takes
// byte ranges of large managed vertex buffers, one pool per stride (first fit;
// ranges given back merge with free neighbours). Dynamic vertex buffers are
// owned through the address of the owner's variable, so the driver can release
// them before a device reset and write the new buffer there afterwards; owners
// read the buffer from their variable each time. Four shared dynamic buffers
// take short-lived vertices append-only within a frame and are discarded at
// their first lock in the next. Rendering thread only.

namespace D3D9 {
class IDirect3DVertexBuffer9;
class IDirect3DIndexBuffer9;
}

inline constexpr uint32_t RwD3D9DefaultVertexPoolBytes = 131072;
inline constexpr uint32_t RwD3D9SharedVertexBufferBytes = 262144;
inline constexpr uint32_t RwD3D9SharedVertexBufferCount = 4;

// Reserves `size` bytes in a pooled buffer of the stride.
RwBool RwD3D9CreateVertexBuffer(uint32_t stride, uint32_t size, D3D9::IDirect3DVertexBuffer9** buffer,
                                uint32_t* offset);
// Gives a reserved range back.
void RwD3D9DestroyVertexBuffer(uint32_t stride, uint32_t size, D3D9::IDirect3DVertexBuffer9* buffer,
                               uint32_t offset);
// A managed buffer of 16-bit indices, the caller's own.
RwBool RwD3D9CreateIndexBuffer(uint32_t numIndices, D3D9::IDirect3DIndexBuffer9** indexBuffer);

// A dynamic vertex buffer written into the caller's variable, which the driver remembers.
RwBool RwD3D9DynamicVertexBufferCreate(uint32_t size, D3D9::IDirect3DVertexBuffer9** buffer);
// Hands the buffer back for reuse.
void RwD3D9DynamicVertexBufferDestroy(D3D9::IDirect3DVertexBuffer9* buffer);
// Locks space for the vertices in a shared dynamic buffer; `baseIndex` is the first vertex's index.
RwBool RwD3D9DynamicVertexBufferLock(uint32_t stride, uint32_t numVertices, D3D9::IDirect3DVertexBuffer9** buffer,
                                     void** data, uint32_t* baseIndex);
RwBool RwD3D9DynamicVertexBufferUnlock(D3D9::IDirect3DVertexBuffer9* buffer);
// After each present: the next frame discards each shared buffer at its first lock.
void RwD3D9DynamicVertexBufferNextFrame();

RwBool RwD3D9VertexBufferPoolsOpen();
void RwD3D9VertexBufferPoolsClose();
// Around a device reset.
void RwD3D9VertexBufferPoolsRelease();
RwBool RwD3D9VertexBufferPoolsRestore();

// Shared buffers and dynamic records as a whole.
RwBool RwD3D9DynamicVertexBufferCreateShared();
void RwD3D9DynamicVertexBufferDetachShared();
void RwD3D9DynamicVertexBufferDestroyAll();

// Inspection: free regions of a stride (0 without a pool) and buffers of its pool.
uint32_t RwD3D9VertexPoolFreeRegionCount(uint32_t stride);
uint32_t RwD3D9VertexPoolBufferCount(uint32_t stride);
