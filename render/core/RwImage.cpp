/*
 * Creates, copies and alters images whose pixels are either palette indices (depth 4 or 8, one
 * byte per pixel) or direct colours. RwImageCreate makes a bare record, and RwImageAllocatePixels
 * then gives it one block for rows and palette, released through the RwImageOwnsPixels flag. Masks
 * and gamma work on the palette where they can and on 32-bit pixels otherwise; applying a mask
 * first expands an indexed image. Shared state, such as the gamma table, search path and free
 * lists, lies in the engine's block for this module, so RwImageModuleOpen must run before the
 * functions that use it.
 */
#include "render/core/RwImage.h"

#include "render/core/RwCoreModules.h"
#include "render/core/RwEngine.h"
#include "render/core/RwError.h"
#include "render/core/RwImageModule.h"

#include <cmath>
#include <cstring>

namespace {

// Starts at the size of the plain record and supplies the size of a whole image with its plugin
// data.
RwPluginRegistry g_imageRegistry = RwPluginRegistryOf(sizeof(RwImage));
// Set by RwImageModuleOpen; until then RwImageModuleGlobals has no valid block to answer.
int32_t g_moduleOffset = -1;

constexpr uint32_t ImageFreeListHint = 0x40018;
constexpr uint32_t FormatFreeListHint = 0x40406;
constexpr uint32_t PixelHint = 0x30018;
constexpr uint32_t SearchPathHint = 0x1040406;
constexpr uint32_t ScratchHint = 0x1040018;
constexpr uint32_t RecordsPerBlock = 128;
constexpr int32_t InitialBufferSize = 256;
// Larger pixel blocks are refused: sizes come from files.
constexpr int64_t MaxPixelBytes = int64_t(1) << 31;

bool Indexed(int32_t depth) {
    return depth == 4 || depth == 8;
}

int32_t PaletteEntries(int32_t depth) {
    return 1 << depth;
}

// Rounds up to whole bytes, so a 4-bit pixel takes a full byte: depth 4 gives 11 / 8 = 1 and depth
// 32 gives 39 / 8 = 4.
int32_t BytesPerPixel(int32_t depth) {
    return (depth + 7) / 8;
}

void RaiseNoMemory(const char* what, int64_t bytes) {
    RwErrorRaise(RwPluginIdEngineCore, RwErrNoMemory, "%lld bytes for %s", static_cast<long long>(bytes), what);
}

// The colour of pixel (x, y): its palette entry when indexed, else its bytes.
const uint8_t* PixelColour(const RwImage* image, int32_t x, int32_t y) {
    const uint8_t* row = image->pixels + int64_t(y) * image->stride;
    if (Indexed(image->depth))
        // Bytes of a 4-bit image above 15 stay inside its 16-entry palette.
        return &image->palette[row[x] & (PaletteEntries(image->depth) - 1)].red;
    // Steps by 4 bytes, so the image must be 32-bit here. RwImageCopy calls this for indexed
    // sources only, and RwImageApplyMask for masks that it has found to be indexed or 32-bit.
    return row + 4 * x;
}

// Brightness as alpha for `count` entries of 4 bytes.
void BrightnessToAlpha(uint8_t* entries, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        uint8_t* entry = entries + 4 * i;
        // The brightness is the largest of the three colour bytes: 10, 200, 30 gives an alpha of
        // 200.
        uint8_t largest = entry[0] > entry[1] ? entry[0] : entry[1];
        entry[3] = largest > entry[2] ? largest : entry[2];
    }
}

// The fourth byte, alpha, is left as it is.
void GammaCorrect(uint8_t* entry, const uint8_t* table) {
    entry[0] = table[entry[0]];
    entry[1] = table[entry[1]];
    entry[2] = table[entry[2]];
}

