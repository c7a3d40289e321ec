/*
 * Turns a DDS file held in memory into an SImage. ReadDdsImage reads the header by byte offset,
 * has FileFormat map the masks to a device format, and adds up the bytes of all the levels.
 * Nothing in the output is touched until that total fits the bytes present. The levels are then
 * copied as stored, or passed through Expand when the format exists only in files.
 */
#include "platform/devices/d3dx9/D3DXTextureImage.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace D3DX9 {

using namespace D3D9;

namespace {

// Byte offsets in the file, the magic "DDS " included.
constexpr size_t HeaderEnd = 128;
constexpr size_t PaletteBytes = 1024;
constexpr uint32_t Magic = 0x20534444;
constexpr uint32_t HeaderSize = 124;
constexpr uint32_t FlagMipMapCount = 0x20000;
constexpr uint32_t PixelAlpha = 0x1;
constexpr uint32_t PixelFourCC = 0x4;
constexpr uint32_t PixelPalette8 = 0x20;
constexpr uint32_t PixelRGB = 0x40;
constexpr uint32_t PixelLuminance = 0x20000;
constexpr uint32_t Caps2CubeMap = 0x200;
constexpr uint32_t Caps2Faces = 0xFC00;
constexpr uint32_t Caps2Volume = 0x200000;

// The bytes are joined by hand, lowest first, so `data` needs no alignment and the host's byte
// order does not matter: 44 44 53 20 gives 0x20534444. There is no bounds check; the caller tests
// the size against HeaderEnd before the first header read.
uint32_t Word(const uint8_t* data, size_t offset) {
    return uint32_t(data[offset]) | uint32_t(data[offset + 1]) << 8 | uint32_t(data[offset + 2]) << 16 |
           uint32_t(data[offset + 3]) << 24;
}

struct SPixelFormat {
    uint32_t flags, fourCC, bits, red, green, blue, alpha;
};

// The device format of the file's pixel format; unknown for one we do not read.
D3DFORMAT FileFormat(const SPixelFormat& pf) {
    if (pf.flags & PixelFourCC) {
        if (pf.fourCC == D3DFMT_DXT1 || pf.fourCC == D3DFMT_DXT3 || pf.fourCC == D3DFMT_DXT5)
            return D3DFORMAT(pf.fourCC);
        return D3DFMT_UNKNOWN;
    }
    // The mask counts only when its flag is set; whatever stands in the field otherwise is
    // ignored.
    const uint32_t alpha = (pf.flags & PixelAlpha) ? pf.alpha : 0;
    if ((pf.flags & PixelPalette8) && pf.bits == 8)
        return D3DFMT_P8;
    if (pf.flags & PixelLuminance) {
        if (pf.bits == 8 && pf.red == 0xFF)
            return D3DFMT_L8;
        if (pf.bits == 16 && pf.red == 0xFF && alpha == 0xFF00)
            return D3DFMT_A8L8;
        return D3DFMT_UNKNOWN;
    }
    // Without the RGB flag the one layout left is 8 bits of pure alpha.
    if (!(pf.flags & PixelRGB))
        return pf.bits == 8 && alpha == 0xFF ? D3DFMT_A8 : D3DFMT_UNKNOWN;
    const bool rgb888 = pf.red == 0xFF0000 && pf.green == 0xFF00 && pf.blue == 0xFF;
    // An alpha mask other than the top byte, or none, selects the X format, where that byte
    // carries no meaning.
    if (pf.bits == 32 && rgb888)
        return alpha == 0xFF000000 ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    if (pf.bits == 24 && rgb888)
        return D3DFMT_R8G8B8;
    if (pf.bits == 16 && pf.red == 0xF800 && pf.green == 0x7E0 && pf.blue == 0x1F)
        return D3DFMT_R5G6B5;
    if (pf.bits == 16 && pf.red == 0x7C00 && pf.green == 0x3E0 && pf.blue == 0x1F)
        return alpha == 0x8000 ? D3DFMT_A1R5G5B5 : D3DFMT_X1R5G5B5;
    if (pf.bits == 16 && pf.red == 0xF00 && pf.green == 0xF0 && pf.blue == 0xF && alpha == 0xF000)
        return D3DFMT_A4R4G4B4;
    return D3DFMT_UNKNOWN;
}

// The bytes a level takes in the file.
uint64_t FileLevelBytes(D3DFORMAT format, uint32_t width, uint32_t height) {
    // P8 and R8G8B8 are expanded before storage, so their packed rows are worked out here;
    // ImageRowBytes serves the formats the readers store.
    uint64_t row = 0;
    if (format == D3DFMT_P8)
        row = width;
    else if (format == D3DFMT_R8G8B8)
        row = uint64_t(width) * 3;
    else
        row = ImageRowBytes(format, width);
    return row * ImageRowCount(format, height);
}

uint32_t FullLevelCount(uint32_t width, uint32_t height) {
    uint32_t levels = 1;
    // Counts halvings of the longer side down to 1: 256 x 64 has 9 levels, 5 x 3 has 3 (5, 2, 1).
    for (uint32_t side = std::max(width, height); side > 1; side >>= 1)
        ++levels;
    return levels;
}

// P8 through the palette (R, G, B, unused) and R8G8B8 become X8R8G8B8 texels.
std::vector<uint8_t> Expand(D3DFORMAT format, const uint8_t* source, uint32_t texels, const uint8_t* palette) {
    std::vector<uint8_t> out(size_t(texels) * 4);
    for (uint32_t i = 0; i < texels; ++i) {
        uint8_t* texel = &out[size_t(i) * 4];
        if (format == D3DFMT_P8) {
            const uint8_t* entry = palette + size_t(source[i]) * 4;
            // X8R8G8B8 lies in memory as B, G, R, X, so the palette's red and blue change places.
            texel[0] = entry[2];
            texel[1] = entry[1];
            texel[2] = entry[0];
        } else {
            // R8G8B8 is already stored as B, G, R and needs only the fourth byte.
            std::memcpy(texel, source + size_t(i) * 3, 3);
        }
        texel[3] = 0xFF;
    }
    return out;
}

}  // namespace

