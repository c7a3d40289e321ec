#include "logic/engine/Entity.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/events/CommandIds.h"
#include "logic/scripting/LogicFunctionLists.h"
#include "logic/scripting/LogicScriptArgs.h"

// The functions of "Logic" about animals.
namespace GGL {

// (entity id, x, y): moves the animal's territory centre; no results.
int LuaFunc_SetAnimalTerritoryCenter(EScr::CLuaState* L) {
    EGL::CGLEEntity* animal = ArgEntity(L, 1);
    if (!animal)
        return 0;
    EGL::CEventPosition centre(MovementEvents::SetTerritoryCenter, {ArgFloat(L, 2), ArgFloat(L, 3)});
    animal->DispatchEvent(centre);
    return 0;
}

namespace {

EScr::CLuaFunctionEntry s_animalFunctions[] = {
    QN_LOGIC_COMMAND(SetAnimalTerritoryCenter),
};

}  // namespace

}  // namespace GGL
