// The script table "Camera": map and GUI scripts steer the camera handle.
// Positions pass through the world scale, which keeps world units.
#include "Main/Services/CameraScript.h"

#include <memory>

#include "core/PlatformUtils.h"
#include "logic/engine/GameLogic.h"
#include "script/LuaFuncRef.h"
#include "script/LuaFunctionEntry.h"
#include "script/LuaValues.h"

namespace GK3VTools {

// The head is a function-local static, so it exists as soon as the first record of s_camera asks
// for it during static initialisation, whatever order the program's files are initialised in. The
// caller gets a reference to the pointer itself, so a change of the head is seen by later callers.
EScr::CLuaFunctionEntry*& CameraTableList() {
    static EScr::CLuaFunctionEntry* head = nullptr;
    return head;
}

namespace {

using ERwTools::ICameraHandle;

// The product is 1.0, so a script's 2500 reaches the handle as 2500. Positions are multiplied by
// it on the way in and divided by it on the way out; a new function that takes or returns world
// positions has to keep that pairing.
constexpr double WorldScale = 100.0 * 0.01;
constexpr const char* ZoomCallbackName = "GameCallback_Camera_CalculateZoom";

// The bound state and handle, and the reference to the zoom function.
struct CCameraScript {
    // State and handle are set and cleared together. Neither is owned here, so both must stay
    // alive until ShutdownCameraScript or the next RegisterCameraLua.
    EScr::CLuaState* state = nullptr;
    ICameraHandle* handle = nullptr;
    // Made at the first zoom, not at registration, and kept when the binding is undone; OnZoom
    // points it at the next state.
    std::unique_ptr<EScr::CLuaFuncRefGlobal> zoomFunction;
};

// The one binding that the script functions, the zoom callback, registration and shutdown share. A
// second registration therefore replaces the first one, and two cameras cannot be bound at once.
CCameraScript& Binding() {
    static CCameraScript binding;
    return binding;
}

// Answers false when the state has no zoom function, so the handler's own law zooms.
bool OnZoom(float value) {
    // The handle calls this with its zoom value. The answer is that of the script call, so the
    // state check and the name lookup below decide between the script's zoom law and the handler's
    // own.
    CCameraScript& binding = Binding();
    if (binding.state == nullptr) {
        return false;
    }
    // A closed state detaches the reference, so a new state at the same address is still seen as new.
    if (!binding.zoomFunction) {
        binding.zoomFunction = std::make_unique<EScr::CLuaFuncRefGlobal>(binding.state, ZoomCallbackName);
    } else if (binding.zoomFunction->GetLuaState() != binding.state) {
        // The reference still belongs to an earlier state or was detached. The state is replaced
        // before the name is set, so the name is looked up in the new state.
        binding.zoomFunction->SetLuaState(binding.state);
        binding.zoomFunction->SetName(ZoomCallbackName);
    }
    return binding.zoomFunction->CallWithNumber(static_cast<double>(value));
}

// The bound handle after setting the floating-point mode; null when unbound.
ICameraHandle* Handle() {
    // The mode is set even when no handle is bound. The script functions call Handle before they
    // read or convert their arguments, so their arithmetic already runs in this mode.
    QN::SetFloatingPointMode();
    return Binding().handle;
}

// The engine logic's turn, which game-time camera motions follow; 0 without a game.
int32_t CurrentTurn() {
    const EGL::CGLEGameLogic* logic = EGL::CGLEGameLogic::GetCurrent();
    return logic != nullptr ? static_cast<int32_t>(logic->GetCurrentTurn()) : 0;
}

// Reads one position argument; index counts from 1, as Lua does. The product is formed in double
// and narrowed to float at the end. Angles, speeds, factors and distances do not come through here
// but are read unscaled.
float ScaledIn(EScr::CLuaState* L, int index) {
    return static_cast<float>(static_cast<double>(EScr::LuaGetFloat(L, index)) * WorldScale);
}

// Reads the first argument as an integer: 0 is off and everything else is on, so 2 and -1 both
// switch on.
bool OnOff(EScr::CLuaState* L) {
    return EScr::LuaGetInt(L, 1) != 0;
}

// The returned 0 is the number of results Lua takes from the stack, here and in the other setters.
// The handle's third argument is fixed to false, and scripts have no way to change it.
int ScrollSetLookAt(EScr::CLuaState* L) {
    if (ICameraHandle* handle = Handle()) {
        handle->ScrollSetLookAt(ScaledIn(L, 1), ScaledIn(L, 2), false);
    }
    return 0;
}

// Pushes x, then y, as whole numbers, so a position that was set with a fraction does not come
// back exactly. Without a handle the script still gets two results, both 0.
int ScrollGetLookAt(EScr::CLuaState* L) {
    float x = 0.0f;
    float y = 0.0f;
    if (ICameraHandle* handle = Handle()) {
        handle->ScrollGetLookAt(x, y);
    }
    EScr::LuaPushInt(L, EScr::LuaNumberToInt(static_cast<double>(x) / WorldScale));
    EScr::LuaPushInt(L, EScr::LuaNumberToInt(static_cast<double>(y) / WorldScale));
    return 2;
}

// The handle's method is a template argument, so each use becomes a plain function of the type the
// script table stores, with no object to carry along. The number goes to the handle unscaled.
template <void (ICameraHandle::*Set)(float)>
int SetNumber(EScr::CLuaState* L) {
    if (ICameraHandle* handle = Handle()) {
        (handle->*Set)(EScr::LuaGetFloat(L, 1));
    }
    return 0;
}

template <void (ICameraHandle::*Set)(bool)>
int SetOnOff(EScr::CLuaState* L) {
    if (ICameraHandle* handle = Handle()) {
        (handle->*Set)(OnOff(L));
    }
    return 0;
}

template <void (ICameraHandle::*Set)(int32_t)>
int SetInteger(EScr::CLuaState* L) {
    if (ICameraHandle* handle = Handle()) {
        (handle->*Set)(EScr::LuaGetInt(L, 1));
    }
    return 0;
}

// The script passes only the number; the turn is added here, read at the moment of the call.
template <void (ICameraHandle::*Set)(int32_t, float)>
int GameTimeSynced(EScr::CLuaState* L) {
    if (ICameraHandle* handle = Handle()) {
        (handle->*Set)(CurrentTurn(), EScr::LuaGetFloat(L, 1));
    }
    return 0;
}

// Like GameTimeSynced, but with two script numbers after the turn. They are read by stack index,
// so the order in which C++ evaluates the arguments does not matter.
template <void (ICameraHandle::*Set)(int32_t, float, float)>
int Flight(EScr::CLuaState* L) {
    if (ICameraHandle* handle = Handle()) {
        (handle->*Set)(CurrentTurn(), EScr::LuaGetFloat(L, 1), EScr::LuaGetFloat(L, 2));
    }
    return 0;
}

int ScrollGameTimeSynced(EScr::CLuaState* L) {
    if (ICameraHandle* handle = Handle()) {
        handle->ScrollGameTimeSynced(CurrentTurn(), ScaledIn(L, 1), ScaledIn(L, 2));
    }
    return 0;
}

// Only the first two arguments are positions and go through the scale; the third is handed on as
// the script gave it.
int FlyToLookAt(EScr::CLuaState* L) {
    if (ICameraHandle* handle = Handle()) {
        handle->FlyToLookAt(CurrentTurn(), ScaledIn(L, 1), ScaledIn(L, 2), EScr::LuaGetFloat(L, 3));
    }
    return 0;
}

// Pushes exactly one number in every case, 0.0 when no handle is bound, so a script can calculate
// with the result without checking for nil.
template <float (ICameraHandle::*Get)() const>
int GetNumber(EScr::CLuaState* L) {
    ICameraHandle* handle = Handle();
    EScr::LuaPushDouble(L, handle != nullptr ? static_cast<double>((handle->*Get)()) : 0.0);
    return 1;
}

// Takes three world coordinates through the scale, while the two results are screen values and
// leave unscaled. Without a handle the answer is 0, 0, which a script cannot tell from a real
// point there.
int GetScreenCoord(EScr::CLuaState* L) {
    float x = 0.0f;
    float y = 0.0f;
    if (ICameraHandle* handle = Handle()) {
        handle->GetScreenCoord(ScaledIn(L, 1), ScaledIn(L, 2), ScaledIn(L, 3), x, y);
    }
    EScr::LuaPushDouble(L, static_cast<double>(x));
    EScr::LuaPushDouble(L, static_cast<double>(y));
    return 2;
}

// For handle methods without arguments; whatever the script passes is ignored.
template <void (ICameraHandle::*Run)()>
int RunFlight(EScr::CLuaState*) {
    if (ICameraHandle* handle = Handle()) {
        (handle->*Run)();
    }
    return 0;
}

using H = ICameraHandle;

// Each record joins the name that scripts call to a wrapper, so renaming one breaks the scripts
// that use it. The template must fit the handle method's signature, or the line does not compile.
// The templates never scale, so a function that takes positions needs a wrapper of its own, as
// FlyToLookAt has.
EScr::CLuaFunctionEntry s_camera[] = {
    {CameraTableList(), "Camera", "ScrollSetLookAt", &ScrollSetLookAt},
    {CameraTableList(), "Camera", "ScrollGetLookAt", &ScrollGetLookAt},
    {CameraTableList(), "Camera", "ScrollSetSpeed", &SetNumber<&H::ScrollSetSpeed>},
    {CameraTableList(), "Camera", "ScrollLeft", &SetOnOff<&H::ScrollLeft>},
    {CameraTableList(), "Camera", "ScrollRight", &SetOnOff<&H::ScrollRight>},
    {CameraTableList(), "Camera", "ScrollUp", &SetOnOff<&H::ScrollUp>},
    {CameraTableList(), "Camera", "ScrollDown", &SetOnOff<&H::ScrollDown>},
    {CameraTableList(), "Camera", "ScrollZUp", &SetOnOff<&H::ScrollZUp>},
    {CameraTableList(), "Camera", "ScrollZDown", &SetOnOff<&H::ScrollZDown>},
    {CameraTableList(), "Camera", "ScrollSetBorderFlag", &SetOnOff<&H::ScrollSetBorderFlag>},
    {CameraTableList(), "Camera", "ScrollUpdateZMode", &SetInteger<&H::ScrollUpdateZMode>},
    {CameraTableList(), "Camera", "ScrollMouseSetMode", &SetInteger<&H::ScrollMouseSetMode>},
    {CameraTableList(), "Camera", "ScrollGameTimeSynced", &ScrollGameTimeSynced},
    {CameraTableList(), "Camera", "FlyToLookAt", &FlyToLookAt},
    {CameraTableList(), "Camera", "ZoomSetSpeed", &SetNumber<&H::ZoomSetSpeed>},
    {CameraTableList(), "Camera", "ZoomSetFactor", &SetNumber<&H::ZoomSetFactor>},
    {CameraTableList(), "Camera", "ZoomSetFactorMax", &SetNumber<&H::ZoomSetFactorMax>},
    {CameraTableList(), "Camera", "ZoomSetFactorMin", &SetNumber<&H::ZoomSetFactorMin>},
    {CameraTableList(), "Camera", "ZoomSetFOV", &SetNumber<&H::ZoomSetFOV>},
    {CameraTableList(), "Camera", "ZoomSetAngle", &SetNumber<&H::ZoomSetAngle>},
    {CameraTableList(), "Camera", "ZoomSetDistance", &SetNumber<&H::ZoomSetDistance>},
    {CameraTableList(), "Camera", "ZoomIn", &SetOnOff<&H::ZoomIn>},
    {CameraTableList(), "Camera", "ZoomOut", &SetOnOff<&H::ZoomOut>},
    {CameraTableList(), "Camera", "GetZoomFactor", &GetNumber<&H::GetZoomFactor>},
    {CameraTableList(), "Camera", "ZoomSetAngleGameTimeSynced", &GameTimeSynced<&H::ZoomSetAngleGameTimeSynced>},
    {CameraTableList(), "Camera", "ZoomSetDistanceGameTimeSynced",
     &GameTimeSynced<&H::ZoomSetDistanceGameTimeSynced>},
    {CameraTableList(), "Camera", "ZoomSetAngleFlight", &Flight<&H::ZoomSetAngleFlight>},
    {CameraTableList(), "Camera", "ZoomSetDistanceFlight", &Flight<&H::ZoomSetDistanceFlight>},
    {CameraTableList(), "Camera", "RotSetSpeed", &SetNumber<&H::RotSetSpeed>},
    {CameraTableList(), "Camera", "RotSetMaxAngle", &SetNumber<&H::RotSetMaxAngle>},
    {CameraTableList(), "Camera", "RotSetFlipBackSpeed", &SetNumber<&H::RotSetFlipBackSpeed>},
    {CameraTableList(), "Camera", "RotSetAngle", &SetNumber<&H::RotSetAngle>},
    {CameraTableList(), "Camera", "RotSetFlipBack", &SetOnOff<&H::RotSetFlipBack>},
    {CameraTableList(), "Camera", "RotGetAngle", &GetNumber<&H::RotGetAngle>},
    {CameraTableList(), "Camera", "RotClockwise", &SetOnOff<&H::RotClockwise>},
    {CameraTableList(), "Camera", "RotCounterClockwise", &SetOnOff<&H::RotCounterClockwise>},
    {CameraTableList(), "Camera", "RotGameTimeSynced", &GameTimeSynced<&H::RotGameTimeSynced>},
    {CameraTableList(), "Camera", "RotFlight", &Flight<&H::RotFlight>},
    {CameraTableList(), "Camera", "FollowEntity", &SetInteger<&H::FollowEntity>},
    {CameraTableList(), "Camera", "SetControlMode", &SetInteger<&H::SetControlMode>},
    {CameraTableList(), "Camera", "GetScreenCoord", &GetScreenCoord},
    {CameraTableList(), "Camera", "InitCameraFlight", &RunFlight<&H::InitCameraFlight>},
    {CameraTableList(), "Camera", "StopCameraFlight", &RunFlight<&H::StopCameraFlight>},
};

}  // namespace

void RegisterCameraLua(EScr::CLuaState* state, ERwTools::ICameraHandle* handle) {
    // Runs before the null check, so a call with a null state or handle still takes the callback
    // off the old handle.
    ShutdownCameraScript();
    if (state == nullptr || handle == nullptr) {
        return;
    }
    CCameraScript& binding = Binding();
    // Filled before the functions and the callback are installed, because both find their state
    // and handle through the binding.
    binding.state = state;
    binding.handle = handle;
    EScr::RegisterLuaFunctionList(CameraTableList(), state, nullptr);
    handle->SetZoomCallback(&OnZoom);
}

void ShutdownCameraScript() {
    CCameraScript& binding = Binding();
    // The old handle must still be alive here, since it is called once more. A repeated shutdown
    // finds null and skips this.
    if (binding.handle != nullptr) {
        binding.handle->SetZoomCallback(nullptr);
    }
    // The functions stay registered in the script state. With the handle cleared, setters do
    // nothing and getters answer zeros.
    binding.state = nullptr;
    binding.handle = nullptr;
}

}  // namespace GK3VTools
