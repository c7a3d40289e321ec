#include "logic/scripting/LogicEventTables.h"

namespace GGL {

// The game logic's event ids and accessors join here.
void RegisterLogicEventAccessors(EScr::CScriptTriggerSystem&) {}

void RegisterLogicEventsTable(EScr::CLuaState*) {}

}  // namespace GGL
