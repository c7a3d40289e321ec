/*
 * Measures, writes and reads a texture as one struct chunk: names and filter settings, a 16-byte
 * raster record, an optional palette, then each stored level as a byte count and its bytes, face
 * by face for a cube. Writing takes the chunk length from the size function, so both must agree on
 * levels, pitches and faces. Reading goes through a ChunkReader that keeps to the chunk's length;
 * it checks the record, creates a raster from it, compares the two, and only then fills palette
 * and levels. The current cube face lives in the raster's extension and is set before the levels
 * are locked.
 */
#include "render/core/d3d9/RwD3D9NativeTexture.h"

#include "render/core/RwChunk.h"
#include "render/core/RwRaster.h"
#include "render/core/RwStream.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9NativeRaster.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/core/d3d9/RwD3D9RasterExt.h"

#include <algorithm>
#include <cstring>

using namespace D3D9;

namespace {

constexpr uint32_t PlatformId = 9;
// Platform number (4) and filter word (4), then two names of 32 bytes each at offsets 8 and 40: 72
// in all.
constexpr uint32_t NamesSize = 72;
constexpr uint32_t RecordSize = 16;
constexpr uint32_t WritePiece = 1024;
constexpr uint32_t SmallPaletteBytes = 128;
constexpr uint32_t LargePaletteBytes = 1024;
constexpr uint32_t CubeFaces = 6;

constexpr uint8_t FlagAlpha = 0x01;
constexpr uint8_t FlagCube = 0x02;
constexpr uint8_t FlagDeviceMips = 0x04;
constexpr uint8_t FlagCompressed = 0x08;
// The four flags together, 1 + 2 + 4 + 8 = 15. RecordIsSane refuses a record with other bits, so a
// new flag must be added here too.
constexpr uint8_t FlagsKnown = 0x0F;

// The 16 bytes after the names.
struct RasterRecord {
    // Raster format flags in bits 8 to 15; a record with other bits set is refused.
    uint32_t format;
    D3DFORMAT d3dFormat;
    uint32_t width;
    uint32_t height;
    uint8_t depth;
    uint8_t levels;
    uint8_t type;
    uint8_t flags;
};

// Stores the low byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void Put32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

// Bits above the sixteenth are dropped, so a dimension must not exceed 65535.
void Put16(uint8_t* at, uint32_t value) {
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}

// The bytes are widened to unsigned before shifting; a top byte of 0x80 or more would otherwise
// shift into an int's sign bit.
uint32_t Get32(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

uint32_t Get16(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8;
}

bool IsDxt(D3DFORMAT format) {
    return format >= D3DFMT_DXT1 && format <= D3DFMT_DXT5;
}

uint32_t PaletteBytes(uint32_t format) {
    if (format & rwRASTERFORMATPAL4)
        return SmallPaletteBytes;
    return (format & rwRASTERFORMATPAL8) ? LargePaletteBytes : 0;
}

// The low nibble of the cube field tells whether the raster is a cube, the high nibble which face
// is current.
bool IsCube(RwRaster* raster) {
    return RwD3D9RasterGetExt(raster)->cube & 0x0F;
}

bool DeviceMakesMips(RwRaster* raster) {
    return RwD3D9RasterGetExt(raster)->automipmap & 0x0F;
}

// Replaces the high nibble only, so the raster stays marked as a cube.
void SetFace(RwRaster* raster, uint32_t face) {
    RwD3D9RasterExt* ext = RwD3D9RasterGetExt(raster);
    ext->cube = uint8_t((ext->cube & 0x0F) | (face << 4));
}

// Levels with bytes in the chunk: level 0 alone when the device makes the others.
uint32_t StoredLevels(RwRaster* raster) {
    if (DeviceMakesMips(raster))
        return 1;
    // Cube and flat textures share this base interface, so the count needs no case split. A raster
    // without a texture stores no levels.
    auto* texture = static_cast<IDirect3DBaseTexture9*>(RwD3D9RasterGetExt(raster)->texture);
    return texture ? texture->GetLevelCount() : 0;
}

// The level's height on the device (face 0 of a cube); 0 without one.
uint32_t LevelHeight(RwRaster* raster, uint32_t level) {
    RwD3D9RasterExt* ext = RwD3D9RasterGetExt(raster);
    if (!ext->texture)
        return 0;
    D3DSURFACE_DESC desc{};
    // The extension's pointer is untyped, so the cube nibble decides which interface it is cast
    // to.
    const HRESULT result = (ext->cube & 0x0F)
                               ? static_cast<IDirect3DCubeTexture9*>(ext->texture)->GetLevelDesc(level, &desc)
                               : static_cast<IDirect3DTexture9*>(ext->texture)->GetLevelDesc(level, &desc);
    return SUCCEEDED(result) ? desc.Height : 0;
}

// A level's bytes: pitch × rows, a row of blocks being 4 pixel rows in a block-compressed format.
uint32_t LevelBytes(RwRaster* raster, uint32_t level, uint32_t pitch) {
    const uint32_t height = LevelHeight(raster, level);
    // Rounded up, since a partial block still takes a full row: 64 pixel rows make 16 block rows,
    // and a level 2 pixels high makes (2 + 3) / 4 = 1.
    const uint32_t rows = IsDxt(RwD3D9RasterGetExt(raster)->d3dFormat) ? (height + 3) / 4 : height;
    return pitch * rows;
}

// The level's pitch from a read-only lock of its surface (face 0 of a cube);
// surfaces the device cannot lock (render targets) are read through the driver's lock.
uint32_t LevelPitch(RwRaster* raster, uint32_t level) {
    RwD3D9RasterExt* ext = RwD3D9RasterGetExt(raster);
    IDirect3DSurface9* surface = nullptr;
    if (ext->cube & 0x0F)
        static_cast<IDirect3DCubeTexture9*>(ext->texture)->GetCubeMapSurface(D3DCUBEMAP_FACE_POSITIVE_X, level,
                                                                             &surface);
    else
        static_cast<IDirect3DTexture9*>(ext->texture)->GetSurfaceLevel(level, &surface);
    uint32_t pitch = 0;
    if (surface) {
        D3DLOCKED_RECT locked{};
        // Without the no-dirty flag, merely measuring a managed texture could mark it changed and
        // cause another upload.
        if (SUCCEEDED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY | D3DLOCK_NO_DIRTY_UPDATE))) {
            pitch = uint32_t(locked.Pitch);
            surface->UnlockRect();
            surface->Release();
            return pitch;
        }
        // Fetching the surface added a reference, which has to be given back on the failing path
        // as well.
        surface->Release();
    }
    if (RwRasterLock(raster, uint8_t(level), rwRASTERLOCKREAD)) {
        pitch = uint32_t(raster->stride);
        RwRasterUnlock(raster);
    }
    return pitch;
}