bool ReadDdsImage(const uint8_t* data, size_t size, bool decode, SImage& image) {
    if (size < HeaderEnd || Word(data, 0) != Magic || Word(data, 4) != HeaderSize)
        return false;
    const uint32_t flags = Word(data, 8);
    const uint32_t height = Word(data, 12);
    const uint32_t width = Word(data, 16);
    const SPixelFormat pf{Word(data, 80), Word(data, 84), Word(data, 88), Word(data, 92),
                          Word(data, 96), Word(data, 100), Word(data, 104)};
    const uint32_t caps2 = Word(data, 112);
    const D3DFORMAT format = FileFormat(pf);
    if (format == D3DFMT_UNKNOWN || width == 0 || height == 0 || width > MaxImageSide || height > MaxImageSide ||
        (caps2 & Caps2Volume))
        return false;
    // A stored count of 0 is taken as 1, and one past the 1 x 1 level is cut: a 4 x 4 file
    // claiming 10 keeps 3.
    uint32_t levels = (flags & FlagMipMapCount) ? std::max(Word(data, 28), 1u) : 1u;
    levels = std::min(levels, FullLevelCount(width, height));

    size_t offset = HeaderEnd;
    const uint8_t* palette = nullptr;
    if (format == D3DFMT_P8) {
        palette = data + offset;
        offset += PaletteBytes;
    }
    // The whole file must be present, though of a cube map only the first face (+X) is taken.
    uint64_t faceBytes = 0;
    for (uint32_t level = 0; level < levels; ++level)
        faceBytes += FileLevelBytes(format, ImageLevelSide(width, level), ImageLevelSide(height, level));
    const bool cube = (caps2 & Caps2CubeMap) != 0;
    // One bit stands for each face present; a cube map that sets none is counted as having one.
    const uint32_t faces = cube ? std::max(1u, uint32_t(std::popcount(caps2 & Caps2Faces))) : 1u;
    // The first test keeps `size - offset` from wrapping round. It also guards the palette, whose
    // pointer is formed above but not read until decoding.
    if (offset > size || faceBytes * faces > size - offset)
        return false;

    image.info = {};
    image.info.Width = width;
    image.info.Height = height;
    image.info.Depth = 1;
    image.info.MipLevels = levels;
    image.info.Format = format;
    image.info.ResourceType = cube ? D3DRTYPE_CUBETEXTURE : D3DRTYPE_TEXTURE;
    image.info.ImageFileFormat = D3DXIFF_DDS;
    const bool expanded = format == D3DFMT_P8 || format == D3DFMT_R8G8B8;
    image.storage = expanded ? D3DFMT_X8R8G8B8 : format;
    // Drops levels left from an earlier use of `image`, also when only the information is wanted.
    image.levels.clear();
    if (!decode)
        return true;
    for (uint32_t level = 0; level < levels; ++level) {
        const uint32_t w = ImageLevelSide(width, level);
        const uint32_t h = ImageLevelSide(height, level);
        const size_t bytes = size_t(FileLevelBytes(format, w, h));
        const uint8_t* source = data + offset;
        // Sides are at most 8192, so w * h is at most 2^26 and fits 32 bits.
        if (expanded)
            image.levels.push_back(Expand(format, source, w * h, palette));
        else
            image.levels.emplace_back(source, source + bytes);
        // Levels follow one another without gaps, so the end of one is the start of the next.
        offset += bytes;
    }
    return true;
}

}  // namespace D3DX9
