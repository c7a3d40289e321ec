/*
 * Writes textures as native chunks, reads them back and compares sizes, layout, pixels and names,
 * both for rasters made by the engine and for a cube chunk assembled by hand. The reported size is
 * held against the written bytes. A small raster plugin counts constructions and destructions, so
 * tests can tell whether a refused read or a destroyed texture left a raster behind. The engine
 * must be open before any raster is made, which is why the parameter tables hold functions and not
 * rasters.
 */
#include "DriverFixture.h"

#include "../StandInServices.h"
#include "render/core/RwChunk.h"
#include "render/core/RwRaster.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9NativeRaster.h"
#include "render/core/d3d9/RwD3D9NativeTexture.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/core/d3d9/RwD3D9RasterExt.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace D3D9;
using RenderTest::DriverFixture;
using RenderTest::MemoryReader;
using RenderTest::MemoryWriter;

using Bytes = std::vector<uint8_t>;

// Rasters constructed less rasters destroyed, kept by the two plugin callbacks below.
int g_liveRasters = 0;

void* CountUp(void* object, int32_t, int32_t) {
    ++g_liveRasters;
    return object;
}

void* CountDown(void* object, int32_t, int32_t) {
    --g_liveRasters;
    return object;
}

// Registration returns the plugin's offset, for which 0 is valid; only a negative value means
// failure.
RwBool AttachWithCounter() {
    return RwD3D9RasterPluginAttach() && RwRasterRegisterPlugin(4, 0xFF0033, CountUp, CountDown, nullptr) >= 0;
}

// Stores the low byte first whatever the host's order: 0x1102 becomes 02 11 00 00.
void Put32(Bytes& bytes, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i)
        bytes[at + i] = uint8_t(value >> (8 * i));
}

uint32_t Get32(const Bytes& bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= uint32_t(bytes[at + i]) << (8 * i);
    return value;
}

// Offsets in a written chunk, header included.
constexpr size_t AtPlatform = 12;
// The 72 bytes before the record are the platform word, the filter word and two names of 32 bytes.
constexpr size_t AtRecord = 12 + 72;
// The record takes 16 bytes: format at 0, device format at 4, width at 8, height at 10, depth at
// 12, levels at 13, type at 14 and flags at 15. A palette or the first level's byte count follows.
constexpr size_t AtData = 12 + 88;

class NativeTexture : public DriverFixture {
protected:
    // Extra formats and the driver with its counter plugin have to be in place before the engine
    // opens.
    void SetUp() override {
        profile.textureFormats.push_back(D3DFMT_P8);
        profile.textureFormats.push_back(D3DFMT_A8B8G8R8);
        RwEngineSetDriver(RwD3D9System, AttachWithCounter);
        g_liveRasters = 0;
        ASSERT_TRUE(OpenAndStart());
    }

    // Mixes face, level and position so that swapped levels or faces show up. Face 1, level 2,
    // byte 3 gives 21 + 62 + 57 + 1 = 141; larger sums wrap at 256.
    static uint8_t Pattern(uint32_t face, uint32_t level, uint32_t at) {
        return uint8_t(at * 7 + level * 31 + face * 57 + 1);
    }

