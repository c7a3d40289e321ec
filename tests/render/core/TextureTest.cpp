/*
 * Tests texture reading, naming, reference counting, dictionaries and mip levels without a
 * graphics device or image files. The fixture starts the engine, then puts fake raster functions
 * into its standard function table, registers an image reader for "png" and installs a file
 * service that answers from a set of names. A texture read thus runs through the real texture code
 * and leaves its trace in globals: paths asked for, levels written and rasters destroyed. The
 * tests compare these traces, and SetUp empties them each time.
 */
#include "render/core/RwEngine.h"
#include "render/core/RwImage.h"
#include "render/core/RwRaster.h"
#include "render/core/RwTexture.h"
#include "render/core/RwWorldServices.h"
#include "core/Log.h"
#include "support/TempDir.h"

#include "FakeDriver.h"
#include "ImageHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using RenderTest::MakeImage;
using RenderTest::TakeError;

// Files that exist, the paths the reader was asked for and the sizes of the images it makes.
std::set<std::string> g_files;
std::vector<std::string> g_read;
std::map<std::string, int32_t> g_sizes;
// Raster writes: the level locked (-1 none) and the image's width.
std::vector<std::pair<int32_t, int32_t>> g_writes;
// Rasters in the order of their destruction. The pointers serve for counting and comparing only,
// not for reading through.
std::vector<RwRaster*> g_destroyed;

// Records the path before deciding on a result, so failed reads are listed too. The image is a
// square of 8 pixels a side unless g_sizes names another size for that path.
RwImage* Reader(const char* path) {
    g_read.push_back(path);
    if (std::string(path) == "broken.png")
        return nullptr;
    const auto found = g_sizes.find(path);
    const int32_t size = found == g_sizes.end() ? 8 : found->second;
    return MakeImage(size, size, 32, std::vector<uint8_t>(size_t(size * size * 4), 200));
}

// Set by Lock and put back to -1 by Unlock. FromImage takes it as the level being written, so a
// write outside a lock is recorded as level -1.
int32_t g_lockedLevel = -1;

RwBool Create(void*, void* inOut, int32_t flags) {
    auto* raster = static_cast<RwRaster*>(inOut);
    // The low three bits of the flags hold the type, and the next byte up holds the format. The
    // original size is kept apart because Lock changes width and height for as long as a level is
    // open.
    raster->type = uint8_t(flags & 7);
    raster->format = uint8_t(flags >> 8);
    raster->originalWidth = raster->width;
    raster->originalHeight = raster->height;
    return 1;
}
RwBool Destroy(void*, void* inOut, int32_t) {
    g_destroyed.push_back(static_cast<RwRaster*>(inOut));
    return 1;
}
RwBool FormatForImage(void* out, void* inOut, int32_t flags) {
    // Here the raster is the output and the image the input, unlike in Create. The format asked
    // for is combined with 8888 and not replaced, so other format bits in the flags survive.
    auto* raster = static_cast<RwRaster*>(out);
    auto* image = static_cast<RwImage*>(inOut);
    raster->width = image->width;
    raster->height = image->height;
    raster->depth = 32;
    raster->type = uint8_t(flags & 7);
    raster->format = uint8_t((flags >> 8) | (rwRASTERFORMAT8888 >> 8));
    return 1;
}
RwBool FromImage(void*, void* inOut, int32_t) {
    g_writes.push_back({g_lockedLevel, static_cast<RwImage*>(inOut)->width});
    return 1;
}
RwBool ImageFromRaster(void*, void*, int32_t) {
    return 1;
}
RwBool Lock(void* out, void* inOut, int32_t mode) {
    static uint8_t pixels[4];
    auto* raster = static_cast<RwRaster*>(inOut);
    // The level is in the bits above the low byte of the mode. The raster takes on that level's
    // size: 1024 at level 1 becomes 512, and a side never drops below 1. The shared four bytes
    // only provide a non-null address, so nothing may fill a whole level through it.
    g_lockedLevel = mode >> 8;
    raster->width = std::max(1, raster->originalWidth >> g_lockedLevel);
    raster->height = std::max(1, raster->originalHeight >> g_lockedLevel);
    *static_cast<uint8_t**>(out) = pixels;
    return 1;
}
RwBool Unlock(void*, void* inOut, int32_t) {
    auto* raster = static_cast<RwRaster*>(inOut);
    g_lockedLevel = -1;
    raster->width = raster->originalWidth;
    raster->height = raster->originalHeight;
    return 1;
}
RwBool LevelCount(void* out, void* inOut, int32_t) {
    // Counts halvings of the width alone, which is enough for square images: 16, 8, 4, 2, 1 gives
    // 5 levels, and 1024 gives 11.
    int32_t size = std::max(static_cast<RwRaster*>(inOut)->originalWidth, 1);
    int32_t levels = 1;
    while (size > 1) {
        size >>= 1;
        ++levels;
    }
    *static_cast<int32_t*>(out) = levels;
    return 1;
}

