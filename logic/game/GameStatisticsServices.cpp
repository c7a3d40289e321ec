#include "logic/game/GameStatisticsServices.h"

#include "core/Log.h"
#include "logic/engine/CategoryTable.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/PlayerEntityIterator.h"

namespace GGL {

namespace {

void LogOnce(bool& logged, const char* what) {
    if (logged)
        return;
    logged = true;
    QN::Log("Statistics: %s is not there yet.\n", what);
}

CGameStatisticsServices s_gameServices;
IGameStatisticsServices* s_services = &s_gameServices;

}  // namespace

uint32_t CGameStatisticsServices::GetCurrentTurn() {
    const EGL::CGLEGameLogic* engine = EGL::CGLEGameLogic::GetCurrent();
    return engine ? engine->GetCurrentTurn() : 0;
}

uint32_t CGameStatisticsServices::CountEntities(int player, uint32_t category) {
    const std::vector<uint32_t>& types = EGL::GetCategoryEntityTypes(category);
    if (types.empty())
        return 0;
    uint32_t count = 0;
    EGL::CPlayerEntityIterator it(player, types);
    while (it.Next())
        ++count;
    return count;
}

float CGameStatisticsServices::GetAverageMotivation(int) {
    static bool logged = false;
    LogOnce(logged, "the players' motivation");
    return 0.0f;
}

float CGameStatisticsServices::GetResourceAmount(int, int32_t) {
    static bool logged = false;
    LogOnce(logged, "the players' goods");
    return 0.0f;
}

IGameStatisticsServices& GetGameStatisticsServices() {
    return *s_services;
}

void SetGameStatisticsServices(IGameStatisticsServices* services) {
    s_services = services ? services : &s_gameServices;
}

}  // namespace GGL
