/*
 * Owns the state that all fonts share: the free list they come from, the search path, the texture
 * dictionary, the code table and a fixed index table for drawing quads. Rt2DFontModuleOpen has to
 * succeed before a font can be created, as Rt2DFontCreate gives up without the free list. The
 * accessors hand out the module's own objects, which callers must not free.
 */
#include "render/world/toolkit2d/Rt2DFontModule.h"

#include "render/core/RwFreeList.h"
#include "render/core/RwMemory.h"
#include "render/core/RwTexture.h"
#include "render/world/toolkit2d/Rt2DFont.h"

#include <cstring>

namespace {

constexpr uint32_t ModuleHint = RwHintLifetimeEngine;
constexpr size_t InitialPathCapacity = 81;

RwFreeList* g_fonts = nullptr;
char* g_path = nullptr;
size_t g_pathCapacity = 0;
RwTexDictionary* g_textures = nullptr;
Rt2DFontCodeTable g_codes{nullptr, 0};
uint16_t g_quadIndices[64 * 6];

}  // namespace

RwBool Rt2DFontModuleOpen() {
    g_fonts = RwFreeListCreateAndPreallocate(sizeof(Rt2DFont), 8, 4, 1, nullptr, RwHintLifetimeObject);
    if (!g_fonts)
        return 0;
    g_path = static_cast<char*>(RwMalloc(InitialPathCapacity, ModuleHint));
    if (!g_path) {
        // Undoes the first step, so a failed open leaves no free list behind.
        RwFreeListDestroy(g_fonts);
        g_fonts = nullptr;
        return 0;
    }
    g_pathCapacity = InitialPathCapacity;
    std::strcpy(g_path, "fonts\\");
    for (uint16_t k = 0; k < 64; ++k) {
        // Four vertices per quad, two triangles: quad 1 becomes 4, 6, 7 and 4, 7, 5. The last quad
        // ends at vertex 255.
        const uint16_t quad[6] = {uint16_t(4 * k), uint16_t(4 * k + 2), uint16_t(4 * k + 3),
                                  uint16_t(4 * k), uint16_t(4 * k + 3), uint16_t(4 * k + 1)};
        std::memcpy(&g_quadIndices[6 * k], quad, sizeof(quad));
    }
    g_textures = RwTexDictionaryCreate();
    g_codes = {nullptr, 0};
    return 1;
}

void Rt2DFontModuleClose() {
    // Fonts still alive give their textures back before the dictionary drops its own references.
    if (g_fonts)
        RwFreeListForAllUsed(g_fonts, [](void* font, void*) { Rt2DFontDestroy(static_cast<Rt2DFont*>(font)); },
                             nullptr);
    if (g_textures)
        RwTexDictionaryDestroy(g_textures);
    g_textures = nullptr;
    if (g_fonts)
        RwFreeListDestroy(g_fonts);
    g_fonts = nullptr;
    RwFree(g_codes.codes);
    g_codes = {nullptr, 0};
    RwFree(g_path);
    g_path = nullptr;
    g_pathCapacity = 0;
}

// The buffer only grows; a shorter path reuses it. The returned pointer is the module's copy and
// lasts until a longer path replaces the buffer or the module closes.
const char* Rt2DFontSetPath(const char* path) {
    if (!path)
        return nullptr;
    const size_t needed = std::strlen(path) + 1;
    if (needed > g_pathCapacity) {
        auto* bigger = static_cast<char*>(RwMalloc(needed, ModuleHint));
        if (!bigger)
            return nullptr;
        RwFree(g_path);
        g_path = bigger;
        g_pathCapacity = needed;
    }
    std::memcpy(g_path, path, needed);
    return g_path;
}

const char* Rt2DFontGetPath() {
    return g_path ? g_path : "";
}

RwFreeList* Rt2DFontFreeList() {
    return g_fonts;
}

RwTexDictionary* Rt2DFontTexDictionary() {
    return g_textures;
}

const uint16_t* Rt2DFontQuadIndices() {
    return g_quadIndices;
}

// Returned by reference so that Rt2DFontRecordCode can replace pointer and length when the table
// grows.
Rt2DFontCodeTable& Rt2DFontCodes() {
    return g_codes;
}
