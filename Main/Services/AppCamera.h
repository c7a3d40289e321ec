#pragma once

#include <cstdint>
#include <functional>

#include "Main/Services/CameraHandle.h"
#include "core/Object.h"

namespace Framework {
class IDisplayService;
}

namespace GK3VTools {

// The camera tool that answers the display's main camera.
class CAppCamera : public QN::IObject, public ERwTools::IRwCamera {
public:
    static constexpr uint32_t ClassId = 0xDB2BDB04;
    static constexpr uint32_t CameraInterfaceId = 0xCA334412;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    // The IRwCamera part for CameraInterfaceId.
    void* CastToIdentifier(uint32_t interfaceId) override;
    void* GetCamera() override;
};

// World units to landscape cells and back (100 world units a cell).
class CTerrainCoordTransformer : public ERwTools::ICoordTransformer {
public:
    void WorldToTerrain(float& x, float& y) const override;
    void TerrainToWorld(float& x, float& y) const override;
};

// Clamps a camera position to 0 .. width × 100 and 0 .. height × 100 of a
// landscape of width × height cells.
void ClampToLandscape(float& x, float& y, int32_t width, int32_t height);

// The game's side of the camera: ground heights and the followed object from
// the display, the allowed area from the landscape's size in cells.
class CAppCameraCallbacks : public ERwTools::ICameraCallbacks {
public:
    // `landscapeSize` answers the size in cells; false while there is no landscape.
    using LandscapeSize = std::function<bool(int32_t& width, int32_t& height)>;
    CAppCameraCallbacks(Framework::IDisplayService* display, LandscapeSize landscapeSize)
        : m_display(display), m_landscapeSize(std::move(landscapeSize)) {}

    float GetTerrainHeight(float x, float y) override;
    void ClampPosition(float& x, float& y) override;
    bool GetFollowedPosition(float& x, float& y, float& z) override;

private:
    Framework::IDisplayService* m_display;
    LandscapeSize m_landscapeSize;
};

// Sets the camera tools up when the game environment is: the application
// camera as a tool class, the links second tool → camera handler →
// application camera, a terrain transformer, the callbacks and mode 1.
void SetupCameraTools(ERwTools::ICameraTools& tools, ERwTools::ICameraCallbacks& callbacks);
// Unlinks both camera tools and destroys the second one.
void ShutdownCameraTools(ERwTools::ICameraTools& tools);

}  // namespace GK3VTools
