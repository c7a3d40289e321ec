/*
 * Finds a DDS file along the image search path, reads it into a raster and wraps the raster in a
 * named, filtered texture. RwImagePathSearch hands candidate paths to TryCandidate, which leaves
 * the existing one in a Search on the caller's stack; that path is then opened and read. Each step
 * that fails ends the load with null, after releasing what the earlier steps made.
 */
#include "render/world/images/RtDDSTextureRead.h"

#include "render/core/RwError.h"
#include "render/core/RwImage.h"
#include "render/core/RwImageFileHooks.h"
#include "render/core/RwImageModule.h"
#include "render/core/RwRaster.h"
#include "render/core/RwStream.h"
#include "render/core/RwString.h"
#include "render/core/RwTexture.h"
#include "render/core/RwWorldServices.h"
#include "render/world/images/DDSRasterStreamRead.h"

#include <cstring>
#include <string>

namespace {

constexpr char Extension[] = ".dds";
// Counts the terminating null too, so 5 characters for ".dds".
constexpr int32_t ExtensionSpare = sizeof Extension;
constexpr uint32_t FilterLinear = 2;
constexpr uint32_t FilterLinearMipLinear = 6;

struct Search {
    std::string found;
};

// Appends the extension to the candidate and keeps it when the file exists.
bool TryCandidate(const char* candidate, void* data) {
    std::string path = std::string(candidate) + Extension;
    // True asks for the next candidate, false ends the search with the path kept.
    if (!FSManagerFileExists(path.c_str()))
        return true;
    static_cast<Search*>(data)->found = std::move(path);
    return false;
}

bool MayBeLookedUp(const char* name) {
    return name[0] != '/' && !RwFileNameIsAbsolute(name) && RwImageFileNameIsSafe(name, RwImageMaxNameLength);
}

// The bare name's last element when the path is empty, else the name.
const char* TextureName(const char* name) {
    const char* path = RwImageGetPath();
    if (path && path[0] != '\0')
        return name;
    // With an empty path, "walls\brick" names the texture "brick".
    const char* slash = std::strrchr(name, '\\');
    return slash ? slash + 1 : name;
}

RwRaster* ReadFile(const std::string& path) {
    RwStream* stream = RwStreamOpen(RwStreamKindFileName, RwStreamAccessRead, path.c_str());
    if (!stream)
        return nullptr;
    RwRaster* raster = DDSRasterStreamRead(stream);
    RwStreamClose(stream, nullptr);
    return raster;
}

}  // namespace

RwTexture* RtDDSTextureRead(const char* name, const char* /*maskName*/) {
    if (!name)
        return nullptr;
    Search search;
    // A name that may not be looked up skips the search, leaves the result empty and so ends in
    // the same error as a file that was not found.
    if (MayBeLookedUp(name) && !RwImagePathSearch(name, ExtensionSpare, TryCandidate, &search))
        return nullptr;
    if (search.found.empty()) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrTexture, "%s", name);
        return nullptr;
    }
    RwRaster* raster = ReadFile(search.found);
    if (!raster)
        return nullptr;
    RwTexture* texture = RwTextureCreate(raster);
    if (!texture) {
        // No texture took the raster over, so it is still this function's to destroy.
        RwRasterDestroy(raster);
        return nullptr;
    }
    RwTextureSetName(texture, TextureName(name));
    const uint32_t filter = (RwRasterGetFormat(raster) & rwRASTERFORMATMIPMAP) ? FilterLinearMipLinear : FilterLinear;
    // The filter fills the low byte and the bits above it are kept: 0x1101 with mip levels becomes
    // 0x1106.
    texture->filterAddressing = (texture->filterAddressing & ~0xFFu) | filter;
    return texture;
}