// Makes an indexed image 32-bit in place, expanding through its palette.
RwImage* ExpandInPlace(RwImage* image) {
    // The old pixels and palette must outlive the change of depth, so they are first copied to an
    // image of the same depth, which then serves as the source.
    RwImage* temporary = RwImageCreate(image->width, image->height, image->depth);
    if (!temporary)
        return nullptr;
    // Nothing in `image` has changed yet, so a failure up to here leaves it as it was.
    if (!RwImageAllocatePixels(temporary) || !RwImageCopy(temporary, image)) {
        RwImageDestroy(temporary);
        return nullptr;
    }
    // Pixels that the image does not own are left to their owner; the image just stops pointing at
    // them.
    if (image->flags & RwImageOwnsPixels)
        RwImageFreePixels(image);
    image->pixels = nullptr;
    image->palette = nullptr;
    image->depth = 32;
    if (!RwImageAllocatePixels(image)) {
        RwImageDestroy(temporary);
        return nullptr;
    }
    // Both have the same size, and indexed to 32-bit is a supported conversion, so this copy
    // cannot be refused. It also carries over the gamma flag, which the first copy gave to the
    // temporary image.
    RwImageCopy(image, temporary);
    RwImageDestroy(temporary);
    return image;
}

void FreeAllFormats(RwImageGlobals* globals) {
    RwImageFormat* format = globals->firstFormat;
    while (format) {
        // Read before the record is given back, since its memory may be reused or freed then.
        RwImageFormat* next = format->next;
        g_rwEngineInstance->freeListFree(&globals->formatFreeList, format);
        format = next;
    }
    globals->firstFormat = nullptr;
}

}  // namespace

RwImageGlobals* RwImageModuleGlobals() {
    return static_cast<RwImageGlobals*>(RwEnginePluginBlock(g_moduleOffset));
}

// The image has no pixels yet: they come from RwImageAllocatePixels or are set by the caller, who
// then keeps ownership as long as RwImageOwnsPixels stays clear.
RwImage* RwImageCreate(int32_t width, int32_t height, int32_t depth) {
    RwImageGlobals* globals = RwImageModuleGlobals();
    auto* image = static_cast<RwImage*>(g_rwEngineInstance->freeListAlloc(&globals->imageFreeList,
                                                                          ImageFreeListHint));
    if (!image) {
        RaiseNoMemory("an image record", g_imageRegistry.size);
        return nullptr;
    }
    image->flags = 0;
    image->width = width;
    image->height = height;
    image->depth = depth;
    image->stride = 0;
    image->pixels = nullptr;
    image->palette = nullptr;
    // Runs after the plain fields are set, so plugin constructors see a complete record.
    RwPluginRegistryInitObject(&g_imageRegistry, image);
    return image;
}

// Plugin destructors run while the record still exists but after owned pixels are gone, so they
// find null pixels in an image that owned them.
RwBool RwImageDestroy(RwImage* image) {
    if (image->flags & RwImageOwnsPixels)
        RwImageFreePixels(image);
    RwPluginRegistryDeinitObject(&g_imageRegistry, image);
    g_rwEngineInstance->freeListFree(&RwImageModuleGlobals()->imageFreeList, image);
    return 1;
}

// Pixels already attached are not freed here, so a caller replacing them must release them first,
// as ExpandInPlace does.
RwImage* RwImageAllocatePixels(RwImage* image) {
    const int64_t rowBytes = int64_t(BytesPerPixel(image->depth)) * image->width;
    // Rows are padded to a multiple of 4 bytes: an 8-bit image 5 pixels wide gets (5 + 3) & ~3 =
    // 8. With 3 rows and a palette of 256 entries, the block takes 24 + 1024 = 1048 bytes.
    const int64_t stride = (rowBytes + 3) & ~int64_t(3);
    const int64_t paletteBytes = Indexed(image->depth) ? 4 * PaletteEntries(image->depth) : 0;
    const int64_t bytes = stride * image->height + paletteBytes;
    if (image->width < 0 || image->height < 0 || image->depth < 0 || stride * image->height > MaxPixelBytes) {
        RaiseNoMemory("image pixels", bytes);
        return nullptr;
    }
    // At least one byte is asked for, so an image without area still gets a block and null means
    // only a failed allocation.
    auto* block = static_cast<uint8_t*>(RwMalloc(size_t(bytes > 0 ? bytes : 1), PixelHint));
    if (!block) {
        RaiseNoMemory("image pixels", bytes);
        return nullptr;
    }
    image->stride = int32_t(stride);
    image->pixels = block;
    // The palette follows the last row in the same block, so a single RwFree releases both.
    image->palette = paletteBytes ? reinterpret_cast<RwRGBA*>(block + stride * image->height) : nullptr;
    image->flags |= RwImageOwnsPixels;
    return image;
}

