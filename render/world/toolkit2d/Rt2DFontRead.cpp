#include "render/world/toolkit2d/Rt2DFontRead.h"

#include "render/core/RwImage.h"
#include "render/core/RwRaster.h"
#include "render/core/RwTexture.h"
#include "render/core/RwWorldServices.h"
#include "render/world/fs/RtFSManager.h"
#include "render/world/toolkit2d/Rt2DFont.h"
#include "render/world/toolkit2d/Rt2DFontMetrics.h"
#include "render/world/toolkit2d/Rt2DFontModule.h"

#include <cstring>
#include <string>

namespace {

constexpr uint32_t FirstLineSize = 256;

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// A name that stays below the search path's folders: no leading separator,
// no device and no ".." component.
bool StaysInPath(const char* name) {
    if (IsSeparator(name[0]) || std::strchr(name, ':'))
        return false;
    for (const char* at = name; *at;) {
        const char* end = at;
        while (*end && !IsSeparator(*end))
            ++end;
        if (end - at == 2 && at[0] == '.' && at[1] == '.')
            return false;
        at = *end ? end + 1 : end;
    }
    return true;
}

// The first element + name + ".met" that opens, in path order.
RtFile* OpenAlongPath(const char* path, const char* name) {
    std::string candidate;
    for (const char* element = path;;) {
        const char* end = std::strchr(element, ';');
        const size_t length = end ? size_t(end - element) : std::strlen(element);
        candidate.assign(element, length).append(name).append(".met");
        if (RtFSFile* file = FSManagerFileOpen(candidate.c_str(), "r"))
            return static_cast<RtFile*>(file);
        if (!end)
            return nullptr;
        element = end + 1;
    }
}

// The metrics readers' input over an open file and the engine's textures.
class FileInput : public Rt2DFontInput {
public:
    explicit FileInput(RtFile* file) : m_file(file) {}
    ~FileInput() override {
        if (m_image)
            RwImageDestroy(m_image);
    }

    char* ReadLine(char* buffer, uint32_t size) override { return FSManagerReadLine(buffer, size, m_file); }

    bool ReadTexture(const char* name, const char* mask, bool withPixels, Rt2DFontTexture& texture) override {
        texture.texture = RwTextureRead(name, mask);
        if (!texture.texture)
            return false;
        // A texture read afresh joined the font dictionary with the font's
        // reference only: the dictionary keeps one of its own until the toolkit closes.
        if (texture.texture->refCount == 1 && texture.texture->dictionary == Rt2DFontTexDictionary())
            ++texture.texture->refCount;
        RwRaster* raster = texture.texture->raster;
        if (!raster || (withPixels && !Pixels(raster, texture))) {
            RwTextureDestroy(texture.texture);  // the font never took it
            texture.texture = nullptr;
            return false;
        }
        texture.width = raster->width;
        texture.height = raster->height;
        return true;
    }

    bool FileExists(const char* name) override { return FSManagerFileExists(name) != 0; }

private:
    // The raster copied into the kept image.
    bool Pixels(RwRaster* raster, Rt2DFontTexture& texture) {
        if (!Image(raster->width, raster->height) || !RwImageSetFromRaster(m_image, raster))
            return false;
        texture.pixels = m_image->pixels;
        texture.stride = m_image->stride;
        return true;
    }
    // A 32-bit image of the size, the last one kept when it fits.
    bool Image(int32_t width, int32_t height) {
        if (m_image && m_image->width == width && m_image->height == height)
            return true;
        if (m_image)
            RwImageDestroy(m_image);
        m_image = RwImageCreate(width, height, 32);
        if (m_image && !RwImageAllocatePixels(m_image)) {
            RwImageDestroy(m_image);
            m_image = nullptr;
        }
        return m_image != nullptr;
    }

    RtFile* m_file;
    RwImage* m_image = nullptr;
};

bool ReadOpenFile(Rt2DFont* font, RtFile* file) {
    char firstLine[FirstLineSize];
    if (!FSManagerReadLine(firstLine, FirstLineSize, file))
        return false;
    RwImageSetPath(Rt2DFontGetPath());
    RwTexDictionary* previous = RwTexDictionaryGetCurrent();
    RwTexDictionarySetCurrent(Rt2DFontTexDictionary());
    bool read = false;
    {
        FileInput input(file);
        read = Rt2DFontReadMetrics(font, firstLine, input);
    }
    RwTexDictionarySetCurrent(previous);
    return read;
}

}  // namespace

Rt2DFont* Rt2DFontRead(const char* name) {
    return Rt2DFontReadFile(name);
}

Rt2DFont* Rt2DFontReadFile(const char* name) {
    if (!name || !StaysInPath(name))
        return nullptr;
    Rt2DFont* font = Rt2DFontCreate();
    if (!font)
        return nullptr;
    RtFile* file = OpenAlongPath(Rt2DFontGetPath(), name);
    const bool read = file && ReadOpenFile(font, file);
    if (file)
        FSManagerFileClose(file);
    if (!read) {
        Rt2DFontDestroy(font);
        return nullptr;
    }
    return font;
}
