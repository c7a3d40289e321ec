#pragma once

#include "logic/game/GLScriptingHook.h"
#include "script/ScriptTypes.h"

namespace GGL {

// Registers, once when the game logic is made, its half of "Logic", the
// tables "Diplomacy" and "ResourceType", the eight id tables ("Goods",
// "UpgradeCategories", "DamageClasses", "Technologies",
// "TechnologyCategories", "EntityCategories", "Abilities", "BlessCategories"),
// the trigger-event accessors and "Events". The query state gets the query
// functions and the tables only; the full state everything. Either may be
// null, or both the same state. The destructor leaves the states as they are.
class CGLScripting final : public IGLScripting {
public:
    CGLScripting(EScr::CLuaState* queryState, EScr::CLuaState* fullState);

    EScr::CLuaState* GetQueryState() const { return m_queryState; }
    EScr::CLuaState* GetFullState() const { return m_fullState; }

private:
    void Register();

    EScr::CLuaState* m_queryState;
    EScr::CLuaState* m_fullState;
};

// The object for the game logic; null when no memory is left.
IGLScripting* CreateCGLScripting(EScr::CLuaState* queryState, EScr::CLuaState* fullState);

// The two fixed tables, entry by entry in their order.
void RegisterDiplomacyTable(EScr::CLuaState* L);
void RegisterResourceTypeTable(EScr::CLuaState* L);
// The eight id tables from the published id managers, in their order.
void RegisterEnumerations(EScr::CLuaState* L);

}  // namespace GGL
