#pragma once

#include "core/Signal.h"

#include <cstdint>
#include <functional>

struct RwCamera;

// The game camera's interfaces. Positions and distances are world units,
// angles degrees (the horizontal one in -180..180), times seconds; "turn" is
// a logic turn number.
namespace ERwTools {

inline constexpr uint32_t RwCameraId = 0xCA334412;
inline constexpr uint32_t CameraHandleId = 0x0CB15D84;
inline constexpr uint32_t CameraMovementId = 0x3D8FC4E4;
inline constexpr uint32_t CameraSettingsId = 0x758445A4;

// The tool that owns the engine camera the view renders through.
class IRwCamera {
public:
    virtual ~IRwCamera() = default;
    // The engine camera; null while there is none.
    virtual RwCamera* GetCamera() = 0;
};

// The point looked at and the camera's distance from it.
struct SCameraInfo {
    float LookAtX = 0.0f;
    float LookAtY = 0.0f;
    float LookAtZ = 0.0f;
    float Distance = 2800.0f;
};

// Ground height below a point.
using TerrainHeightCallback = std::function<float(float x, float y)>;
// Replaces the built-in zoom law; gets the zoom factor and answers false
// when it set nothing, which leaves the built-in law on.
using ZoomCallback = std::function<bool(float factor)>;
// May change a requested look-at point.
using LookAtClampCallback = std::function<void(float* x, float* y)>;
// An entity's position; false when it does not exist.
using EntityPositionCallback = std::function<bool(int32_t entityId, float* x, float* y)>;

// The strategy camera as the game GUI, the display, cutscenes and the script
// table "Camera" steer it. Setters with a range ignore values outside it. The
// flight operations and Save/Load belong to the camera flights and the saved
// camera state.
class ICameraHandle {
public:
    virtual ~ICameraHandle() = default;

    virtual void SetDirty() = 0;
    virtual bool IsDirty() const = 0;
    virtual SCameraInfo* GetCameraInfo() = 0;
    virtual float GetZoomFactor() const = 0;
    virtual void Commit() = 0;

    // Refused in a flight when it comes from input; a timed look-at when a look-at time is set.
    virtual void ScrollSetLookAt(float x, float y, bool fromInput) = 0;
    // 0 or below: look-at requests jump.
    virtual void ScrollSetLookAtTime(float seconds) = 0;
    virtual void ScrollGetLookAt(float& x, float& y) const = 0;
    virtual void ScrollSetSpeed(float speed) = 0;
    virtual void ScrollLeft(bool on) = 0;
    virtual void ScrollRight(bool on) = 0;
    virtual void ScrollUp(bool on) = 0;
    virtual void ScrollDown(bool on) = 0;
    virtual void ScrollSetBorderFlag(bool on) = 0;
    virtual void ScrollMouseSetMode(int32_t mode) = 0;
    virtual int32_t ScrollMouseGetMode() const = 0;
    virtual bool ScrollGetBorderFlag() const = 0;
    // 0 ground, 1 spring while scrolling, 2 spring always, 3 free.
    virtual void ScrollUpdateZMode(int32_t mode) = 0;
    virtual int32_t ScrollGetUpdateZMode() const = 0;
    virtual void ScrollSetLookAtZ(float z) = 0;
    virtual void ScrollSetSpeedZ(float speed) = 0;
    virtual void ScrollZUp(bool on) = 0;
    virtual void ScrollZDown(bool on) = 0;
    // Reached at the start of turn + 1, gliding from the previous turn's value.
    virtual void ScrollGameTimeSynced(int32_t turn, float x, float y) = 0;
    // A flight segment from the turn's time to `duration` seconds later.
    virtual void FlyToLookAt(int32_t turn, float x, float y, float duration) = 0;

