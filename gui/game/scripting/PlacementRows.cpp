// The rows that start placing a building or a cannon.
#include "gui/game/scripting/ScriptRowHelpers.h"

#include "gui/game/Manager.h"
#include "gui/game/PlaceBuildingState.h"
#include "gui/game/PlaceCannonState.h"
#include "gui/game/StateParameters.h"
#include "gui/game/ViewHandler.h"

namespace GGUI::PlacementRows {

using namespace ScriptRows;

int ActivatePlaceBuildingState(EScr::CLuaState* L) {
    CManager* manager = Enter();
    SPlaceBuildingStateParameters parameters;
    parameters.upgradeCategory = EntityArg(L, 1);
    if (manager && parameters.upgradeCategory != 0)
        manager->Get3DViewHandler().SetState(CPlaceBuildingState::ClassId, &parameters);
    return 0;
}

int ActivatePlaceCannonState(EScr::CLuaState* L) {
    CManager* manager = Enter();
    SPlaceCannonStateParameters parameters;
    parameters.foundationType = EntityArg(L, 1);
    parameters.cannonType = EntityArg(L, 2);
    if (manager && parameters.foundationType != 0 && parameters.cannonType != 0)
        manager->Get3DViewHandler().SetState(CPlaceCannonState::ClassId, &parameters);
    return 0;
}

}  // namespace GGUI::PlacementRows