    // Fills every level (and face) of the raster's storage through write locks.
    static void Fill(RwRaster* raster) {
        RwD3D9RasterExt* ext = RwD3D9RasterGetExt(raster);
        // The low half of cube says whether the raster is a cube, the high half which face the
        // next lock reaches.
        const uint32_t faces = (ext->cube & 0x0F) ? 6 : 1;
        // With automatic mipmaps only the top level is filled.
        const int32_t levels = (ext->automipmap & 0x0F) ? 1 : RwRasterGetNumLevels(raster);
        for (uint32_t face = 0; face < faces; ++face) {
            // Selects the face while keeping the cube mark in the low half.
            ext->cube = uint8_t((ext->cube & 0x0F) | (face << 4));
            for (int32_t level = 0; level < levels; ++level) {
                uint8_t* pixels = RwRasterLock(raster, uint8_t(level), rwRASTERLOCKWRITE);
                ASSERT_NE(pixels, nullptr);
                // Stride is read while the level is locked, and the pattern covers that many bytes
                // from its start.
                for (int32_t at = 0; at < raster->stride; ++at)
                    pixels[at] = Pattern(face, uint32_t(level), uint32_t(at));
                RwRasterUnlock(raster);
            }
        }
        if (RwRasterGetFormat(raster) & (rwRASTERFORMATPAL4 | rwRASTERFORMATPAL8)) {
            uint8_t* palette = RwRasterLockPalette(raster, rwRASTERLOCKWRITE);
            ASSERT_NE(palette, nullptr);
            // 1024 bytes are 256 entries of 4 bytes, written for 4-bit palettes too although their
            // chunk stores just 128. The value falls from 255 to 0 and starts again every 256
            // bytes.
            for (int i = 0; i < 1024; ++i)
                palette[i] = uint8_t(255 - i);
            RwRasterUnlockPalette(raster);
        }
    }

    // Gives the raster to a texture with fixed names and filter word, which the round trip looks
    // for again. Destroying the texture destroys the raster with it.
    static RwTexture* Named(RwRaster* raster) {
        RwTexture* texture = RwTextureCreate(raster);
        RwTextureSetName(texture, "brick_wall");
        RwTextureSetMaskName(texture, "brick_mask");
        texture->filterAddressing = 0x2304;
        return texture;
    }

    static Bytes Write(RwTexture* texture) {
        MemoryWriter writer;
        EXPECT_TRUE(RwD3D9NativeTextureWrite(writer.Stream(), texture, 0));
        return writer.Finish();
    }

    // Returns null when the chunk is refused; otherwise the caller destroys the texture.
    static RwTexture* Read(Bytes bytes) {
        MemoryReader reader(bytes);
        RwTexture* texture = nullptr;
        if (!RwD3D9NativeTextureRead(reader.Stream(), &texture, 0))
            return nullptr;
        return texture;
    }

    static uint32_t Size(RwTexture* texture) {
        uint32_t size = 0;
        EXPECT_TRUE(RwD3D9NativeTextureGetSize(&size, texture, 0));
        return size;
    }

    // The byte counts of a written single-face chunk without palette.
    static std::vector<uint32_t> ByteCounts(const Bytes& chunk) {
        std::vector<uint32_t> counts;
        // Each step skips a count and the bytes it announces. After a first level of 16384 bytes
        // at 100, the next count stands at 100 + 4 + 16384 = 16488.
        for (size_t at = AtData; at + 4 <= chunk.size(); at += 4 + counts.back())
            counts.push_back(Get32(chunk, at));
        return counts;
    }
};

TEST_F(NativeTexture, ATextureWithoutRasterCounts84) {
    RwTexture* texture = RwTextureCreate(nullptr);
    // The 12-byte chunk header and the 72 bytes up to the raster record.
    EXPECT_EQ(Size(texture), 84u);
    RwTextureDestroy(texture);
}

TEST_F(NativeTexture, A64By64MippedTextureCountsEveryLevelsRows) {
    RwRaster* raster = RwRasterCreate(64, 64, 32, rwRASTERTYPETEXTURE | rwRASTERFORMAT8888 | rwRASTERFORMATMIPMAP);
    ASSERT_NE(raster, nullptr);
    ASSERT_EQ(RwRasterGetNumLevels(raster), 7);
    RwTexture* texture = Named(raster);
    const uint32_t levels = 16384 + 4096 + 1024 + 256 + 64 + 16 + 4;
    // The 100 bytes before the levels, a 4-byte count for each of the seven, and 21844 bytes of
    // pixels: 21972 in all.
    EXPECT_EQ(Size(texture), 100 + 7 * 4 + levels);
    const Bytes chunk = Write(texture);
    EXPECT_EQ(chunk.size(), Size(texture));
    // The length field leaves out the 12 bytes of the chunk header itself.
    EXPECT_EQ(Get32(chunk, 4), chunk.size() - 12);
    EXPECT_EQ(ByteCounts(chunk), (std::vector<uint32_t>{16384, 4096, 1024, 256, 64, 16, 4}));
    RwTextureDestroy(texture);
}