// Reads of a chunk's data, never past its end.
class ChunkReader {
public:
    // The length is the chunk's remaining byte budget and has to match the stream's position at
    // the start of the chunk data.
    ChunkReader(RwStream* stream, uint32_t length) : m_stream(stream), m_left(length) {}

    bool Read(void* buffer, uint32_t length) {
        // A request larger than what is left fails as a whole and consumes nothing. Comparing
        // before subtracting also keeps the unsigned budget from wrapping round.
        if (length > m_left)
            return false;
        m_left -= length;
        return RwStreamRead(m_stream, buffer, length) == length;
    }

    bool Read32(uint32_t* value) {
        uint8_t bytes[4];
        if (!Read(bytes, 4))
            return false;
        *value = Get32(bytes);
        return true;
    }

private:
    RwStream* m_stream;
    uint32_t m_left;
};

// Offsets must mirror those of WriteRecord. Nothing is judged here; RecordIsSane does that.
RasterRecord ParseRecord(const uint8_t* at) {
    RasterRecord record;
    record.format = Get32(at);
    record.d3dFormat = D3DFORMAT(Get32(at + 4));
    record.width = Get16(at + 8);
    record.height = Get16(at + 10);
    record.depth = at[12];
    record.levels = at[13];
    record.type = at[14];
    record.flags = at[15];
    return record;
}

