// Fonts read from ".met" files along the font search path through the
// file-system manager, their textures (and masks beside them) through the
// engine's texture reader on the recording device.
#include "../images/ImageFiles.h"

#include "render/core/RwImage.h"
#include "render/core/RwMemory.h"
#include "render/core/RwRaster.h"
#include "render/core/RwTexture.h"
#include "render/world/fs/RtFSManager.h"
#include "render/world/images/RtBMPImage.h"
#include "render/world/toolkit2d/Rt2DFont.h"
#include "render/world/toolkit2d/Rt2DFontModule.h"
#include "render/world/toolkit2d/Rt2DFontRead.h"
#include "render/world/toolkit2d/Rt2DFontShow.h"
#include "render/world/toolkit2d/Rt2DPath.h"
#include "support/Paths.h"
#include "tools/assetc/FontStep.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// A file system over in-memory files, keyed by the whole name; it records
// every name opened or asked about.
struct MemoryFile : RtFile {
    // Points into g_files, which owns the bytes: the entry has to stay in the map while the file
    // is open.
    const std::string* contents;
    uint32_t position;
};

// The record is the first member, so the address of the record is also the address of the block;
// GetFile casts back on that ground. The eight files match the count given to FileSystemInit.
struct MemoryFileSystem {
    RtFileSystem record;
    MemoryFile files[8];
};

// The callbacks are plain functions without a context argument, so the files and both records are
// globals. SetUp empties them, which keeps one test's files out of the next.
std::map<std::string, std::string> g_files;
// Holds failed tries too, in order, which is what lets a test see the folders that were passed
// over.
std::vector<std::string> g_opened;
std::vector<std::string> g_asked;

RtFile* GetFile(RtFileSystem* fileSystem, uint32_t index) {
    auto* block = reinterpret_cast<MemoryFileSystem*>(fileSystem);
    return index < 8 ? &block->files[index] : nullptr;
}

// The name is recorded before the lookup, so a miss shows up in g_opened as well. A missing name
// and any request for write access both return 3; a found file starts at position 0 and returns 1.
int32_t Open(RtFileSystem*, RtFile* file, const char* name, uint32_t access) {
    g_opened.push_back(name);
    const auto found = g_files.find(name);
    if (found == g_files.end() || (access & RtFileAccessWrite))
        return 3;
    auto* memory = static_cast<MemoryFile*>(file);
    memory->contents = &found->second;
    memory->position = 0;
    file->status = RtFileStatusOpenIdle;
    return 1;
}

int32_t CloseFile(RtFile* file) {
    static_cast<MemoryFile*>(file)->contents = nullptr;
    return 1;
}

// Gives at most what is left: with 10 bytes of contents and the position at 8, a request for 4
// copies 2 and returns 2. At the end it returns 0.
uint32_t Read(RtFile* file, void* buffer, uint32_t bytes) {
    auto* memory = static_cast<MemoryFile*>(file);
    const uint32_t left = uint32_t(memory->contents->size()) - memory->position;
    const uint32_t count = bytes < left ? bytes : left;
    std::memcpy(buffer, memory->contents->data() + memory->position, count);
    memory->position += count;
    return count;
}

uint32_t Write(RtFile*, const void*, uint32_t) {
    return 0;
}

// Origin 1 counts from the start, 2 from the current position, and every other value from the end.
// In a 10-byte file at position 4, an offset of -2 lands on 2 with origin 2 and on 8 from the end.
// The new position is returned.
uint32_t Seek(RtFile* file, int64_t offset, int32_t origin) {
    auto* memory = static_cast<MemoryFile*>(file);
    const int64_t base = origin == 1 ? 0 : origin == 2 ? memory->position : int64_t(memory->contents->size());
    memory->position = uint32_t(base + offset);
    return memory->position;
}

// True as soon as the position reaches the size, without a read having to fall short first; an
// empty file is at its end at once.
RwBool Eof(RtFile* file) {
    auto* memory = static_cast<MemoryFile*>(file);
    return memory->position >= memory->contents->size();
}

RwBool Exists(RtFileSystem*, const char* name) {
    g_asked.push_back(name);
    return g_files.count(name) ? 1 : 0;
}

void CloseFileSystem(RtFileSystem*) {}

