#pragma once

#include "render/core/RwFreeList.h"
#include "render/core/RwImage.h"

#include <cstdint>

// The image module's data in the engine instance, shared by the image files.

struct RwImageGlobals {
    RwFreeList imageFreeList;
    char* searchPath;
    int32_t searchPathSize;
    uint8_t gammaTable[256];
    char* scratch;
    int32_t scratchSize;
    RwFreeList formatFreeList;
    RwImageFormat* firstFormat;
};

// The current instance's image module data.
RwImageGlobals* RwImageModuleGlobals();

// A path-search candidate; false stops the search.
using RwImagePathCallBack = bool (*)(const char* candidate, void* data);

// Builds each candidate (search-path entry + name, or the name alone when it
// is absolute or the path is empty) in the scratch buffer with `spare` bytes
// behind it and hands it to `callback` until it asks to stop. False when the
// scratch buffer cannot grow (0x80000013).
bool RwImagePathSearch(const char* name, int32_t spare, RwImagePathCallBack callback, void* data);
