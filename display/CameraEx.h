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

    RpWorld* GetWorld() const { return m_world; }

private:
    RpWorld* m_world = nullptr;
    int32_t m_depth;
};

}  // namespace ED