// The record lies in engine memory together with its files. Until registration succeeds the block
// belongs to this function, so the failure path frees the device name and the block itself and
// returns null.
RtFileSystem* RegisterMemoryFiles() {
    auto* block = static_cast<MemoryFileSystem*>(RwMalloc(sizeof(MemoryFileSystem), 0));
    // Zeroing first leaves each callback not set below null, and leaves the device name null
    // should the initialisation fail before storing one.
    std::memset(static_cast<void*>(block), 0, sizeof *block);
    RtFileSystem& record = block->record;
    record.getFile = GetFile;
    record.close = CloseFileSystem;
    record.open = Open;
    record.closeFile = CloseFile;
    record.read = Read;
    record.write = Write;
    record.seek = Seek;
    record.eof = Eof;
    record.exists = Exists;
    if (FileSystemInit(&record, 8, "memory", "") != RtFSStatusSuccess || !RtFSManagerRegister(&record)) {
        RwFree(record.deviceName);
        RwFree(block);
        return nullptr;
    }
    // The tests' names carry no device, so this file system has to be the default one to receive
    // them.
    RtFSManagerSetDefaultFileSystem(&record);
    return &record;
}

// Low byte first, as BMP headers need: 0x1234 becomes 34 12. Bits above the sixteenth are dropped.
void Put16(std::string& out, uint32_t value) {
    out += char(value & 0xFF);
    out += char((value >> 8) & 0xFF);
}

void Put32(std::string& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// A 24-bit BMP of black pixels but those listed, which are red.
std::string Bmp(int32_t width, int32_t height, const std::vector<std::pair<int32_t, int32_t>>& red = {}) {
    // BMP rows are padded to a multiple of four bytes: a width of 10 has 30 bytes of pixels and
    // takes 32, a width of 12 has 36 and needs no padding.
    const uint32_t rowBytes = (uint32_t(width) * 3 + 3) & ~3u;
    const uint32_t pixelBytes = rowBytes * uint32_t(height);
    std::string out = "BM";
    // 54 is the 14-byte file header plus the 40-byte info header. It counts towards the file size
    // here and is the offset of the pixels two fields later.
    Put32(out, 54 + pixelBytes);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, uint32_t(width));
    Put32(out, uint32_t(height));
    Put16(out, 1);
    Put16(out, 24);
    // Six zero fields of four bytes complete the 40-byte info header after the 16 bytes already
    // written; the zero compression field among them means plain pixels.
    for (int i = 0; i < 6; ++i)
        Put32(out, 0);
    std::string pixels(pixelBytes, '\0');
    // Picture coordinates count from the top while the file starts with the bottom row: in a 12 x
    // 12 image, (0, 6) lies in stored row 5, so its red byte is at 5 * 36 + 2 = 182.
    for (const auto& [x, y] : red)
        pixels[size_t(height - 1 - y) * rowBytes + size_t(x) * 3 + 2] = char(0xFF);  // rows bottom-up, b g r
    return out + pixels;
}

// Fixture that runs the real font reader against g_files: a test puts files in, reads a font, then
// checks the font and the names recorded on the way.
class FontFile : public ImageTest::DeviceEngine {
protected:
    // The file system has to be registered before anything can be read. The records are cleared
    // last, so that whatever the start-up opened or asked about doesn't count in a test.
    void SetUp() override {
        ASSERT_TRUE(Start());
        RtFSManagerOpen(RTFSMAN_UNLIMITED_NUM_FS);
        ASSERT_NE(RegisterMemoryFiles(), nullptr);
        RwImageRegisterImageFormat("bmp", RtBMPImageRead, RtBMPImageWrite);
        ASSERT_TRUE(Rt2DPathModuleOpen());
        ASSERT_TRUE(Rt2DFontModuleOpen());
        g_files.clear();
        g_opened.clear();
        g_asked.clear();
    }
    // The font goes first, while the modules it came from are still open; the modules then close
    // in the reverse of their opening order.
    void TearDown() override {
        Rt2DFontDestroy(font);
        Rt2DFontModuleClose();
        Rt2DPathModuleClose();
        RtFSManagerClose();
    }

