#pragma once

#include "display/Camera.h"

namespace ED {

// A camera with a parallel projection laid out in screen pixels, for drawing
// flat items: a point (x, y, z) shows at pixel (x, y). Its engine camera
// lives with the object (none when it could not be made).
class CGUICamera final : public CCamera {
public:
    CGUICamera(int32_t width, int32_t height, int32_t depth);
    ~CGUICamera() override;

    // Lays frame and view window out again for the new size.
    void Resize(int32_t width, int32_t height) override;
};

}  // namespace ED
