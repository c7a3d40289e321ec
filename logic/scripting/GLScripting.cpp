/*
 * Fills the script states with the logic's functions, constant tables and id tables. A static
 * object hands the factory over before main, and the object the factory makes does all its work in
 * its constructor, through Register. The two function lists are shared heads, so the entries must
 * be linked in before Register walks them. A state gets its functions and constants before its id
 * tables; the trigger accessors and "Events" come last.
 */
#include "logic/scripting/GLScripting.h"

#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/GlueIDManagers.h"
#include "logic/scripting/LogicEventTables.h"
#include "logic/scripting/LogicFunctionLists.h"
#include "script/LuaFunctionEntry.h"
#include "script/ScriptTriggerSystem.h"

#include <cstddef>
#include <new>

namespace GGL {

// The reference lets callers replace the head itself. The null start value is in place before any
// static object's constructor runs, so records in other files can use the list whatever order they
// are built in.
EScr::CLuaFunctionEntry*& GetLogicQueryFunctionList() {
    static EScr::CLuaFunctionEntry* head = nullptr;
    return head;
}

EScr::CLuaFunctionEntry*& GetLogicCommandFunctionList() {
    static EScr::CLuaFunctionEntry* head = nullptr;
    return head;
}

namespace {

struct CNamedNumber {
    const char* name;
    int value;
};

constexpr CNamedNumber DiplomacyStates[] = {{"Friendly", 1}, {"Neutral", 2}, {"Hostile", 3}};

// Up to 14 a raw resource has the number of its plain one plus one, as Iron 7 and IronRaw 8; the
// last three have no raw form.
constexpr CNamedNumber ResourceTypes[] = {
    {"Gold", 1},     {"GoldRaw", 2}, {"Silver", 3},   {"SilverRaw", 4},      {"Stone", 5},      {"StoneRaw", 6},
    {"Iron", 7},     {"IronRaw", 8}, {"Sulfur", 9},   {"SulfurRaw", 10},     {"Clay", 11},      {"ClayRaw", 12},
    {"Wood", 13},    {"WoodRaw", 14}, {"WeatherEnergy", 15}, {"Knowledge", 16}, {"Faith", 17},
};

template <std::size_t N>
void SetNumbers(EScr::CLuaState* L, const char* table, const CNamedNumber (&entries)[N]) {
    for (const CNamedNumber& entry : entries)
        EScr::SetTableNumber(L, table, entry.name, entry.value, nullptr);
}

void RegisterLogicTables(EScr::CLuaState* L, bool withCommands) {
    EScr::RegisterLuaFunctionList(GetLogicQueryFunctionList(), L, "Logic");
    if (withCommands)
        EScr::RegisterLuaFunctionList(GetLogicCommandFunctionList(), L, "Logic");
    RegisterDiplomacyTable(L);
    RegisterResourceTypeTable(L);
}

// Installs the factory before main, so the game logic makes the object at its step 11.
struct CFactoryInstaller {
    CFactoryInstaller() { SetGLScriptingFactory(&CreateCGLScripting); }
} s_factoryInstaller;

}  // namespace

void RegisterDiplomacyTable(EScr::CLuaState* L) {
    SetNumbers(L, "Diplomacy", DiplomacyStates);
}

void RegisterResourceTypeTable(EScr::CLuaState* L) {
    SetNumbers(L, "ResourceType", ResourceTypes);
}

void RegisterEnumerations(EScr::CLuaState* L) {
    using GGlue::EGlueIDTable;
    EScr::RegisterIDTable(L, "Goods", GetGoodsIDManager());
    EScr::RegisterIDTable(L, "UpgradeCategories", GGlue::GetGlueIDTable(EGlueIDTable::UpgradeCategories));
    EScr::RegisterIDTable(L, "DamageClasses", GetDamageClassIDManager());
    EScr::RegisterIDTable(L, "Technologies", GetTechnologyIDManager());
    EScr::RegisterIDTable(L, "TechnologyCategories", GetTechnologyCategoryIDManager());
    EScr::RegisterIDTable(L, "EntityCategories", GetEntityCategoryIDManager());
    EScr::RegisterIDTable(L, "Abilities", GetAbilityIDManager());
    EScr::RegisterIDTable(L, "BlessCategories", GGlue::GetGlueIDTable(EGlueIDTable::BlessCategories));
}

CGLScripting::CGLScripting(EScr::CLuaState* queryState, EScr::CLuaState* fullState)
    : m_queryState(queryState), m_fullState(fullState) {
    Register();
}

void CGLScripting::Register() {
    if (m_fullState)
        RegisterLogicTables(m_fullState, true);
    // When both states are the same object, the call above has already registered the query
    // functions, so a second pass is skipped.
    if (m_queryState && m_queryState != m_fullState)
        RegisterLogicTables(m_queryState, false);
    if (m_fullState)
        RegisterEnumerations(m_fullState);
    // Also when it is the full state: the same entries again change nothing.
    if (m_queryState)
        RegisterEnumerations(m_queryState);
    // The accessors go to the trigger system and not to a state, so they are registered even when
    // both states are null.
    if (EScr::CScriptTriggerSystem* triggers = EScr::GetScriptTriggerSystem())
        RegisterLogicEventAccessors(*triggers);
    if (m_fullState)
        RegisterLogicEventsTable(m_fullState);
}

IGLScripting* CreateCGLScripting(EScr::CLuaState* queryState, EScr::CLuaState* fullState) {
    // Without memory the constructor does not run, so nothing gets registered.
    return new (std::nothrow) CGLScripting(queryState, fullState);
}

}  // namespace GGL
