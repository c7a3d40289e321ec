#include "logic/game/GameStatisticsServices.h"

#include "logic/engine/CategoryTable.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/PlayerEntityIterator.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/PlayerManager.h"
#include "logic/interfaces/GameLogicAccessors.h"

namespace GGL {

namespace {

const CPlayerStatus* Player(int player) {
    CGLGameLogic* logic = GetGameLogic();
    return logic ? logic->GetPlayerManager().GetPlayer(player) : nullptr;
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

float CGameStatisticsServices::GetAverageMotivation(int player) {
    const CPlayerStatus* status = Player(player);
    return status ? status->GetAverageMotivation(0) : 0.0f;
}

float CGameStatisticsServices::GetResourceAmount(int player, int32_t good) {
    const CPlayerStatus* status = Player(player);
    return status ? status->resources.GetAmount(good, true) : 0.0f;
}

IGameStatisticsServices& GetGameStatisticsServices() {
    return *s_services;
}

void SetGameStatisticsServices(IGameStatisticsServices* services) {
    s_services = services ? services : &s_gameServices;
}

}  // namespace GGL
