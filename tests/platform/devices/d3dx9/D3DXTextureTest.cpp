/*
 * Loads sample images from memory through the D3DX texture functions and checks the textures
 * against the files' own bytes. A table gives the size, level count and formats to expect of each
 * sample, and two parameterised tests run over it, one with whole files and one with cut-off
 * files. The other tests compare texels, ask for other level counts and pass unusable input.
 * Textures are read back by locking them on a device with the recording back end. The samples must
 * have been built before the tests run.
 */
#include "../d3d9/DeviceFixture.h"

#include "platform/devices/d3dx9/D3DX9.h"
#include "platform/devices/d3dx9/ShaderAssembler.h"
#include "support/Paths.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

namespace {

using namespace D3D9;
using namespace D3DX9;

// The sample textures our texture maker writes into the build.
std::string SampleBytes(const std::string& name) {
    return QNTest::ReadFile(QNTest::BuildDir() / "data" / "textures" / "graphics" / "textures" / name);
}

// fileFormat is what the image info must report and textureFormat what the texture must have. They
// differ for the P8 sample, whose palette is resolved into X8R8G8B8.
struct SampleCase {
    const char* file;
    UINT side;
    // A full chain goes down to 1 x 1, so a side of 64 gives 7 levels and 32 gives 6.
    UINT levels;
    D3DFORMAT fileFormat;
    D3DFORMAT textureFormat;
    D3DXIMAGE_FILEFORMAT kind;
    // The type the image info reports. Samples/Sky.dds is a cube map there, yet the same
    // two-dimensional load must still succeed for it.
    D3DRESOURCETYPE type;
};

const SampleCase Samples[] = {
    {"crate.dds", 64, 7, D3DFMT_DXT1, D3DFMT_DXT1, D3DXIFF_DDS, D3DRTYPE_TEXTURE},
    {"crate.png", 64, 1, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, D3DXIFF_PNG, D3DRTYPE_TEXTURE},
    {"crate.bmp", 64, 1, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DXIFF_BMP, D3DRTYPE_TEXTURE},
    {"Selection.dds", 64, 7, D3DFMT_DXT1, D3DFMT_DXT1, D3DXIFF_DDS, D3DRTYPE_TEXTURE},
    {"Water/ShoreWave.dds", 64, 7, D3DFMT_DXT5, D3DFMT_DXT5, D3DXIFF_DDS, D3DRTYPE_TEXTURE},
    {"Samples/Checks.dds", 32, 6, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, D3DXIFF_DDS, D3DRTYPE_TEXTURE},
    {"Samples/Stripes.dds", 32, 1, D3DFMT_R5G6B5, D3DFMT_R5G6B5, D3DXIFF_DDS, D3DRTYPE_TEXTURE},
    {"Samples/Palette.dds", 16, 1, D3DFMT_P8, D3DFMT_X8R8G8B8, D3DXIFF_DDS, D3DRTYPE_TEXTURE},
    {"Samples/Sky.dds", 16, 1, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, D3DXIFF_DDS, D3DRTYPE_CUBETEXTURE},
    {"Samples/Noise.png", 32, 1, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, D3DXIFF_PNG, D3DRTYPE_TEXTURE},
    {"Samples/Stripes.bmp", 32, 1, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DXIFF_BMP, D3DRTYPE_TEXTURE},
};

class InMemoryTexture : public testing::Test {
protected:
    HRESULT Create(const std::string& bytes, IDirect3DTexture9** texture, D3DXIMAGE_INFO* info = nullptr,
                   UINT levels = D3DX_FROM_FILE) {
        // The default sizes and D3DFMT_FROM_FILE take the file's own values, so a test sees what
        // the file dictates unless it passes another level count.
        return D3DXCreateTextureFromFileInMemoryEx(&device.Device(), bytes.data(), UINT(bytes.size()), D3DX_DEFAULT,
                                                   D3DX_DEFAULT, levels, 0, D3DFMT_FROM_FILE, D3DPOOL_MANAGED,
                                                   D3DX_DEFAULT, D3DX_DEFAULT, 0, info, nullptr, texture);
    }

    QNTest::DeviceFixture device{BackEnd::Recording};
};

class Sample : public InMemoryTexture, public testing::WithParamInterface<SampleCase> {};

TEST_P(Sample, LoadsWithTheFilesSizeFormatAndLevels) {
    const SampleCase& c = GetParam();
    const std::string bytes = SampleBytes(c.file);
    ASSERT_FALSE(bytes.empty()) << c.file << " (made by the build's texture maker)";
    D3DXIMAGE_INFO info;
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(bytes.data(), UINT(bytes.size()), &info), D3D_OK);
    EXPECT_EQ(info.Width, c.side);
    EXPECT_EQ(info.Height, c.side);
    EXPECT_EQ(info.MipLevels, c.levels);
    EXPECT_EQ(info.Format, c.fileFormat);
    EXPECT_EQ(info.ImageFileFormat, c.kind);
    EXPECT_EQ(info.ResourceType, c.type);

    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(Create(bytes, &texture), D3D_OK);
    EXPECT_EQ(texture->GetLevelCount(), c.levels);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, c.side);
    EXPECT_EQ(desc.Height, c.side);
    EXPECT_EQ(desc.Format, c.textureFormat);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    texture->Release();
}

