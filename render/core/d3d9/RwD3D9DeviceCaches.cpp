/*
 * Remembers what the Direct3D 9 device was last given, so that setting the same format, shader,
 * index buffer, stream or surface again costs no device call. The setters compare with the shared
 * g_caches, call the device on a difference and store the new value; the stored pointers carry no
 * references. An invalid marker in an entry sends the next set to the device, so code that changes
 * the device directly must also invalidate these caches. Vertex declarations are kept in a list of
 * their own and shared by content, and two frustum tests work from the camera alone.
 */
#include "render/core/d3d9/RwD3D9DeviceCaches.h"

#include "render/core/RwCamera.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9RasterExt.h"
#include "render/core/d3d9/RwD3D9Steps.h"
#include "render/core/d3d9/RwD3D9Transforms.h"

#include <cstring>
#include <vector>

using namespace D3D9;

int32_t RwD3D9RasterExtOffset = int32_t(sizeof(RwRaster));

namespace {

constexpr uint32_t InvalidFVF = 0xFFFFFFFF;
constexpr int StreamCount = 4;
constexpr int RenderTargetCount = 4;
constexpr size_t DeclarationGrowth = 16;

// -1 as a pointer: never a real object.
template <class T>
T* Invalid() {
    return reinterpret_cast<T*>(intptr_t(-1));
}

struct StreamCache {
    IDirect3DVertexBuffer9* buffer;
    uint32_t offset;
    uint32_t stride;
};

// One distinct element list. A null declaration means its last reference was given back; the list
// stays, so the declaration can be made again in the same entry.
struct DeclarationEntry {
    IDirect3DVertexDeclaration9* declaration;
    uint32_t count;
    std::vector<D3DVERTEXELEMENT9> elements;
};

// Null is a value that callers really set, for example to bind no shader, so "unknown" needs the
// separate invalid pointer.
struct ObjectCaches {
    uint32_t fvf = InvalidFVF;
    IDirect3DVertexDeclaration9* declaration = Invalid<IDirect3DVertexDeclaration9>();
    IDirect3DVertexShader9* vertexShader = Invalid<IDirect3DVertexShader9>();
    IDirect3DPixelShader9* pixelShader = Invalid<IDirect3DPixelShader9>();
    IDirect3DIndexBuffer9* indices = Invalid<IDirect3DIndexBuffer9>();
    StreamCache streams[StreamCount] = {};
    IDirect3DSurface9* renderTargets[RenderTargetCount] = {};
    IDirect3DSurface9* depthStencil = nullptr;
    std::vector<DeclarationEntry> declarations;
};

ObjectCaches g_caches;

IDirect3DDevice9* Device() {
    return RwD3D9GetDevice();
}

// Counts up to and including the closing element, whose type is D3DDECLTYPE_UNUSED: position,
// normal and end give 3. A list without that end would be read past its last element.
uint32_t ElementCount(const D3DVERTEXELEMENT9* elements) {
    uint32_t count = 1;
    while (elements[count - 1].Type != D3DDECLTYPE_UNUSED)
        ++count;
    return count;
}

// The count is compared first, so memcmp never reads beyond the stored list. The order of the
// elements matters: the same elements in another order make a different entry.
bool SameElements(const DeclarationEntry& entry, const D3DVERTEXELEMENT9* elements, uint32_t count) {
    return entry.count == count &&
           std::memcmp(entry.elements.data(), elements, count * sizeof(D3DVERTEXELEMENT9)) == 0;
}

// Stores and binds without comparing; the callers have already found a difference.
void SetStream(uint32_t stream, IDirect3DVertexBuffer9* buffer, uint32_t offset, uint32_t stride) {
    StreamCache& cache = g_caches.streams[stream];
    cache = StreamCache{buffer, offset, stride};
    Device()->SetStreamSource(stream, buffer, offset, stride);
}

void SetStreamFromDescriptor(uint32_t stream, const RwD3D9VertexStream& descriptor, bool useOffsets) {
    const StreamCache& cache = g_caches.streams[stream];
    // A descriptor without a buffer unbinds the stream, and its offset and stride are ignored.
    // After an invalidation the cached buffer is the invalid pointer, not null, so the unbinding
    // still reaches the device.
    if (!descriptor.vertexBuffer) {
        if (cache.buffer)
            SetStream(stream, nullptr, 0, 0);
        return;
    }
    const uint32_t offset = useOffsets ? descriptor.offset : 0;
    if (cache.buffer != descriptor.vertexBuffer || cache.offset != offset || cache.stride != descriptor.stride)
        SetStream(stream, descriptor.vertexBuffer, offset, descriptor.stride);
}

}  // namespace

