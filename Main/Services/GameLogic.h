#pragma once

#include "Main/Services/ServiceTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace QN {
class IPostEvent;
}

namespace EGL {

// What a game mode uses of the engine logic's world while the engine logic
// is reached through the game logic that owns it. Turns are counted from 0;
// the event sink is the world's, through which player commands reach the
// game logic. Nothing here throws.
class IEngineLogic {
public:
    virtual ~IEngineLogic() = default;
    // Number of logic turns run so far.
    virtual int32_t GetTurn() const = 0;
    // The world's event sink; never null while the world exists.
    virtual QN::IPostEvent& GetEventSink() = 0;
    // Loads the map at `path` (a folder, or a map's ".xml"); false on failure.
    virtual bool LoadMap(const char* path) = 0;
    virtual void ActivateUpdateOfExplorationForAllPlayers() = 0;
};

}  // namespace EGL

namespace GGL {

// What the game logic is created from.
struct CGameLogicInitData {
    void* typeProperties = nullptr;   // the type-property databases, not owned
    EScr::CLuaState* scriptState = nullptr;  // the game's script state, not owned
    void* inputDispatcher = nullptr;   // not owned
};

// The game logic as a game mode owns it: one per game, destroyed through its
// destructor, which also destroys the engine logic it owns. Every call is made
// from the main thread under the logic's floating-point mode; none throws.
class IGLGameLogic {
public:
    virtual ~IGLGameLogic() = default;
    // Writes the current 32-bit synchronisation checksum into `checksum` and answers it.
    virtual uint32_t* GetCheckSum(uint32_t* checksum) = 0;
    // The interface the game GUI queries the logic through; null when there is none.
    virtual void* GetGUIInterface() = 0;
    // Runs one logic turn of the whole game.
    virtual void LogicTurn() = 0;
    // One line of the profiling statistics of the current period, at most `size` - 1 characters.
    virtual void GetProfilingLine(char* buffer, size_t size) = 0;
    virtual void ResetProfiling() = 0;
    // Writes the game logic's parts of a saved game into `folder`.
    virtual void Save(const char* folder) = 0;
    virtual EGL::IEngineLogic& GetEngineLogic() = 0;
};

// Creates the one game logic; null when one exists already.
using GameLogicFactory = std::unique_ptr<IGLGameLogic> (*)(const CGameLogicInitData& init);

}  // namespace GGL