    // TearDown destroys whatever this points to. A test that destroys its font earlier must assign
    // a new one or null, or the same font would be destroyed twice.
    Rt2DFont* font = nullptr;
};

// The moveto before "end" is not drawn but gives the advance, here 1.2.
const char* const OutlineA = "METRICS3\nsans\n A\nbegin\nmoveto 0 0\nlineto 0.5 1\nlineto 1 0\nmoveto 1.2 0\nend\n";
const char* const OutlineB = "METRICS3\nsans\n B\nbegin\nmoveto 0.8 0\nend\n";

// At first only folder b has the file, so the read goes through a and both names are recorded.
// Once a has one too, the search stops there and b is not tried.
TEST_F(FontFile, TheSearchPathIsTriedFolderByFolderInItsOrder) {
    ASSERT_NE(Rt2DFontSetPath("a\\;b\\"), nullptr);
    g_files["b\\sans.met"] = OutlineB;
    font = Rt2DFontRead("sans");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(g_opened, (std::vector<std::string>{"a\\sans.met", "b\\sans.met"}));
    EXPECT_GE(Rt2DFontGlyphIndex(font, 'B'), 0);
    Rt2DFontDestroy(font);

    g_files["a\\sans.met"] = OutlineA;
    g_opened.clear();
    font = Rt2DFontRead("sans");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(g_opened, (std::vector<std::string>{"a\\sans.met"})) << "the first folder that opens wins";
    EXPECT_EQ(font->kind, Rt2DFontKindOutline);
    EXPECT_GE(Rt2DFontGlyphIndex(font, 'A'), 0);
    EXPECT_FLOAT_EQ(Rt2DFontGetGlyph(font, 0)->advance, 1.2f);
}

// The text after the last semicolon is an empty element, so after "x\" the name is tried with no
// folder in front.
TEST_F(FontFile, AnEmptyPathElementTriesTheBareName) {
    ASSERT_NE(Rt2DFontSetPath("x\\;"), nullptr);
    g_files["sans.met"] = OutlineA;
    font = Rt2DFontReadFile("sans");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(g_opened, (std::vector<std::string>{"x\\sans.met", "sans.met"}));
}

// No path is set here, so the names show the module's starting path, "fonts\". An absent file and
// an unknown first line both end in null; the second file does open and fails only on its
// contents.
TEST_F(FontFile, MissingFileOrUnknownFormatGivesNoFont) {
    EXPECT_EQ(Rt2DFontRead("none"), nullptr);
    EXPECT_EQ(g_opened, (std::vector<std::string>{"fonts\\none.met"}));
    g_files["fonts\\odd.met"] = "METRICS4\nfont.bmp\n";
    EXPECT_EQ(Rt2DFontRead("odd"), nullptr);
    // With the CR left in, the first line would not match a known format, so a font coming back
    // proves the folding. It has no glyphs, which is no error.
    g_files["fonts\\crlf.met"] = "METRICS3\r\nsans\r\n";
    font = Rt2DFontRead("crlf");
    EXPECT_NE(font, nullptr) << "the line reader folds CR LF into LF";
}