class Textures : public testing::Test, public RenderTest::EngineFixture {
protected:
    void SetUp() override {
        g_files = {"wall.png", "wallmask.png", "stone.png", "broken.png"};
        g_read.clear();
        g_sizes.clear();
        g_writes.clear();
        g_destroyed.clear();
        // The engine must be running before its function table can be changed. The fakes go in
        // after the start and so replace whatever the start put there.
        ASSERT_TRUE(StartEngine());
        RwStandardFunc* table = g_rwEngineInstance->standardFunctions;
        table[RwSlotRasterCreate] = Create;
        table[RwSlotRasterDestroy] = Destroy;
        table[RwSlotRasterFormatForImage] = FormatForImage;
        table[RwSlotRasterFromImage] = FromImage;
        table[RwSlotImageFromRaster] = ImageFromRaster;
        table[RwSlotRasterLock] = Lock;
        table[RwSlotRasterUnlock] = Unlock;
        table[RwSlotMipLevelCount] = LevelCount;
        ASSERT_TRUE(RwImageRegisterImageFormat("png", Reader, nullptr));
        RwFileSystemService service{};
        service.fileExists = [](const char* name) -> RwBool { return g_files.count(name) != 0; };
        RwSetFileSystemService(&service);
        // Drops any error left by the setup, so that a test sees only its own.
        TakeError();
    }

    // Takes the fake service out again, so that code run after this test no longer gets its
    // answers from g_files.
    void TearDown() override { RwSetFileSystemService(nullptr); }

    // A texture on a new 4x4 raster, named `name`, in `dictionary`.
    RwTexture* Add(RwTexDictionary* dictionary, const char* name) {
        // A new texture has one reference, and destroying the dictionary drops it. A test
        // therefore destroys the texture itself only if it has taken another reference.
        RwTexture* texture = RwTextureCreate(RwRasterCreate(4, 4, 32, rwRASTERTYPETEXTURE));
        RwTextureSetName(texture, name);
        return RwTexDictionaryAddTexture(dictionary, texture);
    }
};

TEST_F(Textures, ReadingOneNameTwiceGivesOneTextureWithTwoReferences) {
    RwTexture* first = RwTextureRead("wall", nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->refCount, 1);
    EXPECT_EQ(first->dictionary, RwTexDictionaryGetCurrent());
    EXPECT_STREQ(first->name, "wall");
    EXPECT_EQ(first->filterAddressing, 0x1101u);
    // The name is found in the current dictionary, so the mask given here is ignored and neither
    // file is read. The only effect is one more reference.
    EXPECT_EQ(RwTextureRead("wall", "wallmask"), first);
    EXPECT_EQ(first->refCount, 2);
    EXPECT_EQ(g_read, std::vector<std::string>{"wall.png"});
    ASSERT_EQ(g_writes.size(), 1u);
    EXPECT_EQ(g_writes[0].second, 8);
}

TEST_F(Textures, AMaskIsReadWithTheTexture) {
    RwTexture* texture = RwTextureRead("wall", "wallmask");
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->mask, "wallmask");
    EXPECT_EQ(g_read, (std::vector<std::string>{"wall.png", "wallmask.png"}));
}

TEST_F(Textures, NothingFoundOrReadIsErrorTwentyTwo) {
    EXPECT_EQ(RwTextureRead("missing", nullptr), nullptr);
    const RwError error = TakeError();
    EXPECT_EQ(error.pluginID, 1u);
    EXPECT_EQ(error.errorCode, RwErrTexture);
}

