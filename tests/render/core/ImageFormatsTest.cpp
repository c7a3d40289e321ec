/*
 * Checks how an image name turns into a file and a reader or writer: the search path, the
 * extension lookup, the registered callbacks and masks read from a second file. FakeFiles knows
 * names only and is reached through the file system manager, which the fixture connects to the
 * engine's file service. The readers and writers are stubs that log into globals, and g_stored can
 * supply the pixels of a name. A test can therefore compare which names were asked for, read and
 * written without touching a disk. SetUp clears those globals, because they outlive a single test.
 */
#include "core/FileSystemMgr.h"
#include "render/core/RwEngine.h"
#include "render/core/RwImage.h"
#include "render/core/RwImageFileHooks.h"
#include "render/core/RwWorldServices.h"
#include "render/core/RwImageModule.h"

#include "FakeDriver.h"
#include "ImageHelpers.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using RenderTest::MakeImage;
using RenderTest::PixelBytes;
using RenderTest::TakeError;

// A mounted file system of names only, logging every question and every open.
class FakeFiles : public QN::IFileSystem {
public:
    // Names match exactly, including case and backslashes, so "tex.PNG" and "tex.png" are two
    // different files here.
    std::set<std::string> files;
    std::vector<std::string> asked;
    // Counts opens by stream and by handle alike. The stub readers and writers need neither, so
    // tests expect it to stay 0.
    int opened = 0;

    void FindFiles(QN::FileNameSet&, const char*, uint32_t) override {}
    void GetFileInfo(QN::SFileInfo& out, const char* path, uint32_t, char*) override {
        // Logged before the lookup, so misses appear in the list too.
        asked.push_back(path);
        out = QN::SFileInfo();
        out.exists = files.count(path) != 0;
    }
    std::unique_ptr<QN::IStream> OpenFile(const char*, uint32_t) override {
        ++opened;
        return nullptr;
    }
    bool GetFileHandle(const char*, Files::Handle&, uint32_t&) override {
        ++opened;
        return false;
    }
};

// In-memory images by name: each reader logs its calls and makes a 1x1
// image whose red byte tells which reader made it.
std::vector<std::string> g_read;
std::vector<std::string> g_written;
std::map<std::string, std::vector<uint8_t>> g_stored;

// Stored bytes become a single row of 32-bit pixels whose width is the byte count divided by 4: 8
// bytes make a 2x1 image. A name without stored bytes gives the 1x1 image marked with the tag. The
// caller has to destroy the result.
RwImage* ReadFrom(const char* path, uint8_t tag) {
    g_read.push_back(path);
    auto found = g_stored.find(path);
    if (found == g_stored.end())
        return MakeImage(1, 1, 32, {tag, 0, 0, 255});
    return MakeImage(int32_t(found->second.size() / 4), 1, 32, found->second);
}

RwImage* ReaderOne(const char* path) {
    return ReadFrom(path, 1);
}
RwImage* ReaderTwo(const char* path) {
    return ReadFrom(path, 2);
}
// Logs the call and fails without raising an engine error, so an error seen after it would come
// from the read code itself.
RwImage* FailingReader(const char* path) {
    g_read.push_back(path);
    return nullptr;
}
// The leading digit tells which writer ran. The image is passed on without being looked at, so a
// null image would be logged just the same.
RwImage* WriterOne(RwImage* image, const char* path) {
    g_written.push_back(std::string("1:") + path);
    return image;
}
RwImage* WriterTwo(RwImage* image, const char* path) {
    g_written.push_back(std::string("2:") + path);
    return image;
}

class ImageFormats : public testing::Test, public RenderTest::EngineFixture {
protected:
    void SetUp() override {
        g_read.clear();
        g_written.clear();
        g_stored.clear();
        ASSERT_TRUE(StartEngine());
        auto files = std::make_unique<FakeFiles>();
        // The plain pointer is taken before the move empties the unique_ptr. It stays useful only
        // while m_manager keeps the file system.
        m_files = files.get();
        m_manager.AddFileSystem(std::move(files));
        ASSERT_TRUE(RwImageRegisterImageFormat("png", ReaderOne, WriterOne));
        RwFileSystemService service{};
        // A lambda without captures converts to the plain function pointer that the service holds.
        service.fileExists = [](const char* name) -> RwBool { return RwMountedFileExists(name); };
        RwSetFileSystemService(&service);
    }

    // TearDown runs before the members are destroyed, so the service is taken away while the
    // manager behind it still exists.
    void TearDown() override { RwSetFileSystemService(nullptr); }

