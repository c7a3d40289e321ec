#pragma once

#include "platform/devices/d3d9/D3D9.h"

#include <cstdint>

struct RwImage;

// Software decoding of a DDS level into a 32-bit engine image (red, green,
// blue, alpha bytes), for formats the device cannot hold. Block-compressed
// formats decode whole 4x4 blocks only: an image narrower or lower than 4
// pixels stays blank in that direction. A FourCC without a decoder leaves the
// image as it is.

// `data` holds DDSRowCount rows of `rowBytes` each (DDSRowBytes of the image's
// width); `palette` the 256 red, green, blue, flags entries of P8 (else null).
// True when a "DXT1" block used its transparent index.
bool DDSDecodeLevel(D3D9::D3DFORMAT format, const uint8_t* data, uint64_t rowBytes, const uint8_t* palette,
                    RwImage* image);

// True when a "DXT1" block (colour 0 <= colour 1) uses index 3 among its
// `width` x `height` top-left pixels.
bool DDSDxt1BlockIsTransparent(const uint8_t* block, uint32_t width, uint32_t height);
