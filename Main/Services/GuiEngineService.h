#pragma once

#include "Main/Services/DisplayService.h"
#include "Main/Services/GameModeServices.h"
#include "Main/Services/ServiceTypes.h"

#include <string>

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
    // The same with the project as the base data archive holds it, passing
    // over patches and add-ons; false on failure.
    virtual bool LoadBaseProject(const char*) { return false; }
    // Real time in seconds.
    virtual void Update(double seconds) = 0;
    virtual void Render() = 0;
};

// The GUI engine (EGUIX::CEngine) as the framework and the game modes drive
// it. The engine is made on the display's main camera (none while no display
// exists); a game mode that loads its project after the menu's engine was
// destroyed gets a new one on the current folder with the menu's language.
// The script state a game mode registers its tables in goes to the GUI's
// script object. Holds nothing of the engine: any number of these may drive
// the one engine. Never throws.
class CGuiEngineService final : public IGuiEngineService, public IGuiEngine {
public:
    explicit CGuiEngineService(IDisplayService* display) : m_display(display) {}

    void Create(IDisplayCamera* camera, EScr::CLuaState* state, const char* dataFolder,
                const char* language) override;
    void Destroy() override;
    bool Exists() override;
    void SetLuaState(EScr::CLuaState* state) override;
    bool HandleInputEvent(const QN::CEvent& event) override;
    bool LoadProject(const char* path) override;
    bool LoadBaseProject(const char* path) override;
    void Update(double seconds) override;
    void Render() override;

    // The game mode's side.
    void RegisterScriptTables(EScr::CLuaState* state) override;
    void Update(float realTime) override;
    void DrawText(int32_t x, int32_t y, const char* text) override;

private:
    IDisplayService* m_display;
    std::string m_language = "en";
};

}  // namespace Framework
