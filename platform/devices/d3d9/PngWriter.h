#pragma once

#include <cstdint>
#include <string>

namespace D3D9 {

// Writes RGBA rows (top first, 4 bytes a pixel) as an 8-bit RGBA PNG file.
// False, with nothing left behind, when the file cannot be written.
bool WritePng(const std::string& path, const uint8_t* rgba, uint32_t width, uint32_t height);

}  // namespace D3D9