// The log tells a file that is there but cannot be read from one that is not there.
TEST_F(Textures, AFileThatGivesNoImageIsLoggedAsDamaged) {
    // For the first two rows "broken.png" exists but Reader returns null, with or without the
    // extension in the name. "missing" already fails the check for existence. The error code is
    // the same for all three, so only the log tells them apart.
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"broken", "texture \"broken\" is damaged"},
        {"broken.png", "texture \"broken.png\" is damaged"},
        {"missing", "texture \"missing\" not found"},
    };
    for (const auto& c : cases) {
        QNTest::TempDir folder;
        const std::filesystem::path logPath = folder.Path() / "texture.log";
        QN::InitLog(logPath.c_str(), 0);
        EXPECT_EQ(RwTextureRead(c.name, nullptr), nullptr) << c.name;
        // Closed before it is read, so that the whole text has reached the file.
        QN::CloseLogFile();
        const std::string text = QNTest::ReadFile(logPath);
        EXPECT_NE(text.find(c.expected), std::string::npos) << text;
        EXPECT_EQ(TakeError().errorCode, RwErrTexture) << c.name;
    }
}

TEST_F(Textures, WithoutACurrentDictionaryTheNewestDictionaryIsSearched) {
    RwTexDictionary* older = RwTexDictionaryCreate();
    RwTexDictionary* newer = RwTexDictionaryCreate();
    Add(older, "brick");
    RwTexture* inNewer = Add(newer, "brick");
    // Both dictionaries hold a "brick", so the result shows which one is searched first.
    RwTexDictionarySetCurrent(nullptr);
    EXPECT_EQ(RwTextureRead("brick", nullptr), inNewer);
    EXPECT_EQ(inNewer->refCount, 2);
    RwTexDictionaryDestroy(older);
    RwTexDictionaryDestroy(newer);
    // The read added a second reference, so the texture outlives its dictionary: it is detached,
    // keeps a count of 1 and is left to the test to destroy.
    EXPECT_EQ(inNewer->dictionary, nullptr);
    EXPECT_EQ(inNewer->refCount, 1);
    RwTextureDestroy(inNewer);
}

TEST_F(Textures, NamesCompareWithoutTheCaseOfLetters) {
    RwTexture* texture = Add(RwTexDictionaryGetCurrent(), "wall_1");
    EXPECT_EQ(RwTexDictionaryFindNamedTexture(RwTexDictionaryGetCurrent(), "WALL_1"), texture);
    // A prefix of the stored name and a longer name that starts with it both fail, so only whole
    // names match.
    EXPECT_EQ(RwTexDictionaryFindNamedTexture(RwTexDictionaryGetCurrent(), "WALL_"), nullptr);
    EXPECT_EQ(RwTexDictionaryFindNamedTexture(RwTexDictionaryGetCurrent(), "WALL_1X"), nullptr);
    EXPECT_EQ(RwTextureRead("WALL_1", nullptr), texture);
    EXPECT_TRUE(g_read.empty());
}

TEST_F(Textures, NamesOfThirtyTwoCharactersLoseTheirLast) {
    RwTexture* texture = RwTextureCreate(nullptr);
    // A name holds 31 characters and a terminator, so 32 is the first length that is cut. One
    // texture serves for all rows, so the empty row also shows that an earlier long name is fully
    // replaced.
    const struct {
        std::string name;
        std::string stored;
        uint32_t error;
    } rows[] = {
        {std::string(31, 'a'), std::string(31, 'a'), RwErrNoError},
        {std::string(32, 'b'), std::string(31, 'b'), RwErrNameTooLong},
        {std::string(300, 'c'), std::string(31, 'c'), RwErrNameTooLong},
        {"", "", RwErrNoError},
    };
    for (const auto& row : rows) {
        RwTextureSetName(texture, row.name.c_str());
        EXPECT_EQ(texture->name, row.stored);
        EXPECT_EQ(TakeError().errorCode, row.error) << row.name.size();
        RwTextureSetMaskName(texture, row.name.c_str());
        EXPECT_EQ(texture->mask, row.stored);
        // Discards the error from the mask name, which would otherwise turn up in the next row's
        // check.
        TakeError();
    }
    RwTextureDestroy(texture);
}

