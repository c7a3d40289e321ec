/*
 * Gives scripts the game clock, a random draw and two debugging functions, and holds the heads of
 * the three lists of script functions. Each entry of s_records is built from a list head passed by
 * reference, a name and a function pointer. The functions fetch the current world on each call and
 * keep no state of their own between calls. Without a world they push nothing and answer 0
 * results.
 */
#include "logic/engine/GameLogic.h"
#include "logic/engine/EffectStore.h"
#include "logic/engine/LogicFPMode.h"
#include "logic/engine/LogicScriptLists.h"
#include "logic/engine/RegionLists.h"
#include "script/LuaFunctionEntry.h"
#include "script/LuaValues.h"

namespace EGL {

// Returned by reference so that a record can change the head itself. The static sits inside the
// function because records in several files call this while their own statics are initialised, in
// an order that C++ leaves open between files.
EScr::CLuaFunctionEntry*& LogicQueryList() {
    static EScr::CLuaFunctionEntry* head = nullptr;
    return head;
}

EScr::CLuaFunctionEntry*& LogicCommandList() {
    static EScr::CLuaFunctionEntry* head = nullptr;
    return head;
}

EScr::CLuaFunctionEntry*& LogicDevelopmentList() {
    static EScr::CLuaFunctionEntry* head = nullptr;
    return head;
}

namespace {

uint32_t GameTimeMs(CGLEGameLogic& world) {
    return world.GetGameTime().currentTurn * world.GetGameTime().turnLength;
}

int GetTime(EScr::CLuaState* L) {
    CGLEGameLogic* world = CGLEGameLogic::GetCurrent();
    if (!world)
        return 0;
    CLogicFPMode fpMode;
    // Turn 50 with a turn length of 100 is 5000 ms, which the script gets as 5.0.
    EScr::LuaPushDouble(L, static_cast<double>(GameTimeMs(*world)) * 0.001);
    return 1;
}

int GetTimeMs(EScr::CLuaState* L) {
    CGLEGameLogic* world = CGLEGameLogic::GetCurrent();
    if (!world)
        return 0;
    CLogicFPMode fpMode;
    EScr::LuaPushDouble(L, static_cast<double>(GameTimeMs(*world)));
    return 1;
}

int GetCurrentTurn(EScr::CLuaState* L) {
    CGLEGameLogic* world = CGLEGameLogic::GetCurrent();
    if (!world)
        return 0;
    CLogicFPMode fpMode;
    EScr::LuaPushDouble(L, static_cast<double>(world->GetGameTime().currentTurn));
    return 1;
}

int GetRandom(EScr::CLuaState* L) {
    CGLEGameLogic* world = CGLEGameLogic::GetCurrent();
    if (!world)
        return 0;
    CLogicFPMode fpMode;
    const int32_t n = EScr::LuaGetInt(L, 1);
    // A bad argument must not shift the random sequence.
    if (n < 1) {
        EScr::LuaPushInt(L, 0);
        return 1;
    }
    const uint32_t seed = world->RandomDraw();
    // The upper half of the draw picks the number: 0x00070000 shifted is 7, and for n = 5 the
    // result is 7 % 5 = 2. n is at least 1 here, so the modulo never divides by zero.
    EScr::LuaPushInt(L, static_cast<int32_t>((seed >> 16) % static_cast<uint32_t>(n)));
    return 1;
}

int DebugOutputRegionArray(EScr::CLuaState* /*L*/) {
    CGLEGameLogic* world = CGLEGameLogic::GetCurrent();
    if (!world)
        return 0;
    CLogicFPMode fpMode;
    world->GetRegionArray()->DebugOutput();
    // The effect manager may be absent; the region lists are logged all the same.
    if (CGLEEffectManager* effects = GetEffectManager())
        effects->GetBlockLists().DebugOutput();
    return 0;
}

int DebugOutputRegionIteration(EScr::CLuaState* L) {
    if (!CGLEGameLogic::GetCurrent())
        return 0;
    CLogicFPMode fpMode;
    CRegionEntityIterator it(EScr::LuaGetInt(L, 1), EScr::LuaGetInt(L, 2),
                             static_cast<uint32_t>(EScr::LuaGetInt(L, 3)));
    while (it.Next()) {
    }
    return 0;
}

EScr::CLuaFunctionEntry s_records[] = {
    {LogicQueryList(), "Logic", "GetTime", &GetTime, "Seconds of game time."},
    {LogicQueryList(), "Logic", "GetTimeMs", &GetTimeMs, "Milliseconds of game time."},
    {LogicQueryList(), "Logic", "GetCurrentTurn", &GetCurrentTurn, "The number of logic turns run."},
    {LogicQueryList(), "Logic", "DEBUG_OutputRegionArray", &DebugOutputRegionArray,
     "Logs the region lists and effect blocks."},
    {LogicQueryList(), "Logic", "DEBUG_OutputRegionIteration", &DebugOutputRegionIteration,
     "Walks one region (column, row, access-category mask)."},
    {LogicCommandList(), "Logic", "GetRandom", &GetRandom, "A random integer 0..n-1 (a draw); 0 for n < 1."},
};

}  // namespace

}  // namespace EGL