RwBool RwD3D9SetFVFCached(uint32_t fvf) {
    if (g_caches.fvf == fvf)
        return 1;
    // The device uses either an FVF or a declaration, and setting one replaces the other. If the
    // cached declaration stayed, setting that same declaration later would be skipped and drawing
    // would go on with the FVF.
    g_caches.declaration = Invalid<IDirect3DVertexDeclaration9>();
    const bool ok = SUCCEEDED(Device()->SetFVF(fvf));
    // After a refusal the cache holds no real format, so the next call with this format tries the
    // device again instead of reporting success.
    g_caches.fvf = ok ? fvf : InvalidFVF;
    return ok;
}

RwBool RwD3D9SetVertexDeclarationCached(IDirect3DVertexDeclaration9* declaration) {
    if (g_caches.declaration == declaration)
        return 1;
    // The reverse of RwD3D9SetFVFCached: a declaration displaces the FVF, so the cached format
    // must not match any more.
    g_caches.fvf = InvalidFVF;
    const bool ok = SUCCEEDED(Device()->SetVertexDeclaration(declaration));
    g_caches.declaration = ok ? declaration : Invalid<IDirect3DVertexDeclaration9>();
    return ok;
}

RwBool RwD3D9SetVertexShaderCached(IDirect3DVertexShader9* shader) {
    if (g_caches.vertexShader == shader)
        return 1;
    const bool ok = SUCCEEDED(Device()->SetVertexShader(shader));
    g_caches.vertexShader = ok ? shader : Invalid<IDirect3DVertexShader9>();
    return ok;
}

RwBool RwD3D9SetPixelShaderCached(IDirect3DPixelShader9* shader) {
    if (g_caches.pixelShader == shader)
        return 1;
    const bool ok = SUCCEEDED(Device()->SetPixelShader(shader));
    g_caches.pixelShader = ok ? shader : Invalid<IDirect3DPixelShader9>();
    return ok;
}

void RwD3D9SetIndicesCached(IDirect3DIndexBuffer9* indexBuffer) {
    if (g_caches.indices == indexBuffer)
        return;
    g_caches.indices = indexBuffer;
    Device()->SetIndices(indexBuffer);
}

void RwD3D9SetStreamSourceCached(uint32_t stream, IDirect3DVertexBuffer9* buffer, uint32_t offset,
                                 uint32_t stride) {
    if (stream >= StreamCount)
        return;
    const StreamCache& cache = g_caches.streams[stream];
    if (cache.buffer != buffer || cache.offset != offset || cache.stride != stride)
        SetStream(stream, buffer, offset, stride);
}

void RwD3D9SetStreamsCached(const RwD3D9VertexStream* streams, RwBool useOffsets) {
    SetStreamFromDescriptor(0, streams[0], useOffsets != 0);
    SetStreamFromDescriptor(1, streams[1], useOffsets != 0);
}

RwBool RwD3D9SetRenderTargetCached(uint32_t index, IDirect3DSurface9* surface) {
    if (index >= RenderTargetCount)
        return 0;
    if (g_caches.renderTargets[index] == surface)
        return 1;
    g_caches.renderTargets[index] = surface;
    return SUCCEEDED(Device()->SetRenderTarget(index, surface));
}

void RwD3D9SetDepthStencilSurfaceCached(IDirect3DSurface9* surface) {
    if (g_caches.depthStencil == surface)
        return;
    g_caches.depthStencil = surface;
    Device()->SetDepthStencilSurface(surface);
}

