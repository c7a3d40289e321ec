// qntexture <list> <output folder>: makes the sample textures of the list in
// "graphics/textures/" (the listed size), "graphics/texturesmed/" (half) and
// "graphics/textureslow/" (a quarter, at least 4 pixels) below the output
// folder. DDS files come from our own writer; PNG and BMP files from the
// engine's image writers, on an engine without a device.
#include "render/core/RwEngine.h"
#include "render/core/RwImage.h"
#include "render/core/RwWorldServices.h"
#include "render/world/images/RtBMPImage.h"
#include "render/world/images/RtPNGImage.h"
#include "tools/qntexture/DdsWriter.h"
#include "tools/qntexture/TerrainSources.h"
#include "tools/qntexture/TextureList.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace QNTexture;

constexpr const char* Folders[3] = {"textures", "texturesmed", "textureslow"};

// Engine files are plain files named by their path.
RtFSFile* Open(const char* name, const char* mode) {
    FILE* file = std::fopen(name, mode);
    return file ? new RtFSFile{file, nullptr, 0} : nullptr;
}

// Open puts the FILE* in the member read here; when fopen fails it answers null and allocates
// nothing, so a file that reaches this cast has a real FILE*.
FILE* FileOf(RtFSFile* file) {
    return static_cast<FILE*>(file->fileSystem);
}

uint32_t Read(void* buffer, uint32_t itemSize, uint32_t count, RtFSFile* file) {
    return uint32_t(std::fread(buffer, itemSize, count, FileOf(file)));
}

uint32_t Write(const void* buffer, uint32_t itemSize, uint32_t count, RtFSFile* file) {
    return uint32_t(std::fwrite(buffer, itemSize, count, FileOf(file)));
}

int32_t Seek(RtFSFile* file, int64_t offset, int32_t origin) {
    const int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
    return std::fseek(FileOf(file), long(offset), whence) == 0 ? 0 : -1;
}

// feof turns true only after a read has run past the end, so a file read exactly to its last byte
// still answers 0 here.
RwBool AtEnd(RtFSFile* file) {
    return std::feof(FileOf(file)) ? 1 : 0;
}

int32_t Close(RtFSFile* file) {
    std::fclose(FileOf(file));
    delete file;
    return 0;
}

// Measures by seeking to the end and back, so the caller's position is kept: at 10 of 100 bytes it
// answers 90. A failed ftell (-1) or a position at or past the end gives 0.
uint32_t BytesLeft(RtFSFile* file) {
    const long at = std::ftell(FileOf(file));
    std::fseek(FileOf(file), 0, SEEK_END);
    const long end = std::ftell(FileOf(file));
    std::fseek(FileOf(file), at, SEEK_SET);
    return at >= 0 && end > at ? uint32_t(end - at) : 0;
}

RwBool Exists(const char* name) {
    return fs::is_regular_file(name) ? 1 : 0;
}

const RwFileSystemService g_files = {Open, Read, Write, Seek, AtEnd, Close, Exists, BytesLeft};

// Answers 1 to each request without touching its arguments, which lets the engine open and start
// with no device behind it.
RwBool AcceptingDriver(int32_t, void*, void*, int32_t) {
    return 1;
}

// The first step that fails ends the start, and the file service is installed only once the engine
// runs. After a full start, main undoes the steps in reverse.
bool StartEngine() {
    static int window = 0;
    const RwEngineOpenParams params = {&window};
    RwEngineSetDriver(AcceptingDriver, nullptr);
    if (!RwEngineInit(nullptr, 0, 0) || !RwEngineOpen(&params) || !RwEngineStart())
        return false;
    RwSetFileSystemService(&g_files);
    return true;
}

// "cube" and "atlas" name a layout, and their pixels are A8R8G8B8; "dxt1" and every name not
// listed end at Dxt1.
DdsFormat FormatOf(const std::string& name) {
    if (name == "dxt5")
        return DdsFormat::Dxt5;
    if (name == "a8r8g8b8" || name == "cube" || name == "atlas")
        return DdsFormat::A8R8G8B8;
    if (name == "r5g6b5")
        return DdsFormat::R5G6B5;
    if (name == "p8")
        return DdsFormat::P8;
    return DdsFormat::Dxt1;
}

