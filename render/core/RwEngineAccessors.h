#pragma once

#include "render/core/RpMeshBuild.h"
#include "render/core/RpWorldObjectServices.h"
#include "render/core/RwChunk.h"
#include "render/core/RwEngine.h"
#include "render/core/RwImage.h"
#include "render/core/RwImmediate3D.h"
#include "render/core/RwPipeline.h"
#include "render/core/RwTexture.h"
#include "render/core/RwWorldServices.h"

#include <cstddef>
#include <cstdint>

// The names by which the world plugin, the rendering extension and the game
// reach engine functions and records that live here under other names: each
// is a thin forwarder with the behaviour of the function it names. Those that
// read the engine instance need RwEngineInit to have run.

using RwChunkHeader = RwChunkHeaderInfo;
using RwPipelineNodeDefinition = RwNodeDefinition;
using RwImmediate3DVertex = RwIm3DVertex;

inline RwBool RwAlwaysTrue() {
    return 1;
}

inline void* RwMemoryAllocate(size_t size, uint32_t hint) {
    return RwMalloc(size, hint);
}
inline void RwMemoryFree(void* block) {
    RwFree(block);
}
inline RwMemoryFunctions* RwEngineMemoryFunctions() {
    return &g_rwEngineInstance->memoryFunctions;
}

// Through the engine's free-list functions, so RwEngineInit flag bit 0 holds.
inline void* RwFreeListTake(RwFreeList* list, uint32_t hint) {
    return g_rwEngineInstance->freeListAlloc(list, hint);
}
inline RwFreeList* RwFreeListGiveBack(RwFreeList* list, void* entry) {
    return g_rwEngineInstance->freeListFree(list, entry);
}

// Terminator included.
inline char* RwEngineStringCopy(char* destination, const char* source) {
    return g_rwEngineInstance->stringFunctions.copy(destination, source);
}
inline size_t RwEngineStringLength(const char* text) {
    return g_rwEngineInstance->stringFunctions.length(text);
}

// The driver's render states by engine code; 0 when the driver refuses.
inline RwBool RwRenderStateSet(int32_t state, void* value) {
    return g_rwEngineInstance->device.setRenderState ? g_rwEngineInstance->device.setRenderState(state, value) : 0;
}
inline RwBool RwRenderStateGet(int32_t state, void* value) {
    return g_rwEngineInstance->device.getRenderState ? g_rwEngineInstance->device.getRenderState(state, value) : 0;
}
inline RwBool RwEngineSetRenderState(int32_t state, void* value) {
    return RwRenderStateSet(state, value);
}
inline RwBool RwEngineGetRenderState(int32_t state, void* value) {
    return RwRenderStateGet(state, value);
}
inline RwBool RwIm2DRenderPrimitive(int32_t primitiveType, RwIm2DVertex* vertices, int32_t count) {
    return g_rwEngineInstance->device.im2DRenderPrimitive
               ? g_rwEngineInstance->device.im2DRenderPrimitive(primitiveType, vertices, count)
               : 0;
}

inline RwCamera* RwEngineGetCurrentCamera() {
    return g_rwEngineInstance->currentCamera;
}
inline RwLinkList* RwEngineDirtyFrameList() {
    return &g_rwEngineInstance->dirtyFrameList;
}

inline RtFSFile* FSManagerFOpen(const char* name, const char* mode) {
    return FSManagerFileOpen(name, mode);
}
inline void MaterialDestroy(RpMaterial* material) {
    RpWorldObjects().materialDestroy(material);
}

inline RwImage* RwImageAlphaFromBrightness(RwImage* image) {
    return RwImageMaskFromBrightness(image);
}
inline const char* RwImageFindFileExtension(const char* name) {
    return RwImageFindExistingExtension(name);
}
inline RwBool RwTextureSetMipmapping(RwBool enable) {
    return RwTextureSetReadMipLevels(enable);
}
inline RwBool RwTextureGetMipmapping() {
    return RwTextureGetReadMipLevels();
}
inline RwBool RwTextureSetAutoMipmapping(RwBool enable) {
    return RwTextureSetGenerateMipLevels(enable);
}
inline RwBool RwTextureGetAutoMipmapping() {
    return RwTextureGetGenerateMipLevels();
}

// Mesh building: a builder of a triangle count, its triangles, and the mesh
// header it makes (consumed unless it answers null).
inline RpBuildMesh* RpBuildMeshCreate(uint32_t triangles) {
    return MeshBuildListCreate(triangles);
}
inline RpBuildMesh* RpBuildMeshAddTriangle(RpBuildMesh* builder, RpMaterial* material, uint16_t a, uint16_t b,
                                           uint16_t c, uint16_t materialIndex, uint16_t textureRank,
                                           uint16_t rasterRank, uint16_t pipelineRank) {
    return MeshBuildListAddTriangle(builder, material, a, b, c, materialIndex, textureRank, rasterRank, pipelineRank);
}
inline RpMeshHeader* RpBuildMeshGenerate(RpBuildMesh* builder, RwBool strips) {
    return RpMeshHeaderBuild(builder, strips ? 1u : 0u);
}
