/*
 * Holds one player's states towards the others behind a range check and turns each real change
 * into an event for the current world's triggers. MeetPresentPlayers writes through SetState, so
 * both directions get the same checks and events.
 */
#include "logic/game/DiplomacyData.h"

#include "core/FieldTable.h"
#include "core/TypeHandler.h"
#include "logic/engine/GameLogic.h"
#include "logic/game/DiplomacyEvents.h"

namespace GGL {

int32_t SDiplomacyData::GetState(int player) const {
    return player >= 1 && player <= MaxPlayer ? states[player] : DiplomacyNone;
}

bool SDiplomacyData::SetState(int player, int32_t state) {
    if (player < 1 || player > MaxPlayer || states[player] == state)
        return false;
    // Stored before the event is posted, so whoever handles it reads the new state. Without a
    // current world or trigger system the change still counts and the answer is still true.
    states[player] = state;
    if (EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent())
        if (QN::IPostEvent* triggers = world->GetTriggerSystem())
            triggers->PostEvent(CEventDiplomacyChanged(playerId, player, state));
    return true;
}

void SDiplomacyData::MeetPresentPlayers(SDiplomacyData* const (&others)[MaxPlayer + 1]) {
    for (int other = 1; other <= MaxPlayer; ++other) {
        SDiplomacyData* theirs = others[other];
        if (other == playerId || !theirs)
            continue;
        // A direction that is already Neutral posts nothing, so a pair causes at most two events.
        SetState(other, DiplomacyNeutral);
        theirs->SetState(playerId, DiplomacyNeutral);
    }
}

const QN::CFieldInfo* SDiplomacyData::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::Member("PlayerID", QN_FIELD_OFFSET(SDiplomacyData, playerId), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("DiplomacyState", QN_FIELD_OFFSET(SDiplomacyData, states), 4, &QN::IntFieldHandler,
                           decltype(states)::ListHandler()),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace GGL
