#include "logic/behaviours/heroes/HeroBattleLink.h"

#include "logic/engine/Entity.h"

namespace GGL::HeroBattle {

// Units have no battle behaviour yet: every hero acts as one without it.
bool HasBattle(EGL::CGLEEntity& /*entity*/) {
    return false;
}

bool EnterCommand(EGL::CGLEEntity& /*entity*/, int32_t /*command*/) {
    return false;
}

bool SetCommand(EGL::CGLEEntity& /*entity*/, int32_t /*command*/) {
    return false;
}

bool ReleaseTargets(EGL::CGLEEntity& /*entity*/) {
    return false;
}

}  // namespace GGL::HeroBattle
