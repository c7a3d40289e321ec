#pragma once

#include "Main/Services/DisplayService.h"
#include "Main/Services/ServiceTypes.h"

namespace Framework {

// The GUI engine singleton as the framework uses it. Every operation is
// harmless when the engine does not exist. Never throws.
class IGuiEngineService {
public:
    virtual ~IGuiEngineService() = default;
    // Creates the engine on a camera; nothing when it exists.
    virtual void Create(IDisplayCamera* camera, EScr::CLuaState* state, const char* dataFolder,
                        const char* language) = 0;
    virtual void Destroy() = 0;
    virtual bool Exists() = 0;
    // Hands a script state to the GUI's script layer.
    virtual void SetLuaState(EScr::CLuaState* state) = 0;
    // True when the current project consumed the event.
    virtual bool HandleInputEvent(const QN::CEvent& event) = 0;
    // Loads a screen project and makes it current; false on failure.
    virtual bool LoadProject(const char* path) = 0;
    // Real time in seconds.
    virtual void Update(double seconds) = 0;
    virtual void Render() = 0;
};

}  // namespace Framework