TEST_F(NativeTexture, Dxt1LevelsStoreRowsOfBlocksAndSmallLevelsOnePitch) {
    RwRaster* raster = RwD3D9RasterCreateWithFormat(64, 64, D3DFMT_DXT1, rwRASTERTYPETEXTURE | rwRASTERFORMATMIPMAP);
    ASSERT_NE(raster, nullptr);
    RwTexture* texture = Named(raster);
    const Bytes chunk = Write(texture);
    // Pitches 128, 64, 32, 16, 8, 8, 8 over 16, 8, 4, 2, 1, 1, 1 rows of blocks.
    EXPECT_EQ(ByteCounts(chunk), (std::vector<uint32_t>{2048, 512, 128, 32, 8, 8, 8}));
    // The last byte of the record holds flags, and 0x08 marks compressed levels.
    EXPECT_EQ(chunk[AtRecord + 15], 0x08);
    RwTextureDestroy(texture);
}

TEST_F(NativeTexture, PalettesStore128BytesFor4BitsAnd1024For8) {
    const struct {
        uint32_t flags;
        // Entries take 4 bytes, so 128 bytes hold 32 of them and 1024 hold 256.
        uint32_t paletteBytes;
    } rows[] = {{rwRASTERFORMATPAL4, 128}, {rwRASTERFORMATPAL8 | rwRASTERFORMAT888, 1024}};
    for (const auto& row : rows) {
        RwRaster* raster = RwRasterCreate(16, 16, 8, int32_t(rwRASTERTYPETEXTURE | row.flags));
        ASSERT_NE(raster, nullptr);
        RwTexture* texture = Named(raster);
        // One 16 × 16 level of 8-bit indices.
        EXPECT_EQ(Size(texture), 100 + row.paletteBytes + 4 + 256) << row.flags;
        const Bytes chunk = Write(texture);
        // The first level's count comes right after the palette.
        EXPECT_EQ(Get32(chunk, AtData + row.paletteBytes), 256u) << row.flags;
        RwTextureDestroy(texture);
    }
}

struct RoundTripRow {
    const char* name;
    // Makes the raster inside the test body, since the table is built before any engine is open.
    std::function<RwRaster*()> make;
};

// Runs the same checks once for each row of the table further down.
class NativeTextureRoundTrip : public NativeTexture, public testing::WithParamInterface<RoundTripRow> {};

TEST_P(NativeTextureRoundTrip, ReadingWhatWasWrittenGivesTheSameTexture) {
    RwRaster* raster = GetParam().make();
    ASSERT_NE(raster, nullptr);
    Fill(raster);
    RwTexture* texture = Named(raster);
    const Bytes chunk = Write(texture);
    ASSERT_EQ(chunk.size(), Size(texture));
    RwTexture* read = Read(chunk);
    ASSERT_NE(read, nullptr);
    RwRaster* copy = read->raster;
    EXPECT_STREQ(read->name, "brick_wall");
    EXPECT_STREQ(read->mask, "brick_mask");
    EXPECT_EQ(read->filterAddressing, 0x2304u);
    EXPECT_EQ(RwRasterGetFormat(copy), RwRasterGetFormat(raster));
    EXPECT_EQ(RwD3D9RasterGetExt(copy)->d3dFormat, RwD3D9RasterGetExt(raster)->d3dFormat);
    EXPECT_EQ(RwD3D9RasterGetExt(copy)->alpha, RwD3D9RasterGetExt(raster)->alpha);
    EXPECT_EQ(copy->width, raster->width);
    EXPECT_EQ(copy->height, raster->height);
    EXPECT_EQ(RwRasterGetNumLevels(copy), RwRasterGetNumLevels(raster));
    // Every pixel and palette byte again, as written.
    EXPECT_EQ(Write(read), chunk);
    // Looks at the pixels directly, so the result does not rest on the writer alone. Byte 5 of the
    // first level is 5 * 7 + 1 = 36.
    uint8_t* pixels = RwRasterLock(copy, 0, rwRASTERLOCKREAD);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels[5], Pattern(0, 0, 5));
    RwRasterUnlock(copy);
    RwTextureDestroy(read);
    RwTextureDestroy(texture);
    // Both textures have taken their rasters with them.
    EXPECT_EQ(g_liveRasters, 0);
}