TEST_P(Sample, ATruncatedFileMakesNoTexture) {
    const std::string bytes = SampleBytes(GetParam().file);
    ASSERT_FALSE(bytes.empty());
    // 20 and 64 bytes end inside the 128 bytes that come before the data in a DDS file, while one
    // byte short leaves the header whole and the data incomplete.
    for (size_t size : {size_t(0), size_t(20), size_t(64), bytes.size() / 2, bytes.size() - 1}) {
        if (size == bytes.size() - 1 && GetParam().kind == D3DXIFF_PNG)
            continue;  // the last byte of a PNG is the end chunk's checksum, which a reader may leave unread
        const std::string cut = bytes.substr(0, size);
        IDirect3DTexture9* texture = nullptr;
        // Whatever the failure code, the output pointer must stay null.
        EXPECT_NE(Create(cut, &texture), D3D_OK) << size;
        EXPECT_EQ(texture, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(TextureSamples, Sample, testing::ValuesIn(Samples),
                         [](const testing::TestParamInfo<SampleCase>& info) {
                             // Test names may hold letters, digits and underscores, so
                             // "Samples/Checks.dds" becomes Samples_Checks_dds. Keeping the
                             // extension tells crate.dds, crate.png and crate.bmp apart.
                             std::string name = info.param.file;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST_F(InMemoryTexture, LevelsCarryTheFilesTexels) {
    // A8R8G8B8 with mip levels: every level's texels as stored after the header.
    const std::string bytes = SampleBytes("Samples/Checks.dds");
    ASSERT_FALSE(bytes.empty());
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(Create(bytes, &texture), D3D_OK);
    // The texels start after the 4-byte magic and the 124-byte DDS header.
    size_t offset = 128;
    for (UINT level = 0; level < texture->GetLevelCount(); ++level) {
        const UINT side = 32u >> level;
        D3DLOCKED_RECT locked;
        ASSERT_EQ(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        // Rows are compared one at a time because the locked pitch may be wider than the side * 4
        // bytes a row takes in the file.
        for (UINT row = 0; row < side; ++row)
            EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(locked.pBits) + row * UINT(locked.Pitch),
                                  bytes.data() + offset + row * side * 4, side * 4),
                      0)
                << level << " " << row;
        texture->UnlockRect(level);
        // The levels follow each other without gaps: level 0 takes 32 * 32 * 4 = 4096 bytes, so
        // level 1 starts at 4224.
        offset += size_t(side) * side * 4;
    }
    texture->Release();

    // P8 through its palette: entry (R, G, B, unused) becomes B, G, R, 255.
    const std::string palette = SampleBytes("Samples/Palette.dds");
    ASSERT_EQ(Create(palette, &texture), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const auto* texel = static_cast<const uint8_t*>(locked.pBits) + 5 * 4;
    // After the header come 256 palette entries of four bytes, 1024 in all, and then one index
    // byte a texel. The byte at 128 + 1024 + 5 is therefore the index of texel 5, the one texel
    // points at. The cast keeps an index above 127 from turning negative where char is signed.
    const auto* entry = reinterpret_cast<const uint8_t*>(palette.data()) + 128 +
                        4 * uint8_t(palette[128 + 1024 + 5]);
    EXPECT_EQ(texel[0], entry[2]);
    EXPECT_EQ(texel[1], entry[1]);
    EXPECT_EQ(texel[2], entry[0]);
    EXPECT_EQ(texel[3], 255);
    texture->UnlockRect(0);
    texture->Release();
}

TEST_F(InMemoryTexture, OtherBytesAndSizesAreRefused) {
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(Create("GIF89a not a format we read", &texture), D3DXERR_INVALIDDATA);
    D3DXIMAGE_INFO info;
    EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(nullptr, 10, &info), D3DXERR_INVALIDDATA);
    // The bytes begin like a BMP, but with a size of 0 none of them may count.
    EXPECT_EQ(D3DXGetImageInfoFromFileInMemory("BM", 0, &info), D3DXERR_INVALIDDATA);

    // A DDS header claiming 16384 x 16384 texels of A8R8G8B8.
    std::string huge = SampleBytes("Samples/Checks.dds");
    ASSERT_FALSE(huge.empty());
    const uint32_t side = 16384;
    // A DDS file stores its height at byte 12 and its width at byte 16. The data behind the header
    // is still that of a 32 x 32 image, while the claimed top level alone would need 16384 * 16384
    // * 4 bytes, or 1 GiB.
    std::memcpy(&huge[12], &side, 4);
    std::memcpy(&huge[16], &side, 4);
    EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(huge.data(), UINT(huge.size()), &info), D3DXERR_INVALIDDATA);

    // Another size than the file's would need scaling, which is not done.
    const std::string crate = SampleBytes("crate.png");
    // The file is 64 x 64, so asking for 32 x 32 has to fail with the output pointer still null.
    EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(&device.Device(), crate.data(), UINT(crate.size()), 32, 32, 1, 0,
                                                  D3DFMT_FROM_FILE, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                  nullptr, nullptr, &texture),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(texture, nullptr);
}

TEST_F(InMemoryTexture, FewerLevelsThanTheFileHoldsCanBeAskedFor) {
    const std::string bytes = SampleBytes("crate.dds");
    IDirect3DTexture9* texture = nullptr;
    // The requested count acts as an upper bound: of the file's 7 levels, 3 gives 3 and 12 gives
    // 7.
    ASSERT_EQ(Create(bytes, &texture, nullptr, 3), D3D_OK);
    EXPECT_EQ(texture->GetLevelCount(), 3u);
    texture->Release();
    ASSERT_EQ(Create(bytes, &texture, nullptr, 12), D3D_OK);
    EXPECT_EQ(texture->GetLevelCount(), 7u) << "levels beyond the file's are not made";
    texture->Release();
}

}  // namespace
