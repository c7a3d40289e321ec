/*
 * Wraps a raster with a lock that cannot be taken twice, and adds clearing to black and the
 * power-of-two rounding used for texture sizes.
 */
#include "media/VideoTexture.h"

#include <algorithm>

namespace EVid {

uint32_t NextPowerOfTwo(uint32_t n) {
    // Above 0x80000000 the shift below would overflow to 0 and the loop would never end. 300 gives
    // 512, and 256 stays 256.
    if (n == 0 || n > 0x80000000u) {
        return 0;
    }
    uint32_t power = 1;
    while (power < n) {
        power <<= 1;
    }
    return power;
}

CVideoTextureRW::CVideoTextureRW(std::unique_ptr<IVideoRaster> raster, uint32_t width, uint32_t height)
    : m_raster(std::move(raster)), m_width(width), m_height(height) {}

uint8_t* CVideoTextureRW::Lock(uint32_t& pitch) {
    pitch = 0;
    if (m_locked != nullptr) {
        return nullptr;
    }
    // A failed lock leaves m_locked null, so a following Unlock does nothing.
    m_locked = m_raster->Lock(pitch);
    return m_locked;
}

void CVideoTextureRW::Unlock() {
    if (m_locked != nullptr) {
        m_raster->Unlock();
        m_locked = nullptr;
    }
}

void CVideoTextureRW::Clear() {
    uint32_t pitch = 0;
    uint8_t* pixels = Lock(pitch);
    if (pixels == nullptr) {
        return;
    }
    auto* words = reinterpret_cast<uint32_t*>(pixels);
    // Counted by pitch, so padding at the row ends is filled too: 16 rows of 64 bytes are 256
    // words.
    std::fill(words, words + static_cast<size_t>(m_height) * pitch / 4, 0xFF000000u);
    Unlock();
}

}  // namespace EVid
