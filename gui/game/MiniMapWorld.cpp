/*
 * Gives the world interface its clock and one shared default instance, built on first use.
 */
#include "gui/game/MiniMapWorld.h"

#include "core/PlatformUtils.h"

namespace GGUI {

double IMiniMapWorld::GetTimeSeconds() {
    return QN::GetTimeSeconds();
}

IMiniMapWorld& IMiniMapWorld::None() {
    static IMiniMapWorld none;
    return none;
}

}  // namespace GGUI
