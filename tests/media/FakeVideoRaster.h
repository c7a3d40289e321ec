/*
 * Stands in for the engine's video rasters, keeping the pixels in a plain vector that a test can
 * read back. The factory records each size asked for and points at the raster last created with
 * success, so a test can reach a raster that the code under test owns. Rasters write to their
 * factory even when destroyed, so the factory has to outlive them.
 */
#pragma once

#include "media/VideoInterfaces.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace MediaTest {

// A raster in memory, with no engine behind it; `accepts` decides which
// sizes it makes. Each Create is counted in the factory.
class CFakeRasterFactory : public EVid::IVideoRasterFactory {
public:
    class CRaster final : public EVid::IVideoRaster {
    public:
        explicit CRaster(CFakeRasterFactory& factory) : m_factory(factory) {}
        bool Create(uint32_t width, uint32_t height, uint32_t format) override {
            // Recorded before the size is judged, so refused sizes appear in the list too.
            m_factory.asked.emplace_back(width, height);
            // A refused Create leaves the raster empty with size 0 x 0, whatever it held before.
            pixels.clear();
            m_width = m_height = 0;
            if (format != 21 || !m_factory.accepts(width, height)) {
                return false;
            }
            m_width = width;
            m_height = height;
            // Left as a pattern no picture has, so writes show.
            pixels.assign(static_cast<size_t>(width) * height, 0x12345678u);
            m_factory.last = this;
            return true;
        }
        RwRaster* Raster() override { return nullptr; }
        RwTexture* Texture() override { return nullptr; }
        uint32_t Width() const override { return m_width; }
        uint32_t Height() const override { return m_height; }
        uint8_t* Lock(uint32_t& pitch) override {
            // Locks do not nest: a second Lock before Unlock answers null, as does one on an empty
            // raster.
            if (locked || pixels.empty()) {
                return nullptr;
            }
            locked = true;
            // In bytes: four per pixel, with no padding between rows.
            pitch = m_width * 4;
            return reinterpret_cast<uint8_t*>(pixels.data());
        }
        void Unlock() override { locked = false; }
        ~CRaster() override {
            // A newer raster may have taken the place since; its pointer must stay.
            if (m_factory.last == this) {
                m_factory.last = nullptr;
            }
        }

        uint32_t At(uint32_t x, uint32_t y) const { return pixels[static_cast<size_t>(y) * m_width + x]; }

        std::vector<uint32_t> pixels;
        bool locked = false;

    private:
        CFakeRasterFactory& m_factory;
        uint32_t m_width = 0;
        uint32_t m_height = 0;
    };

    // The caller owns the result; the factory keeps no list of what it made.
    EVid::IVideoRaster* CreateRaster() override { return new CRaster(*this); }

    std::function<bool(uint32_t, uint32_t)> accepts = [](uint32_t, uint32_t) { return true; };
    std::vector<std::pair<uint32_t, uint32_t>> asked;
    CRaster* last = nullptr;
};

// Powers of two only, as an old device.
inline bool PowerOfTwoOnly(uint32_t width, uint32_t height) {
    // A power of two shares no bit with the number below it: 256 & 255 is 0, while 640 & 639 is
    // 512.
    return (width & (width - 1)) == 0 && (height & (height - 1)) == 0;
}

}  // namespace MediaTest
