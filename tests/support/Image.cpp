/*
 * Reads and writes PNG files for tests and compares two images. ReadPng opens the file and has
 * Decode fill a local image through libpng; WritePng checks the image and passes its bytes to the
 * D3D9 writer. ImagesMatch builds a difference image while it compares and, when pixels are off,
 * writes both pictures below the build folder through WritePng.
 */
#include "support/Image.h"

#include "support/Paths.h"

#include "platform/devices/d3d9/PngWriter.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>

namespace QNTest {

namespace {

// Longest edge that Decode accepts. It bounds the pixel buffer at 16384 * 16384 * 4 bytes, which
// is 1 GiB, whatever a damaged header says.
constexpr uint32_t kMaxEdge = 16384;

// libpng reports errors by longjmp back into this frame, which holds nothing
// with a destructor; the vectors it fills belong to the caller.
bool Decode(std::FILE* file, Image* image, std::vector<png_bytep>* rows) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // setjmp gives 0 here at first and comes back with another value when a libpng call below
    // fails, so it has to stand before them. `info` is null only when its creation failed, and
    // then there is nothing of it to free.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    const uint32_t width = png_get_image_width(png, info);
    const uint32_t height = png_get_image_height(png, info);
    if (width == 0 || height == 0 || width > kMaxEdge || height > kMaxEdge) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // These four bring each colour type to 8-bit RGBA: palettes and small grey depths are
    // expanded, 16 bits are cut to 8, grey becomes RGB, and pixels without alpha get 255.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    // Puts the settings above into effect. From here on a row takes width * 4 bytes, the size that
    // the buffer below is built on.
    png_read_update_info(png, info);
    image->width = width;
    image->height = height;
    image->rgba.assign(size_t(width) * height * 4, 0);
    rows->resize(height);
    // libpng writes through these pointers straight into image->rgba, so that vector must not be
    // resized once they are set.
    for (uint32_t y = 0; y < height; ++y) {
        (*rows)[y] = image->rgba.data() + size_t(y) * width * 4;
    }
    png_read_image(png, rows->data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

bool ReadPng(const std::filesystem::path& path, Image& image) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        return false;
    }
    // Decoding goes into a local image, so the caller's image keeps its content when the file
    // turns out to be bad.
    Image read;
    std::vector<png_bytep> rows;
    const bool decoded = Decode(file, &read, &rows);
    // Reached after a libpng error too, because the jump lands inside Decode, which then returns
    // normally.
    std::fclose(file);
    if (decoded) {
        image = std::move(read);
    }
    return decoded;
}

bool WritePng(const std::filesystem::path& path, const Image& image) {
    // The writer gets a bare pointer and the two edges, so the byte count has to fit them exactly.
    if (image.width == 0 || image.height == 0 || image.rgba.size() != size_t(image.width) * image.height * 4) {
        return false;
    }
    return D3D9::WritePng(path.string(), image.rgba.data(), image.width, image.height);
}

::testing::AssertionResult ImagesMatch(const Image& actual, const Image& expected, int tolerance,
                                       const std::string& name) {
    // Images of two sizes have no pixels to pair, so this failure returns before any picture is
    // written.
    if (actual.width != expected.width || actual.height != expected.height ||
        actual.rgba.size() != expected.rgba.size()) {
        return ::testing::AssertionFailure() << name << ": size " << actual.width << "x" << actual.height
                                             << ", expected " << expected.width << "x" << expected.height;
    }
    Image diff{actual.width, actual.height, std::vector<uint8_t>(actual.rgba.size(), 0)};
    size_t wrong = 0;
    uint32_t firstX = 0, firstY = 0;
    for (uint32_t y = 0; y < actual.height; ++y) {
        for (uint32_t x = 0; x < actual.width; ++x) {
            const uint8_t* a = actual.At(x, y);
            const uint8_t* e = expected.At(x, y);
            bool off = false;
            for (int c = 0; c < 4; ++c) {
                off = off || std::abs(int(a[c]) - int(e[c])) > tolerance;
            }
            uint8_t* d = &diff.rgba[(size_t(y) * diff.width + x) * 4];
            // Matching pixels are drawn at a quarter of their brightness, 200 becoming 50, so that
            // red stands out. Alpha is set to 255 so that transparent pixels can be seen as well.
            d[0] = off ? 255 : a[0] / 4;
            d[1] = off ? 0 : a[1] / 4;
            d[2] = off ? 0 : a[2] / 4;
            d[3] = 255;
            // The count goes up for off pixels alone, and it is 0 just for the first of them, in
            // rows from the top.
            if (off && wrong++ == 0) {
                firstX = x;
                firstY = y;
            }
        }
    }
    if (wrong == 0) {
        return ::testing::AssertionSuccess();
    }
    const std::filesystem::path folder = BuildDir() / "test-images";
    std::error_code error;
    // Passing an error code keeps this call from throwing, so a folder that cannot be made does
    // not end the comparison here.
    std::filesystem::create_directories(folder, error);
    const std::filesystem::path actualPath = folder / (name + ".actual.png");
    const std::filesystem::path diffPath = folder / (name + ".diff.png");
    WritePng(actualPath, actual);
    WritePng(diffPath, diff);
    const uint8_t* a = actual.At(firstX, firstY);
    const uint8_t* e = expected.At(firstX, firstY);
    return ::testing::AssertionFailure()
           << name << ": " << wrong << " pixels off by more than " << tolerance << "; first at (" << firstX << ", "
           << firstY << "): " << int(a[0]) << "," << int(a[1]) << "," << int(a[2]) << "," << int(a[3]) << " for "
           << int(e[0]) << "," << int(e[1]) << "," << int(e[2]) << "," << int(e[3]) << "; see " << actualPath
           << " and " << diffPath;
}

}  // namespace QNTest