// Counts halvings of the longer side down to 1, plus the top level: 256x64 gives 8 + 1 = 9, and
// 100x30 goes 50, 25, 12, 6, 3, 1 and gives 7.
uint32_t FullLevelCount(uint32_t width, uint32_t height) {
    uint32_t size = std::max(width, height);
    uint32_t levels = 1;
    for (; size > 1; size >>= 1)
        ++levels;
    return levels;
}

// What the device could hold at all: a texture type, a size within the device's
// limits with no more levels than it allows, known flags, a square cube.
bool RecordIsSane(const RasterRecord& record) {
    // The limits come from the device, so without one no record passes.
    const D3DCAPS9* caps = RwD3D9GetCaps();
    if (!caps || !RwD3D9GetDevice())
        return false;
    const bool textureType = record.type == rwRASTERTYPENORMAL || record.type == rwRASTERTYPETEXTURE ||
                             record.type == rwRASTERTYPECAMERATEXTURE;
    const bool cube = record.flags & FlagCube;
    // Compressed and cube textures are made managed, which a camera texture (a render target) cannot be.
    const bool managedKind = record.flags & (FlagCube | FlagCompressed);
    // These checks run before anything is created, so width, height and level count are already
    // bounded when they reach the raster and texture calls.
    return textureType && !(managedKind && record.type == rwRASTERTYPECAMERATEXTURE) && (record.flags & ~FlagsKnown) == 0 && (record.format & ~0xFF00u) == 0 &&
           record.width > 0 && record.height > 0 && record.width <= caps->MaxTextureWidth &&
           record.height <= caps->MaxTextureHeight && record.levels > 0 &&
           record.levels <= FullLevelCount(record.width, record.height) && (!cube || record.width == record.height);
}

// The device object of a raster made without storage: a managed texture or cube texture.
bool MakeManagedTexture(RwRaster* raster, const RasterRecord& record, UINT levels) {
    // On failure the extension's texture stays unset and the caller destroys the raster. The cube
    // and mip nibbles may already have been changed by then.
    RwD3D9RasterExt* ext = RwD3D9RasterGetExt(raster);
    IDirect3DDevice9* device = RwD3D9GetDevice();
    // Both flags are needed: the mipmap flag alone means the levels come from the chunk.
    const bool wantsDeviceMips =
        (record.format & (rwRASTERFORMATMIPMAP | rwRASTERFORMATAUTOMIPMAP)) ==
        (rwRASTERFORMATMIPMAP | rwRASTERFORMATAUTOMIPMAP);
    if (record.flags & FlagCube) {
        const DWORD filters = RwD3D9GetCaps()->CubeTextureFilterCaps;
        // A device that cannot filter between cube mip levels gets single-level cubes only.
        if (!(filters & (D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR)) && levels > 1)
            return false;
        ext->cube = 1;
        if (wantsDeviceMips && RwD3D9CheckAutoMipCubeFormat(record.d3dFormat))
            ext->automipmap = uint8_t((ext->automipmap & 0xF0) | 1);
        const DWORD usage = (ext->automipmap & 0x0F) ? DWORD(D3DUSAGE_AUTOGENMIPMAP) : 0;
        IDirect3DCubeTexture9* cube = nullptr;
        if (FAILED(device->CreateCubeTexture(record.width, levels, usage, record.d3dFormat, D3DPOOL_MANAGED, &cube,
                                             nullptr)))
            return false;
        ext->texture = cube;
    } else {
        if (wantsDeviceMips && RwD3D9CheckAutoMipFormat(record.d3dFormat))
            ext->automipmap = uint8_t((ext->automipmap & 0xF0) | 1);
        const DWORD usage = (ext->automipmap & 0x0F) ? DWORD(D3DUSAGE_AUTOGENMIPMAP) : 0;
        IDirect3DTexture9* texture = nullptr;
        if (FAILED(device->CreateTexture(record.width, record.height, levels, usage, record.d3dFormat,
                                         D3DPOOL_MANAGED, &texture, nullptr)))
            return false;
        ext->texture = texture;
    }
    // The raster now has storage, so the mark it was created with no longer holds.
    raster->privateFlags &= uint8_t(~rwRASTERDONTALLOCATE);
    ext->d3dFormat = record.d3dFormat;
    return true;
}

