/*
 * Tells the script side and the feedback listeners about gained goods, and turns fractional
 * amounts into the whole numbers the script callback takes.
 */
#include "logic/entities/ResourceGain.h"

#include "core/PlatformUtils.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "logic/interfaces/SerfEvents.h"
#include "logic/interfaces/events/WorkerEventIds.h"
#include "script/ScriptCallbacks.h"

namespace GGL {

void CallGainedResources(int32_t player, int32_t good, int32_t amount) {
    EScr::CLuaState* L = GetCallbackScriptState();
    if (!L)
        return;
    EScr::CallFunction3Numbers(L, "GameCallback_GainedResources", player, good, amount);
    QN::SetFloatingPointMode();
}

void PostResourceMined(int32_t player, uint32_t entity, int32_t good, float amount) {
    CFeedbackEventResource feedback(FeedbackEvents::ResourceMined);
    feedback.playerId = player;
    feedback.entityId = entity;
    feedback.resourceType = good;
    feedback.amount = amount;
    EGL::CGlobalEventPoster::GetInstance().Post(feedback);
}

int32_t TruncateAmount(float amount) {
    // NaN is the one value that differs from itself; it has to be caught here because casting it
    // to an integer is undefined.
    if (!(amount == amount))
        return 0;
    // This is the largest float below 2^31. The next float no longer fits an int32_t, so
    // everything from here on gives INT32_MAX.
    if (amount >= 2147483520.0f)
        return INT32_MAX;
    if (amount <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(amount);
}

}  // namespace GGL