    // Reads and destroys; answers the red byte of the image read, or -1.
    int ReadTag(const char* name) {
        RwImage* image = RwImageRead(name);
        // -1 lies outside 0 to 255 and cannot be mistaken for a red byte.
        if (!image)
            return -1;
        const int tag = image->pixels[0];
        RwImageDestroy(image);
        return tag;
    }

    QN::CFileSystemMgr m_manager;
    FakeFiles* m_files = nullptr;
};

struct SearchCase {
    const char* name;
    const char* path;
    // The entries of path are separated by semicolons, and file is appended to each of them.
    const char* file;
    std::vector<std::string> candidates;
};

class ImagePathSearch : public testing::TestWithParam<SearchCase>, public RenderTest::EngineFixture {};

// Answering true sends the search on to the next candidate, so the whole sequence is collected
// instead of just its first name.
bool Record(const char* candidate, void* data) {
    static_cast<std::vector<std::string>*>(data)->push_back(candidate);
    return true;
}

TEST_P(ImagePathSearch, TriesTheCandidatesInOrder) {
    ASSERT_TRUE(StartEngine());
    const SearchCase& row = GetParam();
    RwImageSetPath(row.path);
    std::vector<std::string> candidates;
    ASSERT_TRUE(RwImagePathSearch(row.file, 5, Record, &candidates));
    EXPECT_EQ(candidates, row.candidates);
}

