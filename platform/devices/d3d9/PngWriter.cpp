/*
 * Writes a block of RGBA pixels to a PNG file through libpng. WritePng checks the input, owns the
 * file and the row table, and hands both to Encode, which does all the libpng work and reports
 * failure as false. A failed encode or close removes the file again.
 */
#include "platform/devices/d3d9/PngWriter.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace D3D9 {

namespace {

// libpng reports errors by longjmp: no object with a destructor may live across it.
bool Encode(std::FILE* file, const uint8_t* rgba, uint32_t width, uint32_t height, png_bytep* rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // setjmp returns 0 at first; a libpng error in the calls below jumps back here with another
    // value, so this branch also cleans up after those.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 3);
    for (uint32_t y = 0; y < height; ++y) {
        // Rows point into the caller's pixels, without a copy. The size_t cast keeps the offset of
        // large images from wrapping at 32 bits.
        rows[y] = const_cast<png_bytep>(rgba + static_cast<size_t>(y) * width * 4);
    }
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool WritePng(const std::string& path, const uint8_t* rgba, uint32_t width, uint32_t height) {
    if (!rgba || width == 0 || height == 0) {
        return false;
    }
    // Held here rather than in Encode, where a longjmp could skip its destructor.
    std::vector<png_bytep> rows(height);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return false;
    }
    const bool written = Encode(file, rgba, width, height, rows.data());
    // Closing flushes buffered bytes, so a full disk may show only now.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        std::remove(path.c_str());
        return false;
    }
    return true;
}

}  // namespace D3D9