// A full chain of halved levels down to 1 x 1.
uint32_t FullLevels(unsigned size) {
    uint32_t levels = 1;
    // Size 256 takes 8 halvings to reach 1, so it has 9 levels; 4 gives 3, and 0 or 1 gives 1.
    for (; size > 1; size >>= 1)
        ++levels;
    return levels;
}

std::vector<uint8_t> DdsBytes(const TextureLine& line, unsigned size) {
    Picture picture = AnySource(line.source, size);
    if (line.format == "cube") {
        std::vector<Picture> faces;
        for (uint32_t face = 0; face < 6; ++face)
            faces.push_back(AnySource(line.source, size, face + 1));
        return WriteDdsCube(faces, DdsFormat::A8R8G8B8);
    }
    if (line.format == "dxt1") {
        // Every fourth byte from index 3 is a pixel's alpha; it is set to opaque before the writer
        // sees the picture.
        for (size_t i = 3; i < picture.rgba.size(); i += 4)
            picture.rgba[i] = 255;
    }
    // An atlas keeps one level: smaller ones would mix its tiles.
    const bool oneLevel = line.format == "p8" || line.format == "r5g6b5" || line.format == "atlas";
    const uint32_t levels = oneLevel ? 1 : FullLevels(size);
    return WriteDds(picture, FormatOf(line.format), levels);
}

bool WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

bool WriteImage(const TextureLine& line, unsigned size, const fs::path& path) {
    const Picture picture = AnySource(line.source, size);
    RwImage* image = RwImageCreate(int32_t(size), int32_t(size), 32);
    if (!image || !RwImageAllocatePixels(image))
        return false;
    // Rows are copied one at a time because the image's stride may be larger than the 4 * size
    // bytes of a picture row.
    for (uint32_t y = 0; y < size; ++y)
        std::memcpy(image->pixels + size_t(y) * size_t(image->stride), picture.At(0, y), 4 * size_t(size));
    // Any file type but "png" is written as BMP; MakeTexture sends "dds" lines elsewhere.
    const bool written = line.file == "png" ? RtPNGImageWrite(image, path.c_str()) != nullptr
                                            : RtBMPImageWrite(image, path.c_str()) != nullptr;
    RwImageDestroy(image);
    return written;
}

bool MakeTexture(const TextureLine& line, const fs::path& output) {
    for (int tier = 0; tier < 3; ++tier) {
        // Size 256 gives 256, 128 and 64; size 8 gives 8, 4 and 4, since 8 >> 2 is 2 and is raised
        // to 4.
        const unsigned size = std::max(4u, line.size >> tier);
        std::string relative = line.name;
        // Backslashes in a list name become slashes, so its folders turn into subfolders that
        // create_directories can make.
        for (char& c : relative)
            if (c == '\\')
                c = '/';
        const fs::path path = output / "graphics" / Folders[tier] / (relative + "." + line.file);
        fs::create_directories(path.parent_path());
        const bool written = line.file == "dds" ? WriteBytes(path, DdsBytes(line, size)) : WriteImage(line, size, path);
        if (!written) {
            std::fprintf(stderr, "qntexture: cannot write %s\n", path.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qntexture <texture list> <output folder>\n");
        return 2;
    }
    std::vector<TextureLine> lines;
    std::string message;
    if (!ReadTextureList(argv[1], lines, message)) {
        std::fprintf(stderr, "qntexture: %s\n", message.c_str());
        return 1;
    }
    if (!StartEngine()) {
        std::fprintf(stderr, "qntexture: the rendering engine does not start\n");
        return 1;
    }
    bool ok = true;
    // MakeTexture stands before ok in the &&, so one failed texture neither skips the rest nor is
    // forgotten in the exit code.
    for (const TextureLine& line : lines)
        ok = MakeTexture(line, argv[2]) && ok;
    RwSetFileSystemService(nullptr);
    RwEngineStop();
    RwEngineClose();
    RwEngineTerm();
    return ok ? 0 : 1;
}
