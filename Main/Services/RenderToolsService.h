#pragma once

#include <memory>

#include "Main/Framework/EngineStartRecord.h"
#include "Main/Services/ServiceTypes.h"

namespace Framework {

// The rendering extension and its tools as the framework uses them. The
// engine object is released by destroying it. Never throws.
class IRenderToolsService {
public:
    virtual ~IRenderToolsService() = default;
    // Creates and opens the game's rendering engine; null on failure.
    virtual std::unique_ptr<IServiceObject> CreateEngine(const CEngineStartRecord& record) = 0;
    // Makes the default camera behaviour and runs its preparation before a game starts.
    virtual void PrepareDefaultCameraBehaviour() = 0;
    // Camera handler mode: 2 while a cutscene plays, 0 otherwise.
    virtual void SetCameraHandlerMode(int mode) = 0;
    // Ends the camera tools for the rest of the process (the framework's teardown).
    virtual void ShutdownTools() {}
};

}  // namespace Framework
