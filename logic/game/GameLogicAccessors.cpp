/*
 * Gives the rest of the program access to the current logic objects, id managers, tables and
 * script states through one shared record. Whoever sets up or tears down these objects changes the
 * record through PublishedAccessors, and the getters read it afresh at every call. Nothing here
 * owns or checks what the pointers refer to, so a getter can hand out null.
 */
#include "logic/interfaces/GameLogicAccessors.h"

namespace GGL {

// Built on first use, so static initialisers in other source files can call it; the reference
// stays writable.
CGameLogicAccessors& PublishedAccessors() {
    static CGameLogicAccessors accessors;
    return accessors;
}

CGLGameLogic* GetGameLogic() {
    return PublishedAccessors().gameLogic;
}

EGL::CGLEGameLogic* GetEngineLogic() {
    return PublishedAccessors().engineLogic;
}

CLogicProperties* GetLogicProperties() {
    return PublishedAccessors().logicProperties;
}

EScr::CLuaState* GetCallbackScriptState() {
    return PublishedAccessors().callbackScriptState;
}

EScr::CLuaState* GetSecondScriptState() {
    return PublishedAccessors().secondScriptState;
}

QN::IIDManager* GetGoodsIDManager() {
    return PublishedAccessors().goodsIds;
}

QN::IIDManager* GetDamageClassIDManager() {
    return PublishedAccessors().damageClassIds;
}

const void* GetDamageClassTable() {
    return PublishedAccessors().damageClassTable;
}

const void* GetHeadSetTable() {
    return PublishedAccessors().headSetTable;
}

QN::IIDManager* GetAttachmentTypeIDManager() {
    return PublishedAccessors().attachmentTypeIds;
}

QN::IIDManager* GetAbilityIDManager() {
    return PublishedAccessors().abilityIds;
}

QN::IIDManager* GetTechnologyIDManager() {
    return PublishedAccessors().technologyIds;
}

QN::IIDManager* GetTechnologyCategoryIDManager() {
    return PublishedAccessors().technologyCategoryIds;
}

QN::IIDManager* GetEntityCategoryIDManager() {
    return PublishedAccessors().entityCategoryIds;
}

}  // namespace GGL