// Always square, and the second number is the depth: Created(8, 16, ...) is 8 by 8 at 16 bits.
RwRaster* Created(int32_t size, int32_t depth, uint32_t flags) {
    return RwRasterCreate(size, size, depth, int32_t(flags));
}

RwRaster* OfFormat(D3DFORMAT format, uint32_t flags) {
    return RwD3D9RasterCreateWithFormat(32, 32, format, flags);
}

const RoundTripRow RoundTrips[] = {
    {"Mipped8888", [] { return Created(32, 32, rwRASTERTYPETEXTURE | rwRASTERFORMAT8888 | rwRASTERFORMATMIPMAP); }},
    {"Plain565", [] { return Created(16, 16, rwRASTERTYPETEXTURE | rwRASTERFORMAT565); }},
    {"Plain1555", [] { return Created(8, 16, rwRASTERTYPETEXTURE | rwRASTERFORMAT1555); }},
    {"Palette8", [] { return Created(16, 8, rwRASTERTYPETEXTURE | rwRASTERFORMAT888 | rwRASTERFORMATPAL8); }},
    {"Palette4", [] { return Created(8, 4, rwRASTERTYPETEXTURE | rwRASTERFORMATPAL4); }},
    {"Palette8Mipped",
     [] { return Created(16, 16, rwRASTERTYPETEXTURE | rwRASTERFORMAT888 | rwRASTERFORMATPAL8 | rwRASTERFORMATMIPMAP); }},
    {"Dxt1Mipped", [] { return OfFormat(D3DFMT_DXT1, rwRASTERTYPETEXTURE | rwRASTERFORMATMIPMAP); }},
    {"Dxt5", [] { return OfFormat(D3DFMT_DXT5, rwRASTERTYPETEXTURE); }},
    {"A8B8G8R8WithoutCode", [] { return OfFormat(D3DFMT_A8B8G8R8, rwRASTERTYPETEXTURE); }},
    {"L8", [] { return OfFormat(D3DFMT_L8, rwRASTERTYPETEXTURE | rwRASTERFORMATMIPMAP); }},
};

// The row names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Formats, NativeTextureRoundTrip, testing::ValuesIn(RoundTrips),
                         [](const testing::TestParamInfo<RoundTripRow>& info) { return info.param.name; });

// A chunk written by hand: a cube texture of A8R8G8B8, 8 × 8 with `levels` levels.
Bytes CubeChunk(uint32_t levels) {
    // Zero bytes up front provide the end of the short name and an empty mask.
    Bytes data(88, 0);
    Put32(data, 0, 9);
    Put32(data, 4, 0x1102);
    std::memcpy(&data[8], "sky", 3);
    Put32(data, 72, rwRASTERFORMAT8888 | rwRASTERFORMATMIPMAP);
    Put32(data, 76, D3DFMT_A8R8G8B8);
    // Width and height are 16-bit fields with the low byte first, so setting one byte is enough
    // for values below 256.
    data[80] = 8;
    data[82] = 8;
    data[84] = 32;
    data[85] = uint8_t(levels);
    data[86] = rwRASTERTYPETEXTURE;
    // The reader turns these two flags into alpha 1 and a set cube mark, as the cube test checks.
    data[87] = 0x01 | 0x02;
    // All levels of one face come before the next face. Four levels take 256 + 64 + 16 + 4 bytes
    // and four counts, 356 per face, so the whole chunk is 12 + 88 + 6 * 356 = 2236 bytes. More
    // than four levels would bring the size down to 0.
    for (uint32_t face = 0; face < 6; ++face)
        for (uint32_t level = 0, size = 8; level < levels; ++level, size /= 2) {
            const uint32_t bytes = size * size * 4;
            const size_t at = data.size();
            data.resize(at + 4 + bytes);
            Put32(data, at, bytes);
            for (uint32_t i = 0; i < bytes; ++i)
                data[at + 4 + i] = uint8_t(face * 40 + level * 9 + i);
        }
    Bytes chunk(12, 0);
    Put32(chunk, 0, RwChunkStruct);
    Put32(chunk, 4, uint32_t(data.size()));
    Put32(chunk, 8, RwChunkVersionWord(RwLibraryVersion, RwLibraryBuild));
    chunk.insert(chunk.end(), data.begin(), data.end());
    return chunk;
}

