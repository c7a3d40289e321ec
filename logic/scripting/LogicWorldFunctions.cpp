/*
 * Gives scripts control of the weather, its rain, snow and lightning, single effects and the
 * fading of entities. Weather state and timing go through the weather handler, while the visible
 * precipitation and lightning go through the weather effect service, so starting rain here doesn't
 * touch the handler's state. Handler times are converted between seconds and turns at this border.
 * Queries fall back to a fixed value when the game logic or handler is absent, and commands then
 * do nothing.
 */
#include "core/IDManager.h"
#include "logic/engine/Effect.h"
#include "logic/engine/EffectStore.h"
#include "logic/engine/Entity.h"
#include "logic/engine/GameLogic.h"
#include "logic/game/AlphaBlendingEvent.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/WeatherHandler.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/scripting/LogicArgs.h"
#include "logic/scripting/LogicFunctionLists.h"
#include "logic/scripting/LogicScriptArgs.h"
#include "logic/scripting/WeatherEffectService.h"
#include "script/LuaValues.h"

#include <algorithm>

// The "Logic" functions of the weather, its effects, effects in general and
// an entity's fading. Script times are seconds, the handler's are turns.
namespace GGL {

namespace {

using namespace LogicArgs;

// Null both without a game logic and without a handler, so callers need a single test.
CWeatherHandler* Weather() {
    CGLGameLogic* logic = GetGameLogic();
    return logic ? logic->GetWeatherHandler() : nullptr;
}

// A duration argument in turns; a negative time is none (the handler's turns are unsigned).
uint32_t TurnsArg(EScr::CLuaState* L, int index) {
    // The clamp has to happen while the value is signed. At 0.1 seconds a turn, -3 seconds is -30
    // turns, which the cast alone would turn into 4294967266.
    return static_cast<uint32_t>(std::max(SecondsToTurns(ArgFloat(L, index)), 0));
}

void StartWeatherEffectNamed(const char* effectName) {
    // The name is resolved on each call; without an effect table the service is given the type 0.
    const QN::IIDManager* effects = EGL::GetIDTable(EGL::EIDTable::EffectTypes);
    GetWeatherEffectService().StartGlobalWeatherEffect(effects ? effects->GetIDByName(effectName) : 0);
}

}  // namespace

int LuaFunc_GetWeatherState(EScr::CLuaState* L) {
    const CWeatherHandler* weather = Weather();
    return PushInt(L, weather ? weather->GetCurrentWeatherState() : 0);
}

int LuaFunc_GetNextWeatherState(EScr::CLuaState* L) {
    const CWeatherHandler* weather = Weather();
    return PushInt(L, weather ? weather->GetNextWeatherState() : 0);
}

int LuaFunc_GetTimeToNextWeatherPeriod(EScr::CLuaState* L) {
    const CWeatherHandler* weather = Weather();
    // 45 turns give 4.5 seconds. Without a handler the answer is -0.1, what -1 turns would give,
    // so it differs from a change due now at 0.
    return PushNumber(L, weather ? weather->GetTurnsToNextChange() * 0.1 : -0.1);
}

int LuaFunc_AddWeatherElement(EScr::CLuaState* L) {
    if (CWeatherHandler* weather = Weather())
        weather->AddElement(ArgInt(L, 1), TurnsArg(L, 2), ArgFlag(L, 3), TurnsArg(L, 5), ArgInt(L, 4), TurnsArg(L, 6));
    return 0;
}

int LuaFunc_SetWeatherOffset(EScr::CLuaState* L) {
    if (CWeatherHandler* weather = Weather())
        weather->SetPeriodTurn(SecondsToTurns(ArgFloat(L, 1)));
    return 0;
}

int LuaFunc_SetupGfxSet(EScr::CLuaState* /*L*/) {
    return 0;
}

int LuaFunc_GetEnergyRequiredForWeatherChange(EScr::CLuaState* L) {
    const CLogicProperties* rules = GetLogicProperties();
    return PushInt(L, rules ? EScr::LuaNumberToInt(rules->energyRequiredForWeatherChange) : 0);
}

int LuaFunc_IsWeatherChangeActive(EScr::CLuaState* L) {
    const CWeatherHandler* weather = Weather();
    // Pushes a Lua boolean, not the numbers 0 and 1, so a script comparing it with 1 would never
    // match.
    return PushBool(L, weather && weather->IsBlendPending());
}

// Seconds as given, not turns; player 0 sets every present player.
int LuaFunc_SetDurationOfWeatherChange(EScr::CLuaState* L) {
    const int32_t player = ArgInt(L, 1);
    const float seconds = ArgFloat(L, 2);
    // A nonzero number outside the player range or of an absent player resolves to null and
    // changes nothing; only 0 reaches the loop.
    if (player != 0) {
        if (CPlayerStatus* status = GetPresentPlayer(player))
            status->SetDurationOfWeatherChange(seconds);
        return 0;
    }
    for (int each = 1; each <= CPlayerManager::MaxPlayer; ++each)
        if (CPlayerStatus* status = GetPresentPlayer(each))
            status->SetDurationOfWeatherChange(seconds);
    return 0;
}

int LuaFunc_StartRain(EScr::CLuaState* /*L*/) {
    StartWeatherEffectNamed("FXRain");
    return 0;
}

int LuaFunc_StartSnow(EScr::CLuaState* /*L*/) {
    StartWeatherEffectNamed("FXSnow");
    return 0;
}

int LuaFunc_StopPrecipitation(EScr::CLuaState* /*L*/) {
    GetWeatherEffectService().StopGlobalWeatherEffect();
    return 0;
}

int LuaFunc_Lightning(EScr::CLuaState* L) {
    // Arguments 1 and 2 are the position of the strike.
    GetWeatherEffectService().StartLightning({ArgFloat(L, 1), ArgFloat(L, 2)});
    return 0;
}

int LuaFunc_CreateEffect(EScr::CLuaState* L) {
    EGL::CGLEGameLogic* world = GetEngineLogic();
    if (!world)
        return PushID(L, 0);
    EGL::CFlyingEffectCreator creator;
    creator.effectType = ArgID(L, 1);
    creator.position = {ArgFloat(L, 2), ArgFloat(L, 3)};
    creator.playerId = ArgInt(L, 4);
    // Start and target both copy the position, which must be set before them, so the effect begins
    // and ends at the same point.
    creator.startPosition = creator.position;
    creator.targetPosition = creator.position;
    return PushID(L, world->CreateEffect(creator));
}

int LuaFunc_DestroyEffect(EScr::CLuaState* L) {
    const uint32_t id = ArgID(L, 1);
    EGL::CGLEEffectManager* effects = EGL::GetEffectManager();
    // The effect leaves the store in its destructor.
    if (EGL::CEffect* effect = effects && id != 0 ? effects->Get(id) : nullptr)
        delete effect;
    return 0;
}

int LuaFunc_StartAlphaBlending(EScr::CLuaState* L) {
    if (EGL::CGLEEntity* entity = ArgEntity(L, 1)) {
        // Scales a fraction to the event's integer range: 0.5 becomes 127 and 1 becomes 254.
        // Argument 3 is passed on as given, without conversion to turns.
        const float alpha = ArgFloat(L, 2) * 254.0f;
        CEventStartAlphaBlending event(EScr::LuaNumberToInt(static_cast<double>(alpha)), ArgFloat(L, 3));
        entity->DispatchEvent(event);
    }
    return 0;
}

namespace {

EScr::CLuaFunctionEntry s_worldRecords[] = {
    QN_LOGIC_QUERY(GetWeatherState),
    QN_LOGIC_QUERY(GetNextWeatherState),
    QN_LOGIC_QUERY(GetTimeToNextWeatherPeriod),
    QN_LOGIC_COMMAND(AddWeatherElement),
    QN_LOGIC_COMMAND(SetWeatherOffset),
    QN_LOGIC_COMMAND(SetupGfxSet),
    QN_LOGIC_QUERY(GetEnergyRequiredForWeatherChange),
    QN_LOGIC_QUERY(IsWeatherChangeActive),
    QN_LOGIC_COMMAND(SetDurationOfWeatherChange),
    QN_LOGIC_COMMAND(StartRain),
    QN_LOGIC_COMMAND(StartSnow),
    QN_LOGIC_COMMAND(StopPrecipitation),
    QN_LOGIC_COMMAND(Lightning),
    QN_LOGIC_COMMAND(CreateEffect),
    QN_LOGIC_COMMAND(DestroyEffect),
    QN_LOGIC_COMMAND(StartAlphaBlending),
};

}  // namespace

}  // namespace GGL
