/*
 * Turns the bytes of an image file into a texture, or just into its description. ReadImage finds a
 * reader that accepts the bytes; creation then checks the requested size, makes a texture in the
 * decoded storage format and has Fill copy the levels in. The Image helpers define the packed
 * level layout that Fill relies on.
 */
#include "platform/devices/d3d9/D3D9.h"
#include "platform/devices/d3dx9/D3DXTextureImage.h"
#include "platform/devices/d3dx9/ShaderAssembler.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace D3DX9 {

using namespace D3D9;

namespace {

bool ReadImage(const void* data, UINT size, bool decode, SImage& image) {
    if (!data || size == 0)
        return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The readers run in this order and the first to accept wins, so a refusal by one just passes
    // the bytes to the next.
    return ReadDdsImage(bytes, size, decode, image) || ReadPngImage(bytes, size, decode, image) ||
           ReadBmpImage(bytes, size, decode, image);
}

bool TakesFileSide(UINT requested, UINT file) {
    return requested == 0 || requested == D3DX_DEFAULT || requested == D3DX_DEFAULT_NONPOW2 ||
           requested == D3DX_FROM_FILE || requested == file;
}

UINT LevelsToMake(UINT requested, UINT file) {
    if (requested == 0 || requested == D3DX_DEFAULT || requested == D3DX_FROM_FILE)
        return file;
    // D3DX_DEFAULT_NONPOW2 also ends here, and as a huge number it yields the file's count. Of 10
    // levels, a request for 3 makes 3 and one for 12 makes 10.
    return std::min(requested, file);
}

// Copies each packed level into the texture's rows.
HRESULT Fill(IDirect3DTexture9& texture, const SImage& image, UINT levels) {
    for (UINT level = 0; level < levels; ++level) {
        const std::vector<uint8_t>& bytes = image.levels[level];
        const uint32_t rowBytes = ImageRowBytes(image.storage, ImageLevelSide(image.info.Width, level));
        const uint32_t rows = ImageRowCount(image.storage, ImageLevelSide(image.info.Height, level));
        D3DLOCKED_RECT locked;
        const HRESULT result = texture.LockRect(level, &locked, nullptr, 0);
        if (FAILED(result))
            return result;
        // The pitch may be wider than a packed row, so rows are copied singly. A narrower pitch
        // skips the copy but still reaches UnlockRect before the failure is answered.
        if (uint32_t(locked.Pitch) >= rowBytes)
            for (uint32_t row = 0; row < rows; ++row)
                std::memcpy(static_cast<uint8_t*>(locked.pBits) + size_t(row) * uint32_t(locked.Pitch),
                            bytes.data() + size_t(row) * rowBytes, rowBytes);
        texture.UnlockRect(level);
        if (uint32_t(locked.Pitch) < rowBytes)
            return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
}

}  // namespace

uint32_t ImageRowBytes(D3DFORMAT format, uint32_t width) {
    switch (format) {
    case D3DFMT_DXT1:
        // Blocks cover 4 x 4 texels and a partial block counts whole: a width of 5 takes 2 blocks,
        // 16 bytes in DXT1 and 32 in DXT3 or DXT5.
        return (width + 3) / 4 * 8;
    case D3DFMT_DXT3:
    case D3DFMT_DXT5:
        return (width + 3) / 4 * 16;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        return width * 4;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8L8:
        return width * 2;
    case D3DFMT_L8:
    case D3DFMT_A8:
        return width;
    default:
        return 0;
    }
}

uint32_t ImageRowCount(D3DFORMAT format, uint32_t height) {
    if (format == D3DFMT_DXT1 || format == D3DFMT_DXT3 || format == D3DFMT_DXT5)
        return (height + 3) / 4;
    return height;
}

uint32_t ImageLevelSide(uint32_t side, uint32_t level) {
    // Shifting a 32-bit value by 32 or more is undefined, hence the test. Sides stop at 1: 5 goes
    // 5, 2, 1, 1.
    const uint32_t halved = level < 32 ? side >> level : 0;
    return halved ? halved : 1;
}

HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, UINT size, D3DXIMAGE_INFO* info) {
    SImage image;
    if (!ReadImage(data, size, false, image))
        return D3DXERR_INVALIDDATA;
    if (info)
        *info = image.info;
    return D3D_OK;
}

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT size, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT, D3DPOOL pool,
                                            DWORD, DWORD, D3DCOLOR, D3DXIMAGE_INFO* info, PALETTEENTRY*,
                                            IDirect3DTexture9** texture) {
    if (!device || !texture)
        return D3DERR_INVALIDCALL;
    SImage image;
    // Decoding allocates the pixel buffers; running out of memory becomes a result code instead of
    // an exception leaving the function.
    try {
        if (!ReadImage(data, size, true, image))
            return D3DXERR_INVALIDDATA;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    if (!TakesFileSide(width, image.info.Width) || !TakesFileSide(height, image.info.Height))
        return D3DERR_INVALIDCALL;
    const UINT levels = LevelsToMake(mipLevels, UINT(image.levels.size()));
    IDirect3DTexture9* made = nullptr;
    // The storage format is used, not info.Format, because the decoded pixels can differ from the
    // file's own format.
    HRESULT result =
        device->CreateTexture(image.info.Width, image.info.Height, levels, usage, image.storage, pool, &made, nullptr);
    if (FAILED(result))
        return result;
    result = Fill(*made, image, levels);
    if (FAILED(result)) {
        // Gives back the reference CreateTexture handed out. The caller's info and texture
        // pointers are written after this point, so a failure leaves both untouched.
        made->Release();
        return result;
    }
    if (info)
        *info = image.info;
    *texture = made;
    return D3D_OK;
}

}  // namespace D3DX9
