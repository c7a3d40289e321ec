#pragma once

#include <cstdint>
#include <functional>

#include "core/Object.h"
#include "render/ext/tools/CameraHandle.h"
#include "render/ext/tools/CoordTransformer.h"

namespace Framework {
class IDisplayService;
}

namespace GK3VTools {

// The camera tool that answers the display's main camera (a single instance
// of the tools manager, made by the class factory).
class CAppCamera : public QN::IObject, public ERwTools::IRwCamera {
public:
    static constexpr uint32_t ClassId = 0xDB2BDB04;
    static constexpr uint32_t CameraInterfaceId = ERwTools::RwCameraId;

    ~CAppCamera() override;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    // The IRwCamera part for CameraInterfaceId; the tools' single-instance
    // marker and runtime class.
    void* CastToIdentifier(uint32_t interfaceId) override;
    // The display's main camera; null without a display.
    RwCamera* GetCamera() override;
};

// The ground under a pixel as the display's landscape gives it: the pixel's
// ray through the camera cut at the terrain, always for ground height 0
// whatever height the tool passes. False while there is no display.
class CTerrainCoordTransformer : public ERwTools::ICoordTransformer {
public:
    // Asks the application's display at each call.
    CTerrainCoordTransformer() = default;
    // Asks `display` (not owned; null: the application's).
    explicit CTerrainCoordTransformer(Framework::IDisplayService* display) : m_display(display) {}

    bool ScreenToWorld(RwCamera* camera, const RwV2d& pixel, RwV3d& point, float height) override;

private:
    Framework::IDisplayService* m_display = nullptr;
};

// Clamps a camera position to 0 .. width × 100 and 0 .. height × 100 of a
// landscape of width × height cells.
void ClampToLandscape(float& x, float& y, int32_t width, int32_t height);

// The running game's landscape in cells of 100 world units; false without a game.
bool GameLandscapeCells(int32_t& width, int32_t& height);

// The game's side of the camera: ground heights and the followed object from
// the display, the allowed area from the landscape's size in cells.
class CAppCameraCallbacks {
public:
    // `landscapeSize` answers the size in cells; false while there is no landscape.
    using LandscapeSize = std::function<bool(int32_t& width, int32_t& height)>;
    CAppCameraCallbacks(Framework::IDisplayService* display, LandscapeSize landscapeSize)
        : m_display(display), m_landscapeSize(std::move(landscapeSize)) {}

    float GetTerrainHeight(float x, float y);
    // Without a landscape only negative coordinates change (to 0).
    void ClampPosition(float& x, float& y);
    // False (and 0, 0, 0) unless the display answers it.
    bool GetFollowedPosition(float& x, float& y, float& z);
    // The display's far clip limits; false without a display.
    bool GetFarClipLimits(float& minimum, float& maximum);

private:
    Framework::IDisplayService* m_display;
    LandscapeSize m_landscapeSize;
};

// Sets the camera tools up when the game environment is: starts the tools
// (with the application camera's runtime class), links the handler to the
// application camera and the camera behaviour to the handler, gives the
// handle the three callbacks (which must outlive the set-up, until
// ShutdownCameraTools), mouse scroll mode 1 and commits. Answers the camera
// handle; null when the tools give none.
ERwTools::ICameraHandle* SetupCameraTools(CAppCameraCallbacks& callbacks);
// Unlinks the camera tools and takes the callbacks back.
void ShutdownCameraTools();

}  // namespace GK3VTools
