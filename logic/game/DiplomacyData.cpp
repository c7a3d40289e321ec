#include "logic/game/DiplomacyData.h"

#include "logic/engine/GameLogic.h"
#include "logic/game/DiplomacyEvents.h"

namespace GGL {

int32_t SDiplomacyData::GetState(int player) const {
    return player >= 1 && player <= MaxPlayer ? states[player] : DiplomacyNone;
}

bool SDiplomacyData::SetState(int player, int32_t state) {
    if (player < 1 || player > MaxPlayer || states[player] == state)
        return false;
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
        SetState(other, DiplomacyNeutral);
        theirs->SetState(playerId, DiplomacyNeutral);
    }
}

}  // namespace GGL
