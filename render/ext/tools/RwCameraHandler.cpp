/*
 * Holds the camera's values in m_state and takes changes to them in three ways. Direct setters
 * store a value at once, and the field of view and vertical angle also go to the engine camera.
 * Game-turn calls pass through PostSynced, which keeps a last and a target value and falls back to
 * the direct setter when turns do not follow on. Flight calls only add timed keys to
 * m_state.Flight. EngineCamera guards the access to the engine, so values can be set before a
 * camera is linked.
 */
#include "render/ext/tools/RwCameraHandler.h"

#include "core/Log.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/core/RwRaster.h"
#include "render/ext/tools/ToolIds.h"
#include "render/ext/tools/ToolRuntimeClass.h"

#include <algorithm>
#include <cmath>

namespace ERwTools {
namespace {

constexpr double Pi = 3.14159265358979323846;
const RwV3d XAxis{1.0f, 0.0f, 0.0f};
const RwV3d ZAxis{0.0f, 0.0f, 1.0f};

}  // namespace

CRwCameraHandler::CRwCameraHandler() = default;

CRwCameraHandler::~CRwCameraHandler() {
    EToolsManager::CToolRuntimeClass<CRwCameraHandler>::Forget(this);
}

void* CRwCameraHandler::CastToIdentifier(uint32_t interfaceId) {
    switch (interfaceId) {
    // Each interface is a different base of this object with its own address, so the cast must
    // name it before the pointer becomes void. The tool link is answered by the member
    // m_cameraLink, not by the handler.
    case CameraHandleId:
        return static_cast<ICameraHandle*>(this);
    case CameraMovementId:
        return static_cast<ICameraMovement*>(this);
    case CameraSettingsId:
        return static_cast<ICameraSettings*>(this);
    case EToolsManager::ToolLinkId:
        return static_cast<EToolsManager::ITool*>(&m_cameraLink);
    case EToolsManager::SingleInstanceMarkerId:
        return this;
    case EToolsManager::RuntimeClassId:
        return EToolsManager::CToolRuntimeClass<CRwCameraHandler>::Get();
    default:
        return nullptr;
    }
}

RwCamera* CRwCameraHandler::EngineCamera() {
    auto* owner = static_cast<IRwCamera*>(m_cameraLink.GetInterface());
    RwCamera* camera = owner ? owner->GetCamera() : nullptr;
    // Callers rely on the frame and on a raster size above zero: ZoomSetFOV divides by the width.
    if (camera && RwCameraGetFrame(camera) && camera->frameBuffer && camera->frameBuffer->width > 0 &&
        camera->frameBuffer->height > 0)
        return camera;
    // Logged once per handler, as this is asked again with each use of the camera.
    if (!m_noCameraLogged) {
        m_noCameraLogged = true;
        QN::Log("The camera handler has no engine camera to move yet; the camera keeps its values.\n");
    }
    return nullptr;
}

RwFrame* CRwCameraHandler::EngineFrame() {
    RwCamera* camera = EngineCamera();
    return camera ? RwCameraGetFrame(camera) : nullptr;
}

void CRwCameraHandler::ScrollSetLookAt(float x, float y, bool fromInput) {
    if (fromInput && m_state.ControlMode == 1)
        return;
    // Clamped before the comparison, so pushing against the border from a point already on it
    // counts as no movement and ends the scroll.
    if (m_lookAtClamp)
        m_lookAtClamp(&x, &y);
    SCameraInfo& info = m_state.CameraInfo;
    if (x == info.LookAtX && y == info.LookAtY) {
        m_state.bScrolling = false;
        info.LookAtX = x;
        info.LookAtY = y;
        return;
    }
    m_state.bScrolling = true;
    // With a scroll time the look-at point itself stays and only target and speed are set: from 10
    // to 30 in 2 seconds gives a speed of 10. A time of zero jumps at once and avoids the
    // division.
    if (m_state.ScrollLookAtTime != 0.0f) {
        m_state.ScrollTargetX = x;
        m_state.ScrollTargetY = y;
        m_state.ScrollSpeedX = (x - info.LookAtX) / m_state.ScrollLookAtTime;
        m_state.ScrollSpeedY = (y - info.LookAtY) / m_state.ScrollLookAtTime;
        return;
    }
    m_state.ScrollSpeedX = 0.0f;
    m_state.ScrollSpeedY = 0.0f;
    info.LookAtX = x;
    info.LookAtY = y;
}

void CRwCameraHandler::ScrollSetLookAtTime(float seconds) {
    // Negative values and NaN become 0, which means an immediate jump.
    m_state.ScrollLookAtTime = seconds > 0.0f ? seconds : 0.0f;
}

void CRwCameraHandler::ScrollGetLookAt(float& x, float& y) const {
    x = m_state.CameraInfo.LookAtX;
    y = m_state.CameraInfo.LookAtY;
}

void CRwCameraHandler::ScrollUpdateZMode(int32_t mode) {
    if (mode >= 0 && mode < 4)
        m_state.UpdateZMode = mode;
}

bool CRwCameraHandler::PostSynced(SGameTurnSynced& group, int32_t turn, float a, float b) {
    // A post for turn 7 after a reset is a jump: both Last and Target take the value, and turn 8
    // is expected next. A post for turn 8 then moves the old target into Last and stores the new
    // value as Target. True tells the caller to apply the value directly, since there is no
    // earlier one to move from.
    const bool jump = group.TargetGameTurn != turn;
    if (jump) {
        group.Last[0] = a;
        group.Last[1] = b;
        group.LastGameTurn = turn;
    } else {
        group.LastGameTurn = group.TargetGameTurn;
        group.Last[0] = group.Target[0];
        group.Last[1] = group.Target[1];
    }
    group.Target[0] = a;
    group.Target[1] = b;
    group.TargetGameTurn = turn + 1;
    return jump;
}

void CRwCameraHandler::ScrollGameTimeSynced(int32_t turn, float x, float y) {
    // Passes false, so a control mode that blocks input does not block this.
    if (PostSynced(m_state.ScrollGTS, turn, x, y))
        ScrollSetLookAt(x, y, false);
}

void CRwCameraHandler::ZoomSetAngleGameTimeSynced(int32_t turn, float angle) {
    if (PostSynced(m_state.ZoomAngleGTS, turn, angle, 0.0f))
        ZoomSetAngle(angle);
}

void CRwCameraHandler::ZoomSetDistanceGameTimeSynced(int32_t turn, float distance) {
    if (PostSynced(m_state.ZoomDistanceGTS, turn, distance, 0.0f))
        ZoomSetDistance(distance);
}

void CRwCameraHandler::RotGameTimeSynced(int32_t turn, float angle) {
    if (PostSynced(m_state.RotateGTS, turn, angle, 0.0f))
        RotSetAngle(angle);
}

float CRwCameraHandler::FlightTime(int32_t turn) const {
    // Flight durations are added to this product, so they must use the unit of GameTurnDuration.
    // With 200 per turn, turn 10 starts at 2000, and a duration of 500 ends at 2500.
    return static_cast<float>(turn * m_state.GameTurnDuration);
}

void CRwCameraHandler::FlyToLookAt(int32_t turn, float x, float y, float duration) {
    const float t = FlightTime(turn);
    m_state.Flight.AddKey(CCameraFlight::LookAtX, x, t, t + duration);
    m_state.Flight.AddKey(CCameraFlight::LookAtY, y, t, t + duration);
}

void CRwCameraHandler::ZoomSetAngleFlight(int32_t turn, float angle, float duration) {
    const float t = FlightTime(turn);
    m_state.Flight.AddKey(CCameraFlight::ZoomAngle, angle, t, t + duration);
}

void CRwCameraHandler::ZoomSetDistanceFlight(int32_t turn, float distance, float duration) {
    const float t = FlightTime(turn);
    m_state.Flight.AddKey(CCameraFlight::ZoomDistance, distance, t, t + duration);
}

void CRwCameraHandler::RotFlight(int32_t turn, float angle, float duration) {
    const float t = FlightTime(turn);
    m_state.Flight.AddKey(CCameraFlight::Angle, angle, t, t + duration);
}

void CRwCameraHandler::InitCameraFlight() {
    CCameraFlight& flight = m_state.Flight;
    // Old keys go first; then one key of zero length per channel pins the present values as the
    // start for later flights.
    flight.Clear();
    const float t = FlightTime(m_state.LastGameTurn);
    flight.AddKey(CCameraFlight::LookAtX, m_state.CameraInfo.LookAtX, t, t);
    flight.AddKey(CCameraFlight::LookAtY, m_state.CameraInfo.LookAtY, t, t);
    flight.AddKey(CCameraFlight::ZoomAngle, ZoomGetAngle(), t, t);
    flight.AddKey(CCameraFlight::ZoomDistance, m_state.CameraInfo.Distance, t, t);
    flight.AddKey(CCameraFlight::Angle, RotGetAngle(), t, t);
}

void CRwCameraHandler::StopCameraFlight() {
    m_state.Flight.Clear();
}

void CRwCameraHandler::ZoomSetFactor(float value) {
    m_state.ZoomFactor = std::clamp(value, m_state.ZoomFactorMin, m_state.ZoomFactorMax);
}

void CRwCameraHandler::ZoomSetFactorMin(float value) {
    m_state.ZoomFactorMin = value;
    // The other limit is pushed along, because std::clamp needs a minimum not above the maximum.
    // With limits 0.5 and 1, a new minimum of 2 makes both 2, and the factor follows to 2.
    if (m_state.ZoomFactorMax < value)
        m_state.ZoomFactorMax = value;
    ZoomSetFactor(m_state.ZoomFactor);
}

void CRwCameraHandler::ZoomSetFactorMax(float value) {
    m_state.ZoomFactorMax = value;
    if (m_state.ZoomFactorMin > value)
        m_state.ZoomFactorMin = value;
    ZoomSetFactor(m_state.ZoomFactor);
}

void CRwCameraHandler::ZoomSetFOV(float degrees) {
    m_state.FOV = degrees;
    RwCamera* camera = EngineCamera();
    if (!camera)
        return;
    // Dividing by 360 halves the angle while turning it into radians. The angle is the horizontal
    // one: 90 degrees on an 800 by 600 raster gives a window of 1 by 0.75.
    const float half = static_cast<float>(std::tan(degrees * Pi / 360.0));
    const RwV2d window{half, half * float(camera->frameBuffer->height) / float(camera->frameBuffer->width)};
    RwCameraSetViewWindow(camera, &window);
}

void CRwCameraHandler::ZoomSetAngle(float degrees) {
    if (RwFrame* frame = EngineFrame()) {
        RwFrameRotate(frame, &XAxis, degrees + 90.0f, RwCombinePostConcat);
        RwFrameRotate(frame, &ZAxis, 180.0f, RwCombinePostConcat);
    }
    m_state.VerticalAngle = degrees;
}

void CRwCameraHandler::ZoomWheel(int32_t delta) {
    // A positive delta lowers the factor, within its limits; in other control modes the wheel does
    // nothing.
    if (m_state.ControlMode == 0)
        ZoomSetFactor(m_state.ZoomFactor - float(delta) * m_state.ZoomWheelFactor);
}

void CRwCameraHandler::RotSetSpeed(float speed) {
    if (speed > 0.0f)
        m_state.RotSpeed = speed;
}

void CRwCameraHandler::RotSetMaxAngle(float degrees) {
    m_state.RotMaxAngle = std::clamp(degrees, 0.0f, 180.0f);
}

void CRwCameraHandler::RotSetAngle(float degrees) {
    // Bounded, so a script's huge or endless value cannot hang the loops below.
    if (!std::isfinite(degrees))
        return;
    // The remainder keeps its sign, so 4000 becomes 40.
    if (std::fabs(degrees) > 3600.0f)
        degrees = std::fmod(degrees, 360.0f);
    // Brings the angle into -180 to 180, both ends allowed: 270 becomes -90. The result is only
    // stored; the frame is not turned here.
    while (degrees < -180.0f)
        degrees += 360.0f;
    while (degrees > 180.0f)
        degrees -= 360.0f;
    m_state.HorizontalAngle = degrees;
}

void CRwCameraHandler::SetControlMode(int32_t mode) {
    if (mode >= 0 && mode < 3)
        m_state.ControlMode = mode;
}

bool CRwCameraHandler::GetScreenCoord(float x, float y, float z, float& screenX, float& screenY) {
    screenX = 0.0f;
    screenY = 0.0f;
    RwCamera* camera = EngineCamera();
    if (!camera)
        return false;
    const RwV3d point{x, y, z};
    RwV3d view;
    RwVectorTransformPoint(&view, &point, &camera->viewMatrix);
    // Written as a negated test so that a NaN depth is refused too. Points beside the view still
    // succeed, with coordinates outside the raster.
    if (!(view.z > camera->nearPlane && view.z < camera->farPlane))
        return false;
    // Dividing by depth gives a fraction of the raster: x 1 at depth 2 on a width of 800 is 400.
    screenX = float(camera->frameBuffer->width) * view.x / view.z;
    screenY = float(camera->frameBuffer->height) * view.y / view.z;
    return true;
}

void CRwCameraHandler::Reset() {
    m_state.LastRealTime = 0.0;
    m_state.Dirty = true;
    m_state.LastGameTurn = 0;
    m_state.ControlMode = 0;
    for (SGameTurnSynced* group : {&m_state.ScrollGTS, &m_state.ZoomAngleGTS, &m_state.ZoomDistanceGTS,
                                   &m_state.RotateGTS}) {
        // With -1 as the expected turn, the next post for a real turn counts as a jump. Look-at
        // point, angles, zoom and flight keys are left as they are.
        group->LastGameTurn = -1;
        group->TargetGameTurn = -1;
    }
    m_state.EntityIDToFollow = 0;
}

}  // namespace ERwTools
