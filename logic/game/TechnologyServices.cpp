/*
 * Answers what the research states ask by looking up the running game logic, the engine or the
 * player's status anew on each call, so no pointer to them is kept here. When one of these is not
 * there, the methods fall back to null, zero, a default turn length or doing nothing. Callers
 * reach the methods through GetTechnologyServices, whose target can be exchanged.
 */
#include "logic/game/TechnologyServices.h"

#include "core/Object.h"
#include "logic/engine/Entity.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/PlayerEntityIterator.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/game/TechnologyTables.h"
#include "logic/game/UpgradeManager.h"
#include "logic/interfaces/GameLogicAccessors.h"

namespace GGL {

namespace {

CPlayerStatus* Player(int player) {
    CGLGameLogic* logic = GetGameLogic();
    return logic ? logic->GetPlayerManager().GetPlayer(player) : nullptr;
}

CGameTechnologyServices s_gameServices;
// Never null: it starts at the game's services, and SetTechnologyServices puts them back for null.
// GetTechnologyServices can therefore dereference it unchecked.
ITechnologyServices* s_services = &s_gameServices;

}  // namespace

const STechnology* CGameTechnologyServices::GetTechnology(uint32_t technology) {
    const CGLGameLogic* logic = GetGameLogic();
    const CTechnologyTable* table = logic ? logic->GetTechnologies() : nullptr;
    return table ? table->Get(technology) : nullptr;
}

uint32_t CGameTechnologyServices::GetTechnologyCount() {
    const CGLGameLogic* logic = GetGameLogic();
    const CTechnologyTable* table = logic ? logic->GetTechnologies() : nullptr;
    return table ? table->GetCount() : 0;
}

CResourceRecord* CGameTechnologyServices::GetResources(int player) {
    CPlayerStatus* status = Player(player);
    // Points into the player's status, so paying or refunding through it changes the player's
    // goods directly.
    return status ? &status->resources : nullptr;
}

uint32_t CGameTechnologyServices::GetCurrentTurn() {
    const EGL::CGLEGameLogic* engine = EGL::CGLEGameLogic::GetCurrent();
    return engine ? engine->GetCurrentTurn() : 0;
}

int32_t CGameTechnologyServices::GetTurnMilliseconds() {
    EGL::CGLEGameLogic* engine = EGL::CGLEGameLogic::GetCurrent();
    // Without an engine a turn counts as 100 ms.
    return engine ? static_cast<int32_t>(engine->GetGameTime().turnLength) : 100;
}

int32_t CGameTechnologyServices::CountReadyEntities(int player, const std::vector<uint32_t>& types,
                                                    int32_t enough) {
    if (types.empty() || enough <= 0)
        return 0;
    int32_t count = 0;
    EGL::CPlayerEntityIterator it(player, types);
    // The count is tested first, so the walk ends at the entity that reaches `enough`: with 5
    // complete ones and `enough` 3 the answer is 3.
    while (count < enough && it.Next()) {
        if (it.Current()->IsComplete())
            ++count;
    }
    return count;
}

void CGameTechnologyServices::GetUpgradeCategoryTypes(int player, uint32_t category, std::vector<uint32_t>& types) {
    // Cleared before the lookup, because callers reuse the vector; without a player or manager it
    // must not keep the types of an earlier category.
    types.clear();
    CPlayerStatus* status = Player(player);
    if (const auto* upgrades = status ? QN::CastByClassId<CBuildingUpgradeManager>(status->buildingUpgradeManager) : nullptr)
        upgrades->GetTypesInCategory(category, types);
}

void CGameTechnologyServices::AddResearchedTechnology(int player, uint32_t technology) {
    if (CPlayerStatus* status = Player(player))
        status->AddResearchedTechnology(technology);
}

ITechnologyServices& GetTechnologyServices() {
    return *s_services;
}

void SetTechnologyServices(ITechnologyServices* services) {
    s_services = services ? services : &s_gameServices;
}

}  // namespace GGL
