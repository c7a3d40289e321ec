/*
 * Turns a texture file in a stream into a raster, working strictly forward because the stream is
 * never rewound. The header is checked and condensed into one DDSFile, and the later steps take
 * size, format and level count from it. A cube map, or a format and size the device takes as they
 * are, has its levels copied into locked device memory and its alpha settled afterwards. Anything
 * else goes through a 32-bit image that is freed once a raster has been made from it. Each step
 * that fails destroys what it made before returning null.
 */
#include "render/world/images/DDSRasterStreamRead.h"

#include "render/core/RwImage.h"
#include "render/core/RwRaster.h"
#include "render/core/RwStream.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9ImageConvert.h"
#include "render/core/d3d9/RwD3D9NativeRaster.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/core/d3d9/RwD3D9RasterExt.h"
#include "render/world/images/DDSDecode.h"
#include "render/world/images/DDSHeader.h"

#include <algorithm>
#include <vector>

using namespace D3D9;

namespace {

constexpr uint32_t CubeFaces = 6;

// What the header asks for, checked against the device.
struct DDSFile {
    // Kept whole because the pitch, the pixel flags, the alpha mask and the cube face bits are
    // still consulted while levels are read and finished.
    DDSHeader header;
    D3DFORMAT format;
    uint32_t width;
    uint32_t height;
    uint32_t levels;  // levels in the file
    bool cube;
    // Only says that the mip flag is set. With the flag set and a count of zero this is true,
    // hasMipCount is false and levels is 1.
    bool wantsMips;
    bool hasMipCount;
};

// Sizes within the device's largest texture and levels within what the size allows.
bool Describe(const DDSHeader& header, DDSFile* file) {
    const D3DCAPS9* caps = RwD3D9GetCaps();
    // The null test on the caps here is what lets CreateDeviceTexture use them later without a
    // test of its own.
    if (!caps || header.width == 0 || header.height == 0 || header.width > caps->MaxTextureWidth ||
        header.height > caps->MaxTextureHeight)
        return false;
    file->header = header;
    file->width = header.width;
    file->height = header.height;
    file->cube = DDSIsCubeMap(header);
    file->format = DDSChooseFormat(header, file->cube);
    file->wantsMips = header.flags & DDSFlagMipMapCount;
    file->hasMipCount = file->wantsMips && header.mipMapCount > 0;
    const uint32_t full = DDSFullLevelCount(header.width, header.height);
    // With a full chain of 9 levels, a claimed count of 20 becomes 9, and a missing or zero count
    // becomes 1, so levels is at least 1 for a usable size.
    file->levels = file->hasMipCount ? std::min(header.mipMapCount, full) : 1;
    // A cube texture is created from a single edge length, so a cube map with unequal sides is
    // refused here.
    return file->format != D3DFMT_UNKNOWN && (!file->cube || header.width == header.height);
}

bool IsFourCC(const DDSFile& file) {
    return file.header.pixelFlags & DDSPixelFourCC;
}

// The file's bytes per row of a level: the header's pitch for a padded top level.
uint64_t FileRowBytes(const DDSFile& file, uint32_t level) {
    // Zero means that the row length of the format is not known. Callers test for it before they
    // multiply or skip by it.
    const uint64_t packed = DDSRowBytes(file.format, DDSLevelSize(file.width, level));
    const bool pitched = !IsFourCC(file) && (file.header.flags & DDSFlagPitch);
    // The header has one pitch, which describes the top level only. Five R5G6B5 pixels pack into
    // 10 bytes, so a pitch of 12 gives 12 at level 0, while level 1 uses its packed length. A
    // pitch below the packed length is ignored.
    if (level == 0 && pitched && file.header.pitchOrLinearSize > packed)
        return file.header.pitchOrLinearSize;
    return packed;
}

// The largest level of one face, with the palette of P8: the file must hold
// it before storage is made for what the header claims.
uint64_t LargestLevelBytes(const DDSFile& file) {
    const uint64_t rows = DDSRowCount(file.format, file.height);
    // A row length of zero is raised to 1, so a format of unknown layout must still have at least
    // one byte per row in the file.
    const uint64_t row = std::max<uint64_t>(FileRowBytes(file, 0), 1);
    return rows * row + (file.format == D3DFMT_P8 ? DDSPaletteBytes : 0);
}

bool Skip(RwStream* stream, uint64_t bytes) {
    while (bytes > 0) {
        // The 64-bit count goes out in pieces that fit the 32-bit cast: 0x90000000 bytes become
        // two skips of 0x40000000 and one of 0x10000000. A count of zero leaves the stream alone
        // and succeeds.
        const uint32_t piece = uint32_t(std::min<uint64_t>(bytes, 0x40000000));
        if (!RwStreamSkip(stream, piece))
            return false;
        bytes -= piece;
    }
    return true;
}

// Reads `rows` rows of `fileRow` bytes into rows `stride` apart, keeping `keep` bytes of each.
bool ReadRows(RwStream* stream, uint8_t* into, uint32_t rows, uint64_t fileRow, uint64_t keep, uint64_t stride) {
    // Keeps the subtraction below from wrapping and a short file row from running into the next
    // one. When the file row is the shorter, the rest of the destination row is left as it was.
    keep = std::min(keep, fileRow);
    for (uint32_t row = 0; row < rows; ++row) {
        if (RwStreamRead(stream, into + row * stride, uint32_t(keep)) != keep || !Skip(stream, fileRow - keep))
            return false;
    }
    return true;
}

// The face goes in the high four bits and the low four are kept, so face 3 of a cube marked 1
// gives 0x31. ReadLevel and LevelIsTransparent take no face argument, so it must be set before
// they lock.
void SetFace(RwRaster* raster, uint32_t face) {
    RwD3D9RasterExt* ext = RwD3D9RasterGetExt(raster);
    ext->cube = uint8_t((ext->cube & 0x0F) | (face << 4));
}

// Compressed formats get 565 only as a provisional code; Finish writes the final one once the
// blocks have been read.
uint32_t RasterCode(D3DFORMAT format) {
    return DDSIsDxt(format) ? rwRASTERFORMAT565 : RwD3D9FormatInfoOf(format).code;
}

// A texture raster without storage, then its managed device texture.
RwRaster* CreateDeviceTexture(const DDSFile& file) {
    const bool dxt = DDSIsDxt(file.format);
    uint32_t flags = rwRASTERTYPETEXTURE | rwRASTERDONTALLOCATE | (file.wantsMips ? rwRASTERFORMATMIPMAP : 0);
    // An uncompressed cube map receives its pixel format code only here, since Finish sets nothing
    // but its alpha. FourCC textures have theirs replaced there.
    if (file.cube)
        flags |= RasterCode(file.format);
    const int32_t depth = dxt ? 16 : RwD3D9FormatInfoOf(file.format).depth;
    RwRaster* raster = RwRasterCreate(int32_t(file.width), int32_t(file.height), depth, int32_t(flags));
    IDirect3DDevice9* device = RwD3D9GetDevice();
    if (!raster)
        return nullptr;
    if (!device) {
        RwRasterDestroy(raster);
        return nullptr;
    }
    // Must not be 0, which Direct3D takes as a request for the full mip chain.
    UINT levels = file.hasMipCount ? file.levels : 1;
    RwD3D9RasterExt* ext = RwD3D9RasterGetExt(raster);
    HRESULT result;
    if (file.cube) {
        // A device that cannot filter between mip levels of a cube map gets the top level alone.
        // The file may still hold more, and ReadLevel then reads past them.
        const DWORD filters = RwD3D9GetCaps()->CubeTextureFilterCaps;
        if (!(filters & (D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR)))
            levels = 1;
        IDirect3DCubeTexture9* cube = nullptr;
        result = device->CreateCubeTexture(file.width, levels, 0, file.format, D3DPOOL_MANAGED, &cube, nullptr);
        ext->texture = cube;
        // A non-zero low half marks the raster as a cube map, and the zero high half selects face
        // 0.
        ext->cube = 1;
    } else {
        IDirect3DTexture9* texture = nullptr;
        result = device->CreateTexture(file.width, file.height, levels, 0, file.format, D3DPOOL_MANAGED, &texture,
                                       nullptr);
        ext->texture = texture;
    }
    if (FAILED(result) || !ext->texture) {
        // Cleared first, so the raster is destroyed without a texture attached.
        ext->texture = nullptr;
        RwRasterDestroy(raster);
        return nullptr;
    }
    // The flag was needed only to create the raster empty. It is dropped once the texture is
    // attached and the raster has storage.
    raster->privateFlags &= uint8_t(~rwRASTERDONTALLOCATE);
    ext->d3dFormat = file.format;
    // The high four bits of automipmap mark block-compressed data, which RwD3D9RasterIsCompressed
    // tests; the low bits are kept.
    if (dxt)
        ext->automipmap |= 0x10;
    return raster;
}

bool ReadPalette(RwStream* stream, RwRaster* raster) {
    uint8_t* palette = RwRasterLockPalette(raster, rwRASTERLOCKWRITE);
    if (!palette)
        return false;
    // The result is held until after the unlock, so a short read does not leave the palette
    // locked.
    const bool read = RwStreamRead(stream, palette, DDSPaletteBytes) == DDSPaletteBytes;
    RwRasterUnlockPalette(raster);
    return read;
}

RwRaster* CreateRaster(RwStream* stream, const DDSFile& file) {
    // These textures are made directly at the file's exact size. The remaining formats go through
    // the driver's own creation, which is why LoadsDirect checks their size against the clamp
    // first.
    if (IsFourCC(file) || file.cube)
        return CreateDeviceTexture(file);
    const uint32_t flags = rwRASTERTYPETEXTURE | (file.wantsMips ? rwRASTERFORMATMIPMAP : 0);
    RwRaster* raster = RwD3D9RasterCreateWithFormat(int32_t(file.width), int32_t(file.height), file.format, flags);
    // The palette lies before the first level in the file, so it has to be read before ReadLevels
    // starts.
    if (raster && file.format == D3DFMT_P8 && !ReadPalette(stream, raster)) {
        RwRasterDestroy(raster);
        return nullptr;
    }
    return raster;
}

// One level into the locked device level, or skipped when the raster has no such level.
bool ReadLevel(RwStream* stream, RwRaster* raster, const DDSFile& file, uint32_t level, uint32_t rasterLevels) {
    // For block-compressed formats a row is a row of 4x4 blocks, so this count is smaller than the
    // height in texels.
    const uint32_t rows = DDSRowCount(file.format, DDSLevelSize(file.height, level));
    uint64_t fileRow = FileRowBytes(file, level);
    // A level the raster lacks must still be passed over, because the next face of a cube map
    // starts after it. Without a known row length that distance cannot be worked out, so the read
    // fails.
    if (level >= rasterLevels)
        return fileRow > 0 && Skip(stream, fileRow * rows);
    uint8_t* pixels = RwRasterLock(raster, uint8_t(level), rwRASTERLOCKWRITE);
    if (!pixels)
        return false;
    const uint64_t stride = uint64_t(raster->stride);
    // A format without a known layout is read in the device's own.
    if (fileRow == 0)
        fileRow = stride;
    // The stride is passed as the bytes to keep, and ReadRows lowers it to the file's row. With a
    // stride of 16, file rows of 12 are read whole, while file rows of 20 give 16 bytes and skip
    // 4.
    const bool read = ReadRows(stream, pixels, rows, fileRow, stride, stride);
    RwRasterUnlock(raster);
    return read;
}

bool ReadLevels(RwStream* stream, RwRaster* raster, const DDSFile& file) {
    const int32_t counted = RwRasterGetNumLevels(raster);
    if (counted < 1)
        return false;
    // The unlocks must leave the lower levels as read.
    const uint8_t automip = uint8_t(rwRASTERFORMATAUTOMIPMAP >> 8);
    const uint8_t hadAutomip = raster->format & automip;
    raster->format &= uint8_t(~automip);
    bool read = true;
    if (file.cube) {
        for (uint32_t face = 0; face < CubeFaces && read; ++face) {
            // The face bits run from 0x400 for face 0 to 0x8000 for face 5. A face whose bit is
            // clear has no data in the file, so reading it would take the bytes of the next one.
            if (!(file.header.caps2 & (0x400u << face)))
                continue;
            SetFace(raster, face);
            for (uint32_t level = 0; level < file.levels && read; ++level)
                read = ReadLevel(stream, raster, file, level, uint32_t(counted));
        }
        // Later locks expect the selection to be back at the first face.
        SetFace(raster, 0);
    } else {
        for (uint32_t level = 0; level < file.levels && read; ++level)
            read = ReadLevel(stream, raster, file, level, uint32_t(counted));
    }
    raster->format |= hadAutomip;
    return read;
}

bool LevelIsTransparent(RwRaster* raster, uint32_t level) {
    // A level that cannot be locked counts as opaque; it does not make the load fail.
    const uint8_t* pixels = RwRasterLock(raster, uint8_t(level), rwRASTERLOCKREAD);
    if (!pixels)
        return false;
    // These fields are used as the size of the locked level, so they are read between the lock and
    // the unlock.
    const uint32_t width = uint32_t(raster->width);
    const uint32_t height = uint32_t(raster->height);
    bool transparent = false;
    // Each DXT1 block covers 4x4 texels in 8 bytes, and the stride spans one row of blocks. A
    // level 6 texels wide has two blocks per row, and the second is tested with a remaining width
    // of 2.
    for (uint32_t by = 0; by * 4 < height && !transparent; ++by)
        for (uint32_t bx = 0; bx * 4 < width && !transparent; ++bx)
            transparent = DDSDxt1BlockIsTransparent(pixels + by * uint32_t(raster->stride) + bx * 8,
                                                    width - bx * 4, height - by * 4);
    RwRasterUnlock(raster);
    return transparent;
}

bool HasTransparentTexel(RwRaster* raster, const DDSFile& file) {
    const int32_t levels = RwRasterGetNumLevels(raster);
    const uint32_t faces = file.cube ? CubeFaces : 1;
    bool transparent = false;
    // The search ends at the first transparent block, on whichever face or level it lies, and then
    // selects face 0 again.
    for (uint32_t face = 0; face < faces && !transparent; ++face) {
        if (file.cube)
            SetFace(raster, face);
        for (int32_t level = 0; level < levels && !transparent; ++level)
            transparent = LevelIsTransparent(raster, uint32_t(level));
    }
    if (file.cube)
        SetFace(raster, 0);
    return transparent;
}

void SetRasterFormat(RwRaster* raster, uint32_t code, int32_t depth) {
    // Replaces only the pixel format bits, so the mip bits set at creation survive.
    raster->format = uint8_t((raster->format & ~(rwRASTERFORMATPIXELFORMATMASK >> 8)) | (code >> 8));
    raster->depth = depth;
}

// Has to follow ReadLevels, because the alpha of a DXT1 raster is found by looking at the blocks
// just read.
void Finish(RwRaster* raster, const DDSFile& file) {
    RwD3D9RasterExt* ext = RwD3D9RasterGetExt(raster);
    if (file.format == D3DFMT_DXT1) {
        ext->alpha = HasTransparentTexel(raster, file) ? 1 : 0;
        SetRasterFormat(raster, ext->alpha ? rwRASTERFORMAT1555 : rwRASTERFORMAT565, 16);
    } else if (DDSIsDxt(file.format)) {
        // The other compressed formats are taken to have alpha without a look at their blocks.
        ext->alpha = 1;
        SetRasterFormat(raster, rwRASTERFORMAT4444, 16);
    } else if (IsFourCC(file)) {
        const RwD3D9FormatInfo info = RwD3D9FormatInfoOf(file.format);
        ext->alpha = 1;
        SetRasterFormat(raster, info.code, info.depth);
    } else {
        // Either the alpha flag or a non-zero alpha mask is enough.
        ext->alpha = (file.header.pixelFlags & DDSPixelAlpha) || file.header.alphaMask ? 1 : 0;
    }
}

RwRaster* ReadDirect(RwStream* stream, const DDSFile& file) {
    RwRaster* raster = CreateRaster(stream, file);
    if (!raster)
        return nullptr;
    if (!ReadLevels(stream, raster, file)) {
        RwRasterDestroy(raster);
        return nullptr;
    }
    Finish(raster, file);
    return raster;
}

// False sends the file to ReadDecoded. A cube map answers true at once because its own test is
// CubeIsLoadable.
bool LoadsDirect(const DDSFile& file) {
    if (file.cube)
        return true;
    // These two formats are accepted without asking the device.
    const bool assumed = file.format == D3DFMT_R5G6B5 || file.format == D3DFMT_A1R5G5B5;
    if (!assumed && !RwD3D9CheckTextureFormat(file.format))
        return false;
    if (IsFourCC(file))
        return true;
    int32_t width = int32_t(file.width);
    int32_t height = int32_t(file.height);
    RwD3D9ClampTextureSize(&width, &height, rwRASTERTYPETEXTURE | (file.wantsMips ? rwRASTERFORMATMIPMAP : 0));
    // The rows are copied one for one, so the raster must keep the file's size. If the clamp
    // turned a width of 100 into 64, the file would be decoded and resampled instead.
    return uint32_t(width) == file.width && uint32_t(height) == file.height;
}

// Cube maps have no decoded path to fall back on, so false here makes the whole load fail.
bool CubeIsLoadable(const DDSFile& file) {
    if (!RwD3D9CheckCubeTextureFormat(file.format))
        return false;
    if (IsFourCC(file))
        return true;
    int32_t width = int32_t(file.width);
    int32_t height = int32_t(file.height);
    RwD3D9ClampTextureSize(&width, &height, rwRASTERTYPETEXTURE | (file.wantsMips ? rwRASTERFORMATMIPMAP : 0));
    return uint32_t(width) == file.width && uint32_t(height) == file.height;
}

// The raster format for a decoded image.
uint32_t DecodedFormat(const DDSFile& file, const RwImage* image, bool transparent) {
    switch (file.format) {
    case D3DFMT_DXT1:
        return transparent ? rwRASTERFORMAT1555 : rwRASTERFORMAT565;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        // Four bits of alpha are preferred; a device without that format gets one bit.
        return RwD3D9CheckTextureFormat(D3DFMT_A4R4G4B4) ? rwRASTERFORMAT4444 : rwRASTERFORMAT1555;
    case D3DFMT_R5G6B5:
    case D3DFMT_R3G3B2:
        return rwRASTERFORMAT565;
    case D3DFMT_A1R5G5B5:
        return rwRASTERFORMAT1555;
    case D3DFMT_A8R3G3B2:
        return rwRASTERFORMAT4444;
    case D3DFMT_L16:
        // Without L8 support this leaves the switch, and the driver chooses from the image as it
        // does for the formats not listed.
        if (RwD3D9CheckTextureFormat(D3DFMT_L8))
            return rwRASTERFORMATL8;
        break;
    default:
        break;
    }
    return RwD3D9SelectRasterFormat(rwRASTERTYPETEXTURE, RwD3D9SelectRasterFormatForImage(image));
}

// The largest level (and the palette of P8) packed into rows of DDSRowBytes.
bool ReadLargestLevel(RwStream* stream, const DDSFile& file, std::vector<uint8_t>& palette,
                      std::vector<uint8_t>& data) {
    if (file.format == D3DFMT_P8) {
        palette.resize(DDSPaletteBytes);
        if (RwStreamRead(stream, palette.data(), DDSPaletteBytes) != DDSPaletteBytes)
            return false;
    }
    const uint64_t packed = DDSRowBytes(file.format, file.width);
    const uint32_t rows = DDSRowCount(file.format, file.height);
    data.resize(size_t(packed * rows));
    // Any padding the header's pitch adds is skipped here, so the decoder sees tightly packed
    // rows.
    return packed == 0 || ReadRows(stream, data.data(), rows, FileRowBytes(file, 0), packed, packed);
}

RwRaster* RasterFromImage(RwImage* image, uint32_t format, const DDSFile& file) {
    // Only the largest level was read, so the lower ones have to be generated, and only when the
    // file gave a mip count.
    const uint32_t mips = file.hasMipCount ? rwRASTERFORMATMIPMAP | rwRASTERFORMATAUTOMIPMAP : 0;
    RwRaster* raster = RwRasterCreate(image->width, image->height, 0, int32_t(rwRASTERTYPETEXTURE | format | mips));
    if (!raster)
        return nullptr;
    RwImage* sized = image;
    // The driver may have given the raster another size than the one asked for, and the image must
    // match it before it is copied in.
    if (raster->width != image->width || raster->height != image->height)
        sized = RwImageCreateResample(image, raster->width, raster->height);
    const bool set = sized && RwRasterSetFromImage(raster, sized);
    // Only the resampled copy is freed here. The image passed in still belongs to ReadDecoded,
    // which destroys it.
    if (sized && sized != image)
        RwImageDestroy(sized);
    if (!set) {
        RwRasterDestroy(raster);
        return nullptr;
    }
    return raster;
}

RwRaster* ReadDecoded(RwStream* stream, const DDSFile& file) {
    std::vector<uint8_t> palette;
    std::vector<uint8_t> data;
    if (!ReadLargestLevel(stream, file, palette, data))
        return nullptr;
    RwImage* image = RwImageCreate(int32_t(file.width), int32_t(file.height), 32);
    if (!image)
        return nullptr;
    if (!RwImageAllocatePixels(image)) {
        RwImageDestroy(image);
        return nullptr;
    }
    // Any pixel the decoder does not write stays zero.
    std::fill(image->pixels, image->pixels + size_t(image->stride) * size_t(image->height), uint8_t(0));
    // The answer affects only DXT1, where DecodedFormat uses it to choose between 1555 and 565.
    const bool transparent = DDSDecodeLevel(file.format, data.data(), DDSRowBytes(file.format, file.width),
                                            palette.empty() ? nullptr : palette.data(), image);
    RwRaster* raster = RasterFromImage(image, DecodedFormat(file, image, transparent), file);
    RwImageDestroy(image);
    return raster;
}

}  // namespace

RwRaster* DDSRasterStreamRead(RwStream* stream) {
    DDSHeader header;
    DDSFile file;
    // The order matters: the header is used only once read, and the DDSFile only once Describe has
    // filled it. The size test covers one level of one face, so a file cut short further on is
    // caught by the reads themselves.
    if (!stream || !DDSReadHeader(stream, &header) || !Describe(header, &file) ||
        LargestLevelBytes(file) > RwStreamBytesLeft(stream))
        return nullptr;
    if (file.cube)
        return CubeIsLoadable(file) ? ReadDirect(stream, file) : nullptr;
    if (LoadsDirect(file))
        return ReadDirect(stream, file);
    return ReadDecoded(stream, file);
}

RwBool RwD3D9RasterIsCompressed(RwRaster* raster) {
    // A null raster answers 0.
    return raster && (RwD3D9RasterGetExt(raster)->automipmap & 0xF0) ? 1 : 0;
}
