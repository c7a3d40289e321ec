/*
 * Builds the mip levels of plain and cube textures as surfaces and routes the level calls to them.
 * CTextureLevels owns the surfaces in one flat vector, face after face, and both texture classes
 * look a level up there before they describe, lock or hand it out. A level outside the chain comes
 * back as null, which the callers turn into D3DERR_INVALIDCALL. References to a level count on its
 * texture.
 */
#include "platform/devices/d3d9/recording/Texture.h"

#include "platform/devices/d3d9/recording/Device.h"
#include "platform/devices/d3d9/FormatInfo.h"
#include "platform/devices/d3d9/recording/Surface.h"

#include <algorithm>

namespace D3D9 {

UINT LevelsFor(UINT width, UINT height, UINT asked, DWORD usage) {
    if (usage & D3DUSAGE_AUTOGENMIPMAP) {
        // The device keeps the lower levels to itself.
        return 1;
    }
    const UINT full = FullMipCount(width, height);
    // If the full chain has 9 levels, asking for 12 gives 9, for 3 gives 3 and for 0 gives 9.
    return asked == 0 ? full : std::min(asked, full);
}

CTextureLevels::CTextureLevels(CDevice& device, IUnknown& owner, UINT width, UINT height, UINT levels, UINT faces,
                               DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : m_levelCount(LevelsFor(width, height, levels, usage)) {
    // Levels in the default pool can be locked only when the texture is dynamic.
    const bool lockable = pool != D3DPOOL_DEFAULT || (usage & D3DUSAGE_DYNAMIC) != 0;
    for (UINT face = 0; face < faces; ++face) {
        for (UINT level = 0; level < m_levelCount; ++level) {
            D3DSURFACE_DESC desc;
            desc.Format = format;
            desc.Type = D3DRTYPE_SURFACE;
            desc.Usage = usage;
            desc.Pool = pool;
            // The shorter side stays at 1 once its shift gives 0: 8 x 2 is followed by 4 x 1, 2 x
            // 1 and 1 x 1.
            desc.Width = std::max(1u, width >> level);
            desc.Height = std::max(1u, height >> level);
            // Level's index relies on this push order. The owner is still under construction here,
            // and the surface's constructor must do no more than store the pointer.
            m_surfaces.push_back(new CSurface(device, CSurface::Owner::Container, &owner, desc, lockable));
        }
    }
}

CTextureLevels::~CTextureLevels() {
    for (CSurface* surface : m_surfaces) {
        // Release would go to the texture that is being destroyed, so the surfaces are deleted
        // directly.
        CSurfaceOwner::Destroy(surface);
    }
}

CSurface* CTextureLevels::Level(UINT face, UINT level) const {
    const size_t index = static_cast<size_t>(face) * m_levelCount + level;
    // The level needs its own test, as one too large would land in the next face: with 4 levels,
    // face 0 and level 4 give index 4, the top level of face 1.
    return level < m_levelCount && index < m_surfaces.size() ? m_surfaces[index] : nullptr;
}

uint64_t CTextureLevels::Generation() const {
    uint64_t sum = 0;
    for (const CSurface* surface : m_surfaces) {
        sum += surface->Generation();
    }
    return sum;
}

namespace {

HRESULT LevelDesc(const CSurface* surface, D3DSURFACE_DESC* desc) {
    if (!surface || !desc) {
        return D3DERR_INVALIDCALL;
    }
    *desc = surface->Desc();
    return D3D_OK;
}

HRESULT HandOut(CSurface* surface, IDirect3DSurface9** out) {
    if (!surface || !out) {
        return D3DERR_INVALIDCALL;
    }
    // A held level keeps its whole texture alive. The null tests come first, so a failed call
    // leaves no reference behind.
    surface->AddRef();
    *out = surface;
    return D3D_OK;
}

}  // namespace

CTexture::CTexture(CDevice& device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                   D3DPOOL pool)
    : CDeviceObject(device, pool), m_pool(pool),
      m_levels(device, *this, width, height, levels, 1, usage, format, pool) {}

HRESULT CTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    return LevelDesc(m_levels.Level(0, level), desc);
}

HRESULT CTexture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
    return HandOut(m_levels.Level(0, level), surface);
}

HRESULT CTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    CSurface* surface = m_levels.Level(0, level);
    return surface ? surface->LockRect(locked, rect, flags) : D3DERR_INVALIDCALL;
}

HRESULT CTexture::UnlockRect(UINT level) {
    CSurface* surface = m_levels.Level(0, level);
    return surface ? surface->UnlockRect() : D3DERR_INVALIDCALL;
}

CCubeTexture::CCubeTexture(CDevice& device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : CDeviceObject(device, pool), m_pool(pool), m_levels(device, *this, edge, edge, levels, 6, usage, format, pool) {}

HRESULT CCubeTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    return LevelDesc(m_levels.Level(0, level), desc);
}

HRESULT CCubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface) {
    return face < 6 ? HandOut(m_levels.Level(face, level), surface) : D3DERR_INVALIDCALL;
}

HRESULT CCubeTexture::LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                               DWORD flags) {
    CSurface* surface = face < 6 ? m_levels.Level(face, level) : nullptr;
    return surface ? surface->LockRect(locked, rect, flags) : D3DERR_INVALIDCALL;
}

HRESULT CCubeTexture::UnlockRect(D3DCUBEMAP_FACES face, UINT level) {
    CSurface* surface = face < 6 ? m_levels.Level(face, level) : nullptr;
    return surface ? surface->UnlockRect() : D3DERR_INVALIDCALL;
}

}  // namespace D3D9
