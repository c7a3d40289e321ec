#pragma once

#include "Main/Services/ServiceTypes.h"
#include "ai/Manager.h"

namespace GAI {

// Keeps the state and registers the table "AI" in it.
void RegisterScriptFunctions(EScr::CLuaState* state);

}  // namespace GAI