TEST_F(NativeTexture, ACubeTextureReadsAndWritesEveryFaceAndEndsPastTheLastFace) {
    const Bytes chunk = CubeChunk(4);
    RwTexture* texture = Read(chunk);
    ASSERT_NE(texture, nullptr);
    RwD3D9RasterExt* ext = RwD3D9RasterGetExt(texture->raster);
    // The low 1 marks a cube, and the high 6 is one past the last face, 5. Writing walks the faces
    // again and must end at the same value.
    EXPECT_EQ(ext->cube, 0x61);
    EXPECT_EQ(ext->alpha, 1);
    EXPECT_STREQ(texture->name, "sky");
    EXPECT_EQ(texture->filterAddressing, 0x1102u);
    EXPECT_EQ(Size(texture), chunk.size());
    EXPECT_EQ(Write(texture), chunk);
    EXPECT_EQ(ext->cube, 0x61);
    RwTextureDestroy(texture);
}

TEST_F(NativeTexture, NamesOfFullLengthAreCutTo31Characters) {
    Bytes chunk = CubeChunk(1);
    // Fills both 32-byte name fields with no terminator in either, so the reader has to cut each
    // to 31 characters and end it itself.
    std::memset(&chunk[AtPlatform + 8], 'n', 64);
    RwTexture* texture = Read(chunk);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(std::string(texture->name), std::string(31, 'n'));
    EXPECT_EQ(std::string(texture->mask), std::string(31, 'n'));
    RwTextureDestroy(texture);
}

struct DamageRow {
    const char* name;
    // Changes a good cube chunk in place.
    std::function<void(Bytes&)> damage;
};

class NativeTextureRefuses : public NativeTexture, public testing::WithParamInterface<DamageRow> {};

TEST_P(NativeTextureRefuses, DamagedChunksAndLeavesNothingBehind) {
    Bytes chunk = CubeChunk(4);
    GetParam().damage(chunk);
    EXPECT_EQ(Read(chunk), nullptr);
    EXPECT_EQ(g_liveRasters, 0);
}

// Each row spoils one property of a sound chunk. A count of 257 is one above the 256 bytes of the
// top level. The oversized row sets width and height together so the faces stay square.
// ChunkLengthShort lowers the stated length and keeps the data, while Truncated does the reverse.
const DamageRow Damages[] = {
    {"PlatformId8", [](Bytes& c) { Put32(c, AtPlatform, 8); }},
    {"FortyLevels", [](Bytes& c) { c[AtRecord + 13] = 40; }},
    {"NoLevels", [](Bytes& c) { c[AtRecord + 13] = 0; }},
    {"WidthZero", [](Bytes& c) { c[AtRecord + 8] = 0; }},
    {"WiderThanTheDevice", [](Bytes& c) { Put32(c, AtRecord + 8, 8192 | 8192u << 16); }},
    {"ByteCountAboveTheLevel", [](Bytes& c) { Put32(c, AtData, 8 * 8 * 4 + 1); }},
    {"ChunkLengthShort", [](Bytes& c) { Put32(c, 4, Get32(c, 4) - 1); }},
    {"Truncated", [](Bytes& c) { c.resize(c.size() - 1); }},
    {"TruncatedInTheRecord", [](Bytes& c) { c.resize(AtRecord + 7); }},
    {"CameraType", [](Bytes& c) { c[AtRecord + 14] = rwRASTERTYPECAMERA; }},
    {"CubeCameraTexture", [](Bytes& c) { c[AtRecord + 14] = rwRASTERTYPECAMERATEXTURE; }},
    {"UnknownFlag", [](Bytes& c) { c[AtRecord + 15] |= 0x10; }},
    {"CompressedButNotDxt", [](Bytes& c) { c[AtRecord + 15] |= 0x08; }},
    {"CubeNotSquare", [](Bytes& c) { c[AtRecord + 10] = 4; }},
    {"FormatBitsOutsideTheByte", [](Bytes& c) { Put32(c, AtRecord, Get32(c, AtRecord) | 0x10000); }},
    {"DeviceFormatUnknownToTheDevice", [](Bytes& c) { Put32(c, AtRecord + 4, D3DFMT_A16B16G16R16); }},
    {"OldVersion", [](Bytes& c) { Put32(c, 8, RwChunkVersionWord(0x34000, 0)); }},
    {"NotAStructChunk", [](Bytes& c) { Put32(c, 0, RwChunkString); }},
};