TEST_F(FontFile, Metrics1ReadsItsTextureAndTheMaskBesideIt) {
    g_files["fonts\\font.met"] = "METRICS1\nfont.bmp\n12\n65 0 0 10 16\n";
    g_files["fonts\\font.bmp"] = Bmp(64, 32);
    // A dictionary of the test's own is made current, so the checks can tell that the read neither
    // leaves another one current nor puts the font's texture into this one.
    RwTexDictionary* own = RwTexDictionaryCreate();
    RwTexDictionarySetCurrent(own);
    font = Rt2DFontRead("font");
    EXPECT_EQ(RwTexDictionaryGetCurrent(), own) << "the current dictionary is restored";
    // Nothing may stay current once it is destroyed, so the current dictionary is reset first.
    RwTexDictionarySetCurrent(nullptr);
    RwTexDictionaryDestroy(own);
    ASSERT_NE(font, nullptr);
    ASSERT_FALSE(g_asked.empty());
    // The mask name is the texture name with an "m" in front, looked for in the folder of the
    // search path.
    EXPECT_EQ(g_asked.front(), "fonts\\mfont.bmp");
    RwTexture* texture = font->textures[0];
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->mask, "") << "no mask file, no mask";
    EXPECT_EQ(texture->dictionary, Rt2DFontTexDictionary());
    const Rt2DGlyph* a = Rt2DFontGetGlyph(font, Rt2DFontGlyphIndex(font, 'A'));
    EXPECT_EQ(a->texture, texture);
    // Texture coordinates are moved by half a pixel: the right edge 10 on a width of 64 gives 10.5
    // / 64, and the bottom edge 16 on a height of 32 gives 16.5 / 32.
    EXPECT_FLOAT_EQ(a->rightU, 10.5f / 64);
    EXPECT_FLOAT_EQ(a->bottomV, 16.5f / 32);
    EXPECT_FLOAT_EQ(font->height, 16);
    Rt2DFontDestroy(font);

    g_files["fonts\\masked.met"] = "METRICS1\nmasked.bmp\n12\n65 0 0 10 16\n";
    g_files["fonts\\masked.bmp"] = Bmp(64, 32);
    g_files["fonts\\mmasked.bmp"] = Bmp(64, 32, {{0, 0}});
    font = Rt2DFontRead("masked");
    ASSERT_NE(font, nullptr);
    ASSERT_NE(font->textures[0], nullptr);
    EXPECT_STREQ(font->textures[0]->mask, "mmasked.bmp");
}

// The font and the dictionary each hold a reference. Destroying the font leaves the dictionary's,
// so the pointer kept here stays valid and a second read brings the count to 2.
TEST_F(FontFile, TexturesStayInTheFontDictionaryAfterTheFontIsDestroyed) {
    g_files["fonts\\font.met"] = "METRICS1\nfont.bmp\n12\n65 0 0 10 16\n";
    g_files["fonts\\font.bmp"] = Bmp(64, 32);
    font = Rt2DFontRead("font");
    ASSERT_NE(font, nullptr);
    RwTexture* texture = font->textures[0];
    Rt2DFontDestroy(font);
    font = nullptr;
    EXPECT_EQ(RwTexDictionaryFindNamedTexture(Rt2DFontTexDictionary(), "font.bmp"), texture);
    EXPECT_EQ(texture->refCount, 1) << "the dictionary's own";

    // Cleared so that the count below covers the second read alone.
    g_opened.clear();
    font = Rt2DFontRead("font");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->textures[0], texture) << "found again, not read again";
    EXPECT_EQ(texture->refCount, 2);
    EXPECT_EQ(std::count(g_opened.begin(), g_opened.end(), "fonts\\font.bmp"), 0);
}

// The returned fonts are dropped on purpose and the fixture's pointer stays null, so closing the
// module is the only thing left that can free them.
TEST_F(FontFile, ClosingTheToolkitEndsTheFontsStillAlive) {
    g_files["fonts\\font.met"] = "METRICS1\nfont.bmp\n12\n65 0 0 10 16\n";
    g_files["fonts\\font.bmp"] = Bmp(64, 32);
    g_files["fonts\\outline.met"] = OutlineA;
    ASSERT_NE(Rt2DFontRead("font"), nullptr);
    ASSERT_NE(Rt2DFontRead("outline"), nullptr);
    // TearDown closes the module; the leak check at exit finds their glyphs, paths and textures freed.
}

// Folder a has none of the files, yet it is asked for the mask first: the mask search starts again
// at the head of the path instead of staying where the metrics file was found.
TEST_F(FontFile, TheMaskIsLookedForInEachFolderOfThePath) {
    ASSERT_NE(Rt2DFontSetPath("a\\;b\\"), nullptr);
    g_files["b\\masked.met"] = "METRICS1\nmasked.bmp\n12\n65 0 0 10 16\n";
    g_files["b\\masked.bmp"] = Bmp(64, 32);
    g_files["b\\mmasked.bmp"] = Bmp(64, 32, {{0, 0}});
    font = Rt2DFontRead("masked");
    ASSERT_NE(font, nullptr);
    ASSERT_NE(font->textures[0], nullptr);
    EXPECT_STREQ(font->textures[0]->mask, "mmasked.bmp");
    ASSERT_GE(g_asked.size(), 2u);
    EXPECT_EQ(g_asked[0], "a\\mmasked.bmp");
    EXPECT_EQ(g_asked[1], "b\\mmasked.bmp");
}

