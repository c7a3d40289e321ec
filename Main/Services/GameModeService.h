#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Main/Framework/EngineStartRecord.h"
#include "Main/Services/ServiceTypes.h"
#include "Main/Services/SoundService.h"
#include "Main/StartOptions.h"

namespace GK3VTools {
class CMapList;
}

namespace GGL {
class IGLGameLogic;
}

namespace Framework {

class IGameCallBacks;

// What a game mode is started or loaded with.
struct CGameStartRecord {
    const char* replayName = nullptr;  // a replay to play back, or null
    IServiceObject* debugger = nullptr;
    CStartOptions* options = nullptr;
    const GK3VTools::CMapList* mapLists = nullptr;  // null: the map is not looked up
    std::string mapFolder;  // the map's folder, or the save's name when loading
};

// A running game as the framework drives it.
class IGameMode {
public:
    virtual ~IGameMode() = default;
    virtual bool Start(const CGameStartRecord& record) = 0;
    virtual bool Load(const CGameStartRecord& record) = 0;
    // One pass of the main loop.
    virtual void Update() = 0;
    virtual void PostEvent(const QN::CEvent& event) = 0;
    // 0 none, 2 a screenshot every pass.
    virtual void SetScreenshotMode(int mode) = 0;
    // The clock's fixed update step in milliseconds; 0 is real-time play.
    virtual void SetFixedStep(double milliseconds) = 0;
    // The clock's real time in seconds.
    virtual double GetTime() = 0;
    // The time in seconds that input taken now is stamped with in a GUI
    // replay: the game time, held within the turn the input reaches.
    virtual double GetInputTime() { return GetTime(); }
    // The clock's speed factor (game per real time).
    virtual double GetSpeed() { return 1.0; }
    virtual void SetHideGui(bool hide) = 0;
    // Logic turns run so far in this game; 0 before the first.
    virtual int32_t GetCurrentTurn() { return 0; }
    // The game's logic, which a save writes; null when there is none.
    virtual GGL::IGLGameLogic* GetGameLogic() { return nullptr; }
    // Posts a command or speed change to the game's event sink (the command
    // chain), where the clock and the logic take it.
    virtual void PostCommand(const QN::CEvent& /*event*/) {}
    // The flags of the GUI and of the debug statistics line.
    virtual bool GetShowGui() { return true; }
    virtual void SetShowGui(bool /*show*/) {}
    virtual bool GetShowDebugStatistics() { return false; }
    virtual void SetShowDebugStatistics(bool /*show*/) {}
    // Writes the current frame as a bitmap file; false without a camera.
    virtual bool WriteScreenshot(const char* /*path*/) { return false; }
    // Writes the frame-statistics history to the log.
    virtual void DumpLoopCounters() {}
};

// The game environment and the game modes.
class IGameModeService {
public:
    virtual ~IGameModeService() = default;
    // Sets the game environment up; false on failure.
    virtual bool InitEnvironment(const CEngineStartRecord& record, ISoundSystem* sound,
                                 IServiceObject* engine) = 0;
    virtual bool IsEnvironmentUp() = 0;
    virtual void DestroyEnvironment() = 0;
    // Reads the display options and applies them to the game display.
    virtual void ApplyDisplayOptions() = 0;
    // Null when the mode cannot be made.
    virtual std::unique_ptr<IGameMode> CreateSinglePlayerMode(IGameCallBacks& callbacks) = 0;
    virtual std::unique_ptr<IGameMode> CreateMultiPlayerMode(IGameCallBacks& callbacks) = 0;
};

}  // namespace Framework