TEST_F(Textures, ALongReadNameIsCutWithAnError) {
    EXPECT_EQ(RwTextureRead(std::string(400, 'x').c_str(), nullptr), nullptr);
    // No file of the cut name exists either, yet the error left standing is the one about the
    // length.
    EXPECT_EQ(TakeError().errorCode, RwErrNameTooLong);
}

TEST_F(Textures, DestroyingTheCurrentDictionaryLeavesNoneCurrent) {
    RwTexDictionaryDestroy(RwTexDictionaryGetCurrent());
    EXPECT_EQ(RwTexDictionaryGetCurrent(), nullptr);
    RwTexture* texture = RwTextureRead("wall", nullptr);
    ASSERT_NE(texture, nullptr);
    // With no current dictionary the texture belongs to none, so no dictionary will free it and
    // the test has to.
    EXPECT_EQ(texture->dictionary, nullptr);
    RwTextureDestroy(texture);
}

TEST_F(Textures, DestroyingATextureOfCountTwoKeepsItsRaster) {
    RwTexture* texture = RwTextureRead("wall", nullptr);
    ASSERT_NE(RwTextureRead("wall", nullptr), nullptr);
    // Kept apart because the texture may not be touched after its last reference is gone.
    RwRaster* raster = texture->raster;
    // Destroying drops one reference and succeeds even if the texture lives on. Only the second
    // call, from 1 to 0, destroys the raster and takes the name out of the dictionary.
    EXPECT_TRUE(RwTextureDestroy(texture));
    EXPECT_EQ(texture->refCount, 1);
    EXPECT_EQ(texture->raster, raster);
    EXPECT_TRUE(g_destroyed.empty());
    EXPECT_TRUE(RwTextureDestroy(texture));
    EXPECT_EQ(g_destroyed, std::vector<RwRaster*>{raster});
    EXPECT_EQ(RwTexDictionaryFindNamedTexture(RwTexDictionaryGetCurrent(), "wall"), nullptr);
}

TEST_F(Textures, ATextureOutlivingItsDictionaryIsDetached) {
    RwTexDictionary* dictionary = RwTexDictionaryCreate();
    RwTexDictionarySetCurrent(dictionary);
    RwTexture* texture = RwTextureRead("wall", nullptr);
    ASSERT_NE(RwTextureRead("wall", nullptr), nullptr);
    RwTexDictionaryDestroy(dictionary);
    EXPECT_EQ(RwTexDictionaryGetCurrent(), nullptr);
    EXPECT_EQ(texture->dictionary, nullptr);
    EXPECT_EQ(texture->refCount, 1);
    EXPECT_TRUE(g_destroyed.empty());
    RwTexDictionary* other = RwTexDictionaryCreate();
    // Adding hands over the caller's reference and does not take a new one: the count stays 1, so
    // destroying this dictionary frees the texture and its raster.
    RwTexDictionaryAddTexture(other, texture);
    RwTexDictionaryDestroy(other);
    EXPECT_EQ(g_destroyed.size(), 1u);
}