TEST_F(FontFile, Metrics2FindsTheCellsInTheTexturePixels) {
    // Cells of 6 x 6 pixels: separators at columns 0, 6 and 11 of row 0; the
    // second cell row starts empty.
    g_files["fonts\\cells.met"] = "METRICS2\ncells.bmp\n4\nAB\n";
    g_files["fonts\\cells.bmp"] = Bmp(12, 12, {{0, 0}, {6, 0}, {11, 0}, {0, 6}, {1, 6}});
    font = Rt2DFontRead("cells");
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(font->glyphCount, 2);
    // Three pixels of each cell are not glyph: the cell height 6 gives 3. A spans columns 0 to 6,
    // so (6 - 3) / 3 = 1; B spans 6 to 11, so (5 - 3) / 3 = 2/3, and its left edge is 6 + 2.5 =
    // 8.5.
    EXPECT_FLOAT_EQ(font->height, 3);
    EXPECT_FLOAT_EQ(Rt2DFontGetGlyph(font, Rt2DFontGlyphIndex(font, 'A'))->advance, 1.0f);
    EXPECT_FLOAT_EQ(Rt2DFontGetGlyph(font, Rt2DFontGlyphIndex(font, 'B'))->advance, 2.0f / 3);
    EXPECT_FLOAT_EQ(Rt2DFontGetGlyph(font, Rt2DFontGlyphIndex(font, 'B'))->leftU, 8.5f / 12);
}

TEST_F(FontFile, AMissingTextureFailsTheRead) {
    g_files["fonts\\bare.met"] = "METRICS1\nbare.bmp\n12\n65 0 0 10 16\n";
    EXPECT_EQ(Rt2DFontRead("bare"), nullptr);
    g_files["fonts\\bare2.met"] = "METRICS2\nbare.bmp\n4\nAB\n";
    EXPECT_EQ(Rt2DFontRead("bare2"), nullptr);
}

// A class of its own, so that the tests on FontFile itself need no parameter.
class FontFileName : public FontFile, public testing::WithParamInterface<const char*> {};

// Files lie at names a plain join of folder and name could reach, so a null result is not just a
// missing file. The empty records show the name is turned down before the file system is called at
// all.
TEST_P(FontFileName, ANameThatLeavesTheSearchPathOpensNothing) {
    g_files["fonts\\..\\secret.met"] = OutlineA;
    g_files["secret.met"] = OutlineA;
    EXPECT_EQ(Rt2DFontRead(GetParam()), nullptr);
    EXPECT_TRUE(g_opened.empty());
    EXPECT_TRUE(g_asked.empty());
}

INSTANTIATE_TEST_SUITE_P(Names, FontFileName,
                         testing::Values("..\\secret", "sub\\..\\..\\secret", "../secret", "\\secret", "/secret",
                                         "C:secret", "sub\\.."));

// "..x" only begins with two dots. The refusal has to compare whole path elements, or names like
// this would be lost.
TEST_F(FontFile, ANameInASubfolderStaysInThePath) {
    g_files["fonts\\sub\\..x.met"] = OutlineA;
    font = Rt2DFontRead("sub\\..x");
    EXPECT_NE(font, nullptr);
}

