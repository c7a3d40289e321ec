#pragma once

#include "render/core/RwTypes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

struct RpMaterial;
struct RwTexture;

namespace MatFXTest {

// The engine on the Direct3D 9 driver over the recording back end, with the
// world, animation, material effects and UV animation plug-ins attached.
class MatFXEngine : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

private:
    void* m_window = nullptr;
};

// A named 32-bit texture whose every pixel is (r, g, b, 255); `mipmapped`
// asks for mip levels.
RwTexture* MakeTexture(const char* name, int32_t width, int32_t height, uint8_t r = 200, uint8_t g = 100,
                       uint8_t b = 50, bool mipmapped = false);
// The material's chunk written and read back (one reference); null when either failed.
RpMaterial* RoundTrip(const RpMaterial* material);
std::string MaterialBytes(const RpMaterial* material);
RpMaterial* ReadMaterial(const std::string& bytes);

}  // namespace MatFXTest