// Block-compressed and cube textures: a record without storage, then the device object.
RwRaster* MakeTextureOfDeviceFormat(const RasterRecord& record, UINT levels) {
    // The flag and the format must agree; a record flagged compressed with a format outside DXT1
    // to DXT5 is refused.
    const bool compressed = record.flags & FlagCompressed;
    if (compressed && (!IsDxt(record.d3dFormat) || !RwD3D9CheckTextureFormat(record.d3dFormat)))
        return nullptr;
    if ((record.flags & FlagCube) && !RwD3D9CheckCubeTextureFormat(record.d3dFormat))
        return nullptr;
    // Created without storage because the texture is made separately, with the record's exact
    // device format and level count.
    RwRaster* raster = RwRasterCreate(int32_t(record.width), int32_t(record.height), record.depth,
                                      int32_t(record.type | rwRASTERDONTALLOCATE | record.format));
    if (!raster)
        return nullptr;
    if (!MakeManagedTexture(raster, record, levels)) {
        RwRasterDestroy(raster);
        return nullptr;
    }
    RwD3D9RasterExt* ext = RwD3D9RasterGetExt(raster);
    // Taken from the record and not derived from the format, so the written alpha flag survives a
    // round trip, also for DXT1.
    ext->alpha = (record.flags & FlagAlpha) ? 1 : 0;
    // WriteRecord turns this nibble back into the compressed flag.
    if (compressed)
        ext->automipmap |= 0x10;
    return raster;
}

RwRaster* MakeRaster(const RasterRecord& record) {
    // Without the mipmap flag one level is made, whatever count the record gives.
    const UINT levels = (record.format & rwRASTERFORMATMIPMAP) ? record.levels : 1;
    // Three routes: compressed and cube textures get their device object here, records without a
    // pixel code or palette flag are made from the device format alone, and the rest go through
    // the ordinary raster creation.
    if (record.flags & (FlagCompressed | FlagCube))
        return MakeTextureOfDeviceFormat(record, levels);
    const uint32_t mips = rwRASTERFORMATMIPMAP | rwRASTERFORMATAUTOMIPMAP;
    if ((record.format & ~mips) == 0)
        return RwD3D9RasterCreateWithFormat(int32_t(record.width), int32_t(record.height), record.d3dFormat,
                                            (record.format & mips) | record.type);
    // A 4-bit palette is asked for without its pixel code, as the driver completes it when it makes one.
    const uint32_t asked =
        (record.format & rwRASTERFORMATPAL4) ? record.format & ~rwRASTERFORMATPIXELFORMATMASK : record.format;
    RwRaster* raster = RwRasterCreate(int32_t(record.width), int32_t(record.height), record.depth,
                                      int32_t(record.type | asked));
    if (raster)
        RwD3D9RasterGetExt(raster)->automipmap &= 0x0F;
    return raster;
}

// The raster may come out different from what was asked, and bytes laid out for another format or
// size would then be misread. A record that relies on device-made mips also needs a raster that
// has them, since its lower levels are not in the chunk.
bool MatchesRecord(RwRaster* raster, const RasterRecord& record) {
    const RwD3D9RasterExt* ext = RwD3D9RasterGetExt(raster);
    if ((record.flags & FlagDeviceMips) && !(ext->automipmap & 0x0F))
        return false;
    return record.format == uint32_t(RwRasterGetFormat(raster)) && record.d3dFormat == ext->d3dFormat &&
           record.width == uint32_t(raster->width) && record.height == uint32_t(raster->height) &&
           bool(record.flags & FlagCube) == bool(ext->cube & 0x0F) && ext->texture != nullptr;
}

