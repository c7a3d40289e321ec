#pragma once

#include "render/ext/tools/CameraFlight.h"
#include "render/ext/tools/CameraHandle.h"

#include <cstdint>

namespace ERwTools {

// A value that scripts give once per logic turn: the value given for turn N
// is reached at the start of turn N + 1, gliding from the one before. One or
// two values (x and y for the look-at); turns -1 until the first setter.
struct SGameTurnSynced {
    int32_t LastGameTurn = -1;
    float Last[2] = {0.0f, 0.0f};
    int32_t TargetGameTurn = -1;
    float Target[2] = {0.0f, 0.0f};
};

// The camera handler's saved state, under the names it is saved with.
// Angles degrees, positions world units, times seconds.
struct SCameraHandlerState {
    bool Dirty = true;
    int32_t UpdateZMode = 0;
    bool bScrolling = false;
    float FOV = 60.0f;
    SCameraInfo CameraInfo;
    float HorizontalAngle = -45.0f;
    float VerticalAngle = 45.0f;
    float ZoomFactor = 0.7f;
    float ZoomFactorMin = 0.0f;
    float ZoomFactorMax = 1.0f;
    // Positive downwards.
    float SpeedZ = 0.0f;
    float UpLowLimit = 0.0f;
    float UpHighLimit = 10000.0f;
    // 0: no update has run yet.
    double LastRealTime = 0.0;
    double GameTurnDuration = 0.1;
    int32_t LastGameTurn = 0;
    bool bRotFlipBack = true;
    float RotDir = 0.0f;
    float RotSpeed = 70.0f;
    float RotFlipBackSpeed = 90.0f;
    float RotMaxAngle = 175.0f;
    float RotDefaultAngle = -45.0f;
    float ScrollSpeed = 2000.0f;
    float ScrollSpeedX = 0.0f;
    float ScrollSpeedY = 0.0f;
    float ScrollTargetX = 0.0f;
    float ScrollTargetY = 0.0f;
    float ScrollLookAtTime = 0.0f;
    float ScrollXDir = 0.0f;
    float ScrollYDir = 0.0f;
    float ScrollZDir = 0.0f;
    bool ScrollBorderFlag = false;
    float ScrollSpeedZ = 1000.0f;
    int32_t ScrollMouseMode = 0;
    float ZoomDir = 0.0f;
    float ZoomSpeed = 1.0f;
    float ZoomWheelFactor = 0.001f;
    int32_t EntityIDToFollow = 0;
    SGameTurnSynced ScrollGTS;
    SGameTurnSynced ZoomAngleGTS;
    SGameTurnSynced ZoomDistanceGTS;
    SGameTurnSynced RotateGTS;
    int32_t ControlMode = 0;
    CCameraFlight Flight;
};

}  // namespace ERwTools