// Binary mode keeps the line ends as they are on disk. A file that can't be opened gives an empty
// string, so the failure shows up in the caller's checks.
std::string SampleFontFile(const char* name) {
    std::ifstream file(QNTest::TestDataDir() / ".." / ".." / "data" / "menu" / "fonts" / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Runs the asset tool's writer and the engine's reader against each other: the glyph source
// becomes font files in memory, which are then read like any others.
TEST_F(FontFile, TheSampleFontsReadBackAlike) {
    QNTools::CPixelGlyphs glyphs;
    std::string error;
    ASSERT_TRUE(QNTools::ParsePixelGlyphs(SampleFontFile("src/PixelGlyphs.txt"), glyphs, error)) << error;
    const std::vector<QNTools::CFontFile> files = QNTools::WritePixelFonts(glyphs, "pixel", "pixelcells", error);
    ASSERT_EQ(files.size(), 8u) << error;
    EXPECT_EQ(QNTools::WritePixelFonts(glyphs, "pixel", "pixelcells", error), files) << "the same bytes every run";
    for (const QNTools::CFontFile& file : files)
        g_files["fonts\\" + file.first] = file.second;
    g_files["fonts\\outline.met"] = SampleFontFile("outline.met");

    for (const char* name : {"pixel", "pixelcells"}) {
        font = Rt2DFontRead(name);
        ASSERT_NE(font, nullptr) << name;
        EXPECT_EQ(font->kind, Rt2DFontKindBitmap);
        EXPECT_EQ(font->glyphCount, int32_t(glyphs.glyphs.size())) << name;
        EXPECT_FLOAT_EQ(font->height, 18.0f) << name;
        EXPECT_FLOAT_EQ(font->baseline, 4.0f / 18) << name;
        EXPECT_EQ(Engine2DFontIsFlag1(font), 1) << "Latin-1 letters make 16-bit strings";
        // Two ASCII codes and two from the Latin-1 range above 127 (Ä and ü), so both kinds of
        // lookup are covered. All have the same advance, as the cells are equally wide.
        for (uint32_t code : {uint32_t('A'), uint32_t('~'), 196u, 252u}) {
            const int32_t index = Rt2DFontGlyphIndex(font, code);
            ASSERT_GE(index, 0) << name << " " << code;
            EXPECT_FLOAT_EQ(Rt2DFontGetGlyph(font, index)->advance, 12.0f / 18) << name << " " << code;
        }
        // The std::string makes this a comparison of text; two const char pointers would compare
        // addresses.
        EXPECT_STREQ(font->textures[0]->mask, name == std::string("pixel") ? "mpixel.bmp" : "mpixelcells0.bmp");
        Rt2DFontDestroy(font);
        font = nullptr;
    }
    font = Rt2DFontRead("pixelcells");
    ASSERT_NE(font, nullptr);
    EXPECT_NE(font->textures[1], nullptr) << "the glyphs lie on two textures";
    EXPECT_EQ(Rt2DFontGetGlyph(font, Rt2DFontGlyphIndex(font, 252))->textureIndex, 1);
    Rt2DFontDestroy(font);

    font = Rt2DFontRead("outline");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->kind, Rt2DFontKindOutline);
    EXPECT_EQ(font->draw, &Rt2DFontShowOutline);
    EXPECT_EQ(font->glyphCount, 40);
    EXPECT_FLOAT_EQ(Rt2DFontGetGlyph(font, Rt2DFontGlyphIndex(font, 'A'))->advance, 0.75f);
    EXPECT_NE(Rt2DFontGetGlyph(font, Rt2DFontGlyphIndex(font, 'O'))->outline, nullptr);
    EXPECT_EQ(Rt2DFontGetGlyph(font, Rt2DFontGlyphIndex(font, ' '))->outline, nullptr) << "a space is only its advance";
}

TEST(PixelGlyphs, DamagedSourcesAreRefusedWithTheirLine) {
    // The numbers after "size" start with width and height. With "2 1", a row "#" is too short and
    // "##" completes the glyph; with "2 2", that one row is too few. The line named is where the
    // parser notices: a missing row at the last line read, a repeated glyph at its second heading.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"glyph 65\n", "line 1: a glyph before the size"},
        {"size 2 1 0\nglyph 300\n", "line 2: glyph codes are 32 to 255"},
        {"size 2 1 0\nglyph 65\n#\n", "line 3: a glyph row is the glyph width of '#' and '.'"},
        {"size 2 2 0\nglyph 65\n##\n", "line 3: the last glyph has too few rows"},
        {"size 2 1 0\nglyph 65\n##\nglyph 65\n..\n", "line 4: a glyph given twice"},
        {"size 2 1 0\n", "line 1: no glyphs"},
        {"size 2 1 1\n", "line 1: a size of 1 to 16 pixels, before the glyphs"},
    };
    for (const auto& row : cases) {
        QNTools::CPixelGlyphs glyphs;
        std::string error;
        EXPECT_FALSE(QNTools::ParsePixelGlyphs(row.text, glyphs, error)) << row.text;
        EXPECT_EQ(error, row.error) << row.text;
    }
}

}  // namespace
