/*
 * Fills the Lua states with the engine's tables and drives the scripts from the world's turns.
 * Construction registers function lists, id tables, event getters and constants. The map script
 * and its callbacks then run in m_stateA, and Tick turns the turn count into timed trigger events.
 * Tick and AfterLoad share m_nextSecondMs, so after a load AfterLoad must run before the next
 * Tick.
 */
#include "logic/engine/GLEScripting.h"

#include "core/Event.h"
#include "core/Log.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/LogicScriptLists.h"
#include "logic/engine/PlayerFeedback.h"
#include "logic/engine/ScriptEventTables.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "script/LuaFunctionEntry.h"
#include "script/ScriptCallbacks.h"
#include "script/ScriptRun.h"
#include "script/ScriptTriggerSystem.h"

namespace EGL {

namespace {

// The functions of "Logic" that one state gets: the queries always, the
// commands only in the main state. The development list kills entities, so
// only a development machine has it.
void RegisterLogicLists(EScr::CLuaState* L, bool withCommands) {
    EScr::RegisterLuaFunctionList(LogicQueryList(), L, "Logic");
    if (QN::IsDevelopmentMachine())
        EScr::RegisterLuaFunctionList(LogicDevelopmentList(), L, "Logic");
    if (withCommands)
        EScr::RegisterLuaFunctionList(LogicCommandList(), L, "Logic");
}

// The params may bring their own Models table, and the engine's serves when they have none;
// AnimSets comes from the params alone.
void PublishIDTables(EScr::CLuaState* L, const CGLEGameLogic& world) {
    const CGLEGameLogicParams& params = world.GetParams();
    EScr::RegisterIDTable(L, "Entities", GetIDTable(EIDTable::EntityTypes));
    EScr::RegisterIDTable(L, "GGL_Effects", GetIDTable(EIDTable::EffectTypes));
    EScr::RegisterIDTable(L, "Models", params.modelIds ? params.modelIds : GetIDTable(EIDTable::Models));
    EScr::RegisterIDTable(L, "AnimSets", params.animSetIds);
    EScr::RegisterIDTable(L, "TaskLists", GetIDTable(EIDTable::TaskLists));
}

void PublishConstantTables(EScr::CLuaState* L) {
    PublishEventsTable(L);
    PublishFeedbackConstants(L);
    PublishFeedbackSimpleTable(L);
}

}  // namespace

CGLEScripting::CGLEScripting(EScr::CLuaState* stateB, EScr::CLuaState* stateA) : m_stateA(stateA), m_stateB(stateB) {
    RegisterTables();
}

void CGLEScripting::RegisterTables() {
    // When both pointers name the same state, the full lists registered for m_stateA already cover
    // it, so the query-only pass is left out.
    const bool separateB = m_stateB && m_stateB != m_stateA;
    if (m_stateA)
        RegisterLogicLists(m_stateA, true);
    if (separateB)
        RegisterLogicLists(m_stateB, false);
    // The world's constructor makes itself current before it creates this object, so its id tables
    // are found here.
    if (const CGLEGameLogic* world = CGLEGameLogic::GetCurrent()) {
        if (m_stateA)
            PublishIDTables(m_stateA, *world);
        if (m_stateB)
            PublishIDTables(m_stateB, *world);
    }
    if (EScr::CScriptTriggerSystem* triggers = EScr::GetScriptTriggerSystem())
        RegisterEventGetters(*triggers);
    if (m_stateA)
        PublishConstantTables(m_stateA);
    if (separateB)
        PublishConstantTables(m_stateB);
}

void CGLEScripting::RunMapScript(const char* text) {
    // The text is copied first and run from the copy, so the kept script does not depend on the
    // caller's buffer; null becomes an empty script.
    m_mapScript = std::string(text ? text : "");
    if (m_stateA)
        EScr::RunString(m_stateA, m_mapScript->c_str(), "Map Script");
}

void CGLEScripting::CallSetDefaultValues() {
    if (m_stateA)
        EScr::CallFunction(m_stateA, "GameCallback_SetDefaultValues");
}

void CGLEScripting::CallNewGame() {
    if (m_stateA)
        EScr::CallFunction(m_stateA, "GameCallback_NewGame");
}

void CGLEScripting::Tick() {
    CGLEGameLogic* world = CGLEGameLogic::GetCurrent();
    if (!m_stateA || !world)
        return;
    QN::IPostEvent* triggers = world->GetTriggerSystem();
    if (triggers)
        triggers->PostEvent(QN::CEvent(EventId::EveryTurn));
    const CGameTime& time = world->GetGameTime();
    const uint64_t nowMs = static_cast<uint64_t>(time.currentTurn) * time.turnLength;
    // m_nextSecondMs starts at 0, so the first tick posts at once. With turns of 100 ms, turn 1
    // posts and sets 1000, then turn 10 posts and sets 2000. At most one second is posted per
    // turn.
    if (nowMs >= m_nextSecondMs) {
        if (triggers)
            triggers->PostEvent(QN::CEvent(EventId::EverySecond));
        m_nextSecondMs += 1000;
    }
}

void CGLEScripting::AfterLoad() {
    CGLEGameLogic* world = CGLEGameLogic::GetCurrent();
    if (!world)
        return;
    const CGameTime& time = world->GetGameTime();
    const uint64_t nowMs = static_cast<uint64_t>(time.currentTurn) * time.turnLength;
    // Rounds up to a second strictly ahead: 2500 ms gives 3000, and exactly 3000 ms gives 4000.
    m_nextSecondMs = static_cast<uint32_t>((nowMs / 1000 + 1) * 1000);
}

std::unique_ptr<IGLEScripting> CreateGLEScripting(EScr::CLuaState* stateB, EScr::CLuaState* stateA) {
    return std::make_unique<CGLEScripting>(stateB, stateA);
}

}  // namespace EGL