// The byte count comes from the raster's format, which MatchesRecord has already found equal to
// the record's. Without a palette nothing is consumed.
bool ReadPalette(ChunkReader& in, RwRaster* raster) {
    const uint32_t bytes = PaletteBytes(uint32_t(RwRasterGetFormat(raster)));
    if (!bytes)
        return true;
    uint8_t* palette = RwRasterLockPalette(raster, rwRASTERLOCKWRITE);
    if (!palette)
        return false;
    // The result is kept until after the unlock, so a short read does not leave the palette
    // locked.
    const bool read = in.Read(palette, bytes);
    RwRasterUnlockPalette(raster);
    return read;
}

// One level's byte count and bytes into a write lock; no more than the locked level holds.
bool ReadLevel(ChunkReader& in, RwRaster* raster, uint32_t level) {
    uint8_t* pixels = RwRasterLock(raster, uint8_t(level), rwRASTERLOCKWRITE);
    if (!pixels)
        return false;
    uint32_t count = 0;
    // The order matters: the count is read, then bounded, then used. With a stride of 256 and 64
    // uncompressed rows the bound is 16384, so 16385 is refused before a byte is written. A
    // smaller count is accepted and leaves the rest of the level untouched.
    const bool read = in.Read32(&count) && count <= LevelBytes(raster, level, uint32_t(raster->stride)) &&
                      in.Read(pixels, count);
    RwRasterUnlock(raster);
    return read;
}

bool ReadLevels(ChunkReader& in, RwRaster* raster, uint32_t storedLevels) {
    const uint32_t faces = IsCube(raster) ? CubeFaces : 1;
    // Without the automatic-mip flag the unlocks leave the lower levels as read.
    const uint8_t automip = uint8_t(rwRASTERFORMATAUTOMIPMAP >> 8);
    // Remembered so that the flag comes back after the loop, whether or not the reads succeeded.
    const uint8_t hadAutomip = raster->format & automip;
    raster->format &= uint8_t(~automip);
    bool read = true;
    // Faces outside, levels inside, largest level first: the order in which the writer stores
    // them.
    for (uint32_t face = 0; face < faces && read; ++face) {
        SetFace(raster, face);
        for (uint32_t level = 0; level < storedLevels && read; ++level)
            read = ReadLevel(in, raster, level);
    }
    // Leaves the face nibble at 6, one past the faces 0 to 5; the writer ends its loop the same
    // way.
    if (faces == CubeFaces)
        SetFace(raster, CubeFaces);
    raster->format |= hadAutomip;
    return read;
}

void CopyName(char* destination, const uint8_t* stored) {
    // The search stops one short of the full length, so a stored name without a zero byte is cut
    // there and still gets its terminator.
    const size_t length = strnlen(reinterpret_cast<const char*>(stored), RwTextureNameLength - 1);
    std::memcpy(destination, stored, length);
    destination[length] = '\0';
}

// Holds the read lock while the count and the pixels go out, and releases it also when a write
// fails.
bool WriteLevel(RwStream* stream, RwRaster* raster, uint32_t level) {
    const uint8_t* pixels = RwRasterLock(raster, uint8_t(level), rwRASTERLOCKREAD);
    if (!pixels)
        return false;
    // Uses the locked stride, while the size function uses LevelPitch. The two must give the same
    // number, or the chunk header's length would not fit its contents.
    const uint32_t bytes = LevelBytes(raster, level, uint32_t(raster->stride));
    uint8_t count[4];
    Put32(count, bytes);
    bool written = RwStreamWrite(stream, count, 4) != nullptr;
    // A level of 2500 bytes goes out as 1024, 1024 and 452. The loop stops at the first failed
    // piece.
    for (uint32_t at = 0; at < bytes && written; at += WritePiece)
        written = RwStreamWrite(stream, pixels + at, std::min(WritePiece, bytes - at)) != nullptr;
    RwRasterUnlock(raster);
    return written;
}

