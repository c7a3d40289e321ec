#pragma once

struct RwCamera;
struct RwImage;
struct RwRaster;

namespace ERwTools {

// Writes what a camera shows to an image file, corrected by the device's
// gamma ramp so that the file looks like the screen. Operations in their
// fixed slot order; Release destroys.
class IRWGrabImage {
public:
    virtual void Release() = 0;
    // Reads the raster into a 32-bit image, passes red, green and blue through
    // the gamma ramp of swap chain 0 (entry / 257) and writes the image by the
    // writer of the name's extension. Nothing for a null raster or a null or
    // empty name.
    virtual void GrabRaster(RwRaster* raster, const char* fileName) = 0;
    // GrabRaster of the camera's frame buffer; nothing without a camera or frame buffer.
    virtual void GrabCamera(RwCamera* camera, const char* fileName) = 0;

protected:
    virtual ~IRWGrabImage() = default;
};

// Keeps the image of its last grab until the next grab or its end. A raster
// that cannot be read or a file that cannot be written is logged with the
// file's name; the caller gets no result. Needs a started engine.
class CRWGrabImage final : public IRWGrabImage {
public:
    // A grabber without an image; null when memory runs out.
    static CRWGrabImage* Create();

    void Release() override;
    void GrabRaster(RwRaster* raster, const char* fileName) override;
    void GrabCamera(RwCamera* camera, const char* fileName) override;

    // The image of the last grab; null before the first.
    const RwImage* GetImage() const { return m_image; }

private:
    CRWGrabImage() = default;
    ~CRWGrabImage() override;
    void DropImage();

    RwImage* m_image = nullptr;
};

}  // namespace ERwTools
