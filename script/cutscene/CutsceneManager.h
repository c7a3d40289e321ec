#pragma once

#include "script/ScriptTypes.h"
#include "script/cutscene/CutsceneFiles.h"

#include <string>

namespace ECS {

// Told by the cutscene manager what the running cutscene does. Not owned by the manager.
class ICallbacks {
public:
    // A cutscene started.
    virtual void OnStart(const char* name) = 0;
    // The cutscene ended or was cancelled.
    virtual void OnEnd(const char* name) = 0;
    // The camera position and look-at point of this frame.
    virtual void OnCamera(const CVector& position, const CVector& lookAt) = 0;

protected:
    ~ICallbacks() = default;
};

// The cutscenes of the current map; one runs at a time. Times are seconds.
class ICutsceneManager {
public:
    virtual ~ICutsceneManager() = default;
    virtual bool IsRunning() const = 0;
    // Keeps the receiver (may be null).
    virtual void SetCallbacks(ICallbacks* callbacks) = 0;
    // Replaces the cutscenes by those of a folder ("\"-separated).
    virtual void Load(const char* folder) = 0;
    virtual void Save(const char* folder) = 0;
    // Stops the running cutscene: OnEnd, then the script's "Cutscene_<name>_Cancel".
    virtual void Cancel() = 0;
    // Starts a cutscene from the last Update's times; false for an unknown name.
    virtual bool Start(const char* name) = 0;
    // Once per drawn frame: moves the running cutscene on, the camera, its script calls.
    virtual void Update(float gameTime, float logicTime) = 0;
};

// Calls script functions "Cutscene_<name>_<what>" in the state the table
// "Cutscene" was registered into. Files are read and written through the file
// system manager; a cutscene that cannot be read is left out (logged).
class CManager : public ICutsceneManager {
public:
    bool IsRunning() const override { return !m_current.empty(); }
    void SetCallbacks(ICallbacks* callbacks) override { m_callbacks = callbacks; }
    void Load(const char* folder) override;
    void Save(const char* folder) override;
    void Cancel() override;
    bool Start(const char* name) override;
    void Update(float gameTime, float logicTime) override;

    void SetScriptState(EScr::CLuaState* state) { m_state = state; }
    const CCutsceneMap& GetCutscenes() const { return m_cutscenes; }

private:
    void CallScript(const std::string& name, const char* what);

    CCutsceneMap m_cutscenes;
    std::string m_current;
    float m_lastGameTime = 0.0f;
    float m_lastLogicTime = 0.0f;
    ICallbacks* m_callbacks = nullptr;
    EScr::CLuaState* m_state = nullptr;
};

// The one manager of the game.
void CreateCutsceneManager();
// A new empty manager in place of the old one.
void RecreateCutsceneManager();
void DestroyCutsceneManager();
// The manager, or null.
CManager* GetCutsceneManager();

// Registers the table "Cutscene" ("Start", "Cancel") into the state and keeps the state in the manager.
void RegisterCutsceneTable(EScr::CLuaState* state);

}  // namespace ECS
