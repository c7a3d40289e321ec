#pragma once

#include "gui/game/EntityCommandStates.h"
#include "gui/game/SelectionState.h"
#include "gui/game/State.h"

namespace GGUI {

// The state during a cutscene: takes no input, cannot be cancelled.
class CCutsceneState final : public CState {
public:
    GGUI_STATE_IDENTITY(0xD33F4188, "CutScene")
};

}  // namespace GGUI
