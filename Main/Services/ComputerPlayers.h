#pragma once

#include "Main/Services/ServiceTypes.h"

namespace GAI {

// The computer-player manager, one per process. GetInstance creates it on
// first use; Create makes its implementation once the game logic exists and
// Destroy shuts its objects down at the end of a game, after which the game
// mode frees the instance. Until the computer players are built this is a
// null manager that does nothing and logs once that they are not there yet.
class CManager {
public:
    static CManager& GetInstance();
    static void FreeInstance();

    virtual ~CManager() = default;
    virtual void Create();
    virtual void Destroy();
    // Writes "ai.bin" into `folder`.
    virtual void Save(const char* folder);
    // Reads "ai.bin" from `folder`.
    virtual void Load(const char* folder);

protected:
    CManager() = default;
};

// Keeps the state and registers the table "AI" in it.
void RegisterScriptFunctions(EScr::CLuaState* state);

}  // namespace GAI