// Both Get calls add a reference to the surface, so the caller has to release a non-null result. A
// raster whose top level has no texture gives null.
IDirect3DSurface9* RwD3D9RasterLevelZeroSurface(RwRaster* raster) {
    RwD3D9RasterExt* ext = RwD3D9RasterGetExt(RwRasterGetTopLevel(raster));
    if (!ext->texture)
        return nullptr;
    IDirect3DSurface9* surface = nullptr;
    // The low four bits mark a cube texture and the high four select the face: 0x31 is a cube
    // texture with face 3, D3DCUBEMAP_FACE_NEGATIVE_Y. The texture has to be cast to its real
    // interface before the call.
    if (ext->cube & 0x0F) {
        const auto face = D3DCUBEMAP_FACES(ext->cube >> 4);
        static_cast<IDirect3DCubeTexture9*>(ext->texture)->GetCubeMapSurface(face, 0, &surface);
    } else {
        static_cast<IDirect3DTexture9*>(ext->texture)->GetSurfaceLevel(0, &surface);
    }
    return surface;
}

RwBool RwD3D9SetRenderTargetRaster(uint32_t index, RwRaster* raster) {
    IDirect3DSurface9* surface = raster ? RwD3D9RasterLevelZeroSurface(raster) : nullptr;
    const RwBool result = RwD3D9SetRenderTargetCached(index, surface);
    // The device holds its own reference to a bound target, so the one gained from the lookup is
    // given back here.
    if (surface)
        surface->Release();
    return result;
}

// Render targets and the depth-stencil surface keep their cached values, as does the declaration
// list. RwD3D9RenderTargetsToDefault, which runs after this when video memory is released, still
// compares with those surfaces.
void RwD3D9InvalidateDeviceObjectCaches() {
    g_caches.fvf = InvalidFVF;
    g_caches.declaration = Invalid<IDirect3DVertexDeclaration9>();
    g_caches.vertexShader = Invalid<IDirect3DVertexShader9>();
    g_caches.pixelShader = Invalid<IDirect3DPixelShader9>();
    g_caches.indices = Invalid<IDirect3DIndexBuffer9>();
    for (StreamCache& stream : g_caches.streams)
        stream = StreamCache{Invalid<IDirect3DVertexBuffer9>(), 0, 0};
}

void RwD3D9ResetDeviceCaches() {
    RwD3D9InvalidateDeviceObjectCaches();
    // What a new device holds: its back buffer and automatic depth-stencil
    // surface. Caching none here would keep a later "none" off the device.
    for (IDirect3DSurface9*& target : g_caches.renderTargets)
        target = nullptr;
    // The driver must have taken the device's default surfaces before this, as RwD3D9StartDevice
    // does; otherwise outdated pointers would be cached.
    g_caches.renderTargets[0] = RwD3D9GetDefaultRenderTarget();
    g_caches.depthStencil = RwD3D9GetDefaultDepthStencil();
    RwD3D9ResetTransformCache();
    RwD3D9ResetLights();
}

// Looks for an equal element list before asking the device for a new declaration. Success gives
// the caller one reference; failure sets the output to null and answers 0.
RwBool RwD3D9CreateVertexDeclarationCached(const D3DVERTEXELEMENT9* elements,
                                           IDirect3DVertexDeclaration9** declaration) {
    const uint32_t count = ElementCount(elements);
    for (DeclarationEntry& entry : g_caches.declarations) {
        if (!SameElements(entry, elements, count))
            continue;
        // A live declaration gains a reference for this caller. An entry whose declaration was
        // fully released gets a new one from its stored elements, which avoids a second entry for
        // the same list.
        if (entry.declaration)
            entry.declaration->AddRef();
        else if (FAILED(Device()->CreateVertexDeclaration(entry.elements.data(), &entry.declaration)))
            entry.declaration = nullptr;
        *declaration = entry.declaration;
        return entry.declaration != nullptr;
    }
    IDirect3DVertexDeclaration9* created = nullptr;
    if (FAILED(Device()->CreateVertexDeclaration(elements, &created))) {
        *declaration = nullptr;
        return 0;
    }
    // Grows by 16 entries at a time: a full list of 16 gets room for 32. Growing moves the
    // entries, so no pointer to an entry may be kept across this call.
    if (g_caches.declarations.size() == g_caches.declarations.capacity())
        g_caches.declarations.reserve(g_caches.declarations.size() + DeclarationGrowth);
    g_caches.declarations.push_back(DeclarationEntry{created, count, {elements, elements + count}});
    *declaration = created;
    return 1;
}

