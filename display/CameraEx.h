#pragma once

#include "display/Camera.h"

struct RpWorld;

namespace ED {

// The display's main 3D camera: near clip 100, far clip 10000, in the
// display world while it lives (when a world was given). Its engine camera
// lives with the object (none when it could not be made).
class CCameraEx final : public CCamera {
public:
    CCameraEx(int32_t width, int32_t height, int32_t depth, RpWorld* world);
    ~CCameraEx() override;

    // New rasters of width x height; the view window keeps its width w and
    // takes the height w x height / width.
    void Resize(int32_t width, int32_t height) override;
    // After a device reset gave the frame-buffer raster another size (the
    // window was resized), the view window keeps its width and its height
    // changes with the raster's proportions; nothing while the raster keeps
    // its size.
    void FollowRaster();

    RpWorld* GetWorld() const { return m_world; }

private:
    void SetViewHeightFor(int32_t width, int32_t height);

    RpWorld* m_world = nullptr;
    int32_t m_depth;
    // The raster size the view window was last proportioned for.
    int32_t m_width;
    int32_t m_height;
};

}  // namespace ED
