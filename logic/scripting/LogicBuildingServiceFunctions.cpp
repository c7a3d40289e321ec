/*
 * Answers script questions about a building's workers, residents, eaters, defenders, overtime,
 * alarm and offers, and passes on a few orders. Apart from the alarm recharge, which goes by
 * player, the functions take an entity id first. They then read the building itself, its
 * attachment links, or an event that is dispatched to the entity and brings the answer back.
 * Shared helpers handle attachment questions and offers, so the mercenary and technology functions
 * differ only in their types. A missing entity gives 0 or false in some functions and no result in
 * others.
 */
#include "core/IDManager.h"
#include "logic/engine/Entity.h"
#include "logic/entities/Building.h"
#include "logic/entities/BuildingProps.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/OfferEvents.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/CommandEvents.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/GameEvents.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/interfaces/events/AttachmentEventIds.h"
#include "logic/interfaces/events/BuildingEventIds.h"
#include "logic/interfaces/events/CommandIds.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/KindQueryIds.h"
#include "logic/interfaces/events/ResourceEventIds.h"
#include "logic/scripting/LogicArgs.h"
#include "logic/scripting/LogicFunctionLists.h"
#include "logic/scripting/LogicScriptArgs.h"
#include "script/LuaValues.h"

// The "Logic" functions of a building's workers, residents and eaters,
// overtime and alarm, defenders, barracks and trade buildings.
namespace GGL {

namespace {

using namespace LogicArgs;

// Keys of the attachment links. Listing or asking by one of them concerns only the entities linked
// in that role, so farm, residence and workplace links of workers are kept apart.
constexpr uint32_t AttachmentWorkerFarm = 21;
constexpr uint32_t AttachmentWorkerResidence = 22;
constexpr uint32_t AttachmentWorkerWorkplace = 23;
constexpr uint32_t AttachmentTopEntityFoundation = 46;
constexpr uint32_t AttachmentDefenderBuilding = 48;
constexpr int AlarmTaskState = 19;

// The entities attached to a building under the type; the count 0 alone otherwise.
int PushAttachedToBuilding(EScr::CLuaState* L, uint32_t type) {
    // An id that is no building gives the same empty list as a building with nobody attached.
    CBuilding* building = Building(L, 1);
    return PushIDList(L, building ? AttachedEntities(*building, type) : std::vector<uint32_t>{});
}

int PushBuildingAttachmentQuery(EScr::CLuaState* L, uint32_t eventId, uint32_t type) {
    CBuilding* building = Building(L, 1);
    return PushNumber(L, building ? AskAttachmentInt(*building, eventId, type) : 0);
}

// Takes the entity as it is, so one that is no building can answer too;
// PushBuildingAttachmentQuery gives 0 for such an id without asking.
int PushEntityAttachmentQuery(EScr::CLuaState* L, uint32_t eventId, uint32_t type) {
    EGL::CGLEEntity* entity = ArgEntity(L, 1);
    return PushNumber(L, entity ? AskAttachmentInt(*entity, eventId, type) : 0);
}

// Limit minus free places of a type.
int32_t UsedPlaces(EGL::CGLEEntity& entity, uint32_t type) {
    // A limit of 10 with 4 places free gives 6. Two separate questions are asked, and if neither
    // is answered the result is 0.
    return AskAttachmentInt(entity, AttachmentEvents::GetLimit, type) -
           AskAttachmentInt(entity, AttachmentEvents::GetFreePlaces, type);
}

// Remaining over total in whole per cent; 0 for a total that is not above 0.
int32_t Percent(int32_t remaining, int32_t total) {
    if (total <= 0)
        return 0;
    // The division is done in float because whole numbers would give 0 for a remaining time below
    // the total. 30 of 120 gives 25, and 1 of 3 gives 33 since the fraction is cut off.
    const float percent = static_cast<float>(remaining) / static_cast<float>(total) * 100.0f;
    return EScr::LuaNumberToInt(static_cast<double>(percent));
}

// The 0-based index of a script's offer number (from 1). Wraps as the GUI's
// command does: the lowest number gives the highest index, which no building has.
int32_t OfferIndexArg(EScr::CLuaState* L, int index) {
    // Number 1 gives index 0, and 0 gives -1. The subtraction is unsigned because taking 1 from
    // the lowest signed number would be undefined.
    return static_cast<int32_t>(static_cast<uint32_t>(EScr::LuaGetInt(L, index)) - 1u);
}

// Sends an offer query with the 0-based index of a script's offer number
// (from 1), fills the table with its price and answers its kind and amount.
template <class Query, class Offer, uint32_t Offer::*Kind>
int ReadOffer(EScr::CLuaState* L) {
    EGL::CGLEEntity* entity = ArgEntity(L, 1);
    if (!entity)
        return 0;
    Query query(OfferIndexArg(L, 2));
    // The query object carries the index in and the offer out, so price, kind and amount have to
    // be read after this call.
    entity->DispatchEvent(query);
    FillCostTable(L, 3, &query.price);
    // Kind points into the offer type and still works on the query, because the query type derives
    // from it.
    PushNumber(L, static_cast<double>(query.*Kind));
    PushNumber(L, query.amount);
    // Two results, kind before amount; the price comes back through the table in argument 3.
    return 2;
}

// Builds an offer from the script's arguments, which are kind, amount and price table in that
// order after the entity id, and dispatches it to the entity. Kind chooses the field to fill, so
// one body serves mercenaries and technologies. Without the entity the other arguments are not
// read.
template <class Offer, uint32_t Offer::*Kind>
void AddOffer(EScr::CLuaState* L) {
    EGL::CGLEEntity* entity = ArgEntity(L, 1);
    if (!entity)
        return;
    Offer offer;
    offer.*Kind = static_cast<uint32_t>(EScr::LuaGetInt(L, 2));
    offer.amount = EScr::LuaGetInt(L, 3);
    offer.price.ReadFromScript(L, 4);
    entity->DispatchEvent(offer);
}

}  // namespace

int LuaFunc_GetWorkerTypeByBuilding(EScr::CLuaState* L) {
    const CBuilding* building = Building(L, 1);
    return PushNumber(L, building ? building->GetWorkerType() : 0);
}

// Reads the maximum that goes with the building's type, while GetCurrentMaxNumWorkersInBuilding
// reads the value kept in this one building.
int LuaFunc_GetBuildingWorkPlaceLimit(EScr::CLuaState* L) {
    const CBuilding* building = Building(L, 1);
    return PushNumber(L, building ? building->GetMaxWorkersOfType() : 0);
}

int LuaFunc_GetCurrentMaxNumWorkersInBuilding(EScr::CLuaState* L) {
    const CBuilding* building = Building(L, 1);
    return PushNumber(L, building ? building->maxNumWorkers : 0);
}

int LuaFunc_SetCurrentMaxNumWorkersInBuilding(EScr::CLuaState* L) {
    if (CBuilding* building = Building(L, 1))
        building->SetCurrentMaxNumWorkers(EScr::LuaGetInt(L, 2));
    return 0;
}

// Counts the workplace links themselves, whereas sleep and farm usage is worked out as limit minus
// free places.
int LuaFunc_GetBuildingWorkPlaceUsage(EScr::CLuaState* L) {
    CBuilding* building = Building(L, 1);
    return PushNumber(
        L, building ? static_cast<double>(AttachedEntities(*building, AttachmentWorkerWorkplace).size()) : 0.0);
}

int LuaFunc_GetAttachedWorkersToBuilding(EScr::CLuaState* L) {
    return PushAttachedToBuilding(L, AttachmentWorkerWorkplace);
}

int LuaFunc_GetAttachedResidentsToBuilding(EScr::CLuaState* L) {
    return PushAttachedToBuilding(L, AttachmentWorkerResidence);
}

int LuaFunc_GetAttachedEaterToBuilding(EScr::CLuaState* L) {
    return PushAttachedToBuilding(L, AttachmentWorkerFarm);
}

int LuaFunc_GetBuildingSleepPlaceLimit(EScr::CLuaState* L) {
    return PushBuildingAttachmentQuery(L, AttachmentEvents::GetLimit, AttachmentWorkerResidence);
}

int LuaFunc_GetBuildingSleepPlaceUsage(EScr::CLuaState* L) {
    CBuilding* building = Building(L, 1);
    return PushNumber(L, building ? UsedPlaces(*building, AttachmentWorkerResidence) : 0);
}

int LuaFunc_GetBuildingFarmPlaceLimit(EScr::CLuaState* L) {
    return PushBuildingAttachmentQuery(L, AttachmentEvents::GetLimit, AttachmentWorkerFarm);
}

// Eaters count only while the farm has workers.
int LuaFunc_GetBuildingFarmPlaceUsage(EScr::CLuaState* L) {
    CBuilding* building = Building(L, 1);
    // With a limit of 8, 3 places free and one worker linked the answer is 5; without a worker
    // link it is 0, whatever eaters are still linked.
    if (!building || AttachedEntities(*building, AttachmentWorkerWorkplace).empty())
        return PushNumber(L, 0);
    return PushNumber(L, UsedPlaces(*building, AttachmentWorkerFarm));
}

// Asks the same question as GetBuildingFarmPlaceLimit, but of an entity of whatever kind.
int LuaFunc_GetMaxNumberOfEaters(EScr::CLuaState* L) {
    return PushEntityAttachmentQuery(L, AttachmentEvents::GetLimit, AttachmentWorkerFarm);
}

int LuaFunc_GetMaxNumberOfResidents(EScr::CLuaState* L) {
    return PushEntityAttachmentQuery(L, AttachmentEvents::GetLimit, AttachmentWorkerResidence);
}

int LuaFunc_IsOvertimeActiveAtBuilding(EScr::CLuaState* L) {
    const CBuilding* building = Building(L, 1);
    return PushNumber(L, building && building->isOvertimeActive ? 1 : 0);
}

int LuaFunc_GetOvertimeRechargeTimeAtBuilding(EScr::CLuaState* L) {
    const CBuilding* building = Building(L, 1);
    const CLogicProperties* rules = GetLogicProperties();
    // 100 is the answer when nothing can be worked out, the same value as for a recharge that has
    // its whole time left.
    if (!building || !rules)
        return PushNumber(L, 100);
    return PushNumber(L, Percent(building->GetOvertimeRechargeTime(), rules->overtimeRechargeTimeInMs));
}

int LuaFunc_IsAlarmModeActive(EScr::CLuaState* L) {
    const EGL::CGLEEntity* entity = ArgEntity(L, 1);
    return PushBool(L, entity && entity->GetTaskState() == AlarmTaskState);
}

int LuaFunc_GetAlarmRechargeTimeInPercent(EScr::CLuaState* L) {
    // The argument is a player number here, since the alarm recharge time is kept per player; that
    // of overtime is read from the building.
    const CPlayerStatus* player = ArgPlayer(L, 1);
    const CLogicProperties* rules = GetLogicProperties();
    if (!player || !rules)
        return PushNumber(L, 100);
    return PushNumber(L, Percent(player->alarmRechargeTime, rules->alarmRechargeTime));
}

int LuaFunc_GetMotivationEffect(EScr::CLuaState* L) {
    EGL::CGLEEntity* entity = ArgEntity(L, 1);
    // No entity means no result, so a script can tell this case from an effect of 0.
    return entity ? PushNumber(L, static_cast<double>(AskFloat(entity, BuildingEvents::MotivationEffect))) : 0;
}

int LuaFunc_SetBuildingSubAnim(EScr::CLuaState* L) {
    CBuilding* building = Building(L, 1);
    if (!building)
        return 0;
    const QN::IIDManager* animations = EGL::GetIDTable(EGL::EIDTable::Animations);
    // The script names the animation in argument 3; without the id table 0 is sent. Argument 2
    // goes into the event after the animation, the reverse of the script's order.
    const uint32_t animation = animations ? animations->GetIDByName(EScr::LuaGetString(L, 3)) : 0;
    EGL::CEventSubAnim event(EGL::EventId::SubAnim, animation, static_cast<uint32_t>(EScr::LuaGetInt(L, 2)), false,
                             false);
    building->DispatchEvent(event);
    return 0;
}

int LuaFunc_GetResourceAmountBelowMine(EScr::CLuaState* L) {
    EGL::CGLEEntity* entity = ArgEntity(L, 1);
    return PushNumber(L, entity ? AskInt(entity, ResourceEvents::MineAmount) : 0);
}

int LuaFunc_GetFoundationTop(EScr::CLuaState* L) {
    EGL::CGLEEntity* foundation = ArgEntity(L, 1);
    const std::vector<uint32_t> tops =
        foundation ? AttachedEntities(*foundation, AttachmentTopEntityFoundation) : std::vector<uint32_t>{};
    // Only the first link counts. Calling front on an empty vector is undefined, so a foundation
    // with nothing on it is caught first and answers 0.
    EScr::LuaPushInt(L, static_cast<int32_t>(tops.empty() ? 0 : tops.front()));
    return 1;
}

int LuaFunc_IsDefendableBuilding(EScr::CLuaState* L) {
    EGL::CGLEEntity* entity = ArgEntity(L, 1);
    return entity ? PushBool(L, AskBool(entity, KindQueries::IsDefendable)) : 0;
}

int LuaFunc_GetMaxDefenders(EScr::CLuaState* L) {
    EGL::CGLEEntity* entity = ArgEntity(L, 1);
    return entity ? PushNumber(L, AskAttachmentInt(*entity, AttachmentEvents::GetLimit, AttachmentDefenderBuilding))
                  : 0;
}

int LuaFunc_GetDefendersSlotsAvailable(EScr::CLuaState* L) {
    EGL::CGLEEntity* entity = ArgEntity(L, 1);
    return entity
               ? PushNumber(L, AskAttachmentInt(*entity, AttachmentEvents::GetFreePlaces, AttachmentDefenderBuilding))
               : 0;
}

int LuaFunc_GetBuildingDamageClass(EScr::CLuaState* L) {
    const CBuilding* building = Building(L, 1);
    const CGLBuildingProps* props = building ? building->GetProps() : nullptr;
    // Testing props first makes the read in the next line valid, as barracks can be true only with
    // props. A building outside the barracks category answers 0.
    const bool barracks = props && props->IsInCategory(CategoryBarracks);
    return PushNumber(L, barracks ? props->militaryInfo.damageClass : 0);
}

int LuaFunc_IsAutoFillActive(EScr::CLuaState* L) {
    EGL::CGLEEntity* entity = ArgEntity(L, 1);
    return PushNumber(L, entity && AskBool(entity, BuildingEvents::AutoFillActive) ? 1 : 0);
}

int LuaFunc_BarracksBuyLeader(EScr::CLuaState* L) {
    const CBuilding* building = Building(L, 1);
    CGLGameLogic* logic = GetGameLogic();
    // Building also finds construction sites, so they are turned away here before a command is
    // made.
    if (!building || building->IsConstructionSite() || !logic)
        return 0;
    CNetEventEntityIDAndUpgradeCategory command(Commands::BuyLeader);
    command.entityId = building->GetID();
    command.upgradeCategory = static_cast<uint32_t>(EScr::LuaGetInt(L, 2));
    // Posting only hands the order over; the script gets no answer whether a leader was bought.
    logic->PostTrustedCommand(command);
    return 0;
}

int LuaFunc_IsMerchantOpened(EScr::CLuaState* L) {
    EGL::CGLEEntity* entity = ArgEntity(L, 1);
    if (!entity)
        return PushBool(L, false);
    // The question carries a player, so the answer can differ from one player to another for the
    // same merchant.
    EGL::CEventPlayerGetBool query(BuildingEvents::MerchantOpenFor, static_cast<uint32_t>(EScr::LuaGetInt(L, 2)));
    entity->DispatchEvent(query);
    return PushBool(L, query.GetValue());
}

int LuaFunc_GetNumerOfMerchantOffers(EScr::CLuaState* L) {
    EGL::CGLEEntity* entity = ArgEntity(L, 1);
    return PushNumber(L, entity ? AskInt(entity, BuildingEvents::MerchantOfferCount) : 0);
}

int LuaFunc_BuyMerchantOffer(EScr::CLuaState* L) {
    if (EGL::CGLEEntity* entity = ArgEntity(L, 1)) {
        const uint32_t player = static_cast<uint32_t>(EScr::LuaGetInt(L, 2));
        // Scripts count offers from 1, as in GetMercenaryOffer, so offer 1 is sent as index 0.
        CEventPlayerIDInteger buy(BuildingEvents::BuyOffer, player, OfferIndexArg(L, 3));
        entity->DispatchEvent(buy);
    }
    return 0;
}

int LuaFunc_IsMercenaryBuilding(EScr::CLuaState* L) {
    EGL::CGLEEntity* entity = ArgEntity(L, 1);
    return PushBool(L, entity && AskBool(entity, BuildingEvents::IsMercenary));
}

int LuaFunc_AddMercenaryOffer(EScr::CLuaState* L) {
    AddOffer<CEventMercenaryOffer, &CEventMercenaryOffer::leaderType>(L);
    return 0;
}

int LuaFunc_GetMercenaryOffer(EScr::CLuaState* L) {
    return ReadOffer<CEventGetMercenaryOffer, CEventMercenaryOffer, &CEventMercenaryOffer::leaderType>(L);
}

int LuaFunc_IsTechTraderBuilding(EScr::CLuaState* L) {
    EGL::CGLEEntity* entity = ArgEntity(L, 1);
    return PushBool(L, entity && AskBool(entity, BuildingEvents::IsTechTrader));
}

int LuaFunc_AddTechOffer(EScr::CLuaState* L) {
    AddOffer<CEventTechOffer, &CEventTechOffer::technologyType>(L);
    return 0;
}

int LuaFunc_GetTechOffer(EScr::CLuaState* L) {
    return ReadOffer<CEventGetTechOffer, CEventTechOffer, &CEventTechOffer::technologyType>(L);
}

int LuaFunc_GetTechnologyResearchedAtBuilding(EScr::CLuaState* L) {
    const CBuilding* building = Building(L, 1);
    return PushNumber(L, building ? building->GetTechnologyInResearch() : 0);
}

namespace {

// The QN_LOGIC_QUERY_AS entry gives GetBuildingWorkPlaceLimit a second script name, so
// GetMaxNumWorkersInBuilding has no body of its own and a change to that function shows under both
// names.
EScr::CLuaFunctionEntry s_buildingServiceRecords[] = {
    QN_LOGIC_QUERY(GetWorkerTypeByBuilding),
    QN_LOGIC_QUERY(GetBuildingWorkPlaceLimit),
    QN_LOGIC_QUERY_AS(GetMaxNumWorkersInBuilding, GetBuildingWorkPlaceLimit),
    QN_LOGIC_QUERY(GetCurrentMaxNumWorkersInBuilding),
    QN_LOGIC_COMMAND(SetCurrentMaxNumWorkersInBuilding),
    QN_LOGIC_QUERY(GetBuildingWorkPlaceUsage),
    QN_LOGIC_QUERY(GetAttachedWorkersToBuilding),
    QN_LOGIC_QUERY(GetAttachedResidentsToBuilding),
    QN_LOGIC_QUERY(GetAttachedEaterToBuilding),
    QN_LOGIC_QUERY(GetBuildingSleepPlaceLimit),
    QN_LOGIC_QUERY(GetBuildingSleepPlaceUsage),
    QN_LOGIC_QUERY(GetBuildingFarmPlaceLimit),
    QN_LOGIC_QUERY(GetBuildingFarmPlaceUsage),
    QN_LOGIC_QUERY(GetMaxNumberOfEaters),
    QN_LOGIC_QUERY(GetMaxNumberOfResidents),
    QN_LOGIC_QUERY(IsOvertimeActiveAtBuilding),
    QN_LOGIC_QUERY(GetOvertimeRechargeTimeAtBuilding),
    QN_LOGIC_QUERY(IsAlarmModeActive),
    QN_LOGIC_QUERY(GetAlarmRechargeTimeInPercent),
    QN_LOGIC_QUERY(GetMotivationEffect),
    QN_LOGIC_COMMAND(SetBuildingSubAnim),
    QN_LOGIC_QUERY(GetResourceAmountBelowMine),
    QN_LOGIC_QUERY(GetFoundationTop),
    QN_LOGIC_QUERY(IsDefendableBuilding),
    QN_LOGIC_QUERY(GetMaxDefenders),
    QN_LOGIC_QUERY(GetDefendersSlotsAvailable),
    QN_LOGIC_QUERY(GetBuildingDamageClass),
    QN_LOGIC_QUERY(IsAutoFillActive),
    QN_LOGIC_COMMAND(BarracksBuyLeader),
    QN_LOGIC_QUERY(IsMerchantOpened),
    QN_LOGIC_QUERY(GetNumerOfMerchantOffers),
    QN_LOGIC_QUERY(BuyMerchantOffer),
    QN_LOGIC_QUERY(IsMercenaryBuilding),
    QN_LOGIC_QUERY(AddMercenaryOffer),
    QN_LOGIC_QUERY(GetMercenaryOffer),
    QN_LOGIC_QUERY(IsTechTraderBuilding),
    QN_LOGIC_QUERY(AddTechOffer),
    QN_LOGIC_QUERY(GetTechOffer),
    QN_LOGIC_QUERY(GetTechnologyResearchedAtBuilding),
};

}  // namespace

}  // namespace GGL
