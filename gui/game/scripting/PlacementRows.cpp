// The rows that start placing a building or a cannon.
#include "gui/game/scripting/ScriptRowHelpers.h"

namespace GGUI::PlacementRows {

using namespace ScriptRows;

int ActivatePlaceBuildingState(EScr::CLuaState* L) {
    Enter();
    EntityArg(L, 1);
    return 0;
}

int ActivatePlaceCannonState(EScr::CLuaState* L) {
    Enter();
    EntityArg(L, 1);
    EntityArg(L, 2);
    return 0;
}

}  // namespace GGUI::PlacementRows
