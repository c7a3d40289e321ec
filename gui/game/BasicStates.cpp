/*
 * Makes the cutscene state known to the GUI's state registry.
 */
#include "gui/game/BasicStates.h"

#include "gui/game/StateRegistry.h"

namespace GGUI {

GGUI_REGISTER_STATE(GGUI::CCutsceneState);

}  // namespace GGUI
