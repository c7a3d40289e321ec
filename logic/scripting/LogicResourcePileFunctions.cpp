/*
 * Lets scripts read the good and amount of a resource pile and set the amount. The functions
 * resolve their first argument through Pile, and the two queries answer 0 when that gives null.
 */
#include "logic/engine/Entity.h"
#include "logic/entities/ResourceDoodad.h"
#include "logic/scripting/LogicFunctionLists.h"
#include "logic/scripting/LogicScriptArgs.h"
#include "script/LuaValues.h"

// The "Logic" functions of resource piles.
namespace GGL {

namespace {

CResourceDoodad* Pile(EScr::CLuaState* L) {
    return CResourceDoodad::FromEntity(ArgEntity(L, 1));
}

}  // namespace

int LuaFunc_GetResourceDoodadGoodType(EScr::CLuaState* L) {
    const CResourceDoodad* pile = Pile(L);
    return PushInt(L, pile ? pile->GetResourceType() : 0);
}

int LuaFunc_GetResourceDoodadGoodAmount(EScr::CLuaState* L) {
    const CResourceDoodad* pile = Pile(L);
    return PushInt(L, pile ? pile->GetAmount() : 0);
}

// An amount of 0 kills the pile.
int LuaFunc_SetResourceDoodadGoodAmount(EScr::CLuaState* L) {
    if (CResourceDoodad* pile = Pile(L)) {
        const int32_t amount = ArgInt(L, 2);
        // The maximum moves with the amount and is written first, so SetAmount already runs
        // against the new limit: setting 500 on a pile with a maximum of 200 raises the maximum to
        // 500.
        pile->maxAmount = amount;
        pile->SetAmount(amount);
    }
    return 0;
}

namespace {

EScr::CLuaFunctionEntry s_resourcePileRecords[] = {
    QN_LOGIC_QUERY(GetResourceDoodadGoodType),
    QN_LOGIC_QUERY(GetResourceDoodadGoodAmount),
    QN_LOGIC_COMMAND(SetResourceDoodadGoodAmount),
};

}  // namespace

}  // namespace GGL
