// Texture reads from untrusted names and images: a name and mask of any
// length and bytes, and image files of any size, depth and palette, read
// plainly, with mip-level files or with generated levels. The read either
// fails having freed what it made, or gives a named texture that goes.
//
// Input: flags byte (bit 0 read mip levels, bit 1 generate them), name
// length, name, mask length, mask, then the image: width, height, depth
// selector (4, 8 or 32 bits) and the palette and pixel bytes that follow.
#include "RwFuzzEngine.h"

#include "render/core/RwError.h"
#include "render/core/RwImage.h"
#include "render/core/RwRaster.h"
#include "render/core/RwTexture.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>

namespace {

// A cursor over the fuzz bytes. Byte gives 0 once they run out, so a short input still describes a
// complete image instead of ending the run. The position cannot pass size, because Byte moves it
// just while bytes remain and Text adds no more than is left, so the subtraction in Text cannot
// wrap.
struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    std::string Text() {
        // The length byte counts pairs, so 20 asks for 40 bytes and 255 for 510. With 10 bytes
        // left, a request for 40 gives 10. The text may hold zero bytes, at which a reader of
        // c_str() stops early.
        const size_t length = size_t(Byte()) * 2;
        const size_t kept = std::min(length, size - at);
        std::string text(reinterpret_cast<const char*>(data + at), kept);
        at += kept;
        return text;
    }
};

// ReadImage receives just a file name, so the input reaches it through these two globals. The
// pointer leads to a local of the entry point and is null between inputs.
Input* g_input = nullptr;
size_t g_imageAt = 0;

// Every file read gives the image the input describes, 1 to 64 pixels a side.
RwImage* ReadImage(const char*) {
    // Reading from a copy, rewound to the image, gives each call the same picture however many
    // files one texture read opens, and leaves the caller's cursor alone.
    Input input = *g_input;
    input.at = g_imageAt;
    const int32_t width = 1 + input.Byte() % 64;
    const int32_t height = 1 + input.Byte() % 64;
    const int32_t depths[3] = {4, 8, 32};
    const int32_t depth = depths[input.Byte() % 3];
    RwImage* image = RwImageCreate(width, height, depth);
    if (!image || !RwImageAllocatePixels(image)) {
        if (image)
            RwImageDestroy(image);
        return nullptr;
    }
    // Depth 4 takes 16 entries and depth 8 takes 256, four bytes each. Braced initialisers are
    // evaluated left to right, so the four calls take consecutive bytes in member order.
    if (depth != 32)
        for (int32_t i = 0; i < (1 << depth); ++i)
            image->palette[i] = {input.Byte(), input.Byte(), input.Byte(), input.Byte()};
    const int32_t colours = depth == 32 ? 0 : 1 << depth;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width * (depth == 32 ? 4 : 1); ++x) {
            const uint8_t value = input.Byte();
            // The remainder keeps an index inside the palette: at depth 4 the byte 43 becomes 11.
            // Rows start at multiples of the stride, which may be wider than the pixels written.
            image->pixels[y * image->stride + x] = colours ? uint8_t(value % colours) : value;
        }
    return image;
}

// Asks for a 32-bit raster whatever the image's depth. The low three flag bits give the type; the
// format field holds the flags from bit 8 up.
RwBool FormatForImage(void* out, void* inOut, int32_t flags) {
    auto* raster = static_cast<RwRaster*>(out);
    const auto* image = static_cast<const RwImage*>(inOut);
    raster->width = image->width;
    raster->height = image->height;
    raster->depth = 32;
    raster->type = uint8_t(flags & 7);
    raster->format = uint8_t((flags >> 8) | (rwRASTERFORMAT8888 >> 8));
    return 1;
}

// No pixel memory is made. The size is kept as the original size, which Lock, Unlock and
// LevelCount work from.
RwBool Create(void*, void* inOut, int32_t flags) {
    auto* raster = static_cast<RwRaster*>(inOut);
    raster->type = uint8_t(flags & 7);
    raster->format = uint8_t(flags >> 8);
    raster->originalWidth = raster->width;
    raster->originalHeight = raster->height;
    return 1;
}

// Shrinks the raster to the locked level: level 2 of a 20 by 3 raster is 5 by 1. The four bytes
// handed out do not grow with the raster; the slots that convert between image and raster are
// Accept, which copies nothing.
RwBool Lock(void* out, void* inOut, int32_t mode) {
    static uint8_t pixels[4];
    auto* raster = static_cast<RwRaster*>(inOut);
    const int32_t level = mode >> 8;
    raster->width = std::max(1, raster->originalWidth >> level);
    raster->height = std::max(1, raster->originalHeight >> level);
    *static_cast<uint8_t**>(out) = pixels;
    return 1;
}

RwBool Unlock(void*, void* inOut, int32_t) {
    auto* raster = static_cast<RwRaster*>(inOut);
    raster->width = raster->originalWidth;
    raster->height = raster->originalHeight;
    return 1;
}

// Counts halvings of the longer side down to 1: 64 by 16 gives 7 levels.
RwBool LevelCount(void* out, void* inOut, int32_t) {
    const auto* raster = static_cast<const RwRaster*>(inOut);
    int32_t size = std::max(raster->originalWidth, raster->originalHeight);
    int32_t levels = 1;
    for (; size > 1; size >>= 1)
        ++levels;
    *static_cast<int32_t*>(out) = levels;
    return 1;
}

RwBool Accept(void*, void*, int32_t) {
    return 1;
}

bool Install() {
    // The static keeps the first outcome, so a failed start is not tried again and later inputs
    // return at once.
    static const bool installed = [] {
        if (!RwFuzz::StartEngine() || !RwImageRegisterImageFormat("fz", ReadImage, nullptr))
            return false;
        // Static because the engine is handed its address. Every file is said to exist, so
        // mip-level names also get as far as ReadImage.
        static const RwFileSystemService files = [] {
            RwFileSystemService service{};
            service.fileExists = [](const char*) -> RwBool { return 1; };
            return service;
        }();
        RwSetFileSystemService(&files);
        RwStandardFunc* table = g_rwEngineInstance->standardFunctions;
        table[RwSlotRasterCreate] = Create;
        table[RwSlotRasterDestroy] = Accept;
        table[RwSlotRasterFormatForImage] = FormatForImage;
        table[RwSlotRasterFromImage] = Accept;
        table[RwSlotImageFromRaster] = Accept;
        table[RwSlotRasterLock] = Lock;
        table[RwSlotRasterUnlock] = Unlock;
        table[RwSlotMipLevelCount] = LevelCount;
        return true;
    }();
    return installed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!Install())
        return 0;
    Input input{data, size};
    const uint8_t flags = input.Byte();
    const std::string name = input.Text();
    const std::string mask = input.Text();
    // Both globals must be set before the texture read, since ReadImage runs inside it.
    g_input = &input;
    g_imageAt = input.at;
    RwTextureSetReadMipLevels(flags & 1);
    RwTextureSetGenerateMipLevels((flags >> 1) & 1);
    if (RwTexture* texture = RwTextureRead(name.c_str(), mask.empty() ? nullptr : mask.c_str())) {
        if (std::strlen(texture->name) >= size_t(RwTextureNameLength))
            __builtin_trap();
        RwTextureDestroy(texture);
    }
    RwError error;
    RwErrorGet(&error);
    // The input dies with this call, so the pointer must not outlive it.
    g_input = nullptr;
    return 0;
}
