#pragma once

struct RwImage;

// PNG files for engine images over libpng, registered as the image format
// "png". Reading makes an image of depth 32 (RGB gets alpha 255, grey with
// alpha is copied to red, green and blue), 8 (8-bit palette, or grey with a
// grey-ramp palette) or 4 (palette of 1, 2 or 4 bits, one index per byte);
// 16-bit channels are reduced to 8 bits. A palette image's palette is a grey
// ramp overwritten by the file's PLTE entries (alpha 255) and tRNS alphas.
// Images wider or higher than 8192 pixels are refused before anything is
// allocated, and so is a file cut short. Writing stores depth 4 and 8 as
// palette files with all 16 or 256 PLTE and tRNS entries, depth 32 as RGBA.
// Failures answer null: a null name on reading records {0x10D, 0x80000016};
// errors inside the library record nothing more; streams and images record
// their own. Both work on engine file streams.

// Plug-in id of the PNG module (errors).
constexpr unsigned RtPNGPluginId = 0x10D;
// Largest width and height read.
constexpr unsigned RtPNGMaxSide = 8192;

RwImage* RtPNGImageRead(const char* fileName);
// The image, or null on failure; with a null image or name nothing is written
// and the image is answered.
RwImage* RtPNGImageWrite(RwImage* image, const char* fileName);
