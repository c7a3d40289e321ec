#include "logic/game/GLScriptingHook.h"

namespace GGL {

namespace {

// Constant-initialised, so a factory set from any static initialiser stays.
GLScriptingFactory s_factory = nullptr;

}  // namespace

void SetGLScriptingFactory(GLScriptingFactory factory) {
    s_factory = factory;
}

IGLScripting* CreateGLScripting(EScr::CLuaState* queryState, EScr::CLuaState* fullState) {
    return s_factory ? s_factory(queryState, fullState) : nullptr;
}

}  // namespace GGL
