#pragma once

#include <string>

#include "Main/Services/ServiceTypes.h"
#include "Main/StartOptions.h"

namespace Framework {

// What the game modes call back of the framework main object.
class IGameCallBacks {
public:
    virtual ~IGameCallBacks() = default;
    // Registers the framework's tables (with "Game") in each state that is not null.
    virtual void RegisterTables(EScr::CLuaState* first, EScr::CLuaState* second) = 0;
    virtual void OnGameStarted(bool value) = 0;
    virtual void OnGameEnded() = 0;
    // The path for a new replay file.
    virtual std::string MakeReplayFileName() = 0;
    // Starts playing the named replay back when its header names the same map.
    virtual void StartReplay(const GK3VTools::CMapData& map, const char* replayName) = 0;
    virtual std::string GetScriptFolder() = 0;
    // The input time in seconds of a drawn frame, for a playing GUI replay.
    virtual void OnGameTime(double seconds) = 0;
    // The game time in seconds the clock may not pass now: a playing GUI
    // replay's next input is due there. Negative for no limit.
    virtual double GetGameTimeLimit() = 0;
};

}  // namespace Framework
