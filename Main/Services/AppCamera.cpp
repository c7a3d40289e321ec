/*
 * Connects the rendering extension's camera tools to the game. SetupCameraTools starts the tools,
 * creates the behaviour, handler and application camera, chains them in that order and installs
 * callbacks that forward to CAppCameraCallbacks. From then on the tools ask for the camera,
 * terrain points, heights and limits through the classes here, which pass the questions on to the
 * display or the landscape and have fallbacks for when these are absent. ShutdownCameraTools must
 * run before the callbacks object is destroyed, because the installed functions hold a bare
 * pointer to it.
 */
#include "Main/Services/AppCamera.h"

#include <algorithm>

#include "Main/Framework/Main.h"
#include "Main/Services/DisplayService.h"
#include "core/ClassFactory.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Landscape.h"
#include "logic/interfaces/C2DVector.h"
#include "render/ext/tools/CameraTools.h"
#include "render/ext/tools/DefCameraBehaviour.h"
#include "render/ext/tools/RwCameraHandler.h"
#include "render/ext/tools/SimpleTool.h"
#include "render/ext/tools/ToolIds.h"
#include "render/ext/tools/ToolRuntimeClass.h"
#include "render/ext/tools/ToolsManager.h"

namespace GK3VTools {
namespace {

constexpr uint32_t CameraSettingsId = 0x94C55EE4;
constexpr float CellSize = 100.0f;

void MakeAppCameraClass() {
    // Lives to the end of the process, as its class factory entry.
    new EToolsManager::CToolRuntimeClass<CAppCamera>(nullptr, nullptr);
}

// Accepts null, so the set-up can pass on whatever the factory answered and skip a link when
// either end is missing.
EToolsManager::ITool* ToolLink(QN::IObject* tool) {
    return tool ? static_cast<EToolsManager::ITool*>(tool->CastToIdentifier(EToolsManager::ToolLinkId)) : nullptr;
}

}  // namespace

CAppCamera::~CAppCamera() {
    EToolsManager::CToolRuntimeClass<CAppCamera>::Forget(this);
}

void* CAppCamera::CastToIdentifier(uint32_t interfaceId) {
    // The cast matters: IRwCamera is the second base, so its address can differ from that of the
    // object, and a void pointer keeps no type to correct it later.
    if (interfaceId == CameraInterfaceId)
        return static_cast<ERwTools::IRwCamera*>(this);
    if (interfaceId == EToolsManager::SingleInstanceMarkerId)
        return this;
    if (interfaceId == EToolsManager::RuntimeClassId)
        return EToolsManager::CToolRuntimeClass<CAppCamera>::Get();
    return nullptr;
}

RwCamera* CAppCamera::GetCamera() {
    Framework::CMain* main = Framework::CMain::GetInstance();
    // Looked up on each call and not kept, so the tools follow the display's current camera.
    return main != nullptr ? static_cast<RwCamera*>(main->GetServices().display->GetMainRwCamera()) : nullptr;
}

bool CTerrainCoordTransformer::ScreenToWorld(RwCamera* camera, const RwV2d& pixel, RwV3d& point, float) {
    // A display given to the constructor takes precedence; the application's is looked up only
    // when there is none.
    Framework::IDisplayService* display = m_display;
    if (display == nullptr) {
        Framework::CMain* main = Framework::CMain::GetInstance();
        display = main != nullptr ? main->GetServices().display : nullptr;
    }
    // The landscape answers for the ground itself; the tools' height does not apply.
    return display != nullptr && display->ScreenToTerrain(camera, pixel, point, 0.0f);
}

void ClampToLandscape(float& x, float& y, int32_t width, int32_t height) {
    // A width of 64 cells allows x from 0 to 6400. A negative size counts as 0, since std::clamp
    // requires that the lower bound does not exceed the upper one.
    x = std::clamp(x, 0.0f, static_cast<float>(std::max(width, 0)) * CellSize);
    y = std::clamp(y, 0.0f, static_cast<float>(std::max(height, 0)) * CellSize);
}

bool GameLandscapeCells(int32_t& width, int32_t& height) {
    EGL::CGLEGameLogic* logic = EGL::CGLEGameLogic::GetCurrent();
    EGL::CGLELandscape* landscape = logic != nullptr ? logic->GetLandscape() : nullptr;
    if (landscape == nullptr)
        return false;
    const EGL::C2DVector size = landscape->GetWorldSize();
    // The cast drops a partial cell: a world 6450 units wide gives 64 cells, so clamping ends at
    // 6400.
    width = static_cast<int32_t>(size.x / CellSize);
    height = static_cast<int32_t>(size.y / CellSize);
    return true;
}

float CAppCameraCallbacks::GetTerrainHeight(float x, float y) {
    return m_display != nullptr ? m_display->GetTerrainHeight(x, y) : 0.0f;
}

void CAppCameraCallbacks::ClampPosition(float& x, float& y) {
    int32_t width = 0;
    int32_t height = 0;
    // The function object is tested before the call because calling an empty std::function throws.
    if (m_landscapeSize && m_landscapeSize(width, height)) {
        ClampToLandscape(x, y, width, height);
        return;
    }
    x = std::max(x, 0.0f);
    y = std::max(y, 0.0f);
}

bool CAppCameraCallbacks::GetFollowedPosition(float& x, float& y, float& z) {
    // Zeroed first, so the caller has defined values even when there is no display to ask.
    x = 0.0f;
    y = 0.0f;
    z = 0.0f;
    return m_display != nullptr && m_display->GetFollowedPosition(x, y, z);
}

bool CAppCameraCallbacks::GetFarClipLimits(float& minimum, float& maximum) {
    return m_display != nullptr && m_display->GetFarClipLimits(minimum, maximum);
}

ERwTools::ICameraHandle* SetupCameraTools(CAppCameraCallbacks& callbacks) {
    // The class maker has to be known before Startup, and both come before the factory is asked
    // for the application camera.
    EToolsManager::SetAppCameraClassMaker(&MakeAppCameraClass);
    EToolsManager::Startup();
    QN::IClassFactory* factory = QN::GetClassFactory();
    // Single instances, kept by their runtime classes.
    QN::IObject* behaviour = factory->CreateObject(ERwTools::CDefCameraBehaviour::ClassId);
    QN::IObject* handler = factory->CreateObject(ERwTools::CRwCameraHandler::ClassId);
    factory->CreateObject(CameraSettingsId);
    QN::IObject* appCamera = factory->CreateObject(CAppCamera::ClassId);
    // Together with the next link this forms the chain behaviour to handler to application camera,
    // through which the tools reach the display's camera.
    if (EToolsManager::ITool* link = ToolLink(behaviour); link && handler)
        link->Bind(handler);
    if (EToolsManager::ITool* link = ToolLink(handler); link && appCamera)
        link->Bind(appCamera);
    if (auto* input = behaviour ? static_cast<ERwTools::ICameraBehaviour*>(
                                      behaviour->CastToIdentifier(ERwTools::CameraBehaviourId))
                                : nullptr) {
        input->SetCoordTransformer(new CTerrainCoordTransformer(), true);
        input->ResetMouse();
    }
    auto* handle = handler ? static_cast<ERwTools::ICameraHandle*>(handler->CastToIdentifier(ERwTools::CameraHandleId))
                           : nullptr;
    if (handle == nullptr)
        return nullptr;
    // The lambdas copy this pointer, not the callbacks object, so they always act on the caller's
    // instance.
    CAppCameraCallbacks* target = &callbacks;
    handle->SetTerrainHeightCallback([target](float x, float y) { return target->GetTerrainHeight(x, y); });
    handle->SetLookAtClampCallback([target](float* x, float* y) { target->ClampPosition(*x, *y); });
    // The display answers the followed object's position itself.
    handle->SetEntityPositionCallback([target](int32_t, float* x, float* y) {
        // The tools' callback takes only x and y, so the height is received here and dropped.
        float z = 0.0f;
        return target->GetFollowedPosition(*x, *y, z);
    });
    ERwTools::SetDisplayFarClipLimits(
        [target](float& minimum, float& maximum) { return target->GetFarClipLimits(minimum, maximum); });
    handle->ScrollMouseSetMode(1);
    // Committed last, once the callbacks and the scroll mode are in place.
    handle->Commit();
    return handle;
}

void ShutdownCameraTools() {
    // Cleared before the handler is looked up, because this function is set apart from the handler
    // and must go even when no handler exists.
    ERwTools::SetDisplayFarClipLimits(nullptr);
    ERwTools::CRwCameraHandler* handler = ERwTools::GetCameraHandlerObject();
    if (handler == nullptr)
        return;
    handler->GetCameraLink().Unbind();
    // The callbacks point into the game environment, which ends now.
    handler->SetTerrainHeightCallback(nullptr);
    handler->SetLookAtClampCallback(nullptr);
    handler->SetEntityPositionCallback(nullptr);
}

}  // namespace GK3VTools
