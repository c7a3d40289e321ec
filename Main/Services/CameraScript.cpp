// The script table "Camera": map and GUI scripts steer the camera handle.
// Positions pass through the world scale, which keeps world units.
#include "Main/Services/CameraScript.h"

#include <memory>

#include "core/PlatformUtils.h"
#include "script/LuaFuncRef.h"
#include "script/LuaFunctionEntry.h"
#include "script/LuaValues.h"

namespace GK3VTools {

EScr::CLuaFunctionEntry*& CameraTableList() {
    static EScr::CLuaFunctionEntry* head = nullptr;
    return head;
}

namespace {

using ERwTools::ICameraHandle;

constexpr double WorldScale = 100.0 * 0.01;
constexpr const char* ZoomCallbackName = "GameCallback_Camera_CalculateZoom";

class CZoomCallback : public ERwTools::IZoomCallback {
public:
    void OnZoom(float value) override;
};

// The bound state and handle, and the reference to the zoom function.
struct CCameraScript {
    EScr::CLuaState* state = nullptr;
    ICameraHandle* handle = nullptr;
    const ERwTools::IGameClock* clock = nullptr;
    std::unique_ptr<EScr::CLuaFuncRefGlobal> zoomFunction;
    CZoomCallback zoomCallback;
};

CCameraScript& Binding() {
    static CCameraScript binding;
    return binding;
}

void CZoomCallback::OnZoom(float value) {
    CCameraScript& binding = Binding();
    if (binding.state == nullptr) {
        return;
    }
    // A closed state detaches the reference, so a new state at the same address is still seen as new.
    if (!binding.zoomFunction) {
        binding.zoomFunction = std::make_unique<EScr::CLuaFuncRefGlobal>(binding.state, ZoomCallbackName);
    } else if (binding.zoomFunction->GetLuaState() != binding.state) {
        binding.zoomFunction->SetLuaState(binding.state);
        binding.zoomFunction->SetName(ZoomCallbackName);
    }
    binding.zoomFunction->CallWithNumber(static_cast<double>(value));
}

// The bound handle after setting the floating-point mode; null when unbound.
ICameraHandle* Handle() {
    QN::SetFloatingPointMode();
    return Binding().handle;
}

float ScaledIn(EScr::CLuaState* L, int index) {
    return static_cast<float>(static_cast<double>(EScr::LuaGetFloat(L, index)) * WorldScale);
}

int ScrollSetLookAt(EScr::CLuaState* L) {
    if (ICameraHandle* handle = Handle()) {
        handle->SetLookAt(ScaledIn(L, 1), ScaledIn(L, 2));
    }
    return 0;
}

int ScrollGetLookAt(EScr::CLuaState* L) {
    float x = 0.0f;
    float y = 0.0f;
    if (ICameraHandle* handle = Handle()) {
        handle->GetLookAt(x, y);
    }
    EScr::LuaPushInt(L, EScr::LuaNumberToInt(static_cast<double>(x) / WorldScale));
    EScr::LuaPushInt(L, EScr::LuaNumberToInt(static_cast<double>(y) / WorldScale));
    return 2;
}

int ScrollSetSpeed(EScr::CLuaState* L) {
    if (ICameraHandle* handle = Handle()) {
        handle->SetScrollSpeed(EScr::LuaGetFloat(L, 1));
    }
    return 0;
}

template <ICameraHandle::ScrollDirection Direction>
int Scroll(EScr::CLuaState* L) {
    if (ICameraHandle* handle = Handle()) {
        handle->Scroll(Direction, EScr::LuaGetInt(L, 1) != 0);
    }
    return 0;
}

int ScrollSetBorderFlag(EScr::CLuaState* L) {
    if (ICameraHandle* handle = Handle()) {
        handle->SetBorderScrolling(EScr::LuaGetInt(L, 1) != 0);
    }
    return 0;
}

int ScrollUpdateZMode(EScr::CLuaState* L) {
    if (ICameraHandle* handle = Handle()) {
        handle->SetUpdateZMode(EScr::LuaGetInt(L, 1));
    }
    return 0;
}

int ScrollMouseSetMode(EScr::CLuaState* L) {
    if (ICameraHandle* handle = Handle()) {
        handle->SetMouseScrollMode(EScr::LuaGetInt(L, 1));
    }
    return 0;
}

int ScrollGameTimeSynced(EScr::CLuaState* L) {
    if (ICameraHandle* handle = Handle()) {
        handle->ScrollGameTimeSynced(ScaledIn(L, 1), ScaledIn(L, 2), Binding().clock);
    }
    return 0;
}

int FlyToLookAt(EScr::CLuaState* L) {
    if (ICameraHandle* handle = Handle()) {
        handle->FlyToLookAt(ScaledIn(L, 1), ScaledIn(L, 2), EScr::LuaGetFloat(L, 3), Binding().clock);
    }
    return 0;
}

template <ICameraHandle::ZoomValue Which>
int ZoomSet(EScr::CLuaState* L) {
    if (ICameraHandle* handle = Handle()) {
        handle->SetZoomValue(Which, EScr::LuaGetFloat(L, 1));
    }
    return 0;
}

template <bool In>
int Zoom(EScr::CLuaState* L) {
    if (ICameraHandle* handle = Handle()) {
        handle->Zoom(In, EScr::LuaGetInt(L, 1) != 0);
    }
    return 0;
}

int GetZoomFactor(EScr::CLuaState* L) {
    ICameraHandle* handle = Handle();
    EScr::LuaPushDouble(L, handle != nullptr ? static_cast<double>(handle->GetZoomFactor()) : 0.0);
    return 1;
}

template <ICameraHandle::ZoomValue Which>
int ZoomGameTimeSynced(EScr::CLuaState* L) {
    if (ICameraHandle* handle = Handle()) {
        handle->ZoomGameTimeSynced(Which, EScr::LuaGetFloat(L, 1), Binding().clock);
    }
    return 0;
}

template <ICameraHandle::ZoomValue Which>
int ZoomFlight(EScr::CLuaState* L) {
    if (ICameraHandle* handle = Handle()) {
        handle->ZoomFlight(Which, EScr::LuaGetFloat(L, 1), EScr::LuaGetFloat(L, 2), Binding().clock);
    }
    return 0;
}

template <ICameraHandle::RotValue Which>
int RotSet(EScr::CLuaState* L) {
    if (ICameraHandle* handle = Handle()) {
        handle->SetRotValue(Which, EScr::LuaGetFloat(L, 1));
    }
    return 0;
}

int RotSetFlipBack(EScr::CLuaState* L) {
    if (ICameraHandle* handle = Handle()) {
        handle->SetFlipBack(EScr::LuaGetInt(L, 1) != 0);
    }
    return 0;
}

int RotGetAngle(EScr::CLuaState* L) {
    ICameraHandle* handle = Handle();
    EScr::LuaPushDouble(L, handle != nullptr ? static_cast<double>(handle->GetRotAngle()) : 0.0);
    return 1;
}

template <bool Clockwise>
int Rotate(EScr::CLuaState* L) {
    if (ICameraHandle* handle = Handle()) {
        handle->Rotate(Clockwise, EScr::LuaGetInt(L, 1) != 0);
    }
    return 0;
}

int RotGameTimeSynced(EScr::CLuaState* L) {
    if (ICameraHandle* handle = Handle()) {
        handle->RotGameTimeSynced(EScr::LuaGetFloat(L, 1), Binding().clock);
    }
    return 0;
}

int RotFlight(EScr::CLuaState* L) {
    if (ICameraHandle* handle = Handle()) {
        handle->RotFlight(EScr::LuaGetFloat(L, 1), EScr::LuaGetFloat(L, 2), Binding().clock);
    }
    return 0;
}

int FollowEntity(EScr::CLuaState* L) {
    if (ICameraHandle* handle = Handle()) {
        handle->FollowEntity(EScr::LuaGetInt(L, 1));
    }
    return 0;
}

int SetControlMode(EScr::CLuaState* L) {
    if (ICameraHandle* handle = Handle()) {
        handle->SetControlMode(EScr::LuaGetInt(L, 1));
    }
    return 0;
}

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

int InitCameraFlight(EScr::CLuaState*) {
    if (ICameraHandle* handle = Handle()) {
        handle->InitCameraFlight();
    }
    return 0;
}

int StopCameraFlight(EScr::CLuaState*) {
    if (ICameraHandle* handle = Handle()) {
        handle->StopCameraFlight();
    }
    return 0;
}

using Z = ICameraHandle::ZoomValue;
using R = ICameraHandle::RotValue;
using S = ICameraHandle::ScrollDirection;

EScr::CLuaFunctionEntry s_camera[] = {
    {CameraTableList(), "Camera", "ScrollSetLookAt", &ScrollSetLookAt},
    {CameraTableList(), "Camera", "ScrollGetLookAt", &ScrollGetLookAt},
    {CameraTableList(), "Camera", "ScrollSetSpeed", &ScrollSetSpeed},
    {CameraTableList(), "Camera", "ScrollLeft", &Scroll<S::ScrollLeft>},
    {CameraTableList(), "Camera", "ScrollRight", &Scroll<S::ScrollRight>},
    {CameraTableList(), "Camera", "ScrollUp", &Scroll<S::ScrollUp>},
    {CameraTableList(), "Camera", "ScrollDown", &Scroll<S::ScrollDown>},
    {CameraTableList(), "Camera", "ScrollZUp", &Scroll<S::ScrollZUp>},
    {CameraTableList(), "Camera", "ScrollZDown", &Scroll<S::ScrollZDown>},
    {CameraTableList(), "Camera", "ScrollSetBorderFlag", &ScrollSetBorderFlag},
    {CameraTableList(), "Camera", "ScrollUpdateZMode", &ScrollUpdateZMode},
    {CameraTableList(), "Camera", "ScrollMouseSetMode", &ScrollMouseSetMode},
    {CameraTableList(), "Camera", "ScrollGameTimeSynced", &ScrollGameTimeSynced},
    {CameraTableList(), "Camera", "FlyToLookAt", &FlyToLookAt},
    {CameraTableList(), "Camera", "ZoomSetSpeed", &ZoomSet<Z::ZoomSpeed>},
    {CameraTableList(), "Camera", "ZoomSetFactor", &ZoomSet<Z::ZoomFactor>},
    {CameraTableList(), "Camera", "ZoomSetFactorMax", &ZoomSet<Z::ZoomFactorMax>},
    {CameraTableList(), "Camera", "ZoomSetFactorMin", &ZoomSet<Z::ZoomFactorMin>},
    {CameraTableList(), "Camera", "ZoomSetFOV", &ZoomSet<Z::ZoomFov>},
    {CameraTableList(), "Camera", "ZoomSetAngle", &ZoomSet<Z::ZoomAngle>},
    {CameraTableList(), "Camera", "ZoomSetDistance", &ZoomSet<Z::ZoomDistance>},
    {CameraTableList(), "Camera", "ZoomIn", &Zoom<true>},
    {CameraTableList(), "Camera", "ZoomOut", &Zoom<false>},
    {CameraTableList(), "Camera", "GetZoomFactor", &GetZoomFactor},
    {CameraTableList(), "Camera", "ZoomSetAngleGameTimeSynced", &ZoomGameTimeSynced<Z::ZoomAngle>},
    {CameraTableList(), "Camera", "ZoomSetDistanceGameTimeSynced", &ZoomGameTimeSynced<Z::ZoomDistance>},
    {CameraTableList(), "Camera", "ZoomSetAngleFlight", &ZoomFlight<Z::ZoomAngle>},
    {CameraTableList(), "Camera", "ZoomSetDistanceFlight", &ZoomFlight<Z::ZoomDistance>},
    {CameraTableList(), "Camera", "RotSetSpeed", &RotSet<R::RotSpeed>},
    {CameraTableList(), "Camera", "RotSetMaxAngle", &RotSet<R::RotMaxAngle>},
    {CameraTableList(), "Camera", "RotSetFlipBackSpeed", &RotSet<R::RotFlipBackSpeed>},
    {CameraTableList(), "Camera", "RotSetAngle", &RotSet<R::RotAngle>},
    {CameraTableList(), "Camera", "RotSetFlipBack", &RotSetFlipBack},
    {CameraTableList(), "Camera", "RotGetAngle", &RotGetAngle},
    {CameraTableList(), "Camera", "RotClockwise", &Rotate<true>},
    {CameraTableList(), "Camera", "RotCounterClockwise", &Rotate<false>},
    {CameraTableList(), "Camera", "RotGameTimeSynced", &RotGameTimeSynced},
    {CameraTableList(), "Camera", "RotFlight", &RotFlight},
    {CameraTableList(), "Camera", "FollowEntity", &FollowEntity},
    {CameraTableList(), "Camera", "SetControlMode", &SetControlMode},
    {CameraTableList(), "Camera", "GetScreenCoord", &GetScreenCoord},
    {CameraTableList(), "Camera", "InitCameraFlight", &InitCameraFlight},
    {CameraTableList(), "Camera", "StopCameraFlight", &StopCameraFlight},
};

}  // namespace

void RegisterCameraLua(EScr::CLuaState* state, ERwTools::ICameraHandle* handle, const ERwTools::IGameClock* clock) {
    ShutdownCameraScript();
    if (state == nullptr || handle == nullptr) {
        return;
    }
    CCameraScript& binding = Binding();
    binding.state = state;
    binding.handle = handle;
    binding.clock = clock;
    EScr::RegisterLuaFunctionList(CameraTableList(), state, nullptr);
    handle->SetZoomCallback(&binding.zoomCallback);
}

void ShutdownCameraScript() {
    CCameraScript& binding = Binding();
    if (binding.handle != nullptr) {
        binding.handle->SetZoomCallback(nullptr);
    }
    binding.state = nullptr;
    binding.handle = nullptr;
    binding.clock = nullptr;
}

}  // namespace GK3VTools
