#pragma once

#include "render/core/RwEngine.h"
#include "render/core/RwMatrix.h"
#include "render/core/d3d9/RwD3D9Camera.h"
#include "render/core/d3d9/RwD3D9Converters.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9InstanceData.h"
#include "render/core/d3d9/RwD3D9Instancing.h"
#include "render/core/d3d9/RwD3D9RasterExt.h"
#include "render/core/d3d9/RwD3D9RenderState.h"
#include "render/core/d3d9/RwD3D9ShaderDraw.h"
#include "render/core/d3d9/RwD3D9ShaderLights.h"
#include "render/core/d3d9/RwD3D9ShaderTransforms.h"
#include "render/core/d3d9/RwD3D9Shaders.h"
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

// The vertex-shader names of the skinning and effect pipelines.
using RwD3D9VertexShaderDescriptor = RwD3D9ShaderFeatures;

// The camera's view and projection transforms and the shared view-projection product (null when stale).
struct RwD3D9ViewProjectionCache {
    const D3D9::D3DMATRIX* view;
    const D3D9::D3DMATRIX* projection;
    const D3D9::D3DMATRIX* viewProjection;
};
inline RwD3D9ViewProjectionCache RwD3D9GetViewProjectionCache() {
    return {RwD3D9GetViewMatrix(), RwD3D9GetProjectionMatrix(), RwD3D9GetViewProjection()};
}

inline uint32_t RwD3D9GetVertexShaderConstantCount(const RwD3D9VertexShaderDescriptor* descriptor) {
    return RwD3D9CountShaderConstants(descriptor);
}
inline void RwD3D9VertexShaderSetWorldMatrix(const RwMatrix* matrix) {
    RwD3D9ShaderSetObjectMatrix(matrix);
}
// The four transform registers c0-c3.
inline void RwD3D9VertexShaderWriteTransforms(float* constants) {
    RwD3D9ShaderObjectToClip(constants);
}
inline void RwD3D9VertexShaderGetInverseWorld(float* matrix) {
    RwD3D9ShaderObjectInverse(matrix);
}
inline float* RwD3D9VertexShaderSetupLights(void* object, int32_t objectKind, float* constants,
                                            RwD3D9VertexShaderDescriptor* descriptor) {
    return RwD3D9ShaderLightConstants(object, objectKind, constants, descriptor);
}
inline D3D9::HRESULT RwD3D9VertexShaderRescaleLights(float* constants, const RwD3D9VertexShaderDescriptor* descriptor,
                                                     float ambientRatio, float diffuseRatio) {
    return RwD3D9ShaderApplySurface(constants, descriptor, ambientRatio, diffuseRatio);
}
inline D3D9::IDirect3DVertexShader9* RwD3D9VertexShaderGetShader(RpMaterial* material,
                                                                 const RwD3D9VertexShaderDescriptor* descriptor,
                                                                 RwD3D9ShaderSlots* slots) {
    return RwD3D9ShaderMaterialCallBack(material, descriptor, slots);
}
// The descriptor and slots are the mesh's shader's; the mesh record names the shader.
inline D3D9::HRESULT RwD3D9VertexShaderDrawMesh(const RwD3D9InstanceData* data, const RwD3D9MeshInstance* mesh,
                                                const RwD3D9VertexShaderDescriptor*, const RwD3D9ShaderSlots*) {
    return RwD3D9ShaderDrawMesh(data, mesh);
}
