#pragma once

#include "script/ScriptTypes.h"

namespace EScr {
class CScriptTriggerSystem;
}

namespace GGL {

// The game logic's trigger-event accessors of "Event" (registered with the
// trigger system) and its table "Events" (into the full script state).
void RegisterLogicEventAccessors(EScr::CScriptTriggerSystem& triggers);
void RegisterLogicEventsTable(EScr::CLuaState* L);

}  // namespace GGL
