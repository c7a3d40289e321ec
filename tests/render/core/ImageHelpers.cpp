/*
 * Builds images from plain byte lists and flattens them back to such lists, both by the same row
 * width, so tests can compare pixels whatever the stride is.
 */
#include "ImageHelpers.h"

#include <cstring>

namespace RenderTest {

namespace {

// Rounds up to whole bytes: a 4-bit pixel takes one byte.
size_t RowBytes(const RwImage* image) {
    return size_t((image->depth + 7) / 8) * size_t(image->width);
}

}  // namespace

RwImage* MakeImage(int32_t width, int32_t height, int32_t depth, const std::vector<uint8_t>& pixels) {
    RwImage* image = RwImageCreate(width, height, depth);
    if (!image || !RwImageAllocatePixels(image))
        return nullptr;
    const size_t rowBytes = RowBytes(image);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = image->pixels + y * image->stride;
        std::memset(row, 0, size_t(image->stride));
        // A row is copied only if the list covers it completely; otherwise it stays zero, so an
        // empty list gives a cleared image.
        if (pixels.size() >= rowBytes * size_t(y + 1))
            std::memcpy(row, pixels.data() + rowBytes * size_t(y), rowBytes);
    }
    if (image->palette)
        std::memset(image->palette, 0, sizeof(RwRGBA) * (size_t(1) << depth));
    return image;
}

std::vector<uint8_t> PixelBytes(const RwImage* image) {
    std::vector<uint8_t> bytes;
    const size_t rowBytes = RowBytes(image);
    for (int32_t y = 0; y < image->height; ++y) {
        const uint8_t* row = image->pixels + y * image->stride;
        bytes.insert(bytes.end(), row, row + rowBytes);
    }
    return bytes;
}

RwError TakeError() {
    RwError error;
    return *RwErrorGet(&error);
}

}  // namespace RenderTest