// Does not look at the ownership flag itself: callers test RwImageOwnsPixels first. Size, depth
// and stride are kept.
RwImage* RwImageFreePixels(RwImage* image) {
    RwFree(image->pixels);
    image->pixels = nullptr;
    image->palette = nullptr;
    image->flags &= ~RwImageOwnsPixels;
    return image;
}

// The destination's size decides how much is copied, so a larger source is cropped to its top left
// corner. The destination must already have its pixels, and its stride may differ from the
// source's because rows are copied one by one.
RwImage* RwImageCopy(RwImage* destination, const RwImage* source) {
    const int32_t width = destination->width;
    const int32_t height = destination->height;
    if (width > source->width || height > source->height) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrImageSize, "copy of a %dx%d image into %dx%d", source->width,
                     source->height, width, height);
        return nullptr;
    }
    if (source->depth == destination->depth) {
        // The depth test limits this to real palettes: depth 4 copies 16 entries, or 64 bytes, and
        // depth 8 copies 256 entries, or 1024 bytes.
        if (source->palette && destination->palette && source->depth <= 8)
            std::memcpy(destination->palette, source->palette, 4 * size_t(PaletteEntries(source->depth)));
        const size_t rowBytes = size_t(BytesPerPixel(source->depth)) * size_t(width);
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(destination->pixels + int64_t(y) * destination->stride,
                        source->pixels + int64_t(y) * source->stride, rowBytes);
    } else if (source->depth == 4 && destination->depth == 8) {
        // Both depths store one index per byte, so the rows are copied unchanged.
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(destination->pixels + int64_t(y) * destination->stride,
                        source->pixels + int64_t(y) * source->stride, size_t(width));
    } else if (Indexed(source->depth) && destination->depth == 32) {
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* row = destination->pixels + int64_t(y) * destination->stride;
            for (int32_t x = 0; x < width; ++x)
                std::memcpy(row + 4 * x, PixelColour(source, x, y), 4);
        }
    } else {
        RwErrorRaise(RwPluginIdEngineCore, RwErrConversion, "no copy from depth %d to depth %d", source->depth,
                     destination->depth);
        return nullptr;
    }
    // The gamma state belongs to the colours and follows the source. The other flags stay the
    // destination's, above all ownership: taking the source's would confuse who frees the pixels.
    destination->flags = (destination->flags & ~RwImageGammaCorrected) | (source->flags & RwImageGammaCorrected);
    return destination;
}

// An indexed image needs only its palette changed, since its pixels take their alpha from there.
// An image that is neither 32-bit nor indexed with a palette comes back unchanged.
RwImage* RwImageMaskFromBrightness(RwImage* image) {
    if (Indexed(image->depth) && image->palette)
        BrightnessToAlpha(reinterpret_cast<uint8_t*>(image->palette), PaletteEntries(image->depth));
    else if (image->depth == 32)
        for (int32_t y = 0; y < image->height; ++y)
            BrightnessToAlpha(image->pixels + int64_t(y) * image->stride, image->width);
    return image;
}

RwImage* RwImageApplyMask(RwImage* image, const RwImage* mask) {
    if (image->width != mask->width || image->height != mask->height) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrImageSize, "mask of %dx%d for an image of %dx%d", mask->width,
                     mask->height, image->width, image->height);
        return nullptr;
    }
    if (Indexed(image->depth)) {
        // Pixels with the same index share one palette entry and thus one alpha, so a separate
        // alpha for each pixel needs 32 bits.
        if (!ExpandInPlace(image))
            return nullptr;
    } else if (image->depth != 32) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrConversion, "no mask on an image of depth %d", image->depth);
        return nullptr;
    }
    // A mask without alpha to give is no error: the image keeps its alpha values, though an
    // indexed one has been expanded by now.
    const bool maskHasAlpha = mask->pixels && (Indexed(mask->depth) ? mask->palette != nullptr : mask->depth == 32);
    if (!maskHasAlpha)
        return image;
    for (int32_t y = 0; y < image->height; ++y) {
        uint8_t* row = image->pixels + int64_t(y) * image->stride;
        for (int32_t x = 0; x < image->width; ++x)
            row[4 * x + 3] = PixelColour(mask, x, y)[3];
    }
    return image;
}

