/*
 * Reads a PNG from memory into a one-level SImage through libpng's simplified interface. Beginning
 * the read yields the size and format, finishing it decodes the texels, and SPngReader releases
 * libpng's state on every return path.
 */
#include "platform/devices/d3dx9/D3DXTextureImage.h"

#include <png.h>

#include <cstring>

namespace D3DX9 {

using namespace D3D9;

namespace {

constexpr uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Frees libpng's reader whatever way the read ends.
struct SPngReader {
    png_image image{};
    // libpng needs the version set and the other fields zero before a read begins.
    SPngReader() { image.version = PNG_IMAGE_VERSION; }
    ~SPngReader() { png_image_free(&image); }
};

}  // namespace

bool ReadPngImage(const uint8_t* data, size_t size, bool decode, SImage& image) {
    if (size < sizeof Signature || std::memcmp(data, Signature, sizeof Signature) != 0)
        return false;
    SPngReader reader;
    if (!png_image_begin_read_from_memory(&reader.image, data, size))
        return false;
    const uint32_t width = reader.image.width;
    const uint32_t height = reader.image.height;
    if (width == 0 || height == 0 || width > MaxImageSide || height > MaxImageSide)
        return false;
    // Must be read before `format` is overwritten with the requested output format below.
    const bool alpha = (reader.image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.info = {};
    image.info.Width = width;
    image.info.Height = height;
    image.info.Depth = 1;
    image.info.MipLevels = 1;
    image.info.Format = alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    image.info.ImageFileFormat = D3DXIFF_PNG;
    image.storage = image.info.Format;
    image.levels.clear();
    if (!decode)
        return true;
    // B, G, R, A in memory: the byte order of A8R8G8B8 texels.
    reader.image.format = PNG_FORMAT_BGRA;
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    // A row stride of 0 means packed rows, and no background is needed because the output keeps
    // its alpha channel.
    if (!png_image_finish_read(&reader.image, nullptr, pixels.data(), 0, nullptr))
        return false;
    image.levels.push_back(std::move(pixels));
    return true;
}

}  // namespace D3DX9
