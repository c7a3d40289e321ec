/*
 * Starts the camera tools, keeps the one handler and passes calls on to it. All functions share
 * one state object: GetCameraHandler fills it and Shutdown empties it. Outside that span the
 * getters give null, saving and loading give false, and updates and resets do nothing. The far
 * clip query lives in the same state but depends on neither call.
 */
#include "render/ext/tools/CameraTools.h"

#include "core/ClassFactory.h"
#include "render/ext/tools/CameraSettings.h"
#include "render/ext/tools/DefCameraBehaviour.h"
#include "render/ext/tools/RwCameraHandler.h"
#include "render/ext/tools/RwMover.h"
#include "render/ext/tools/RwPainter.h"
#include "render/ext/tools/RwPicker.h"
#include "render/ext/tools/RwPlacer.h"
#include "render/ext/tools/ToolRuntimeClass.h"

namespace ERwTools {
namespace {

// The tools' start: the handler it made and the runtime classes of the
// ERwTools tools, which live until Shutdown (else to the end of the process).
struct SCameraTools {
    // Stays true after Shutdown, which is what blocks a second start; the next flag tells whether
    // there is something to destroy now.
    bool everStarted = false;
    bool started = false;
    CRwCameraHandler* handler = nullptr;
    EToolsManager::CToolRuntimeClass<CRwCameraHandler>* handlerClass = nullptr;
    EToolsManager::CToolRuntimeClass<CRwPicker>* pickerClass = nullptr;
    EToolsManager::CToolRuntimeClass<CCameraSettings>* settingsClass = nullptr;
    EToolsManager::CToolRuntimeClass<CRwPlacer>* placerClass = nullptr;
    EToolsManager::CToolRuntimeClass<CRwPlacer_NoSingelton>* freePlacerClass = nullptr;
    EToolsManager::CToolRuntimeClass<CRwMover>* moverClass = nullptr;
    EToolsManager::CToolRuntimeClass<CRwPainter>* painterClass = nullptr;
    EToolsManager::CToolRuntimeClass<CDefCameraBehaviour>* behaviourClass = nullptr;
    // Shutdown leaves this in place. Whatever the function captures must stay valid until it is
    // replaced or removed.
    FarClipLimits farClipLimits;
};

SCameraTools& Tools() {
    // Built on the first call, so it is ready even when used during the start of other static
    // objects.
    static SCameraTools tools;
    return tools;
}

}  // namespace

bool GetCameraHandler() {
    SCameraTools& tools = Tools();
    if (tools.everStarted)
        return false;
    // Set before anything is created, so a call that comes in during the start returns false
    // instead of registering the classes twice.
    tools.everStarted = true;
    tools.handlerClass = new EToolsManager::CToolRuntimeClass<CRwCameraHandler>(nullptr, nullptr);
    tools.pickerClass = new EToolsManager::CToolRuntimeClass<CRwPicker>(nullptr, nullptr);
    // The one class here registered with a member table; the others pass null.
    tools.settingsClass =
        new EToolsManager::CToolRuntimeClass<CCameraSettings>(nullptr, CCameraSettings::GetFieldTable());
    tools.placerClass = new EToolsManager::CToolRuntimeClass<CRwPlacer>(nullptr, nullptr);
    tools.freePlacerClass = new EToolsManager::CToolRuntimeClass<CRwPlacer_NoSingelton>(nullptr, nullptr);
    tools.moverClass = new EToolsManager::CToolRuntimeClass<CRwMover>(nullptr, nullptr);
    tools.painterClass = new EToolsManager::CToolRuntimeClass<CRwPainter>(nullptr, nullptr);
    tools.behaviourClass = new EToolsManager::CToolRuntimeClass<CDefCameraBehaviour>(nullptr, nullptr);
    // Comes after the registrations, since the factory is asked for the handler by its class id.
    tools.handler = QN::CastByClassId<CRwCameraHandler>(QN::GetClassFactory()->CreateObject(CRwCameraHandler::ClassId));
    tools.started = true;
    return true;
}

ICameraHandle* GetCameraHandle() {
    return Tools().handler;
}

CRwCameraHandler* GetCameraHandlerObject() {
    return Tools().handler;
}

bool SaveCamera(const char* folder) {
    CRwCameraHandler* handler = Tools().handler;
    // The null test comes first, so without a handler the folder is not looked at.
    return handler && handler->Save(folder);
}

bool LoadCamera(const char* folder) {
    CRwCameraHandler* handler = Tools().handler;
    return handler && handler->Load(folder);
}

void UpdateCameraHandler(int32_t turn, float gameTime, double realTime) {
    if (CRwCameraHandler* handler = Tools().handler)
        handler->Update(turn, gameTime, realTime);
}

void ResetCameraHandler() {
    if (CRwCameraHandler* handler = Tools().handler)
        handler->Reset();
}

bool Shutdown() {
    SCameraTools& tools = Tools();
    // Tests the flag that is cleared at the end, so a second call returns false and deletes
    // nothing twice.
    if (!tools.started)
        return false;
    // The behaviour it keeps goes first: its link unbinds from the handler.
    delete tools.behaviourClass;
    tools.behaviourClass = nullptr;
    // The handler is the single instance its runtime class keeps: destroying it forgets it there.
    delete tools.handler;
    tools.handler = nullptr;
    // Has to follow the handler, whose destructor still uses this runtime class.
    delete tools.handlerClass;
    tools.handlerClass = nullptr;
    delete tools.pickerClass;
    tools.pickerClass = nullptr;
    delete tools.settingsClass;
    tools.settingsClass = nullptr;
    delete tools.placerClass;  // with the kept placer
    tools.placerClass = nullptr;
    delete tools.freePlacerClass;
    tools.freePlacerClass = nullptr;
    delete tools.moverClass;
    tools.moverClass = nullptr;
    delete tools.painterClass;
    tools.painterClass = nullptr;
    // The other flag is left set, so GetCameraHandler keeps returning false from here on.
    tools.started = false;
    return true;
}

void SetDisplayFarClipLimits(FarClipLimits limits) {
    Tools().farClipLimits = std::move(limits);
}

bool GetDisplayFarClipLimits(float& minimum, float& maximum) {
    const FarClipLimits& limits = Tools().farClipLimits;
    // Calling an empty std::function throws, hence the test first. With none installed, both
    // outputs keep the caller's values.
    return limits && limits(minimum, maximum);
}

}  // namespace ERwTools