INSTANTIATE_TEST_SUITE_P(Chunks, NativeTextureRefuses, testing::ValuesIn(Damages),
                         [](const testing::TestParamInfo<DamageRow>& info) { return info.param.name; });

TEST_F(NativeTexture, EveryTruncationOfAWrittenChunkIsRefused) {
    RwRaster* raster = Created(8, 8, rwRASTERTYPETEXTURE | rwRASTERFORMAT888 | rwRASTERFORMATPAL8);
    ASSERT_NE(raster, nullptr);
    RwTexture* texture = Named(raster);
    const Bytes chunk = Write(texture);
    // Destroyed before the loop so that the final count shows only rasters left by refused reads.
    RwTextureDestroy(texture);
    for (size_t length = 0; length < chunk.size(); length += 7) {
        // The length field keeps its full value here, unlike the data that follows it.
        Bytes cut(chunk.begin(), chunk.begin() + std::ptrdiff_t(length));
        ASSERT_EQ(Read(cut), nullptr) << length;
    }
    EXPECT_EQ(g_liveRasters, 0);
}

TEST_F(NativeTexture, ATextureOnASubRasterStoresItsParentWhole) {
    RwRaster* parent = Created(16, 32, rwRASTERTYPETEXTURE | rwRASTERFORMAT8888);
    // Creates a raster without storage of its own; the call below ties it to the parent.
    RwRaster* sub = RwRasterCreate(8, 8, 0, rwRASTERTYPETEXTURE | rwRASTERDONTALLOCATE);
    ASSERT_NE(parent, nullptr);
    ASSERT_NE(sub, nullptr);
    ASSERT_TRUE(RwD3D9RasterSubRaster(sub, parent, 0));
    sub->parent = parent;
    sub->nOffsetX = 8;
    sub->nOffsetY = 8;
    RwTexture* texture = Named(sub);
    // Counts the parent's 16 by 16 pixels of 4 bytes, 1024, where the 8 by 8 part alone would have
    // 256.
    EXPECT_EQ(Size(texture), 100 + 4 + 16 * 16 * 4);
    const Bytes chunk = Write(texture);
    EXPECT_EQ(ByteCounts(chunk), std::vector<uint32_t>{16 * 16 * 4});
    // This takes the sub-raster along but not its parent, which is destroyed separately and last.
    RwTextureDestroy(texture);
    RwRasterDestroy(parent);
}

TEST_F(NativeTexture, TheDriverTableHoldsTheThreeFunctions) {
    // The engine reaches the native texture functions through these slots, so the table must hold
    // exactly the functions tested above.
    const RwStandardFunc* table = g_rwEngineInstance->standardFunctions;
    EXPECT_EQ(table[RwSlotNativeTextureSize], RwD3D9NativeTextureGetSize);
    EXPECT_EQ(table[RwSlotNativeTextureRead], RwD3D9NativeTextureRead);
    EXPECT_EQ(table[RwSlotNativeTextureWrite], RwD3D9NativeTextureWrite);
}

}  // namespace
