#pragma once

#include "script/ScriptTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace QN {
class CEvent;
class IIDManager;
class IPostEvent;
}

namespace EGL {

class CGLEEntitiesProps;
template <class Argument, class Result>
class IGLEHandler;

// What a game mode uses of the engine logic's world, which it reads through
// the engine-logic accessor while a game logic exists. Turns are counted from
// 0; the event sink is the world's, through which player commands reach the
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
    // The player numbers a multiplayer game uses; a world without players ignores it.
    virtual void SetValidPlayerRange(int32_t /*first*/, int32_t /*last*/) {}
};

}  // namespace EGL

namespace GGL {

class CGLGUIInterface;
class COPEInterface;
class CWeatherHandler;
class IWeatherSystem;

// The thirteen words the game logic is made from: the type-property databases'
// tables and the game mode's script state. Words 0-9 go unchanged, in order,
// to the engine logic. Nothing is owned.
struct SGameLogicInitData {
    const void* terrainTypeProps = nullptr;           // 0
    EGL::CGLEEntitiesProps* entitiesProps = nullptr;  // 1: entity logic table (its category ids name the categories)
    const void* effectTypeProps = nullptr;            // 2
    const void* animationProps = nullptr;             // 3
    const uint8_t* waterTypeProps = nullptr;          // 4
    EScr::CLuaState* callbackScriptState = nullptr;   // 5: the game callbacks run here
    EScr::CLuaState* secondScriptState = nullptr;     // 6: the same state as word 5 from the game modes
    QN::IPostEvent* gameModeWord = nullptr;           // 7
    QN::IIDManager* animSetIds = nullptr;             // 8
    QN::IIDManager* modelIds = nullptr;               // 9
    const void* goodsTable = nullptr;                 // 10: its first word is the goods id manager
    const void* damageClassTable = nullptr;           // 11: its first word is the damage-class id manager
    const void* headSetTable = nullptr;               // 12
};

// The one game logic of a running game, made by its Create and ended by
// Release, which also ends the engine logic it owns. Every call comes from the
// game thread; the game mode sets the floating-point mode before Tick.
class IGLGameLogic {
public:
    // Destroys the object.
    virtual void Release() = 0;
    virtual ~IGLGameLogic() = default;
    // Null while the interface is not there.
    virtual CGLGUIInterface* GetGUIInterface() = 0;
    virtual COPEInterface* GetOPEInterface() = 0;
    // One logic turn of the whole game.
    virtual void Tick() = 0;
    // Writes the game logic's parts of a saved game into `folder`; false when one could not be written.
    virtual bool Save(const char* folder) = 0;
    // Reads them back; false when nothing was loaded.
    virtual bool Load(const char* folder) = 0;
    virtual void GetSyncChecksum(uint32_t* checksum) = 0;
    virtual CWeatherHandler* GetWeatherHandler() = 0;
    // The same weather as the display reads it; null likewise.
    virtual IWeatherSystem* GetWeatherSystem() = 0;
    // The profile line of the turns since the last reset, at most `size` characters.
    virtual void PrintProfile(char* buffer, size_t size) = 0;
    virtual void ResetProfile() = 0;
    // The game logic takes the handler.
    virtual void AddEventHandler(uint32_t eventId, EGL::IGLEHandler<QN::CEvent, void>* handler) = 0;
    // Calls the handlers of the event's id, in the order they were added.
    virtual void PostEvent(const QN::CEvent& event) = 0;
};

// Ends a game logic through Release.
struct CReleaseGameLogic {
    void operator()(IGLGameLogic* logic) const {
        if (logic)
            logic->Release();
    }
};
using GameLogicPtr = std::unique_ptr<IGLGameLogic, CReleaseGameLogic>;

// How a game mode makes its game logic: `create` answers the new one (null
// when one exists or none can be made); `getEngineLogic` the framework's view
// of its engine logic while it lives (null otherwise); `withTypeDatabases`
// whether entering a game makes the type-property databases and the display
// first, whose records fill the game logic's words.
struct CGameLogicFactory {
    IGLGameLogic* (*create)(const SGameLogicInitData& init) = nullptr;
    EGL::IEngineLogic* (*getEngineLogic)() = nullptr;
    bool withTypeDatabases = false;
};
using GameLogicFactory = CGameLogicFactory;

}  // namespace GGL
