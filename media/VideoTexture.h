#pragma once

#include "media/VideoInterfaces.h"

#include <cstdint>
#include <memory>

namespace EVid {

// Next power of two of n: 0 for 0 or above 0x80000000, else the smallest
// power of two not below n.
uint32_t NextPowerOfTwo(uint32_t n);

// The texture a video collection decodes into: a raster holder, the size
// actually made, and the lock.
class CVideoTextureRW {
public:
    // The holder's raster already made at width x height.
    CVideoTextureRW(std::unique_ptr<IVideoRaster> raster, uint32_t width, uint32_t height);
    virtual ~CVideoTextureRW() = default;

    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    RwTexture* Texture() const { return m_raster->Texture(); }
    // The pixels and the bytes of a row; null when already locked or without raster.
    uint8_t* Lock(uint32_t& pitch);
    void Unlock();
    // Opaque black (0xFF000000) in every 32-bit word of the raster.
    void Clear();

private:
    std::unique_ptr<IVideoRaster> m_raster;
    uint32_t m_width;
    uint32_t m_height;
    uint8_t* m_locked = nullptr;
};

}  // namespace EVid
