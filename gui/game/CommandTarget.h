#pragma once

#include "gui/game/StateParameters.h"
#include "logic/interfaces/C2DVector.h"

#include <cstdint>

namespace GGUI {

// What a command aims at: the entity under the mouse (0 for none), the
// ground position and the picked point (world units). An empty target has
// entity 0 and every number 0; every target check rejects it.
struct SCommandTarget {
    uint32_t entity = 0;
    EGL::C2DVector position;
    float point[3] = {0.0f, 0.0f, 0.0f};
    bool hasOrientation = false;
    float orientation = 0.0f;  // radians, when hasOrientation
};

// One selected entity on the command road: its id, its index among the
// actors (0 for the first), the first actor's id, the number of selected
// entities (soldiers not counted) and the formation direction, which the
// first actor of a walk sets for the others.
struct SActorRecord {
    uint32_t entity = 0;
    int32_t index = 0;
    uint32_t firstActor = 0;
    int32_t count = 0;
    EGL::C2DVector direction;
};

}  // namespace GGUI
