#pragma once

#include <memory>

#include "Main/Services/RenderToolsService.h"

namespace Framework {

// The rendering extension as the framework uses it: the engine object is
// created here; the camera tools are not there yet (logged once, nothing
// done). A failed engine start is logged with the engine's error record
// {plugin id, code} and thrown on (a QN::CException), unlike the rest of the
// service.
class CRenderTools : public IRenderToolsService {
public:
    // The engine from the start record; it closes when the object is destroyed.
    std::unique_ptr<IServiceObject> CreateEngine(const CEngineStartRecord& record) override;
    void PrepareDefaultCameraBehaviour() override { CameraToolsUsed(); }
    void SetCameraHandlerMode(int) override { CameraToolsUsed(); }

private:
    void CameraToolsUsed();

    bool m_logged = false;
};

}  // namespace Framework
