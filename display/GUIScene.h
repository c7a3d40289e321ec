#pragma once

#include <cstdint>
#include <memory>

struct RpLight;
struct RpWorld;

namespace ED {

class CGUICamera;

class IGUIScene {
public:
    virtual ~IGUIScene() = default;
    virtual void Release() = 0;
};

// A second engine world for models drawn in the GUI: a box of
// (-16384, -16384, 0)..(16384, 16384, 16384), one white ambient light and
// the GUI camera (screen pixels) in it. What the engine could not make stays
// null and is left out.
class CGUIScene final : public IGUIScene {
public:
    static constexpr float Extent = 16384.0f;

    CGUIScene(int32_t width, int32_t height, int32_t depth);
    ~CGUIScene() override;
    CGUIScene(const CGUIScene&) = delete;
    CGUIScene& operator=(const CGUIScene&) = delete;

    void Release() override { delete this; }

    RpWorld* GetWorld() const { return m_world; }
    CGUICamera* GetCamera() const { return m_camera.get(); }
    RpLight* GetLight() const { return m_light; }

private:
    RpWorld* m_world = nullptr;
    std::unique_ptr<CGUICamera> m_camera;
    RpLight* m_light = nullptr;
};

}  // namespace ED
