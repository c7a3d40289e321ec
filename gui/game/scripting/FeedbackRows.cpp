// The rows that raise feedback: each event goes to the manager's game-event
// handler as if the logic had told it, never to the command sink.
#include "gui/game/scripting/ScriptRowHelpers.h"

#include "gui/game/FeedbackManager.h"
#include "gui/game/Manager.h"

#include "logic/interfaces/CommandEvents.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/NetEvents.h"
#include "script/LuaFunctionEntry.h"

namespace GGUI::FeedbackRows {

namespace {

using namespace ScriptRows;

// Arguments are the good type and the number. The player is the controlled one, so the script
// can't raise this message on behalf of somebody else.
int SendNotEnoughResourcesFeedbackEvent(EScr::CLuaState* L) {
    if (CManager* manager = Enter()) {
        EGL::CNetEventPlayerIDGoodTypeAndInteger event(0x13010);
        event.playerId = manager->GetControlledPlayer();
        event.goodType = EntityArg(L, 1);
        event.value = IntArg(L, 2);
        // OnGameEvent is called directly, so nothing in this row goes through PostCommand.
        manager->OnGameEvent(event);
    }
    return 0;
}

// Here the player comes from the script, read with EntityArg. The event is a temporary that lives
// until the call to OnGameEvent returns.
int SendPopulationLimitReachedFeedbackEvent(EScr::CLuaState* L) {
    if (CManager* manager = Enter())
        manager->OnGameEvent(EGL::CEventPlayerID(0x13017, EntityArg(L, 1)));
    return 0;
}

// Carries the entity in argument 1 and its upgrade category in argument 2, in the same event type
// that BuyLeader posts as a command; the id 0x25005 tells them apart.
int SendUpgradeFinishedFeedbackEvent(EScr::CLuaState* L) {
    if (CManager* manager = Enter()) {
        GGL::CNetEventEntityIDAndUpgradeCategory event(0x25005);
        event.entityId = EntityArg(L, 1);
        event.upgradeCategory = EntityArg(L, 2);
        manager->OnGameEvent(event);
    }
    return 0;
}

// One body for the events that carry a single integer; the rows below use it with 0x25006 and
// 0x25007.
template <uint32_t EventId>
int SendValueEvent(EScr::CLuaState* L) {
    if (CManager* manager = Enter())
        manager->OnGameEvent(EGL::CEventValueInt(EventId, IntArg(L, 1)));
    return 0;
}

// Talks to the feedback manager's single instance, so the result of Enter is not needed. While no
// instance exists the flag is neither read nor remembered.
int SetFeedbackSoundOutputState(EScr::CLuaState* L) {
    Enter();
    if (CFeedbackManager* feedback = CFeedbackManager::GetInstance())
        feedback->SetEnabled(FlagArg(L, 1));
    return 0;
}

}  // namespace

}  // namespace GGUI::FeedbackRows

namespace GGUI {

// Static entries, as in AddCommandRows: they are linked once and stay in the list for the whole
// run.
void AddFeedbackRows(EScr::CLuaFunctionEntry*& head) {
    using namespace FeedbackRows;
    const char* const gui = ScriptRows::GuiTable;
    static EScr::CLuaFunctionEntry rows[] = {
        {head, gui, "SendNotEnoughResourcesFeedbackEvent", &SendNotEnoughResourcesFeedbackEvent},
        {head, gui, "SendPopulationLimitReachedFeedbackEvent", &SendPopulationLimitReachedFeedbackEvent},
        {head, gui, "SendUpgradeFinishedFeedbackEvent", &SendUpgradeFinishedFeedbackEvent},
        {head, gui, "SendChangeFormationFeedbackEvent", &SendValueEvent<0x25006>},
        {head, gui, "SendWeatherForecastEvent", &SendValueEvent<0x25007>},
        {head, gui, "SetFeedbackSoundOutputState", &SetFeedbackSoundOutputState},
    };
    (void)rows;
}

}  // namespace GGUI
