#pragma once

#include "logic/interfaces/C2DVector.h"
#include "logic/interfaces/FixedListArray.h"

#include <cstdint>
#include <string>

namespace GGL {

// One entry of a player's quest window.
struct SQuest {
    static constexpr uint32_t SubQuestCount = 20;

    int32_t uniqueQuestId = 0;
    int32_t questType = 0;
    std::string questNameStringTableKey;
    std::string questDescriptionStringTableKey;
    EGL::C2DVector position;  // world units; (0, 0) for none
    EGL::TFixedListArray<bool, SubQuestCount> subQuestDoneFlags;
};

}  // namespace GGL