TEST_F(Textures, ForAllTexturesMayDestroyTheCurrentOne) {
    RwTexDictionary* dictionary = RwTexDictionaryCreate();
    Add(dictionary, "a");
    Add(dictionary, "b");
    Add(dictionary, "c");
    std::vector<std::string> seen;
    RwTexDictionaryForAllTextures(
        dictionary,
        [](RwTexture* texture, void* data) -> RwTexture* {
            static_cast<std::vector<std::string>*>(data)->push_back(texture->name);
            // The walk must have fetched the next texture before this call, since the current one
            // is gone afterwards.
            RwTextureDestroy(texture);
            return texture;
        },
        &seen);
    // The newest texture comes first because adding puts it at the front of the dictionary.
    EXPECT_EQ(seen, (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(g_destroyed.size(), 3u);
    RwTexDictionaryDestroy(dictionary);
}

TEST_F(Textures, MipLevelNamesAddOneHexDigit) {
    // Levels 1 to 15 add "m" and a hex digit, so level 10 turns "stone" into "stonema". Level 0
    // and levels from 16, which one digit cannot hold, leave both names alone, and an empty mask
    // stays empty.
    const struct {
        uint8_t level;
        const char* mask;
        const char* name;
        const char* maskAfter;
    } rows[] = {
        {0, "", "stone", ""},         {2, "", "stonem2", ""},       {10, "k", "stonema", "kma"},
        {15, "k", "stonemf", "kmf"},  {16, "k", "stone", "k"},
    };
    for (const auto& row : rows) {
        // The suffix is added in place, so the buffers have the full length of a read name and not
        // just that of the text.
        char name[RwTextureReadNameLength] = "stone";
        char mask[RwTextureReadNameLength] = {};
        std::strcpy(mask, row.mask);
        EXPECT_TRUE(RwTextureMipLevelName(name, mask, row.level, 4));
        EXPECT_STREQ(name, row.name);
        EXPECT_STREQ(mask, row.maskAfter);
    }
}

TEST_F(Textures, MipLevelsAreReadFromTheirOwnFiles) {
    g_sizes["wall.png"] = 1024;
    // A width of 1024 has levels 0 to 10, so ten files are needed besides the top one, the last
    // with the digit "a".
    for (const char* digit : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "a"})
        g_files.insert(std::string("wallm") + digit + ".png");
    g_sizes["wallm1.png"] = 300;  // resampled to the level's 512
    RwTextureSetReadMipLevels(1);
    RwTexture* texture = RwTextureRead("wall", nullptr);
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(g_read.size(), 11u);
    EXPECT_EQ(g_read.front(), "wall.png");
    EXPECT_EQ(g_read.back(), "wallma.png");
    ASSERT_EQ(g_writes.size(), 11u);
    for (int32_t level = 0; level < 11; ++level) {
        EXPECT_EQ(g_writes[size_t(level)].first, level);
        // The files for levels 2 to 10 give images 8 wide, which fits only level 7 (1024 >> 7 =
        // 8), so the others are resampled like level 1.
        EXPECT_EQ(g_writes[size_t(level)].second, 1024 >> level);
    }
    EXPECT_STREQ(texture->name, "wall");
}

TEST_F(Textures, AMissingMipLevelFileFailsTheRead) {
    // A width of 4 needs levels 0 to 2, and only the file for level 1 is added, so the read stops
    // at "wallm2.png".
    g_sizes["wall.png"] = 4;
    g_files.insert("wallm1.png");
    RwTextureSetReadMipLevels(1);
    EXPECT_EQ(RwTextureRead("wall", nullptr), nullptr);
    EXPECT_EQ(g_destroyed.size(), 1u);
    // Not even the top level is written, as a missing file is noticed before any image goes into
    // the raster. The raster that was already made is destroyed.
    EXPECT_TRUE(g_writes.empty());
}

TEST_F(Textures, GeneratedMipLevelsAreBuiltFromTheTopLevel) {
    g_sizes["wall.png"] = 16;
    RwTextureSetReadMipLevels(1);
    RwTextureSetGenerateMipLevels(1);
    RwTexture* texture = RwTextureRead("wall", nullptr);
    ASSERT_NE(texture, nullptr);
    // With generation on, no level files are looked for, and the read writes only the top image.
    EXPECT_EQ(g_read, std::vector<std::string>{"wall.png"});
    ASSERT_EQ(g_writes.size(), 1u);
    g_writes.clear();
    ASSERT_TRUE(RwRasterBuildMipLevels(texture->raster, nullptr));
    // Building writes all five levels, 16, 8, 4, 2 and 1 wide, the top one included. The earlier
    // write was cleared so that it is not counted here.
    ASSERT_EQ(g_writes.size(), 5u);
    for (int32_t level = 0; level < 5; ++level)
        EXPECT_EQ(g_writes[size_t(level)].second, 16 >> level);
    EXPECT_TRUE(RwRasterGetFormat(texture->raster) & rwRASTERFORMATAUTOMIPMAP);
}

TEST_F(Textures, ReadCallBackReplacesTheDefault) {
    const RwTextureCallBackRead previous = RwTextureGetReadCallBack();
    EXPECT_TRUE(RwTextureSetReadCallBack([](const char*, const char*) -> RwTexture* { return nullptr; }));
    EXPECT_EQ(RwTextureRead("wall", nullptr), nullptr);
    EXPECT_TRUE(g_read.empty());
    // Puts the saved function back, after which the same name loads. Until then g_read stays
    // empty, which shows that the default was not called at all.
    RwTextureSetReadCallBack(previous);
    EXPECT_NE(RwTextureRead("wall", nullptr), nullptr);
}

}  // namespace