// Entry i is (i / 255) raised to 1 / gamma, scaled back to 255 and rounded by adding 0.5. A gamma
// of 2.2 turns 128 into about 186, and a gamma of 1 maps each value to itself. Images already
// corrected are not touched.
RwBool RwImageBuildGammaTable(float gamma) {
    uint8_t* table = RwImageModuleGlobals()->gammaTable;
    const float inverseGamma = 1.0f / gamma;
    // Set apart from the loop because 0 raised to a negative power is infinite; black thus stays
    // black for any gamma.
    table[0] = 0;
    for (int32_t i = 1; i < 256; ++i) {
        const float fraction = float(i) * (1.0f / 255.0f);
        const double value = std::pow(double(fraction), double(inverseGamma)) * 255.0 + 0.5;
        // A gamma below 0 would overflow the byte.
        table[i] = uint8_t(value >= 255.0 ? 255.0 : (value > 0.0 ? value : 0.0));
    }
    return 1;
}

RwImage* RwImageApplyGamma(RwImage* image) {
    const uint8_t* table = RwImageModuleGlobals()->gammaTable;
    // The colours of an indexed image lie in its palette, so 16 or 256 entries are corrected
    // whatever its width and height.
    if (Indexed(image->depth)) {
        if (!image->palette) {
            RwErrorRaise(RwPluginIdEngineCore, RwErrNullArgument, "gamma on an image without palette");
            return nullptr;
        }
        for (int32_t i = 0; i < PaletteEntries(image->depth); ++i)
            GammaCorrect(reinterpret_cast<uint8_t*>(&image->palette[i]), table);
    } else if (image->depth == 32) {
        if (!image->pixels) {
            RwErrorRaise(RwPluginIdEngineCore, RwErrNullArgument, "gamma on an image without pixels");
            return nullptr;
        }
        for (int32_t y = 0; y < image->height; ++y) {
            uint8_t* row = image->pixels + int64_t(y) * image->stride;
            for (int32_t x = 0; x < image->width; ++x)
                GammaCorrect(row + 4 * x, table);
        }
    } else {
        RwErrorRaise(RwPluginIdEngineCore, RwErrImageDepth, "gamma on an image of depth %d", image->depth);
        return nullptr;
    }
    // Records the correction for later users; this function does not test it, so every call
    // applies the table once more.
    image->flags |= RwImageGammaCorrected;
    return image;
}

const char* RwImageSetPath(const char* path) {
    if (!path) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrNullArgument, "RwImageSetPath without a path");
        return nullptr;
    }
    RwImageGlobals* globals = RwImageModuleGlobals();
    // Counts the terminating zero, which the copy below brings along.
    const size_t needed = g_rwEngineInstance->stringFunctions.length(path) + 1;
    // The buffer only grows. A path of 300 characters raises it from 256 to 301 bytes, and a
    // shorter one later reuses it.
    if (needed > size_t(globals->searchPathSize)) {
        void* grown = RwRealloc(globals->searchPath, needed, SearchPathHint);
        // The old pointer and size are replaced only after success, so a failure keeps the former
        // path.
        if (!grown) {
            RaiseNoMemory("the image path", int64_t(needed));
            return nullptr;
        }
        globals->searchPath = static_cast<char*>(grown);
        globals->searchPathSize = int32_t(needed);
    }
    std::memcpy(globals->searchPath, path, needed);
    return path;
}

// Answers the module's own buffer, not a copy: a later RwImageSetPath overwrites it and may move
// it, so callers should not hold on to the pointer.
const char* RwImageGetPath() {
    return RwImageModuleGlobals()->searchPath;
}

