#pragma once

#include "script/ScriptTypes.h"

namespace EScr {
class CScriptTriggerSystem;
}

namespace EGL {

// The table "Events": the ids of the script trigger events, with their descriptions.
void PublishEventsTable(EScr::CLuaState* L);
// The table "Event" of the trigger system: getters of the event a trigger
// handles; each answers 0 when there is no event or it lacks the data.
void RegisterEventGetters(EScr::CScriptTriggerSystem& triggers);
// The table "FeedbackSimple": "TypeYes" 0 and "TypeNo" 1.
void PublishFeedbackSimpleTable(EScr::CLuaState* L);

}  // namespace EGL