// Gives back one reference. Null and declarations that are not in the list are left alone.
void RwD3D9ReleaseVertexDeclaration(IDirect3DVertexDeclaration9* declaration) {
    if (!declaration)
        return;
    for (DeclarationEntry& entry : g_caches.declarations) {
        if (entry.declaration != declaration)
            continue;
        // At zero the object is gone, so its pointer is cleared before a later lookup can call
        // AddRef on it. The entry remains, and RwD3D9VertexDeclarationCount does not go down.
        if (declaration->Release() == 0)
            entry.declaration = nullptr;
        return;
    }
}

int32_t RwD3D9VertexDeclarationCount() {
    return int32_t(g_caches.declarations.size());
}

RwBool RwD3D9CreateVertexShader(const uint32_t* function, IDirect3DVertexShader9** shader) {
    if (FAILED(Device()->CreateVertexShader(reinterpret_cast<const DWORD*>(function), shader)))
        return 0;
    // A new shader may get the address of one that was released while still cached. Invalidating
    // makes the next set reach the device even if the two pointers are equal.
    g_caches.vertexShader = Invalid<IDirect3DVertexShader9>();
    return 1;
}

RwBool RwD3D9CreatePixelShader(const uint32_t* function, IDirect3DPixelShader9** shader) {
    return SUCCEEDED(Device()->CreatePixelShader(reinterpret_cast<const DWORD*>(function), shader));
}

void RwD3D9ReleaseObject(IUnknown* object) {
    if (object)
        object->Release();
}

// The plane normals point out of the frustum and must have length 1, so d is the signed distance
// of the centre from the plane, negative inside. With radius 2, d = -3 passes, d = -2 just touches
// and passes, and d = -1 fails because the sphere crosses the plane.
RwBool RwD3D9CameraSphereInFrustum(const RwCamera* camera, const RwSphere* sphere) {
    for (const RwFrustumPlane& frustum : camera->frustumPlanes) {
        const RwV3d& n = frustum.plane.normal;
        const float d = n.x * sphere->center.x + n.y * sphere->center.y + n.z * sphere->center.z -
                        frustum.plane.distance;
        if (d > -sphere->radius)
            return 0;
    }
    return 1;
}

// Tests one corner per plane, with each flag choosing sup or inf on its axis. The answer holds for
// the whole box when the flags pick the corner farthest along the outward normal. For normal (1,
// 0, 0), distance 10 and closestX set, a box ending at x = 9 passes and one ending at x = 11
// fails.
RwBool RwD3D9CameraBoxInFrustum(const RwCamera* camera, const RwBBox* box) {
    for (const RwFrustumPlane& frustum : camera->frustumPlanes) {
        const RwV3d corner{frustum.closestX ? box->sup.x : box->inf.x, frustum.closestY ? box->sup.y : box->inf.y,
                           frustum.closestZ ? box->sup.z : box->inf.z};
        const RwV3d& n = frustum.plane.normal;
        if (n.x * corner.x + n.y * corner.y + n.z * corner.z > frustum.plane.distance)
            return 0;
    }
    return 1;
}

// Hooks of the driver's start, stop and reset sequences.

void RwD3D9ObjectCachesReset() {
    RwD3D9ResetDeviceCaches();
}

void RwD3D9ObjectCachesInvalidate() {
    RwD3D9InvalidateDeviceObjectCaches();
}

// Releases each declaration until its count is zero, including references that callers still hold,
// so their pointers are dead afterwards. A late RwD3D9ReleaseVertexDeclaration does no harm to
// them: the list is empty, so the pointer is not touched.
void RwD3D9VertexDeclarationsRelease() {
    for (DeclarationEntry& entry : g_caches.declarations) {
        if (entry.declaration)
            while (entry.declaration->Release() > 0) {
            }
    }
    // Swapping with an empty vector also frees the capacity, which clear() would keep.
    std::vector<DeclarationEntry>().swap(g_caches.declarations);
}

void RwD3D9RenderTargetsToDefault() {
    if (!Device())
        return;
    // Target 0 gets the default surface because Direct3D 9 does not accept null there; the other
    // targets can be emptied.
    RwD3D9SetRenderTargetCached(0, RwD3D9GetDefaultRenderTarget());
    for (uint32_t index = 1; index < RenderTargetCount; ++index)
        RwD3D9SetRenderTargetCached(index, nullptr);
    RwD3D9SetDepthStencilSurfaceCached(RwD3D9GetDefaultDepthStencil());
}
