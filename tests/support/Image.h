#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace QNTest {

// An RGBA image, rows from the top, 4 bytes a pixel.
struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;

    const uint8_t* At(uint32_t x, uint32_t y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};

// Reads an 8-bit PNG file of any colour type as RGBA; false when it cannot.
bool ReadPng(const std::filesystem::path& path, Image& image);
bool WritePng(const std::filesystem::path& path, const Image& image);

// Passes when both images have one size and every channel differs by at most
// the tolerance. On failure the actual image and a difference image (red where
// a pixel is off) are written as "<name>.actual.png" and "<name>.diff.png"
// below the build folder's "test-images", and the message names them.
::testing::AssertionResult ImagesMatch(const Image& actual, const Image& expected, int tolerance,
                                       const std::string& name);

}  // namespace QNTest
