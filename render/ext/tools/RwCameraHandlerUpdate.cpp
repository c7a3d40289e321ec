// The camera handler's per-frame update: the state follows input, the
// turn-synchronised values and the terrain, then becomes the engine camera's
// far clip distance and frame.
#include "render/ext/tools/CameraTools.h"
#include "render/ext/tools/RwCameraHandler.h"

#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/core/RwRaster.h"

#include <algorithm>
#include <cmath>

namespace ERwTools {
namespace {

constexpr double DegreesToRadians = 3.14159265358979323846 / 180.0;
constexpr float CutsceneFarClip = 12500.0f;
constexpr float CutsceneFarClipCeiling = 20000.0f;
// A display maximum at or above this is ignored in cutscenes, and CutsceneFarClip is used instead.
constexpr float DisplayFarClipAbove = 100000.0f;
const RwV3d XAxis{1.0f, 0.0f, 0.0f};
const RwV3d ZAxis{0.0f, 0.0f, 1.0f};

// (x, y) normalised; (0, 0) stays.
void Normalise2(float& x, float& y) {
    const float length = std::sqrt(x * x + y * y);
    if (length > 0.0f) {
        x /= length;
        y /= length;
    }
}

// Works in double and narrows at the end; Last 10 and Target 20 at t 0.25 give 12.5.
float Interpolate(const SGameTurnSynced& group, int index, double t) {
    return static_cast<float>(group.Last[index] + (double(group.Target[index]) - group.Last[index]) * t);
}

// The scroll input's move along the ground, from the camera's frame axes.
void InputMove(const SCameraHandlerState& state, const RwMatrix& matrix, double dt, float& moveX, float& moveY) {
    float forwardX = matrix.up.x;
    float forwardY = matrix.up.y;
    // When the camera looks level, its up axis has no ground part, so the view axis gives the
    // forward direction instead.
    if (forwardX == 0.0f && forwardY == 0.0f) {
        forwardX = matrix.at.x;
        forwardY = matrix.at.y;
    }
    Normalise2(forwardX, forwardY);
    // When the view tilts above the horizon, the ground part of the up axis points backwards, so
    // it is turned round.
    if (matrix.at.z > 0.0f) {
        forwardX = -forwardX;
        forwardY = -forwardY;
    }
    float sideX = matrix.right.x;
    float sideY = matrix.right.y;
    if (sideX == 0.0f && sideY == 0.0f) {
        sideX = matrix.up.x;
        sideY = matrix.up.y;
    }
    Normalise2(sideX, sideY);
    const double a = double(state.ScrollXDir) * state.ScrollSpeed * dt;
    const double b = double(state.ScrollYDir) * state.ScrollSpeed * dt;
    // The side part is subtracted because BuildFrame leaves the frame's right axis pointing to the
    // viewer's left. With ScrollXDir 1, speed 100 and dt 0.1 the move is 10 against that axis.
    moveX = static_cast<float>(b * forwardX - a * sideX);
    moveY = static_cast<float>(b * forwardY - a * sideY);
}

}  // namespace

// A group is due during one turn only: one going from turn 41 to 42 moves while the current turn
// is 41 and stops counting once turn 42 begins.
bool CRwCameraHandler::IsDue(const SGameTurnSynced& group) const {
    return m_state.LastGameTurn == group.LastGameTurn && m_state.LastGameTurn + 1 == group.TargetGameTurn;
}

void CRwCameraHandler::Update(int32_t turn, float gameTime, double realTime) {
    // A zero LastRealTime marks the state before the first update. Setting it to realTime just
    // below makes the first dt zero, so no speed acts yet.
    const bool firstUpdate = m_state.LastRealTime == 0.0;
    if (firstUpdate)
        m_state.LastRealTime = realTime;
    // Playback runs once per new turn and ahead of the steps, so the values it posts can already
    // be due in this frame.
    if (turn != m_state.LastGameTurn) {
        m_state.LastGameTurn = turn;
        if (m_state.ControlMode == 1 && !m_state.Flight.IsEmpty())
            PlayFlight(gameTime);
    }
    RwCamera* camera = EngineCamera();
    if (m_state.ControlMode == 2) {
        SetCutsceneFarClip(camera);
    } else {
        const double duration = m_state.GameTurnDuration;
        // The elapsed share of the current turn: with a duration of 0.1, turn 42 and game time
        // 4.225 it is 0.25. The clamp stops a late turn from carrying values past their targets.
        const double t = std::clamp((double(gameTime) - turn * duration) / duration, 0.0, 1.0);
        const double dt = realTime - m_state.LastRealTime;
        // The order matters: HeightStep needs the new look-at point, bScrolling and the zoom
        // factor, and BuildFrame needs them all. ScrollStep itself reads the axes left in the
        // frame before this rebuild.
        ScrollStep(dt, t, camera);
        RotationStep(dt, t);
        ZoomStep(dt, t);
        HeightStep(firstUpdate, dt);
        if (camera)
            BuildFrame(camera);
    }
    m_state.Dirty = false;
    // Also kept current in control mode 2, so the first frame after a cutscene doesn't get its
    // whole length as dt.
    m_state.LastRealTime = realTime;
    // Cleared only after HeightStep has read it, since ScrollStep sets the flag but never resets
    // it.
    m_state.bScrolling = false;
}

void CRwCameraHandler::PlayFlight(float gameTime) {
    const CCameraFlight& flight = m_state.Flight;
    const SCameraInfo& info = m_state.CameraInfo;
    // An empty list holds the camera's own value.
    const float x = flight.Sample(CCameraFlight::LookAtX, gameTime, info.LookAtX);
    const float y = flight.Sample(CCameraFlight::LookAtY, gameTime, info.LookAtY);
    const float pitch = flight.Sample(CCameraFlight::ZoomAngle, gameTime, ZoomGetAngle());
    const float distance = flight.Sample(CCameraFlight::ZoomDistance, gameTime, info.Distance);
    const float yaw = flight.Sample(CCameraFlight::Angle, gameTime, RotGetAngle());
    // Ten logic turns a second, whatever the turn duration says; truncated, so
    // 0.7 held as 0.69999999 is turn 6.
    const auto turn = static_cast<int32_t>(double(gameTime) * 10.0);
    ScrollGameTimeSynced(turn, x, y);
    ZoomSetAngleGameTimeSynced(turn, pitch);
    ZoomSetDistanceGameTimeSynced(turn, distance);
    RotGameTimeSynced(turn, yaw);
}

void CRwCameraHandler::ScrollStep(double dt, double t, RwCamera* camera) {
    SCameraInfo& info = m_state.CameraInfo;
    if (IsDue(m_state.ScrollGTS))
        ScrollSetLookAt(Interpolate(m_state.ScrollGTS, 0, t), Interpolate(m_state.ScrollGTS, 1, t), false);

    bool followed = false;
    if (m_state.EntityIDToFollow != 0) {
        float x = 0.0f;
        float y = 0.0f;
        // A followed entity's position is written straight into the look-at point and shuts out
        // scroll input. If the callback is missing or answers false, the following ends and the id
        // is cleared.
        if (m_entityPosition && m_entityPosition(m_state.EntityIDToFollow, &x, &y)) {
            info.LookAtX = x;
            info.LookAtY = y;
            followed = true;
        } else {
            m_state.EntityIDToFollow = 0;
        }
    }

    float moveX = 0.0f;
    float moveY = 0.0f;
    // Without an engine camera there are no axes to scroll along.
    if (!followed && m_state.ControlMode == 0 && camera)
        InputMove(m_state, RwCameraGetFrame(camera)->modelling, dt, moveX, moveY);
    if (m_state.ScrollLookAtTime > 0.0f) {
        // Halving per update: the approach depends on the frame rate, not on the look-at time.
        moveX = (m_state.ScrollTargetX - info.LookAtX) * 0.5f;
        moveY = (m_state.ScrollTargetY - info.LookAtY) * 0.5f;
        // Ends once both half-steps are under 2 units. From 100 away the moves are 50, 25, 12.5,
        // 6.25, 3.125 and 1.5625; the last is still made, leaving the point 1.5625 short.
        if (std::fabs(moveX) < 2.0f && std::fabs(moveY) < 2.0f) {
            m_state.ScrollSpeedY = 0.0f;
            m_state.ScrollLookAtTime = 0.0f;
        }
    }

    // Taken after the synchronised and followed positions are in, so the comparison below sees
    // only the move and the clamp.
    const float beforeX = info.LookAtX;
    const float beforeY = info.LookAtY;
    info.LookAtX += moveX;
    info.LookAtY += moveY;
    // In mode 3 the height follows the Z input, and the clamp, bScrolling and the signal are all
    // passed over.
    if (m_state.UpdateZMode == 3) {
        info.LookAtZ += static_cast<float>(dt * m_state.ScrollSpeedZ * m_state.ScrollZDir);
        return;
    }
    if (m_lookAtClamp)
        m_lookAtClamp(&info.LookAtX, &info.LookAtY);
    // Compared after the clamp, so pushing against a border that gives the whole move back raises
    // no signal.
    if (info.LookAtX != beforeX || info.LookAtY != beforeY) {
        m_state.bScrolling = true;
        m_lookAtChanged.Raise();
    }
}

void CRwCameraHandler::RotationStep(double dt, double t) {
    if (IsDue(m_state.RotateGTS))
        RotSetAngle(Interpolate(m_state.RotateGTS, 0, t));
    float& angle = m_state.HorizontalAngle;
    const float defaultAngle = m_state.RotDefaultAngle;
    if (m_state.RotDir != 0.0f && m_state.ControlMode == 0) {
        const double delta = dt * m_state.RotSpeed * m_state.RotDir;
        if (!m_state.bRotFlipBack) {
            // fmod leaves the angle between -360 and 360, so one correction brings it within half
            // a turn: 170 plus 20 becomes 190, then -170.
            angle = static_cast<float>(std::fmod(angle + delta, 360.0));
            if (angle > 180.0f)
                angle -= 360.0f;
            else if (angle < -180.0f)
                angle += 360.0f;
        } else {
            angle = std::clamp(static_cast<float>(angle + delta), defaultAngle - m_state.RotMaxAngle,
                               defaultAngle + m_state.RotMaxAngle);
        }
        // While a rotation key is held, the flip back waits.
        return;
    }
    if (!m_state.bRotFlipBack || angle == defaultAngle)
        return;
    const float side = angle - defaultAngle >= 0.0f ? 1.0f : -1.0f;
    angle = static_cast<float>(angle - side * dt * m_state.RotFlipBackSpeed);
    // A change of side means the step passed the default angle. With default 0, angle 3 and a step
    // of 5 the result is -2, so the angle snaps to 0 instead of swinging about it.
    const float sideAfter = angle - defaultAngle >= 0.0f ? 1.0f : -1.0f;
    if (sideAfter != side)
        angle = defaultAngle;
}

void CRwCameraHandler::ZoomStep(double dt, double t) {
    if (IsDue(m_state.ZoomAngleGTS))
        ZoomSetAngle(Interpolate(m_state.ZoomAngleGTS, 0, t));
    if (IsDue(m_state.ZoomDistanceGTS))
        ZoomSetDistance(Interpolate(m_state.ZoomDistanceGTS, 0, t));
    ZoomSetFactor(static_cast<float>(m_state.ZoomFactor + double(m_state.ZoomDir) * m_state.ZoomSpeed * dt));
    // A callback that answers true replaces the built-in law, so the synchronised angle and
    // distance set above survive.
    if (m_zoom && m_zoom(m_state.ZoomFactor)) {
        return;
    }
    // The built-in zoom law; it overrides the synchronised angle and distance.
    m_state.FOV = 42.0f;
    // Factor 0 gives 15 degrees at distance 1500, factor 1 gives 40 degrees at 7000.
    m_state.VerticalAngle = m_state.ZoomFactor * 25.0f + 15.0f;
    m_state.CameraInfo.Distance = m_state.ZoomFactor * 5500.0f + 1500.0f;
}

void CRwCameraHandler::HeightStep(bool firstUpdate, double dt) {
    SCameraInfo& info = m_state.CameraInfo;
    const float ground = m_terrainHeight ? m_terrainHeight(info.LookAtX, info.LookAtY) : 0.0f;
    const double d = double(info.LookAtZ) - ground;
    const double zoom = m_state.ZoomFactor;
    const double speed = m_state.SpeedZ;
    // A positive speed sinks the look-at point, a negative one lifts it. Part of the previous
    // speed carries over, scaled by tanh, which fades near the ground. At d 50, zoom 0.3 and speed
    // 0 the result is tanh(1) * 1, about 0.76.
    m_state.SpeedZ = static_cast<float>(d > 0.0 ? std::tanh(0.02 * d) * ((1.0 - zoom + 0.3) * d * 0.02 + speed)
                                                : std::tanh(-0.04 * d) * ((1.0 - zoom + 0.2) * d * 0.04 + speed));
    const int32_t mode = m_state.UpdateZMode;
    // The first update snaps to the ground in every mode, as dt is zero and easing would not move
    // it. Later, mode 1 eases only in frames that scrolled, mode 2 in each frame, and mode 3
    // leaves the height alone.
    if (firstUpdate || mode == 0)
        info.LookAtZ = ground;
    else if ((mode == 1 && m_state.bScrolling) || mode == 2)
        info.LookAtZ = static_cast<float>(info.LookAtZ - dt * m_state.SpeedZ);
}

void CRwCameraHandler::SetFarClip(RwCamera* camera) {
    // The angle from straight down to the view's upper edge, with the distance standing in for the
    // height. The 82.5 cap keeps the cosine well off zero. Vertical angle 40, FOV 42 and distance
    // 7000 give 71 degrees and a far clip of about 23537.
    double angle = std::max(std::fabs(90.0 - m_state.VerticalAngle), 20.0);
    angle = std::min(angle + m_state.FOV * 0.5, 82.5);
    const double distance = m_state.CameraInfo.Distance;
    float farClip = static_cast<float>((distance + 500.0) / std::cos(angle * DegreesToRadians) + 500.0);
    float minimum = 0.0f;
    float maximum = 0.0f;
    if (GetDisplayFarClipLimits(minimum, maximum))
        farClip = std::clamp(farClip, minimum, std::max(minimum, maximum));
    // Applied last, so this minimum wins even over the display's maximum.
    farClip = std::max(farClip, 10.0f * camera->nearPlane);
    RwCameraSetFarClipPlane(camera, farClip);
}

// Accepts null because Update passes the camera on unchecked in control mode 2.
void CRwCameraHandler::SetCutsceneFarClip(RwCamera* camera) {
    if (!camera)
        return;
    float farClip = CutsceneFarClip;
    float minimum = 0.0f;
    float maximum = 0.0f;
    // A display maximum of 15000 is used as it is, 50000 is cut to 20000, and 10000 or 150000
    // leave 12500.
    if (GetDisplayFarClipLimits(minimum, maximum) && maximum > CutsceneFarClip && maximum < DisplayFarClipAbove)
        farClip = std::min(maximum, CutsceneFarClipCeiling);
    RwCameraSetFarClipPlane(camera, farClip);
}

void CRwCameraHandler::BuildFrame(RwCamera* camera) {
    SetFarClip(camera);
    RwFrame* frame = RwCameraGetFrame(camera);
    const SCameraInfo& info = m_state.CameraInfo;
    const RwV3d back{0.0f, -info.Distance, 0.0f};
    const RwV3d lookAt{info.LookAtX, info.LookAtY, info.LookAtZ};
    // The first two rotations make the camera look along +y with z up. It is then set back by the
    // distance, tilted and turned about the origin, and only then moved to the look-at point;
    // translating earlier would swing that point too. At 30 degrees and distance 4000 it stands
    // 2000 above the point.
    RwFrameSetIdentity(frame);
    RwFrameRotate(frame, &XAxis, 90.0f, RwCombinePostConcat);
    RwFrameRotate(frame, &ZAxis, 180.0f, RwCombinePostConcat);
    RwFrameTranslate(frame, &back, RwCombinePostConcat);
    RwFrameRotate(frame, &XAxis, -m_state.VerticalAngle, RwCombinePostConcat);
    RwFrameRotate(frame, &ZAxis, m_state.HorizontalAngle, RwCombinePostConcat);
    RwFrameTranslate(frame, &lookAt, RwCombinePostConcat);
    if (!m_terrainHeight || m_state.UpdateZMode == 3)
        return;
    // Lifts the camera above the ground below it.
    const RwV3d position = frame->modelling.pos;
    const float ground = m_terrainHeight(position.x, position.y);
    const float above = static_cast<float>(std::sin(m_state.VerticalAngle * DegreesToRadians) * info.Distance);
    const float lowest = ground + above;
    if (position.z >= lowest)
        return;
    // A camera under the ground is brought out at once, plus a tenth of the clearance; otherwise a
    // tenth of the shortfall is made up per frame. With ground 100 and clearance 1000, z 50 rises
    // by 150 and z 600 by 50.
    const float dz = position.z < ground ? (ground - position.z) + 0.1f * above : 0.1f * (lowest - position.z);
    // The state is raised along with the frame, so that modes 1 and 2 ease on from the lifted
    // height in the next update.
    m_state.CameraInfo.LookAtZ += dz;
    const RwV3d lift{0.0f, 0.0f, dz};
    RwFrameTranslate(frame, &lift, RwCombinePostConcat);
}

}  // namespace ERwTools
