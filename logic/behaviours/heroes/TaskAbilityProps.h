#pragma once

#include "logic/behaviours/heroes/HeroAbilityProps.h"

#include <cstdint>

namespace GGL {

// The props of a hero ability whose order starts a task list: "TaskList",
// "Animation" (what its first task plays) and "Range" (world units: how far
// the target may stand, or how far the ability reaches). Abstract: the
// abilities' own props derive from it.
class CTaskAbilityProps : public CHeroAbilityProps {
public:
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t taskList = 0;
    uint32_t animation = 0;
    float range = 0.0f;
};

}  // namespace GGL
