#pragma once

struct RwImage;

// Windows bitmap files for engine images, registered as the image format
// "bmp". Reading takes the 12-byte core header and the standard header of 40
// to 1,028 bytes, at most 8192 pixels a side; bit counts 1 and 4 become depth-4 images, 8 depth 8, 16,
// 24 and 32 depth 32 (16 bits as 5-6-5, alpha 255); rows are stored bottom
// first; run-length 8-bit data is decoded with every run bounded by the row.
// Negative heights, rows whose buffer would overflow, and a pixel-data offset
// behind the bytes already read are refused. Writing stores depth 32 as 24-bit
// pixels (alpha dropped), depths 4 and 8 with their palettes, 40-byte header,
// rows padded to 4 bytes. Errors go to module 0x19D: 0x80000009 for run-length
// 4-bit data, other compressions and unusable headers, 0x80000013 for memory,
// 0x80000008 for a bit count the rows cannot be converted from. A file that
// cannot be opened, is not a bitmap or is cut short answers null with no code
// of this module. Every failure destroys the image it made and closes the stream.

constexpr unsigned RtBMPPluginId = 0x19D;

RwImage* RtBMPImageRead(const char* fileName);
// The image, or null when the file cannot be written.
RwImage* RtBMPImageWrite(RwImage* image, const char* fileName);
