#pragma once

#include <cstdint>

struct RwCamera;

namespace ED {

// One engine camera with its frame, colour raster and depth raster, and the
// display's clear, begin, end and show steps over it. The camera does not
// own the engine camera: the derived camera decides when it is made and
// destroyed (CreateEngineCamera, DestroyEngineCamera). Every step does
// nothing (BeginUpdate answers false) without an engine camera.
class CCamera {
public:
    // Bit 0: the camera is also the 2D toolkit's camera.
    enum : uint32_t { Flag2DToolkitCamera = 0x1 };

    CCamera() = default;
    virtual ~CCamera() = default;
    CCamera(const CCamera&) = delete;
    CCamera& operator=(const CCamera&) = delete;

    // New frame-buffer and view sizes in pixels; the plain camera has none to change.
    virtual void Resize(int32_t width, int32_t height);

    // Clears colour, depth and stencil with the clear colour.
    void Clear();
    // False when the engine cannot begin the update. With flag bit 0 the
    // camera becomes the 2D toolkit's current camera unless it is already.
    bool BeginUpdate();
    void EndUpdate();
    // Shows the colour raster in the window.
    void Show(void* window);

    RwCamera* GetEngineCamera() const { return m_engineCamera; }
    uint32_t GetFlags() const { return m_flags; }
    void SetFlags(uint32_t flags) { m_flags = flags; }
    // 0xRRGGBBAA; 0 is transparent black.
    uint32_t GetClearColor() const { return m_clearColor; }
    void SetClearColor(uint32_t rgba) { m_clearColor = rgba; }

    // A camera with a frame, a camera raster and a depth raster of the size
    // and depth; null (nothing left made) when a step fails.
    static RwCamera* CreateEngineCamera(int32_t width, int32_t height, int32_t depth);
    // Releases the depth raster, the camera raster and the frame, then the camera.
    static void DestroyEngineCamera(RwCamera* camera);

protected:
    RwCamera* m_engineCamera = nullptr;

private:
    uint32_t m_flags = 0;
    uint32_t m_clearColor = 0;
};

}  // namespace ED
