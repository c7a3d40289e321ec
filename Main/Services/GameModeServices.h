#pragma once

#include "Main/Services/ScriptService.h"
#include "Main/Services/ServiceTypes.h"

#include <cstdint>
#include <string>

namespace QN {
class IPostEvent;
}

namespace GK3VTools {
struct CMapData;
}

namespace GGUI {
class IFeedbackSound;
}

// What a game mode drives besides its game logic: the display, the camera,
// the GUI engine, the game GUI, the sound, the cutscenes, the replays and the
// game's script state. Each is a small interface holding only the calls the
// game mode makes; the framework fills CGameModeServices with the objects it
// has, and a null pointer means the service is absent: the game mode then
// skips its calls. Times are seconds (32-bit floats) unless a name says
// otherwise; turns are counted from 0. None of these throws.
// The framework main object reaches the same subsystems through the
// interfaces of CMainServices (MainServices.h), with the calls it makes: a
// subsystem's object implements both once it is built.
namespace Framework {

class INetworkService;

// The game display.
class IGameDisplay {
public:
    virtual ~IGameDisplay() = default;
    // Registers its script table or functions into the game's state.
    virtual void RegisterScriptTables(EScr::CLuaState*) {}
    virtual void Reset() = 0;
    virtual void Update(int32_t turn, float gameTime, float realTime) = 0;
    virtual void Render() = 0;
    virtual void Present() = 0;
    // Whether the frames updated next are drawn: frames no one sees leave out
    // what only shows (the weather effects).
    virtual void SetFramesSeen(bool) {}
    // Refreshes the display's debug statistics line.
    virtual void RefreshDebugStatistics() = 0;
    virtual const char* GetDebugLine() const = 0;
    // The sound listener's position and the two vectors of its orientation, from the camera.
    virtual void GetListener(float position[3], float first[3], float second[3]) const = 0;
};

// The camera handler and the main camera.
class ICameraHandler {
public:
    virtual ~ICameraHandler() = default;
    // Registers its script table or functions into the game's state.
    virtual void RegisterScriptTables(EScr::CLuaState*) {}
    virtual void Update(int32_t turn, float gameTime, float realTime) = 0;
    virtual void Reset() = 0;
    // Begins an update of the main camera; false when there is none or it cannot begin.
    virtual bool BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    // Writes the main camera's raster as a bitmap file; false on failure.
    virtual bool WriteScreenshot(const char* path) = 0;
};

// The GUI engine.
class IGuiEngine {
public:
    virtual ~IGuiEngine() = default;
    // Registers its script table or functions into the game's state.
    virtual void RegisterScriptTables(EScr::CLuaState*) {}
    // Loads a GUI project; false on failure.
    virtual bool LoadProject(const char* path) = 0;
    virtual void Update(float realTime) = 0;
    virtual void Render() = 0;
    // Draws a line of text in the default font at a pixel position.
    virtual void DrawText(int32_t x, int32_t y, const char* text) = 0;
};

// The game GUI.
class IGameGui {
public:
    virtual ~IGameGui() = default;
    // Registers its script table or functions into the game's state.
    virtual void RegisterScriptTables(EScr::CLuaState*) {}
    // Connects the GUI to the game: the command sink, the game logic's GUI
    // interface and the sound's feedback channel (null: the feedback is silent).
    virtual void Init(QN::IPostEvent* commandSink, void* logicInterface, EScr::CLuaState* state,
                      GGUI::IFeedbackSound* feedbackSound) = 0;
    virtual bool IsInitialised() const = 0;
    // False when the GUI cannot run a game (its data could not be read; the log tells why).
    virtual bool IsReady() const { return IsInitialised(); }
    virtual void Shutdown() = 0;
    virtual void Update(float realTime) = 0;
    virtual void Render(float realTime) = 0;
    // An input event reaches the game GUI.
    virtual void PostEvent(const QN::CEvent& event) = 0;
};

// The sound system.
class IGameSound {
public:
    virtual ~IGameSound() = default;
    // Position, then orientation as two vectors of three components.
    virtual void SetListener(const float position[3], const float front[3], const float up[3]) = 0;
    virtual void Update(float realTime) = 0;
    // Where the game logic posts its sound events; null when nothing listens.
    virtual QN::IPostEvent* GetEventSink() { return nullptr; }
    // The player whose exploration decides which world sounds are heard.
    virtual void SetLocalPlayer(int32_t /*player*/) {}
    // A loaded save's looped music (volume 0..127) plays again; none stops the music.
    virtual void RestoreMusic(const std::string& /*music*/, int32_t /*volume*/) {}
    // The channel the game GUI's feedback plays on; null without one.
    virtual GGUI::IFeedbackSound* GetFeedbackSound() { return nullptr; }
};

// The cutscene manager.
class ICutsceneManager {
public:
    virtual ~ICutsceneManager() = default;
    // Registers its script table or functions into the game's state.
    virtual void RegisterScriptTables(EScr::CLuaState*) {}
    virtual void Update(float gameTime, float turnSeconds) = 0;
    virtual bool IsRunning() const = 0;
    virtual void LoadCutscenes(const char* path) = 0;
};

// The game replay manager (index 0): records or plays back the chain's events.
class IReplayManager {
public:
    virtual ~IReplayManager() = default;
    virtual bool IsPlayingBack() const = 0;
    // A new logic turn begins: play back its recorded events, record the turn marker.
    virtual void BeginTurn() = 0;
    // Makes the replay handler that records into `fileName` with the map's identity
    // in its header and passes events to `next`; answers the handler (owned by the manager).
    virtual QN::IPostEvent* CreateHandler(QN::IPostEvent& next, const GK3VTools::CMapData& map,
                                          const char* fileName, int32_t turn) = 0;
    // The game ends: a replay still playing stops.
    virtual void StopPlayback() {}
    // Records a start record (see MakeStartRecord) into the replay; it reaches no game.
    virtual void RecordStart(const QN::CEvent& /*record*/) {}
};

// The game's script state and the calls a game mode makes into it.
class IGameScriptHost {
public:
    virtual ~IGameScriptHost() = default;
    virtual EScr::CLuaState* CreateState() = 0;
    virtual void CloseState(EScr::CLuaState* state) = 0;
    // Runs a script file; false when it cannot be read.
    virtual bool RunFile(EScr::CLuaState* state, const char* path) = 0;
    // Calls a global script function with no arguments, when it exists.
    virtual void Call(EScr::CLuaState* state, const char* function) = 0;
    // Calls a global script function with one number, when it exists.
    virtual void CallNumber(EScr::CLuaState* state, const char* function, double value) = 0;
    // The garbage collector's count and threshold, in kilobytes.
    virtual void GetGCCounts(EScr::CLuaState* state, int32_t& count, int32_t& threshold) = 0;
    // Sets the fixed folder names of the table "Folders".
    virtual void RegisterFolderVariables(EScr::CLuaState* state) = 0;
    // Sets "Folders".Map to the current map's folder.
    virtual void RegisterMapFolder(EScr::CLuaState* state, const char* mapName, const char* mapFolder) = 0;
    // Writes the development listing of the state's globals to the log.
    virtual void ListGlobals(EScr::CLuaState* state) = 0;
    // The key bindings of the state ("Input", "Keys"); null when there are none.
    virtual std::unique_ptr<IScriptInputHandler> CreateInputHandler(EScr::CLuaState*) { return nullptr; }
};

// The services a game mode is given; not owned, null when absent.
struct CGameModeServices {
    IGameDisplay* display = nullptr;
    ICameraHandler* camera = nullptr;
    IGuiEngine* guiEngine = nullptr;
    IGameGui* gameGui = nullptr;
    IGameSound* sound = nullptr;
    ICutsceneManager* cutscenes = nullptr;
    IReplayManager* replays = nullptr;
    IGameScriptHost* scripts = nullptr;
    // The network and online layers, told of the game's script state (index 1).
    INetworkService* network = nullptr;
    // The folder screenshots go into.
    std::string screenshotFolder;
    // Unlocks the debug overlay.
    bool developmentMachine = false;
    // Whether drawn frames reach anyone. Without a window, a device that
    // draws, a frame dump, a screenshot or a GUI replay (whose clicks pick
    // what the display shows) a frame updates only what the game's scripts,
    // GUI and sound read, and draws and presents nothing.
    bool framesSeen = true;
};

}  // namespace Framework
