#pragma once

#include "Main/Services/ScriptService.h"

#include <memory>

namespace Framework {

// The script key bindings of a state (EScr::CInputHandler) as the framework
// holds them; null for a null state. The state must outlive the handler.
std::unique_ptr<IScriptInputHandler> CreateEScrInputHandler(EScr::CLuaState* state);

}  // namespace Framework
