#pragma once

#include "render/core/RwPlugin.h"
#include "render/core/RwTypes.h"

#include <cstdint>

// Images: blocks of pixels in main memory, with a palette when indexed, and
// the registry of image file formats by extension. Depth 32 holds red, green,
// blue, alpha bytes per pixel; depths 8 and 4 hold one index byte per pixel
// (4 is not packed) into a palette of 256 or 16 entries. An image that owns
// its pixels (flag bit 0) keeps pixels and palette in one block; borrowed
// pixels are never freed. Every operation needs a started engine; failures
// raise an RwError with plugin id 1 and answer null or false.

struct RwRGBA {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t alpha;
};

constexpr uint32_t RwImageOwnsPixels = 0x1;
constexpr uint32_t RwImageGammaCorrected = 0x2;

struct RwImage {
    uint32_t flags;
    int32_t width;
    int32_t height;
    int32_t depth;   // 4, 8 or 32 bits per pixel
    int32_t stride;  // bytes per row, a multiple of 4; set when pixels are allocated
    uint8_t* pixels;
    RwRGBA* palette;  // null for depth 32
};

// Reader: (file path) → new image or null. Writer: (image, file path) → the
// image or null. The path is valid only during the call.
using RwImageCallBackRead = RwImage* (*)(const char* path);
using RwImageCallBackWrite = RwImage* (*)(RwImage* image, const char* path);

// Extension forms: '.' and at most 18 characters, zero-terminated.
constexpr int32_t RwImageExtensionSize = 20;

struct RwImageFormat {
    char lowerCase[RwImageExtensionSize];
    char upperCase[RwImageExtensionSize];
    RwImageCallBackRead reader;
    RwImageCallBackWrite writer;
    RwImageFormat* next;  // the newest registration stands first
};

// Names longer than this never reach the path search or a file.
constexpr size_t RwImageMaxNameLength = 1024;

// A new image with no pixels; the plugin constructors run on it.
RwImage* RwImageCreate(int32_t width, int32_t height, int32_t depth);
// Frees owned pixels, runs the plugin destructors; answers true.
RwBool RwImageDestroy(RwImage* image);
// Pixels and palette in one owned block; 0x80000013 when it cannot be had.
RwImage* RwImageAllocatePixels(RwImage* image);
RwImage* RwImageFreePixels(RwImage* image);
// Same depth, 4 to 8 (indices, no palette) and 4 or 8 to 32 (through the
// palette); any other pair 0x80000009. The destination must not be larger
// than the source (0x8000000a).
RwImage* RwImageCopy(RwImage* destination, const RwImage* source);
// Box-filtered resampling between two allocated 32-bit images.
RwImage* RwImageResample(RwImage* destination, const RwImage* source);
// A new allocated 32-bit image of the given size resampled from `image`.
RwImage* RwImageCreateResample(const RwImage* image, int32_t width, int32_t height);
// Alpha := the largest of red, green and blue (palette entries when indexed).
RwImage* RwImageMaskFromBrightness(RwImage* image);
// Copies the mask's alpha into the image, making an indexed image 32-bit first.
RwImage* RwImageApplyMask(RwImage* image, const RwImage* mask);
RwBool RwImageBuildGammaTable(float gamma);
// Passes red, green and blue through the gamma table; sets the gamma flag.
RwImage* RwImageApplyGamma(RwImage* image);

// The search path: ';'-separated prefixes used exactly as written (entries
// end with their own separator); an empty entry tries the bare name.
const char* RwImageSetPath(const char* path);
const char* RwImageGetPath();

// Adds a format or sets the non-null callbacks of a known one; false when no
// record can be had.
RwBool RwImageRegisterImageFormat(const char* extension, RwImageCallBackRead reader,
                                  RwImageCallBackWrite writer);
// Reads through the format of the name's extension, trying each folder of the
// search path. Names with a ".." component or over RwImageMaxNameLength bytes
// read nothing. Files are tested through the file-system manager.
RwImage* RwImageRead(const char* name);
// Reads `name` and, when `maskName` is not empty, applies that file's brightness as alpha.
RwImage* RwImageReadWithMask(const char* name, const char* maskName);
// The writer's result for the format of the text after the name's last '.'.
RwImage* RwImageWrite(RwImage* image, const char* name);
// The extension form (as registered) of the first existing file base + extension; null when none.
const char* RwImageFindExistingExtension(const char* base);
// Whether an image file of the name exists along the search path, as named
// or with one of the registered extensions; false for a refused name.
RwBool RwImageFileExists(const char* name);

// Plugin blocks on every image; register before the engine opens.
int32_t RwImageRegisterPlugin(int32_t size, uint32_t pluginID, RwPluginObjectConstructor constructCB,
                              RwPluginObjectDestructor destructCB, RwPluginObjectCopy copyCB);
int32_t RwImageGetPluginOffset(uint32_t pluginID);

// The module's open and close, run by the engine at start and stop.
void* RwImageModuleOpen(void* instance, int32_t offset, int32_t size);
void* RwImageModuleClose(void* instance, int32_t offset, int32_t size);
// Registers the image module on the engine (plugin 0x406); false on failure.
bool RwImagePluginAttach();
