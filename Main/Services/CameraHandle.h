#pragma once

#include <cstdint>
#include <memory>

// The camera handler of the rendering extension's tools as the framework and
// the script table "Camera" use it. Positions are world units; angles are
// degrees; durations are seconds. Game-time motions follow the given clock.
namespace QN {
class IObject;
}

namespace ERwTools {

// A tool that answers the camera the view renders through.
class IRwCamera {
public:
    virtual ~IRwCamera() = default;
    // The camera, or null when there is none.
    virtual void* GetCamera() = 0;
};

// The turn clock that game-time motions follow.
class IGameClock {
public:
    virtual ~IGameClock() = default;
    // The game time in seconds.
    virtual float GetGameTime() const = 0;
};

// What the camera asks of the game: ground height, the allowed area and the
// followed entity.
class ICameraCallbacks {
public:
    virtual ~ICameraCallbacks() = default;
    virtual float GetTerrainHeight(float x, float y) = 0;
    virtual void ClampPosition(float& x, float& y) = 0;
    // False (and 0, 0, 0) when nothing is followed.
    virtual bool GetFollowedPosition(float& x, float& y, float& z) = 0;
};

// Called with the zoom value when the camera zooms.
class IZoomCallback {
public:
    virtual ~IZoomCallback() = default;
    virtual void OnZoom(float value) = 0;
};

class ICameraHandle {
public:
    enum ScrollDirection : int32_t { ScrollLeft, ScrollRight, ScrollUp, ScrollDown, ScrollZUp, ScrollZDown };
    enum ZoomValue : int32_t { ZoomSpeed, ZoomFactor, ZoomFactorMax, ZoomFactorMin, ZoomFov, ZoomAngle, ZoomDistance };
    enum RotValue : int32_t { RotSpeed, RotMaxAngle, RotFlipBackSpeed, RotAngle };

    virtual ~ICameraHandle() = default;

    virtual void SetCallbacks(ICameraCallbacks* callbacks) = 0;
    virtual void SetZoomCallback(IZoomCallback* callback) = 0;
    virtual void SetMode(int32_t mode, bool on) = 0;
    virtual void Init() = 0;

    virtual void SetLookAt(float x, float y) = 0;
    virtual void GetLookAt(float& x, float& y) = 0;
    virtual void SetScrollSpeed(float speed) = 0;
    virtual void Scroll(ScrollDirection direction, bool on) = 0;
    virtual void SetBorderScrolling(bool on) = 0;
    virtual void SetUpdateZMode(int32_t mode) = 0;
    virtual void SetMouseScrollMode(int32_t mode) = 0;
    virtual void ScrollGameTimeSynced(float x, float y, const IGameClock* clock) = 0;
    virtual void FlyToLookAt(float x, float y, float duration, const IGameClock* clock) = 0;

    virtual void SetZoomValue(ZoomValue which, float value) = 0;
    virtual void Zoom(bool in, bool on) = 0;
    virtual float GetZoomFactor() = 0;
    virtual void ZoomGameTimeSynced(ZoomValue which, float value, const IGameClock* clock) = 0;
    virtual void ZoomFlight(ZoomValue which, float value, float duration, const IGameClock* clock) = 0;

    virtual void SetRotValue(RotValue which, float value) = 0;
    virtual void SetFlipBack(bool on) = 0;
    virtual float GetRotAngle() = 0;
    virtual void Rotate(bool clockwise, bool on) = 0;
    virtual void RotGameTimeSynced(float angle, const IGameClock* clock) = 0;
    virtual void RotFlight(float angle, float duration, const IGameClock* clock) = 0;

    virtual void FollowEntity(int32_t entityId) = 0;
    virtual void SetControlMode(int32_t mode) = 0;
    // The screen position of a world point.
    virtual void GetScreenCoord(float x, float y, float z, float& screenX, float& screenY) = 0;
    virtual void InitCameraFlight() = 0;
    virtual void StopCameraFlight() = 0;
};

// Converts between world and terrain coordinates for the camera tools.
class ICoordTransformer {
public:
    virtual ~ICoordTransformer() = default;
    virtual void WorldToTerrain(float& x, float& y) const = 0;
    virtual void TerrainToWorld(float& x, float& y) const = 0;
};

// The tools manager's camera part: tool classes, links between tools by
// class id, the coordinate transformer and the camera handle.
class ICameraTools {
public:
    virtual ~ICameraTools() = default;
    // Registers a tool class made by `factory` under its class id.
    virtual void RegisterToolClass(uint32_t classId, QN::IObject* (*factory)()) = 0;
    virtual void LinkTools(uint32_t fromClassId, uint32_t toClassId) = 0;
    virtual void UnlinkTool(uint32_t classId) = 0;
    virtual void DestroyTool(uint32_t classId) = 0;
    virtual void SetCoordTransformer(std::unique_ptr<ICoordTransformer> transformer) = 0;
    // Null while the tools have no camera handler.
    virtual ICameraHandle* GetCameraHandle() = 0;
};

}  // namespace ERwTools
