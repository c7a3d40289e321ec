/*
 * Starts the rendering engine, prepares the camera objects and ends the camera tools for the
 * framework. CreateEngine turns the start record into engine settings and returns an owner whose
 * destruction releases the engine. The camera methods look up their objects anew on each call and
 * log once if one is missing.
 */
#include "Main/Services/RenderTools.h"

#include "Main/Services/AppCamera.h"
#include "Main/Services/CameraScript.h"
#include "core/ClassFactory.h"
#include "core/Log.h"
#include "render/ext/Engine.h"
#include "render/ext/RwException.h"
#include "render/ext/tools/CameraTools.h"
#include "render/ext/tools/DefCameraBehaviour.h"

namespace Framework {
namespace {

// Holds one reference to the engine and gives it back on destruction; copying is barred because
// two owners would release it twice.
class CGameEngine final : public IServiceObject {
public:
    explicit CGameEngine(QNRw::IEngine* engine) : m_engine(engine) {}
    ~CGameEngine() override { m_engine->Release(); }
    CGameEngine(const CGameEngine&) = delete;
    CGameEngine& operator=(const CGameEngine&) = delete;

private:
    QNRw::IEngine* m_engine;
};

QNRw::SEngineSettings SettingsOf(const CEngineStartRecord& record) {
    QNRw::SEngineSettings settings;
    settings.window = record.window;
    // The callback is called through this signature, so the function in the record must really
    // take no arguments and return uint32_t.
    settings.extraPlugins = reinterpret_cast<uint32_t (*)()>(record.frameCallback);
    settings.subSystem = record.adapter;
    settings.fullScreen = record.fullScreen;
    settings.width = record.width;
    settings.height = record.height;
    settings.depth = record.depth;
    settings.gamma = record.gameStartUp;
    settings.textureResolution = record.textureResolution;
    return settings;
}

}  // namespace

std::unique_ptr<IServiceObject> CRenderTools::CreateEngine(const CEngineStartRecord& record) {
    try {
        // If CreateEngine throws, no CGameEngine exists yet, so there is nothing to release here.
        return std::make_unique<CGameEngine>(QNRw::CreateEngine(SettingsOf(record)));
    } catch (const QNRw::CRwException& exception) {
        QN::Log("The rendering engine did not start: %s (error record: plugin 0x%X, code 0x%X).\n",
                exception.Message(), exception.Error().pluginID, exception.Error().errorCode);
        // The log only adds the error record; the caller still gets the same exception and must
        // handle it.
        throw;
    }
}

void CRenderTools::PrepareDefaultCameraBehaviour() {
    // The first game starts before the camera set-up: the tools' classes come first.
    ERwTools::GetCameraHandler();
    QN::IObject* behaviour = QN::GetClassFactory()->CreateObject(ERwTools::CDefCameraBehaviour::ClassId);
    auto* input = behaviour ? static_cast<ERwTools::ICameraBehaviour*>(
                                  behaviour->CastToIdentifier(ERwTools::CameraBehaviourId))
                            : nullptr;
    // Null when the factory made no object or the object does not offer the camera behaviour
    // interface.
    if (input) {
        input->ResetMouse();
    } else if (!m_behaviourLogged) {
        m_behaviourLogged = true;
        QN::Log("There is no default camera behaviour to prepare (the camera tools have ended).\n");
    }
}

void CRenderTools::SetCameraHandlerMode(int mode) {
    if (ERwTools::ICameraHandle* handle = ERwTools::GetCameraHandle()) {
        handle->SetControlMode(mode);
    } else if (!m_handlerLogged) {
        m_handlerLogged = true;
        QN::Log("There is no camera handler to hand the camera over to.\n");
    }
}

// ERwTools ends last, after the camera script and the camera tools of GK3VTools.
void CRenderTools::ShutdownTools() {
    GK3VTools::ShutdownCameraScript();
    GK3VTools::ShutdownCameraTools();
    ERwTools::Shutdown();
}

}  // namespace Framework
