#pragma once

#include "platform/devices/d3d9/D3D9.h"
#include "platform/devices/d3d9/recording/DeviceObject.h"

#include <vector>

namespace D3D9 {

class CDevice;
class CSurface;

// The surfaces of a texture: one mip chain per face, each level half the size
// of the one above (at least 1). The levels count their references on the
// texture that holds them.
class CTextureLevels {
public:
    CTextureLevels(CDevice& device, IUnknown& owner, UINT width, UINT height, UINT levels, UINT faces, DWORD usage,
                   D3DFORMAT format, D3DPOOL pool);
    ~CTextureLevels();
    CTextureLevels(const CTextureLevels&) = delete;
    CTextureLevels& operator=(const CTextureLevels&) = delete;

    UINT LevelCount() const { return m_levelCount; }
    // Null outside the chain.
    CSurface* Level(UINT face, UINT level) const;
    // Sum of the generations of all levels: changes whenever a level does.
    uint64_t Generation() const;

private:
    UINT m_levelCount;
    std::vector<CSurface*> m_surfaces;
};

// Levels a texture of the size gets for the asked count (0 = the full chain).
UINT LevelsFor(UINT width, UINT height, UINT asked, DWORD usage);

class CTexture final : public CDeviceObject<IDirect3DTexture9> {
public:
    CTexture(CDevice& device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);

    HRESULT GetDevice(IDirect3DDevice9** device) override { return CDeviceObject::GetDevice(device); }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return m_levels.LevelCount(); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;

    const CTextureLevels& Levels() const { return m_levels; }
    D3DPOOL Pool() const { return m_pool; }

private:
    ~CTexture() override = default;

    D3DPOOL m_pool;
    CTextureLevels m_levels;
};

class CCubeTexture final : public CDeviceObject<IDirect3DCubeTexture9> {
public:
    CCubeTexture(CDevice& device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);

    HRESULT GetDevice(IDirect3DDevice9** device) override { return CDeviceObject::GetDevice(device); }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
    DWORD GetLevelCount() override { return m_levels.LevelCount(); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                     DWORD flags) override;
    HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override;

    const CTextureLevels& Levels() const { return m_levels; }

private:
    ~CCubeTexture() override = default;

    D3DPOOL m_pool;
    CTextureLevels m_levels;
};

}  // namespace D3D9
