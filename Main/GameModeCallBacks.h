#pragma once

#include <cstddef>

struct lua_State;

namespace GGL {
class IGLGameLogic;
}

namespace GK3VTools {
struct CMapData;
}

namespace Framework {

// What the framework does for a game mode. The framework always passes its
// callbacks; a game mode made without them (tests, benchmarks) skips these
// calls. Nothing here throws.
class IGameCallBacks {
public:
    virtual ~IGameCallBacks() = default;
    // Registers the framework's script tables into each state that is not null.
    virtual void RegisterTables(lua_State* first, lua_State* second) = 0;
    // The game logic exists (or, with null, is gone).
    virtual void GameStarted(GGL::IGLGameLogic* logic) = 0;
    virtual void GameEnded() = 0;
    // Writes the path of a new replay file into the buffer.
    virtual void MakeReplayFileName(char* buffer, size_t size) = 0;
    // Reads the named replay and starts its playback when it names the same map.
    virtual void StartReplayPlayback(const GK3VTools::CMapData& mapData, const char* replayName) = 0;
    // The user's script folder.
    virtual const char* GetScriptFolder() = 0;
    // The real time in seconds, for the playback of a GUI replay.
    virtual void UpdateGuiReplay(float time) = 0;
};

}  // namespace Framework
