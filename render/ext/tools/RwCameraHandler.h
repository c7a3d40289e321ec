#pragma once

#include "render/ext/tools/CameraHandle.h"
#include "render/ext/tools/CameraHandlerState.h"
#include "render/ext/tools/SimpleTool.h"

#include "core/Object.h"

#include <cstdint>

struct RwCamera;
struct RwFrame;

namespace QN {
struct CFieldInfo;
}

namespace ERwTools {

// The game's single camera controller (class 0x45CAFEB1, a single instance).
// It keeps the strategy camera's logical state and, once per drawn frame,
// turns it into the engine camera's frame matrix and far clip distance. The
// engine camera belongs to the application camera, reached through the
// camera link (IRwCamera); while that answers none (no display yet), the work
// on the engine camera is skipped (logged once) and the state goes on. It
// owns its callbacks' slots, not what they call; it never owns the camera.
class CRwCameraHandler : public QN::IObject, public ICameraHandle, public ICameraMovement, public ICameraSettings {
public:
    static constexpr uint32_t ClassId = 0x45CAFEB1;

    CRwCameraHandler();
    ~CRwCameraHandler() override;
    CRwCameraHandler(const CRwCameraHandler&) = delete;
    CRwCameraHandler& operator=(const CRwCameraHandler&) = delete;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override;

    // One drawn frame: scroll, rotation, zoom, the look-at height, the far
    // clip distance and the frame. gameTime is the game clock, realTime the
    // real clock.
    void Update(int32_t turn, float gameTime, double realTime);
    // Back to the state before the first update.
    void Reset();
    const SCameraHandlerState& GetState() const { return m_state; }
    // The saved members of "Camera.bin", in their file order.
    static const QN::CFieldInfo* GetSaveTable();
    // A larger "Camera.bin" is not read.
    static constexpr uint32_t MaxSaveFileSize = 1u << 20;
    EToolsManager::CSimpleTool& GetCameraLink() { return m_cameraLink; }

    // ICameraHandle
    void SetDirty() override { m_state.Dirty = true; }
    bool IsDirty() const override { return m_state.Dirty; }
    SCameraInfo* GetCameraInfo() override { return &m_state.CameraInfo; }
    float GetZoomFactor() const override { return m_state.ZoomFactor; }
    void Commit() override {}
    void ScrollSetLookAt(float x, float y, bool fromInput) override;
    void ScrollSetLookAtTime(float seconds) override;
    void ScrollGetLookAt(float& x, float& y) const override;
    void ScrollSetSpeed(float speed) override { m_state.ScrollSpeed = speed; }
    void ScrollLeft(bool on) override { m_state.ScrollXDir = on ? -1.0f : 0.0f; }
    void ScrollRight(bool on) override { m_state.ScrollXDir = on ? 1.0f : 0.0f; }
    void ScrollUp(bool on) override { m_state.ScrollYDir = on ? 1.0f : 0.0f; }
    void ScrollDown(bool on) override { m_state.ScrollYDir = on ? -1.0f : 0.0f; }
    void ScrollSetBorderFlag(bool on) override { m_state.ScrollBorderFlag = on; }
    void ScrollMouseSetMode(int32_t mode) override { m_state.ScrollMouseMode = mode != 0 ? 1 : 0; }
    int32_t ScrollMouseGetMode() const override { return m_state.ScrollMouseMode; }
    bool ScrollGetBorderFlag() const override { return m_state.ScrollBorderFlag; }
    void ScrollUpdateZMode(int32_t mode) override;
    int32_t ScrollGetUpdateZMode() const override { return m_state.UpdateZMode; }
    void ScrollSetLookAtZ(float z) override { m_state.CameraInfo.LookAtZ = z; }
    void ScrollSetSpeedZ(float speed) override { m_state.ScrollSpeedZ = speed; }
    void ScrollZUp(bool on) override { m_state.ScrollZDir = on ? 1.0f : 0.0f; }
    void ScrollZDown(bool on) override { m_state.ScrollZDir = on ? -1.0f : 0.0f; }
    void ScrollGameTimeSynced(int32_t turn, float x, float y) override;
    void FlyToLookAt(int32_t turn, float x, float y, float duration) override;
    void ZoomSetSpeed(float speed) override { m_state.ZoomSpeed = speed; }
    void ZoomSetFactor(float value) override;
    void ZoomSetFactorMin(float value) override;
    void ZoomSetFactorMax(float value) override;
    void ZoomSetFOV(float degrees) override;
    void ZoomSetAngle(float degrees) override;
    void ZoomSetDistance(float distance) override { m_state.CameraInfo.Distance = distance; }
    void ZoomIn(bool on) override { m_state.ZoomDir = on ? -1.0f : 0.0f; }
    void ZoomOut(bool on) override { m_state.ZoomDir = on ? 1.0f : 0.0f; }
    void ZoomWheel(int32_t delta) override;
    void ZoomSetAngleGameTimeSynced(int32_t turn, float angle) override;
    void ZoomSetDistanceGameTimeSynced(int32_t turn, float distance) override;
    float ZoomGetAngle() const override { return m_state.VerticalAngle; }
    float ZoomGetDistance() const override { return m_state.CameraInfo.Distance; }
    void ZoomSetAngleFlight(int32_t turn, float angle, float duration) override;
    void ZoomSetDistanceFlight(int32_t turn, float distance, float duration) override;
    void RotSetSpeed(float speed) override;
    void RotSetMaxAngle(float degrees) override;
    void RotSetFlipBack(bool on) override { m_state.bRotFlipBack = on; }
    void RotSetFlipBackSpeed(float speed) override { m_state.RotFlipBackSpeed = speed; }
    void RotSetAngle(float degrees) override;
    float RotGetAngle() const override { return m_state.HorizontalAngle; }
    void RotClockwise(bool on) override { m_state.RotDir = on ? 1.0f : 0.0f; }
    void RotCounterClockwise(bool on) override { m_state.RotDir = on ? -1.0f : 0.0f; }
    void RotSetDefaultAngle(float degrees) override { m_state.RotDefaultAngle = degrees; }
    void RotGameTimeSynced(int32_t turn, float angle) override;
    void RotFlight(int32_t turn, float angle, float duration) override;
    void SetTerrainHeightCallback(TerrainHeightCallback callback) override { m_terrainHeight = std::move(callback); }
    void SetZoomCallback(ZoomCallback callback) override { m_zoom = std::move(callback); }
    void SetLookAtClampCallback(LookAtClampCallback callback) override { m_lookAtClamp = std::move(callback); }
    void SetEntityPositionCallback(EntityPositionCallback callback) override { m_entityPosition = std::move(callback); }
    void FollowEntity(int32_t entityId) override { m_state.EntityIDToFollow = entityId; }
    void SetControlMode(int32_t mode) override;
    bool GetScreenCoord(float x, float y, float z, float& screenX, float& screenY) override;
    QN::TSignal<>& GetLookAtChangedSignal() override { return m_lookAtChanged; }
    void InitCameraFlight() override;
    void StopCameraFlight() override;
    bool Save(const char* folder) override;
    bool Load(const char* folder) override;

