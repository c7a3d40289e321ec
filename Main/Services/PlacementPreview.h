#pragma once

#include <cstdint>
#include <memory>

struct RpWorld;

namespace ERwTools {
class CRpClumpRenderable;
}

namespace Framework {

// The 3D view's placement preview in a running game: its own copy of the
// display model of an entity type ("Model" of the type's display props) in
// the display world, drawn in the valid (1) or the invalid look (2), or
// switched off (0). A type without a model, or a game without a display,
// leaves the preview without a model; nothing is drawn then. The preview
// leaves the world when it is destroyed, so it must go before the display.
class CPlacementPreview {
public:
    CPlacementPreview();
    ~CPlacementPreview();
    CPlacementPreview(const CPlacementPreview&) = delete;
    CPlacementPreview& operator=(const CPlacementPreview&) = delete;

    // The model of the type turned by the angle (radians); the same type and angle again keep the copy.
    void SetModel(uint32_t type, float angle);
    void SetPosition(float x, float y, float z);
    void SetLook(uint32_t look);

private:
    std::unique_ptr<ERwTools::CRpClumpRenderable> m_renderable;
    uint32_t m_type = 0;
    float m_angle = 0.0f;
    RpWorld* m_world = nullptr;
};

}  // namespace Framework