// Entries and name are joined without adding a separator: "tex" and "x.png" give "texx.png", so a
// folder must bring its own backslash. An empty entry at the start or in the middle stands for the
// bare name, while a semicolon at the end adds no candidate. A name with a drive letter or a
// leading backslash is tried once, as it is.
INSTANTIATE_TEST_SUITE_P(
    Images, ImagePathSearch,
    testing::Values(SearchCase{"TwoFoldersNeverTheBareName", "a\\;b\\", "x.png", {"a\\x.png", "b\\x.png"}},
                    SearchCase{"AnEmptyEntryTriesTheBareName", "a\\;;b\\", "x.png", {"a\\x.png", "x.png", "b\\x.png"}},
                    SearchCase{"ALeadingEmptyEntry", ";a\\", "x.png", {"x.png", "a\\x.png"}},
                    SearchCase{"ATrailingSeparatorAddsNothing", "a\\;", "x.png", {"a\\x.png"}},
                    SearchCase{"EntriesAreUsedAsWritten", "tex", "x.png", {"texx.png"}},
                    SearchCase{"AnEmptyPathTriesTheName", "", "x.png", {"x.png"}},
                    SearchCase{"ADriveLetterIgnoresThePath", "a\\;b\\", "c:x.png", {"c:x.png"}},
                    SearchCase{"ALeadingBackslashIgnoresThePath", "a\\;b\\", "\\x.png", {"\\x.png"}}),
    [](const testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

TEST_F(ImageFormats, AReadTestsEachFolderAndReadsTheFirstFileFound) {
    RwImageSetPath("a\\;b\\;c\\");
    m_files->files = {"b\\x.png", "c\\x.png"};
    EXPECT_EQ(ReadTag("x.png"), 1);
    // The hit in the second folder ends the search, so the third is never asked although it holds
    // the file too.
    EXPECT_EQ(m_files->asked, (std::vector<std::string>{"a\\x.png", "b\\x.png"}));
    EXPECT_EQ(g_read, (std::vector<std::string>{"b\\x.png"}));
}

TEST_F(ImageFormats, AFailedReaderGoesOnToTheNextFolder) {
    RwImageRegisterImageFormat("tga", FailingReader, nullptr);
    RwImageSetPath("a\\;b\\");
    m_files->files = {"a\\x.tga", "b\\x.tga"};
    EXPECT_EQ(RwImageRead("x.tga"), nullptr);
    EXPECT_EQ(g_read, (std::vector<std::string>{"a\\x.tga", "b\\x.tga"}));
    // Finding no readable image is told by the null result alone and leaves no error pending.
    EXPECT_EQ(TakeError().errorCode, RwErrNoError);
}

struct ExtensionCase {
    const char* name;
    const char* file;
    bool found;
};

// WithParamInterface adds the parameter without a second testing::Test base, which TestWithParam
// would bring in next to the one from ImageFormats.
class ImageReadExtensions : public ImageFormats, public testing::WithParamInterface<ExtensionCase> {};

TEST_P(ImageReadExtensions, FindTheFormatOrReadNothingWithoutError) {
    const ExtensionCase& row = GetParam();
    // The file exists under exactly the name asked for, so a miss can only come from the
    // extension.
    m_files->files = {row.file};
    // Registration keeps the first 18 letters of this name, a to r. The extension of a file is not
    // cut in the same way, so all 25 letters match nothing.
    RwImageRegisterImageFormat("abcdefghijklmnopqrstuvwxy", ReaderTwo, nullptr);
    EXPECT_EQ(ReadTag(row.file) != -1, row.found);
    EXPECT_EQ(TakeError().errorCode, RwErrNoError);
    // The format is looked up first; without one, no existence test is made.
    if (!row.found) {
        EXPECT_TRUE(m_files->asked.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Images, ImageReadExtensions,
    testing::Values(ExtensionCase{"LowerCase", "x.png", true}, ExtensionCase{"UpperCase", "x.PNG", true},
                    ExtensionCase{"MixedCaseFindsNone", "x.Png", false},
                    ExtensionCase{"NoDotReadsNothing", "xpng", false},
                    ExtensionCase{"ADotInAFolderIsNoExtension", "dir.png\\x", false},
                    ExtensionCase{"ADotBeforeADeviceIsNoExtension", "x.png:y", false},
                    ExtensionCase{"TheFirstEighteenCharacters", "x.abcdefghijklmnopqr", true},
                    ExtensionCase{"AllTwentyFiveAreTooMany", "x.abcdefghijklmnopqrstuvwxy", false},
                    ExtensionCase{"UnknownExtension", "x.bmp", false}),
    [](const testing::TestParamInfo<ExtensionCase>& info) { return std::string(info.param.name); });

TEST_F(ImageFormats, RegisteringAgainKeepsTheOtherCallbackAndThePlace) {
    ASSERT_TRUE(RwImageRegisterImageFormat("bmp", ReaderOne, WriterOne));
    // "PNG" names the same format as "png". The reader is replaced, but the null writer leaves
    // WriterOne in place, which is why the read gives 2 and the write logs "1:".
    ASSERT_TRUE(RwImageRegisterImageFormat("PNG", ReaderTwo, nullptr));
    m_files->files = {"t.png", "t.bmp"};
    EXPECT_EQ(ReadTag("t.png"), 2);
    RwImage* image = MakeImage(1, 1, 32);
    EXPECT_EQ(RwImageWrite(image, "t.png"), image);
    EXPECT_EQ(g_written, (std::vector<std::string>{"1:t.png"}));
    // The newest registration stands first: "bmp" is tried before "png".
    EXPECT_STREQ(RwImageFindExistingExtension("t"), ".bmp");
    RwImageDestroy(image);
}

TEST_F(ImageFormats, AFormatWithoutReaderReadsNothing) {
    // A null reader makes a format for writing only, and a read gives up before it asks for the
    // file.
    RwImageRegisterImageFormat("dds", nullptr, WriterTwo);
    m_files->files = {"x.dds"};
    EXPECT_EQ(RwImageRead("x.dds"), nullptr);
    EXPECT_TRUE(m_files->asked.empty());
}

TEST_F(ImageFormats, WritingTakesTheTextAfterTheLastDot) {
    RwImageRegisterImageFormat("dds", nullptr, WriterTwo);
    RwImage* image = MakeImage(1, 1, 32);
    EXPECT_EQ(RwImageWrite(image, "shots\\a.b.dds"), image);
    // The last dot belongs to the folder here, so the name has no extension and no writer is
    // called.
    EXPECT_EQ(RwImageWrite(image, "dir.x\\name"), nullptr);
    EXPECT_EQ(RwImageWrite(image, "name"), nullptr);
    EXPECT_EQ(RwImageWrite(image, "x.DDS"), image);
    // As in reading, an extension matches in all lower or all upper case but not mixed.
    EXPECT_EQ(RwImageWrite(image, "x.Dds"), nullptr);
    EXPECT_EQ(g_written, (std::vector<std::string>{"2:shots\\a.b.dds", "2:x.DDS"}));
    EXPECT_EQ(m_files->opened, 0);
    RwImageDestroy(image);
}

TEST_F(ImageFormats, FindingAnExtensionTriesLowerThenUpperCaseInEachFolder) {
    RwImageSetPath("a\\;b\\");
    m_files->files = {"b\\tex.PNG"};
    // The answer carries the dot and the spelling that was found on the file system. Both
    // spellings are tried in one folder before the next folder's turn.
    EXPECT_STREQ(RwImageFindExistingExtension("tex"), ".PNG");
    EXPECT_EQ(m_files->asked, (std::vector<std::string>{"a\\tex.png", "a\\tex.PNG", "b\\tex.png", "b\\tex.PNG"}));
    m_files->files.clear();
    EXPECT_EQ(RwImageFindExistingExtension("tex"), nullptr);
}

TEST_F(ImageFormats, ParentStepsAndOverlongNamesReachNoFile) {
    RwImageSetPath("a\\;;b\\");
    // These are names the search could form from the inputs below, so a parent step that slipped
    // through would find a file.
    m_files->files = {"..\\x.png", "a\\..\\x.png", "x.png"};
    const std::string overlong = std::string(1100, 'n') + ".png";
    const int32_t scratchSize = RwImageModuleGlobals()->scratchSize;
    for (const char* name : {"..\\x.png", "a/../x.png", "..", "c:..\\x.png", overlong.c_str()}) {
        EXPECT_EQ(RwImageRead(name), nullptr) << name;
        EXPECT_EQ(RwImageFindExistingExtension(name), nullptr) << name;
        // A null image gives a null answer even from a writer, so the empty g_written below is
        // what shows that no writer ran.
        EXPECT_EQ(RwImageWrite(nullptr, name), nullptr) << name;
    }
    EXPECT_TRUE(m_files->asked.empty());
    EXPECT_TRUE(g_read.empty());
    EXPECT_TRUE(g_written.empty());
    EXPECT_EQ(m_files->opened, 0);
    // The 1104-character name is refused before the scratch buffer grows to hold it.
    EXPECT_EQ(RwImageModuleGlobals()->scratchSize, scratchSize);
    // Names that merely hold dots are fine.
    EXPECT_EQ(ReadTag("..x.png"), -1);
    // A parent step is a whole path part of two dots. In "..x.png" the dots only begin a name, so
    // the search goes on to the first folder as usual.
    EXPECT_EQ(m_files->asked.front(), "a\\..x.png");
}

TEST_F(ImageFormats, TheExistenceTestAsksOnlyTheMountedFileSystems) {
    // Names with a device, a leading backslash or a parent step are in the set as well, so a 0 for
    // them comes from the refusal and not from a miss. The log confirms that the file system never
    // saw them.
    m_files->files = {"x.png", "c:x.png", "\\x.png", "a\\..\\x.png"};
    EXPECT_EQ(RwMountedFileExists("x.png"), 1);
    EXPECT_EQ(RwMountedFileExists("y.png"), 0);
    for (const char* refused : {"c:x.png", "\\x.png", "/x.png", "a\\..\\x.png"})
        EXPECT_EQ(RwMountedFileExists(refused), 0) << refused;
    EXPECT_EQ(m_files->asked, (std::vector<std::string>{"x.png", "y.png"}));
}

// A plain TEST, because the ImageFormats fixture would create a manager. The assertion makes sure
// that none is left from another test.
TEST(ImageFileHooks, NoManagerMeansNoFile) {
    ASSERT_EQ(QN::CFileSystemMgr::Instance(), nullptr);
    EXPECT_EQ(RwMountedFileExists("x.png"), 0);
}

TEST_F(ImageFormats, ALongFolderGrowsTheScratchBuffer) {
    const std::string folder = std::string(400, 'f') + "\\";
    RwImageSetPath(folder.c_str());
    m_files->files = {folder + "x.png"};
    EXPECT_EQ(ReadTag("x.png"), 1);
    // The folder has 401 characters, so the buffer must have reached at least 411; it may have
    // grown further.
    EXPECT_GE(RwImageModuleGlobals()->scratchSize, int32_t(folder.size() + 5 + 5));
}

TEST_F(ImageFormats, AMaskFileGivesItsBrightnessAsAlpha) {
    m_files->files = {"x.png", "m.png"};
    g_stored["x.png"] = {10, 20, 30, 255, 40, 50, 60, 255};
    // The new alpha is the largest of the mask's red, green and blue: 9 for the first pixel and
    // 200 for the second. The mask's own alpha plays no part.
    g_stored["m.png"] = {0, 9, 0, 0, 200, 100, 0, 0};
    RwImage* image = RwImageReadWithMask("x.png", "m.png");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(PixelBytes(image), (std::vector<uint8_t>{10, 20, 30, 9, 40, 50, 60, 200}));
    RwImageDestroy(image);

    // An empty mask name means no mask, and the image is read alone. A name that cannot be found
    // fails the whole read.
    image = RwImageReadWithMask("x.png", "");
    ASSERT_NE(image, nullptr);
    RwImageDestroy(image);
    EXPECT_EQ(RwImageReadWithMask("x.png", "missing.png"), nullptr);

    // One pixel against the two of "x.png": the sizes must agree, or the read fails with a size
    // error.
    g_stored["small.png"] = {1, 1, 1, 1};
    m_files->files.insert("small.png");
    EXPECT_EQ(RwImageReadWithMask("x.png", "small.png"), nullptr);
    EXPECT_EQ(TakeError().errorCode, RwErrImageSize);
}

}  // namespace