// The extra bytes enlarge every image record, and RwImageModuleOpen fixes the record size of the
// free list, so plugins belong before the module opens.
int32_t RwImageRegisterPlugin(int32_t size, uint32_t pluginID, RwPluginObjectConstructor constructCB,
                              RwPluginObjectDestructor destructCB, RwPluginObjectCopy copyCB) {
    return RwPluginRegistryAddPlugin(&g_imageRegistry, size, pluginID, constructCB, destructCB, copyCB);
}

int32_t RwImageGetPluginOffset(uint32_t pluginID) {
    return RwPluginRegistryGetPluginOffset(&g_imageRegistry, pluginID);
}

void* RwImageModuleOpen(void* instance, int32_t offset, int32_t) {
    // Must come first, because RwImageModuleGlobals finds the block through this offset.
    g_moduleOffset = offset;
    RwImageGlobals* globals = RwImageModuleGlobals();
    // The list's record lies in the module's globals, so RwFreeListDestroy frees the blocks but
    // not the record. Each later failure destroys what was made before it, newest first.
    if (!RwFreeListCreateAndPreallocate(uint32_t(g_imageRegistry.size), RecordsPerBlock, 8, 1,
                                        &globals->imageFreeList, ImageFreeListHint)) {
        RaiseNoMemory("the image records", g_imageRegistry.size);
        return nullptr;
    }
    if (!RwFreeListCreateAndPreallocate(sizeof(RwImageFormat), RecordsPerBlock, 8, 1, &globals->formatFreeList,
                                        FormatFreeListHint)) {
        RwFreeListDestroy(&globals->imageFreeList);
        RaiseNoMemory("the image format records", int64_t(sizeof(RwImageFormat)));
        return nullptr;
    }
    // The first allocation drops the reallocation bit from the hint; RwRealloc in RwImageSetPath
    // passes it.
    globals->searchPath = static_cast<char*>(RwMalloc(InitialBufferSize, SearchPathHint & ~RwHintReallocation));
    if (!globals->searchPath) {
        RwFreeListDestroy(&globals->formatFreeList);
        RwFreeListDestroy(&globals->imageFreeList);
        RaiseNoMemory("the image path", InitialBufferSize);
        return nullptr;
    }
    globals->searchPath[0] = '\0';
    globals->searchPathSize = InitialBufferSize;
    // A gamma of 1 fills the table with the identity, so RwImageApplyGamma changes no colours
    // until another gamma is set.
    RwImageBuildGammaTable(1.0f);
    globals->firstFormat = nullptr;
    globals->scratch = static_cast<char*>(RwMalloc(InitialBufferSize, ScratchHint & ~RwHintReallocation));
    if (!globals->scratch) {
        RwFree(globals->searchPath);
        globals->searchPath = nullptr;
        RwFreeListDestroy(&globals->formatFreeList);
        RwFreeListDestroy(&globals->imageFreeList);
        RaiseNoMemory("the image scratch path", InitialBufferSize);
        return nullptr;
    }
    globals->scratchSize = InitialBufferSize;
    return instance;
}

void* RwImageModuleClose(void* instance, int32_t, int32_t) {
    RwImageGlobals* globals = RwImageModuleGlobals();
    RwFree(globals->scratch);
    globals->scratch = nullptr;
    globals->scratchSize = 0;
    RwFree(globals->searchPath);
    globals->searchPath = nullptr;
    globals->searchPathSize = 0;
    // Must precede the destruction of the format list, through which the records are given back.
    // With pooling off each record is an allocation of its own, which destroying the list would
    // not free.
    FreeAllFormats(globals);
    RwFreeListDestroy(&globals->formatFreeList);
    RwFreeListDestroy(&globals->imageFreeList);
    return instance;
}

// A negative offset from the engine means that the registration failed.
bool RwImagePluginAttach() {
    return RwEngineRegisterPlugin(sizeof(RwImageGlobals), RwPluginIdImages, RwImageModuleOpen,
                                  RwImageModuleClose) >= 0;
}
