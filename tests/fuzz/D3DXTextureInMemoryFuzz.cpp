// The in-memory texture loader: the image information, then a managed
// texture made from the bytes on a recording device, each level read back.
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/devices/d3d9/D3D9.h"
#include "platform/devices/d3dx9/D3DX9.h"

#include <cstddef>
#include <cstdint>

namespace {

using namespace D3D9;
using namespace D3DX9;

// One device serves the whole process; each input makes its texture on it and releases it again.
IDirect3DDevice9* Device() {
    static IDirect3DDevice9* device = [] {
        IDirect3D9* direct3D = CreateDirect3D(BackEnd::Recording, StartingProfile());
        D3DPRESENT_PARAMETERS parameters;
        parameters.Windowed = 1;
        parameters.BackBufferWidth = 16;
        parameters.BackBufferHeight = 16;
        IDirect3DDevice9* made = nullptr;
        direct3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters, &made);
        return made;
    }();
    return device;
}

// In these formats a locked row holds blocks of 4x4 texels, which changes the row count ReadBack
// needs.
bool BlockCompressed(D3DFORMAT format) {
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT3 || format == D3DFMT_DXT5;
}

// Reads every row of every level, so that the sanitizers see any texel the
// loader left unwritten.
void ReadBack(IDirect3DTexture9& texture) {
    // Volatile, so that the compiler cannot drop the reads whose sum nobody uses.
    volatile uint8_t sum = 0;
    for (DWORD level = 0; level < texture.GetLevelCount(); ++level) {
        D3DSURFACE_DESC desc;
        D3DLOCKED_RECT locked;
        // The lock is tried only once the description is there. If either fails, nothing is
        // locked, so the level is skipped without an unlock.
        if (FAILED(texture.GetLevelDesc(level, &desc)) ||
            FAILED(texture.LockRect(level, &locked, nullptr, D3DLOCK_READONLY)))
            continue;
        // Rounded up to whole blocks: a compressed level 6 texels high has (6 + 3) / 4 = 2 rows,
        // and one of height 1 still has 1.
        const UINT rows = BlockCompressed(desc.Format) ? (desc.Height + 3) / 4 : desc.Height;
        const auto* bytes = static_cast<const uint8_t*>(locked.pBits);
        // The product is taken in size_t, and it covers the full pitch, including any padding at
        // the end of a row.
        for (size_t i = 0; i < size_t(rows) * UINT(locked.Pitch); ++i)
            sum = uint8_t(sum + bytes[i]);
        texture.UnlockRect(level);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    D3DXIMAGE_INFO info;
    // Bytes not recognised as an image end here. Otherwise the level count and format found are
    // passed on to the loader below.
    if (FAILED(D3DXGetImageInfoFromFileInMemory(data, UINT(size), &info)))
        return 0;
    IDirect3DTexture9* texture = nullptr;
    if (SUCCEEDED(D3DXCreateTextureFromFileInMemoryEx(Device(), data, UINT(size), D3DX_DEFAULT, D3DX_DEFAULT,
                                                      info.MipLevels, 0, info.Format, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                      D3DX_DEFAULT, 0, nullptr, nullptr, &texture))) {
        ReadBack(*texture);
        texture->Release();
    }
    return 0;
}
