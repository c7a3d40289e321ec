#pragma once

#include "script/ScriptTypes.h"

namespace QN {
class IIDManager;
}

namespace EGL {
class CGLEGameLogic;
}

// What the game logic publishes while it exists: itself, the engine logic it
// made, the rules, the two script states and the id managers of goods,
// damage classes, technologies, technology and entity categories, attachment
// types and hero abilities. Each answers null while its object is absent.
// Only the game logic sets them (and tests).
namespace GGL {

class CGLGameLogic;
class CLogicProperties;

CGLGameLogic* GetGameLogic();
EGL::CGLEGameLogic* GetEngineLogic();
CLogicProperties* GetLogicProperties();
EScr::CLuaState* GetCallbackScriptState();
EScr::CLuaState* GetSecondScriptState();
QN::IIDManager* GetGoodsIDManager();
QN::IIDManager* GetDamageClassIDManager();
const void* GetDamageClassTable();
const void* GetHeadSetTable();
QN::IIDManager* GetAttachmentTypeIDManager();
QN::IIDManager* GetAbilityIDManager();
QN::IIDManager* GetTechnologyIDManager();
QN::IIDManager* GetTechnologyCategoryIDManager();
QN::IIDManager* GetEntityCategoryIDManager();

// The published values, as one record the game logic fills and clears.
struct CGameLogicAccessors {
    CGLGameLogic* gameLogic = nullptr;
    EGL::CGLEGameLogic* engineLogic = nullptr;
    CLogicProperties* logicProperties = nullptr;
    EScr::CLuaState* callbackScriptState = nullptr;
    EScr::CLuaState* secondScriptState = nullptr;
    QN::IIDManager* goodsIds = nullptr;
    QN::IIDManager* damageClassIds = nullptr;
    const void* damageClassTable = nullptr;
    const void* headSetTable = nullptr;
    QN::IIDManager* attachmentTypeIds = nullptr;
    QN::IIDManager* abilityIds = nullptr;
    QN::IIDManager* technologyIds = nullptr;
    QN::IIDManager* technologyCategoryIds = nullptr;
    QN::IIDManager* entityCategoryIds = nullptr;
};

CGameLogicAccessors& PublishedAccessors();

}  // namespace GGL
