/*
 * Loads textures in two ways. CRwTextures resolves the registered names to ids, makes their
 * handles and reads each texture through the engine's reader. LoadTextureThroughD3DX instead reads
 * the whole file into memory, lets D3DX make a managed texture and wraps that in an engine raster
 * which then owns it. The remaining functions look from a raster back to its device object and
 * that object's format.
 */
#include "render/ext/RwTextures.h"

#include "core/FileSystemMgr.h"
#include "core/IDList.h"
#include "core/MemoryStream.h"
#include "platform/devices/d3d9/D3D9.h"
#include "platform/devices/d3dx9/D3DX9.h"
#include "render/core/RwRaster.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9RasterExt.h"

namespace QNRw {

namespace {

// Open an existing file for reading, shared; a missing file answers nothing instead of throwing.
constexpr uint32_t ReadWholeFileMode = 0x10113;
// A texture raster whose device texture comes from outside and is released with the raster.
constexpr int32_t ForeignTextureRasterFlags = 0xA4;

QN::CStaticIDEntry s_shoreWave(GetTextureIDList(), "Water/ShoreWave");
QN::CStaticIDEntry s_selection(GetTextureIDList(), "Selection");

// A managed texture of the file's size, format and levels.
D3D9::IDirect3DTexture9* CreateTextureFromBytes(const uint8_t* bytes, uint32_t size) {
    D3DX9::D3DXIMAGE_INFO info;
    if (D3D9::FAILED(D3DX9::D3DXGetImageInfoFromFileInMemory(bytes, size, &info)))
        return nullptr;
    D3D9::IDirect3DTexture9* texture = nullptr;
    // D3DX_DEFAULT as width and height takes the size from the file, which D3DX rounds up to
    // powers of two: a 100 x 60 image becomes 128 x 64.
    const D3D9::HRESULT result = D3DX9::D3DXCreateTextureFromFileInMemoryEx(
        RwD3D9GetDevice(), bytes, size, D3DX9::D3DX_DEFAULT, D3DX9::D3DX_DEFAULT, info.MipLevels, 0, info.Format,
        D3D9::D3DPOOL_MANAGED, D3DX9::D3DX_DEFAULT, D3DX9::D3DX_DEFAULT, 0, nullptr, nullptr, &texture);
    return D3D9::SUCCEEDED(result) ? texture : nullptr;
}

// An engine raster that takes over the texture's reference.
RwRaster* WrapTexture(D3D9::IDirect3DTexture9* texture) {
    // The raster's size comes from the created texture, not from the image info, so both agree
    // after any rounding.
    D3D9::D3DSURFACE_DESC desc;
    RwRaster* raster = nullptr;
    if (D3D9::SUCCEEDED(texture->GetLevelDesc(0, &desc)))
        raster = RwRasterCreate(int32_t(desc.Width), int32_t(desc.Height), 16, ForeignTextureRasterFlags);
    // The reference is given up here too, so the caller no longer owns the texture whether
    // wrapping succeeds or fails.
    if (!raster) {
        texture->Release();
        return nullptr;
    }
    RwD3D9RasterGetExt(raster)->texture = texture;
    raster->format &= 0xF0;
    return raster;
}

// Level 0's description of any device object a raster holds.
bool DescribeLevelZero(D3D9::IDirect3DResource9* resource, D3D9::D3DSURFACE_DESC& desc) {
    // The type decides which cast is valid; on false the description must not be read.
    switch (resource->GetType()) {
    case D3D9::D3DRTYPE_TEXTURE:
        return D3D9::SUCCEEDED(static_cast<D3D9::IDirect3DTexture9*>(resource)->GetLevelDesc(0, &desc));
    case D3D9::D3DRTYPE_CUBETEXTURE:
        return D3D9::SUCCEEDED(static_cast<D3D9::IDirect3DCubeTexture9*>(resource)->GetLevelDesc(0, &desc));
    case D3D9::D3DRTYPE_SURFACE:
        return D3D9::SUCCEEDED(static_cast<D3D9::IDirect3DSurface9*>(resource)->GetDesc(&desc));
    default:
        return false;
    }
}

}  // namespace

QN::CStaticIDList& GetTextureIDList() {
    // Built at the first call, so static entries in other source files can register whatever order
    // their initialisers run in.
    static QN::CStaticIDList list;
    return list;
}

CRwTextures::CRwTextures() {
    // The registered names need their ids before the handles are made.
    QN::ResolveStaticIDList(GetTextureIDList(), &GetIDManager(), QN::ResolveAddNames);
    MakeHandles();
}

CRwTextures::~CRwTextures() {
    // Must happen in this destructor: once the base destructor runs, virtual calls no longer reach
    // DestroyResource here.
    DetachAll();
}

RwTexture* CRwTextures::LoadResource(const char* name) {
    return RwTextureRead(name, nullptr);
}

void CRwTextures::DestroyResource(RwTexture* texture) {
    if (texture)
        RwTextureDestroy(texture);
}

RwRaster* LoadTextureThroughD3DX(const char* path) {
    if (!path || !*path)
        return nullptr;
    QN::CFileSystemMgr* files = QN::CFileSystemMgr::Instance();
    if (!files)
        files = QN::CFileSystemMgr::CreateInstance();
    QN::CMemoryStream bytes;
    QN::IFileSystem::LoadToMemory(*files, bytes, path, ReadWholeFileMode);
    bytes.SetReadOnly();
    // A missing file does not throw in this mode, so it shows up here, like an empty one.
    if (!bytes.GetBuffer() || bytes.GetSize() == 0)
        return nullptr;
    D3D9::IDirect3DTexture9* texture = CreateTextureFromBytes(bytes.GetBuffer(), bytes.GetSize());
    return texture ? WrapTexture(texture) : nullptr;
}

D3D9::IDirect3DResource9* GetRasterD3DTexture(RwRaster* raster) {
    if (!raster)
        return nullptr;
    // No reference is added; the pointer is good only while the raster keeps its texture.
    return RwD3D9RasterGetExt(raster)->texture;
}

bool RasterHasStencilFormat(RwRaster* raster) {
    D3D9::IDirect3DResource9* resource = GetRasterD3DTexture(raster);
    D3D9::D3DSURFACE_DESC desc;
    if (!resource || !DescribeLevelZero(resource, desc))
        return false;
    switch (desc.Format) {
    case D3D9::D3DFMT_D15S1:
    case D3D9::D3DFMT_D24S8:
    case D3D9::D3DFMT_D24X4S4:
    case D3D9::D3DFMT_D24FS8:
        return true;
    default:
        return false;
    }
}

}  // namespace QNRw