// Must write exactly PaletteBytes, the amount the size function counted; a raster without a
// palette writes nothing and succeeds.
bool WritePalette(RwStream* stream, RwRaster* raster) {
    const uint32_t bytes = PaletteBytes(uint32_t(RwRasterGetFormat(raster)));
    if (!bytes)
        return true;
    const uint8_t* palette = RwRasterLockPalette(raster, rwRASTERLOCKREAD);
    if (!palette)
        return false;
    const bool written = RwStreamWrite(stream, palette, bytes) != nullptr;
    RwRasterUnlockPalette(raster);
    return written;
}

// Fills the 16 bytes that ParseRecord takes apart. The flags are gathered from the extension's
// nibbles, so they describe the texture as it is on the device.
void WriteRecord(uint8_t* at, RwRaster* raster) {
    const RwD3D9RasterExt* ext = RwD3D9RasterGetExt(raster);
    int32_t levels = RwRasterGetNumLevels(raster);
    Put32(at, uint32_t(RwRasterGetFormat(raster)));
    Put32(at + 4, uint32_t(ext->d3dFormat));
    Put16(at + 8, uint32_t(raster->width));
    Put16(at + 10, uint32_t(raster->height));
    at[12] = uint8_t(raster->depth);
    // A negative level count is stored as 0, which RecordIsSane refuses on reading.
    at[13] = uint8_t(levels < 0 ? 0 : levels);
    at[14] = raster->type;
    uint8_t flags = 0;
    if (ext->alpha)
        flags |= FlagAlpha;
    if (ext->cube & 0x0F)
        flags |= FlagCube;
    if (ext->automipmap & 0x0F)
        flags |= FlagDeviceMips;
    if (ext->automipmap & 0xF0)
        flags |= FlagCompressed;
    at[15] = flags;
}

void WriteNames(uint8_t* at, const RwTexture* texture) {
    Put32(at, PlatformId);
    Put32(at + 4, texture->filterAddressing & 0xFFFF);
    // Clearing both name fields first pads them with zeros, and because at most length - 1
    // characters are copied, it also terminates them.
    std::memset(at + 8, 0, 2 * RwTextureNameLength);
    std::memcpy(at + 8, texture->name, strnlen(texture->name, RwTextureNameLength - 1));
    std::memcpy(at + 40, texture->mask, strnlen(texture->mask, RwTextureNameLength - 1));
}

// The raster that holds the storage: a texture on a sub-raster stores its parent whole.
RwRaster* StoredRaster(const RwTexture* texture) {
    return texture->raster ? RwRasterGetTopLevel(texture->raster) : nullptr;
}

}  // namespace

// The result includes the chunk header, which the writer subtracts again. A texture without a
// raster measures as header and names alone.
RwBool RwD3D9NativeTextureGetSize(void* sizeArgument, void* textureArgument, int32_t) {
    auto* size = static_cast<uint32_t*>(sizeArgument);
    RwRaster* raster = StoredRaster(static_cast<RwTexture*>(textureArgument));
    if (!raster) {
        *size = RwChunkHeaderSize + NamesSize;
        return 1;
    }
    uint32_t total = RwChunkHeaderSize + NamesSize + RecordSize + PaletteBytes(uint32_t(RwRasterGetFormat(raster)));
    uint32_t levelBytes = 0;
    if (RwD3D9RasterGetExt(raster)->texture) {
        // Counts down with the test before the decrement, so zero levels end the unsigned loop at
        // once. Each level costs 4 bytes for its count on top of its pixels.
        for (uint32_t level = StoredLevels(raster); level-- > 0;)
            levelBytes += 4 + LevelBytes(raster, level, LevelPitch(raster, level));
    }
    // Faces are equally large, so face 0 is measured and multiplied: levels of 64, 16 and 4 bytes
    // take 84 + 12 = 96 per face and 576 for a cube.
    total += IsCube(raster) ? CubeFaces * levelBytes : levelBytes;
    *size = total;
    return 1;
}

