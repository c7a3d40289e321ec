/*
 * Reads a raster into a 32-bit image, maps its colours through the device's gamma ramp in place
 * and writes the result to a file. GrabCamera only picks the frame buffer and leaves the work to
 * GrabRaster. The one image in m_image is replaced by the next grab and destroyed with the object.
 */
#include "render/ext/tools/RWGrabImage.h"

#include "core/Log.h"
#include "platform/devices/d3d9/D3D9.h"
#include "render/core/RwCamera.h"
#include "render/core/RwImage.h"
#include "render/core/RwRaster.h"
#include "render/core/d3d9/RwD3D9Driver.h"

#include <new>

namespace ERwTools {

namespace {

// Red, green and blue of every pixel through the device's ramp; alpha stays.
void ApplyGammaRamp(RwImage& image) {
    // Without a device the colours stay as read and the image is still written.
    D3D9::IDirect3DDevice9* device = RwD3D9GetDevice();
    if (!device)
        return;
    D3D9::D3DGAMMARAMP ramp;
    device->GetGammaRamp(0, &ramp);
    for (int32_t y = 0; y < image.height; ++y) {
        // Rows are found by stride, since a row may be longer than its pixels.
        uint8_t* pixel = image.pixels + static_cast<size_t>(y) * image.stride;
        for (int32_t x = 0; x < image.width; ++x, pixel += 4) {
            // Ramp entries have 16 bits and 65535 / 257 is 255; an entry of 32896 gives 128.
            pixel[0] = static_cast<uint8_t>(ramp.red[pixel[0]] / 257);
            pixel[1] = static_cast<uint8_t>(ramp.green[pixel[1]] / 257);
            pixel[2] = static_cast<uint8_t>(ramp.blue[pixel[2]] / 257);
        }
    }
}

}  // namespace

CRWGrabImage* CRWGrabImage::Create() {
    return new (std::nothrow) CRWGrabImage();
}

CRWGrabImage::~CRWGrabImage() {
    DropImage();
}

void CRWGrabImage::Release() {
    delete this;
}

void CRWGrabImage::DropImage() {
    if (m_image)
        RwImageDestroy(m_image);
    m_image = nullptr;
}

void CRWGrabImage::GrabRaster(RwRaster* raster, const char* fileName) {
    if (!raster || !fileName || !*fileName)
        return;
    // Calls refused above leave the previous image in place.
    DropImage();
    m_image = RwImageCreate(raster->width, raster->height, 32);
    if (m_image && !RwImageAllocatePixels(m_image))
        DropImage();
    if (!m_image)
        return;
    // Unread pixels would be written as they were left in memory.
    if (!RwImageSetFromRaster(m_image, raster)) {
        DropImage();
        QN::Log("Screen grab \"%s\" not written: the raster could not be read.\n", fileName);
        return;
    }
    ApplyGammaRamp(*m_image);
    if (!RwImageWrite(m_image, fileName))
        QN::Log("Screen grab \"%s\" not written: the image writer failed.\n", fileName);
}

void CRWGrabImage::GrabCamera(RwCamera* camera, const char* fileName) {
    if (!camera || !fileName || !*fileName || !camera->frameBuffer)
        return;
    GrabRaster(camera->frameBuffer, fileName);
}

}  // namespace ERwTools
