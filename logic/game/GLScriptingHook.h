#pragma once

#include "script/ScriptTypes.h"

namespace GGL {

// The game logic's scripting object: it fills the script states with the
// game logic's half of "Logic" and its id tables when it is made; the game
// logic owns it and destroys it before the parts it reads.
class IGLScripting {
public:
    virtual ~IGLScripting() = default;
};

// Makes the scripting object for the query state and the full state; null
// when it cannot. The script library installs it from a static initialiser,
// so that the game logic needs no link to it.
using GLScriptingFactory = IGLScripting* (*)(EScr::CLuaState* queryState, EScr::CLuaState* fullState);

void SetGLScriptingFactory(GLScriptingFactory factory);
// Null without a factory (a test that links no script library).
IGLScripting* CreateGLScripting(EScr::CLuaState* queryState, EScr::CLuaState* fullState);

}  // namespace GGL
