/*
 * Turns script arguments and player records into the objects the "Logic" functions work on, and
 * wraps questions to entities. A question is an event object: it is dispatched to the entity, and
 * the answer is then read out of it. The manager lookups pass a missing player on as null, so
 * callers need to test only the final result.
 */
#include "logic/scripting/LogicArgs.h"

#include "logic/engine/Entity.h"
#include "logic/entities/Building.h"
#include "logic/game/AttachmentEvents.h"
#include "logic/game/PlayerStatus.h"
#include "logic/game/TradeManager.h"
#include "logic/game/UpgradeManager.h"
#include "logic/interfaces/events/KindQueryIds.h"
#include "logic/scripting/LogicScriptArgs.h"
#include "script/LuaValues.h"

namespace GGL::LogicArgs {

CBuilding* Building(EScr::CLuaState* L, int index) {
    return CBuilding::FromEntity(ArgEntity(L, index));
}

CUpgradeManager* UnitUpgrades(CPlayerStatus* status) {
    return status ? QN::CastByClassId<CDorvainUpgradeManager>(status->dorvainUpgradeManager) : nullptr;
}

CUpgradeManager* BuildingUpgrades(CPlayerStatus* status) {
    return status ? QN::CastByClassId<CBuildingUpgradeManager>(status->buildingUpgradeManager) : nullptr;
}

CTradeManager* Trade(CPlayerStatus* status) {
    return status ? status->GetTradeManager() : nullptr;
}

// 0.25 s gives 2.5 and so 2 turns; -0.25 s gives -2.
int32_t SecondsToTurns(float seconds) {
    const float turns = seconds / 0.1f;
    return EScr::LuaNumberToInt(static_cast<double>(turns));
}

// The ids are copied out, so the result stays usable when links change later; without a link of
// the type it is empty.
std::vector<uint32_t> AttachedEntities(EGL::CGLEEntity& entity, uint32_t type) {
    std::vector<uint32_t> ids;
    const EGL::CAttachmentMap& links = entity.GetAttachable().LinksFromEntities();
    const auto [first, last] = links.equal_range(type);
    for (auto it = first; it != last; ++it)
        ids.push_back(it->second.id);
    return ids;
}

bool IsLeader(EGL::CGLEEntity& entity) {
    return AskBool(&entity, KindQueries::IsLeader);
}

bool IsSoldier(EGL::CGLEEntity& entity) {
    return AskBool(&entity, KindQueries::IsSoldier);
}

int32_t AskAttachmentInt(EGL::CGLEEntity& entity, uint32_t eventId, uint32_t attachmentType) {
    CEventAttachmentTypeGetInteger query(eventId, attachmentType);
    entity.DispatchEvent(query);
    return query.answer;
}

}  // namespace GGL::LogicArgs
