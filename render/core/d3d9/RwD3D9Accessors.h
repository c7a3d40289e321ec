#pragma once

#include "render/core/RwEngine.h"
#include "render/core/d3d9/RwD3D9Converters.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9InstanceData.h"
#include "render/core/d3d9/RwD3D9Instancing.h"
#include "render/core/d3d9/RwD3D9RasterExt.h"
#include "render/core/d3d9/RwD3D9RenderState.h"
#include "render/core/d3d9/RwD3D9WorldDriver.h"

#include <cstdint>

// The names by which the world plugin and the rendering extension reach the
// Direct3D 9 back end's functions and records that live here under other
// names: each forwards to the function it names, with its behaviour.

using RwD3D9InstancedData = RwD3D9InstanceData;
using RwD3D9InstancedMesh = RwD3D9MeshInstance;
using RwD3D9RasterExtension = RwD3D9RasterExt;

// The device, null while there is none.
inline D3D9::IDirect3DDevice9* RwD3D9Device() {
    return RwD3D9GetDevice();
}

inline void RwD3D9DestroyInstancedData(RwResEntry* entry) {
    RwD3D9DestroyInstanceData(entry);
}
inline RwResEntry* RwD3D9InstanceObject(void* object, void* owner, int32_t objectKind, RwResEntry** ownerRef,
                                        const RpMeshHeader* header, RwD3D9InstanceCallBack instanceCallBack,
                                        RwBool engineMemory) {
    return RwD3D9CreateInstanceData(object, owner, objectKind, ownerRef, header, instanceCallBack, engineMemory);
}
inline void RwD3D9GeometryAddToRestoreList(RpGeometry* geometry) {
    RwD3D9AddDynamicGeometry(geometry);
}
inline uint32_t RwD3D9GetTexCoordDeclType(const RwV2d* coordinates, uint32_t count) {
    return RwD3D9FindTexCoordDeclType(coordinates, count);
}
inline uint32_t RwD3D9InstanceIndices(uint32_t type, void* destination, const uint8_t* source, const uint8_t* remap,
                                      uint32_t count, uint32_t stride) {
    return RwD3D9InstanceBlendIndices(type, destination, source, remap, count, stride);
}

// Blend factors by engine code (equal to the device's), through the render-state cache.
inline RwBool RwD3D9SetSrcBlend(uint32_t code) {
    return RwD3D9RenderStateSet(rwRENDERSTATESRCBLEND, reinterpret_cast<void*>(uintptr_t(code)));
}
inline RwBool RwD3D9SetDestBlend(uint32_t code) {
    return RwD3D9RenderStateSet(rwRENDERSTATEDESTBLEND, reinterpret_cast<void*>(uintptr_t(code)));
}

// The world plugin's names of the sector-render dispatch and the driver's open and close.
inline RpWorldSector* RpWorldSectorRender(RpWorldSector* sector) {
    return WorldSectorRenderDispatch(sector);
}
inline RwBool RpWorldPipelinesOpen() {
    return WorldDriverOpen();
}
inline void RpWorldPipelinesClose() {
    WorldDriverClose();
}