    // ICameraMovement
    void SetPosition(float x, float y, float z) override;
    void SetOrientation(float yaw, float pitch) override;
    void Translate(float dx, float dy, float dz) override;
    void MoveOnGround(float forward, float side) override;
    void MoveLocal(float forward, float side, float up) override;
    void Rotate(float yaw, float pitch) override;
    void RotateAroundScreenCentre(float degrees) override;

    // ICameraSettings
    void SetAngle(int32_t degrees) override { ZoomSetAngle(static_cast<float>(degrees)); }
    void SetFOV(float degrees) override { ZoomSetFOV(degrees); }
    void SetDefaultPosition(float x, float y, float z) override;
    void SetRotationLimit(int32_t degrees) override { RotSetMaxAngle(static_cast<float>(degrees)); }
    void SetScrollingDirection(bool) override {}
    void SetUpLimits(float low, float high) override;
    void ApplyFOV() override { ZoomSetFOV(m_state.FOV); }

private:
    // The engine camera with its frame and frame-buffer raster; null (logged once) without.
    RwCamera* EngineCamera();
    RwFrame* EngineFrame();
    // Whether a synchronised group moves during the current turn.
    bool IsDue(const SGameTurnSynced& group) const;
    // A synchronised setter's bookkeeping; true when the value must be applied at once.
    static bool PostSynced(SGameTurnSynced& group, int32_t turn, float a, float b);
    void ScrollStep(double dt, double t, RwCamera* camera);
    void RotationStep(double dt, double t);
    void ZoomStep(double dt, double t);
    void HeightStep(bool firstUpdate, double dt);
    void SetFarClip(RwCamera* camera);
    void SetCutsceneFarClip(RwCamera* camera);
    void BuildFrame(RwCamera* camera);
    void LimitHeight(RwFrame* frame);
    // The game time of a turn's start, by the handler's turn duration.
    float FlightTime(int32_t turn) const;
    // Playback: the flight's samples at the game time go to the synchronised groups.
    void PlayFlight(float gameTime);

    SCameraHandlerState m_state;
    QN::TSignal<> m_lookAtChanged;
    TerrainHeightCallback m_terrainHeight;
    ZoomCallback m_zoom;
    LookAtClampCallback m_lookAtClamp;
    EntityPositionCallback m_entityPosition;
    EToolsManager::CSimpleTool m_cameraLink{RwCameraId};
    bool m_noCameraLogged = false;
};

}  // namespace ERwTools
