#pragma once

#include <memory>

#include "Main/Services/RenderToolsService.h"

namespace Framework {

// The rendering extension as the framework uses it: the engine object is
// created here; the camera handler's control mode is set through the tools'
// camera handle (logged once and skipped while there is none); the default
// camera behaviour comes from the class factory, the camera tools started
// first (logged once and skipped after they ended). A failed engine start is logged with the engine's error record
// {plugin id, code} and thrown on (a QN::CException), unlike the rest of the
// service.
class CRenderTools : public IRenderToolsService {
public:
    // The engine from the start record; it closes when the object is destroyed.
    std::unique_ptr<IServiceObject> CreateEngine(const CEngineStartRecord& record) override;
    void PrepareDefaultCameraBehaviour() override;
    void SetCameraHandlerMode(int mode) override;
    // The camera script binding and the camera tools end; the tools cannot start again.
    void ShutdownTools() override;

private:
    bool m_behaviourLogged = false;
    bool m_handlerLogged = false;
};

}  // namespace Framework
