/*
 * Decodes BMP files into one level of 4-byte B, G, R, A texels, top row first. Parse reads the
 * headers and checks that palette, masks and pixel rows lie inside the data; Texel then reads
 * through the resulting SBitmap without further bounds checks. The checks in Parse must therefore
 * all pass before any pixel is touched.
 */
#include "platform/devices/d3dx9/D3DXTextureImage.h"

#include <cstring>

namespace D3DX9 {

using namespace D3D9;

namespace {

constexpr size_t FileHeaderBytes = 14;
constexpr uint32_t CoreHeaderBytes = 12;
constexpr uint32_t InfoHeaderBytes = 40;
constexpr uint32_t MaxHeaderBytes = 1024;
constexpr uint32_t CompressionNone = 0;
constexpr uint32_t CompressionBitFields = 3;

// Assembles little-endian values byte by byte, so neither the alignment of p nor the host's byte
// order matters.
uint32_t Read16(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

uint32_t Read32(const uint8_t* p) {
    return Read16(p) | Read16(p + 2) << 16;
}

// What the headers say, checked against the bytes present.
struct SBitmap {
    uint32_t width = 0;
    uint32_t height = 0;
    bool topDown = false;
    uint32_t bits = 0;
    uint32_t masks[4] = {};  // red, green, blue, alpha
    const uint8_t* palette = nullptr;
    // May be smaller than the bit depth can address; Texel handles indices beyond it.
    uint32_t paletteEntries = 0;
    uint32_t paletteStride = 4;
    const uint8_t* pixels = nullptr;
    uint32_t rowBytes = 0;
};

// A mask's value scaled to 8 bits; 255 for an empty mask.
uint8_t Channel(uint32_t pixel, uint32_t mask) {
    if (mask == 0)
        return 0xFF;
    uint32_t shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    const uint32_t top = mask >> shift;
    // The product is 64-bit because a wide mask times 255 overflows 32 bits. With mask 0x7C00 a
    // field of 31 gives 255 and one of 16 gives 131.
    return uint8_t(uint64_t((pixel & mask) >> shift) * 255 / top);
}

bool ParseMasks(SBitmap& bmp, const uint8_t* header, uint32_t headerBytes, uint32_t compression,
                const uint8_t* afterHeader, const uint8_t* end) {
    // Without explicit masks, 16 bits mean 5-5-5 and 24 or 32 bits mean 8 per colour. Alpha stays
    // empty, and palette depths need no masks.
    if (compression == CompressionNone) {
        if (bmp.bits == 16) {
            const uint32_t masks[4] = {0x7C00, 0x3E0, 0x1F, 0};
            std::memcpy(bmp.masks, masks, sizeof masks);
        } else if (bmp.bits >= 24) {
            const uint32_t masks[4] = {0xFF0000, 0xFF00, 0xFF, 0};
            std::memcpy(bmp.masks, masks, sizeof masks);
        }
        return true;
    }
    if (compression != CompressionBitFields || (bmp.bits != 16 && bmp.bits != 32))
        return false;
    // The three masks follow a 40-byte header; longer headers hold them (and alpha's) inside.
    const uint8_t* masks = headerBytes >= 52 ? header + 40 : afterHeader;
    const uint32_t count = headerBytes >= 56 ? 4 : 3;
    if (masks + count * 4 > end)
        return false;
    for (uint32_t i = 0; i < count; ++i)
        bmp.masks[i] = Read32(masks + i * 4);
    // Refuses a file whose three colour masks are all empty.
    return bmp.masks[0] | bmp.masks[1] | bmp.masks[2];
}

bool Parse(const uint8_t* data, size_t size, SBitmap& bmp) {
    // Guarantees the 26 bytes that the magic, the pixel offset and the short header occupy; longer
    // headers are checked once their length is known.
    if (size < FileHeaderBytes + CoreHeaderBytes || data[0] != 'B' || data[1] != 'M')
        return false;
    const uint8_t* end = data + size;
    const uint32_t pixelOffset = Read32(data + 10);
    const uint8_t* header = data + FileHeaderBytes;
    const uint32_t headerBytes = Read32(header);
    if (headerBytes != CoreHeaderBytes && (headerBytes < InfoHeaderBytes || headerBytes > MaxHeaderBytes))
        return false;
    if (FileHeaderBytes + headerBytes > size)
        return false;
    int32_t height = 0;
    uint32_t compression = CompressionNone;
    uint32_t used = 0;
    if (headerBytes == CoreHeaderBytes) {
        bmp.width = Read16(header + 4);
        // Unsigned 16-bit here, so the height cannot be negative and these files are always
        // bottom-up.
        height = int32_t(Read16(header + 6));
        bmp.bits = Read16(header + 10);
        bmp.paletteStride = 3;
    } else {
        const int32_t width = int32_t(Read32(header + 4));
        if (width <= 0)
            return false;
        bmp.width = uint32_t(width);
        height = int32_t(Read32(header + 8));
        bmp.bits = Read16(header + 14);
        compression = Read32(header + 16);
        used = Read32(header + 32);
    }
    // INT32_MIN has no positive counterpart, so negating it below would overflow. A height of -64
    // becomes 64 rows stored top down.
    if (height == 0 || height == INT32_MIN)
        return false;
    bmp.topDown = height < 0;
    bmp.height = uint32_t(height < 0 ? -height : height);
    if (bmp.width == 0 || bmp.width > MaxImageSide || bmp.height > MaxImageSide)
        return false;
    if (bmp.bits != 1 && bmp.bits != 4 && bmp.bits != 8 && bmp.bits != 16 && bmp.bits != 24 && bmp.bits != 32)
        return false;
    const uint8_t* afterHeader = header + headerBytes;
    if (!ParseMasks(bmp, header, headerBytes, compression, afterHeader, end))
        return false;
    if (bmp.bits <= 8) {
        const uint32_t most = 1u << bmp.bits;
        // Zero stands for a full palette, and larger counts are cut to what the depth can address:
        // at 4 bits, 0 and 20 both give 16, while 10 stays 10.
        bmp.paletteEntries = used == 0 || used > most ? most : used;
        bmp.palette = afterHeader;
        if (size_t(end - afterHeader) < size_t(bmp.paletteEntries) * bmp.paletteStride)
            return false;
    }
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, so 16 bytes.
    bmp.rowBytes = (bmp.width * bmp.bits + 31) / 32 * 4;
    // The offset is tested first so that the subtraction cannot wrap, and the product is taken in
    // 64 bits.
    if (pixelOffset > size || uint64_t(bmp.rowBytes) * bmp.height > size - pixelOffset)
        return false;
    bmp.pixels = data + pixelOffset;
    return true;
}

// One texel as B, G, R, A.
void Texel(const SBitmap& bmp, const uint8_t* row, uint32_t x, uint8_t* out) {
    if (bmp.bits <= 8) {
        const uint32_t bit = x * bmp.bits;
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 1 starts at bit 4 and is
        // shifted by 0, which picks the low half of the byte.
        const uint32_t index = (row[bit / 8] >> (8 - bmp.bits - bit % 8)) & ((1u << bmp.bits) - 1);
        // Palette entries are already in B, G, R order, so 3 bytes are copied whether the stride
        // is 3 or 4. Indices past the palette become black.
        if (index < bmp.paletteEntries)
            std::memcpy(out, bmp.palette + size_t(index) * bmp.paletteStride, 3);
        else
            std::memset(out, 0, 3);
        out[3] = 0xFF;
        return;
    }
    const uint8_t* p = row + size_t(x) * (bmp.bits / 8);
    // A 24-bit pixel is read as exactly 3 bytes; Read32 could run past the end of the data on the
    // last one.
    const uint32_t pixel = bmp.bits == 16 ? Read16(p) : bmp.bits == 24 ? Read16(p) | uint32_t(p[2]) << 16 : Read32(p);
    out[0] = Channel(pixel, bmp.masks[2]);
    out[1] = Channel(pixel, bmp.masks[1]);
    out[2] = Channel(pixel, bmp.masks[0]);
    out[3] = Channel(pixel, bmp.masks[3]);
}

}  // namespace

bool ReadBmpImage(const uint8_t* data, size_t size, bool decode, SImage& image) {
    SBitmap bmp;
    if (!Parse(data, size, bmp))
        return false;
    image.info = {};
    image.info.Width = bmp.width;
    image.info.Height = bmp.height;
    image.info.Depth = 1;
    image.info.MipLevels = 1;
    // Alpha comes from an explicit mask alone, so an uncompressed 32-bit file is X8R8G8B8 and its
    // fourth byte is ignored.
    image.info.Format = bmp.masks[3] ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    image.info.ImageFileFormat = D3DXIFF_BMP;
    image.storage = image.info.Format;
    image.levels.clear();
    if (!decode)
        return true;
    std::vector<uint8_t> pixels(size_t(bmp.width) * bmp.height * 4);
    for (uint32_t y = 0; y < bmp.height; ++y) {
        // Output rows run top down: in a bottom-up file of height 3, y = 0 reads stored row 2.
        const uint32_t stored = bmp.topDown ? y : bmp.height - 1 - y;
        const uint8_t* row = bmp.pixels + size_t(stored) * bmp.rowBytes;
        for (uint32_t x = 0; x < bmp.width; ++x)
            Texel(bmp, row, x, &pixels[(size_t(y) * bmp.width + x) * 4]);
    }
    image.levels.push_back(std::move(pixels));
    return true;
}

}  // namespace D3DX9