    virtual void ZoomSetSpeed(float speed) = 0;
    // Limited to the factor range.
    virtual void ZoomSetFactor(float value) = 0;
    virtual void ZoomSetFactorMin(float value) = 0;
    virtual void ZoomSetFactorMax(float value) = 0;
    // The engine camera's horizontal field of view.
    virtual void ZoomSetFOV(float degrees) = 0;
    virtual void ZoomSetAngle(float degrees) = 0;
    virtual void ZoomSetDistance(float distance) = 0;
    virtual void ZoomIn(bool on) = 0;
    virtual void ZoomOut(bool on) = 0;
    // Only while the player controls the camera.
    virtual void ZoomWheel(int32_t delta) = 0;
    virtual void ZoomSetAngleGameTimeSynced(int32_t turn, float angle) = 0;
    virtual void ZoomSetDistanceGameTimeSynced(int32_t turn, float distance) = 0;
    virtual float ZoomGetAngle() const = 0;
    virtual float ZoomGetDistance() const = 0;
    virtual void ZoomSetAngleFlight(int32_t turn, float angle, float duration) = 0;
    virtual void ZoomSetDistanceFlight(int32_t turn, float distance, float duration) = 0;

    // Values of 0 or below are ignored.
    virtual void RotSetSpeed(float speed) = 0;
    // Limited to 0..180.
    virtual void RotSetMaxAngle(float degrees) = 0;
    virtual void RotSetFlipBack(bool on) = 0;
    virtual void RotSetFlipBackSpeed(float speed) = 0;
    // Brought into -180..180.
    virtual void RotSetAngle(float degrees) = 0;
    virtual float RotGetAngle() const = 0;
    virtual void RotClockwise(bool on) = 0;
    virtual void RotCounterClockwise(bool on) = 0;
    virtual void RotSetDefaultAngle(float degrees) = 0;
    virtual void RotGameTimeSynced(int32_t turn, float angle) = 0;
    virtual void RotFlight(int32_t turn, float angle, float duration) = 0;

    // An empty function removes a callback.
    virtual void SetTerrainHeightCallback(TerrainHeightCallback callback) = 0;
    virtual void SetZoomCallback(ZoomCallback callback) = 0;
    virtual void SetLookAtClampCallback(LookAtClampCallback callback) = 0;
    virtual void SetEntityPositionCallback(EntityPositionCallback callback) = 0;
    // 0 follows nothing.
    virtual void FollowEntity(int32_t entityId) = 0;
    // 0 the player, 1 a flight, 2 handed over (cutscenes).
    virtual void SetControlMode(int32_t mode) = 0;
    // The pixel of a world point; false with (0, 0) when it lies outside the clip range.
    virtual bool GetScreenCoord(float x, float y, float z, float& screenX, float& screenY) = 0;
    // Notified when an update moved the look-at point.
    virtual QN::TSignal<>& GetLookAtChangedSignal() = 0;
    // A new flight whose first keys hold the camera as it stands; played in control mode 1.
    virtual void InitCameraFlight() = 0;
    // Empties the flight; the control mode stays.
    virtual void StopCameraFlight() = 0;
    // "Camera.bin" in the folder; false on failure.
    virtual bool Save(const char* folder) = 0;
    virtual bool Load(const char* folder) = 0;
};

// Free movement of the engine camera's frame, outside the handler's state.
class ICameraMovement {
public:
    virtual ~ICameraMovement() = default;
    virtual void SetPosition(float x, float y, float z) = 0;
    virtual void SetOrientation(float yaw, float pitch) = 0;
    virtual void Translate(float dx, float dy, float dz) = 0;
    virtual void MoveOnGround(float forward, float side) = 0;
    virtual void MoveLocal(float forward, float side, float up) = 0;
    virtual void Rotate(float yaw, float pitch) = 0;
    virtual void RotateAroundScreenCentre(float degrees) = 0;
};

// The receiving side of the camera settings.
class ICameraSettings {
public:
    virtual ~ICameraSettings() = default;
    virtual void SetAngle(int32_t degrees) = 0;
    virtual void SetFOV(float degrees) = 0;
    virtual void SetDefaultPosition(float x, float y, float z) = 0;
    virtual void SetRotationLimit(int32_t degrees) = 0;
    virtual void SetScrollingDirection(bool inverted) = 0;
    virtual void SetUpLimits(float low, float high) = 0;
    virtual void ApplyFOV() = 0;
};

}  // namespace ERwTools