RwBool RwD3D9NativeTextureWrite(void* streamArgument, void* textureArgument, int32_t) {
    auto* stream = static_cast<RwStream*>(streamArgument);
    auto* texture = static_cast<RwTexture*>(textureArgument);
    uint32_t size = 0;
    // Measured first because the header carries the length and precedes the data.
    RwD3D9NativeTextureGetSize(&size, texture, 0);
    if (!RwStreamWriteChunkHeader(stream, RwChunkStruct, size - RwChunkHeaderSize, RwLibraryVersion,
                                  RwLibraryBuild))
        return 0;
    uint8_t head[NamesSize + RecordSize];
    WriteNames(head, texture);
    if (!RwStreamWrite(stream, head, NamesSize))
        return 0;
    RwRaster* raster = StoredRaster(texture);
    // Names alone form the whole chunk here, matching the size measured above.
    if (!raster)
        return 1;
    WriteRecord(head + NamesSize, raster);
    if (!RwStreamWrite(stream, head + NamesSize, RecordSize) || !WritePalette(stream, raster))
        return 0;
    const uint32_t faces = IsCube(raster) ? CubeFaces : 1;
    const uint32_t levels = StoredLevels(raster);
    for (uint32_t face = 0; face < faces; ++face) {
        // The face has to be selected before WriteLevel locks, as the lock call itself names only
        // the level.
        SetFace(raster, face);
        for (uint32_t level = 0; level < levels; ++level)
            if (!WriteLevel(stream, raster, level))
                return 0;
    }
    if (faces == CubeFaces)
        SetFace(raster, CubeFaces);
    return 1;
}

// The result is stored only at the very end, so a failed read leaves the caller's pointer as it
// was.
RwBool RwD3D9NativeTextureRead(void* streamArgument, void* resultArgument, int32_t) {
    auto* stream = static_cast<RwStream*>(streamArgument);
    auto** result = static_cast<RwTexture**>(resultArgument);
    uint32_t length = 0;
    uint32_t version = 0;
    if (!RwStreamFindChunk(stream, RwChunkStruct, &length, &version) || !RwChunkVersionReadable(version))
        return 0;
    ChunkReader in(stream, length);
    uint8_t head[NamesSize + RecordSize];
    // The platform number is tested before the record is read, because the record's layout belongs
    // to this platform alone.
    if (!in.Read(head, NamesSize) || Get32(head) != PlatformId || !in.Read(head + NamesSize, RecordSize))
        return 0;
    const RasterRecord record = ParseRecord(head + NamesSize);
    if (!RecordIsSane(record))
        return 0;
    RwRaster* raster = MakeRaster(record);
    if (!raster)
        return 0;
    // With device-made mips the chunk holds level 0 only, as StoredLevels decides when writing.
    const uint32_t storedLevels = (record.flags & FlagDeviceMips) ? 1 : record.levels;
    // Matching comes first so that palette and levels go into storage of the expected shape. The
    // palette precedes the levels in the chunk.
    if (!MatchesRecord(raster, record) || !ReadPalette(in, raster) || !ReadLevels(in, raster, storedLevels)) {
        RwRasterDestroy(raster);
        return 0;
    }
    RwTexture* texture = RwTextureCreate(raster);
    if (!texture) {
        // No texture has taken the raster yet, so it has to be destroyed here.
        RwRasterDestroy(raster);
        return 0;
    }
    // Only the low 16 bits are stored and restored.
    texture->filterAddressing = Get32(head + 4) & 0xFFFF;
    char name[RwTextureNameLength];
    CopyName(name, head + 8);
    RwTextureSetName(texture, name);
    CopyName(name, head + 40);
    RwTextureSetMaskName(texture, name);
    *result = texture;
    return 1;
}
