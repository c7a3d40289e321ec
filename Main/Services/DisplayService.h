#pragma once

#include <cstdint>
#include <memory>

#include "Main/Services/ServiceTypes.h"

struct RwCamera;
struct RwV2d;
struct RwV3d;

namespace Framework {

// A display camera that brackets the drawing of a frame.
class IDisplayCamera {
public:
    virtual ~IDisplayCamera() = default;
    virtual void Clear() = 0;
    // False when the camera cannot render now.
    virtual bool BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    // Shows the camera's picture through the rendering engine.
    virtual void Show() = 0;
};

// The display of the main menu while no game environment is up.
class IMainMenuDisplay : public IServiceObject {
public:
    virtual IDisplayCamera* GetCamera() = 0;
};

// The display options, in the order the display takes them.
struct CDisplayOptions {
    int32_t iceReflections = 0;
    int32_t ornamental = 2;
    int32_t occlusion = 0;
    int32_t shadowMapSize = 2;
    int32_t displayDefault = 0;  // the display's own field, never stored
    int32_t terrainDetail = 2;
};

// The display as the framework uses it. Answers null when there is nothing.
// Never throws.
class IDisplayService {
public:
    virtual ~IDisplayService() = default;
    // The address that goes into the engine start record's callback place.
    virtual void* GetFrameCallback() = 0;
    // Null when it cannot be made.
    virtual std::unique_ptr<IMainMenuDisplay> CreateMainMenuDisplay(int width, int height, int depth) = 0;
    // The game display's camera, null without a game display.
    virtual IDisplayCamera* GetGameCamera() = 0;
    // Hands the game-started value to the game display, when there is one.
    virtual void SetGameDisplayFlag(bool value) = 0;
    // The count that the current game camera reports; 0 without one.
    virtual int GetCameraCount() = 0;
    // Registers the table "Display" in a script state.
    virtual void RegisterTables(EScr::CLuaState* state) = 0;
    // Places the display's camera from a cutscene's camera values.
    virtual void PositionCamera(const void* cutsceneCamera) = 0;
    // The display's own step of the framework's teardown.
    virtual void ShutDown() = 0;
    // Whether the game display exists.
    virtual bool Exists() { return false; }
    // The display's defaults for its options, with the fixed-function flag.
    virtual CDisplayOptions GetDefaultOptions(bool fixedFunction) {
        CDisplayOptions options;
        if (fixedFunction) {
            options.ornamental = 0;
            options.terrainDetail = 0;
        }
        return options;
    }
    virtual void ApplyOptions(const CDisplayOptions& /*options*/) {}
    // The main camera of the game display; null without one.
    virtual void* GetMainRwCamera() { return nullptr; }
    // The point where the ray of `pixel` (raster pixels) through `camera`
    // meets the landscape's ground, in world units (the height argument is
    // not used); false while no landscape is shown and when the ray misses
    // the terrain.
    virtual bool ScreenToTerrain(RwCamera* /*camera*/, const RwV2d& /*pixel*/, RwV3d& /*point*/, float /*height*/) {
        return false;
    }
    // The landscape's height at a world position; 0 without a landscape.
    virtual float GetTerrainHeight(float /*x*/, float /*y*/) { return 0.0f; }
    // The position of what the camera follows; false when nothing answers it.
    virtual bool GetFollowedPosition(float& /*x*/, float& /*y*/, float& /*z*/) { return false; }
    // The render settings' minimum and maximum far clip distances; false without a display.
    virtual bool GetFarClipLimits(float& /*minimum*/, float& /*maximum*/) { return false; }
    // The limits of option 0 ice reflections, 1 ornamental objects, 2 occlusion,
    // 3 shadow map size, 4 terrain detail for the device; false without a display.
    virtual bool GetHardwareMinMax(int /*option*/, bool /*fixedFunction*/, int32_t& /*max*/, int32_t& /*min*/) {
        return false;
    }
};

}  // namespace Framework
