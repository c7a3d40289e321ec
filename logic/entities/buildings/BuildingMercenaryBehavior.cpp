/*
 * Sells troops from a merchant's building: offers come in, are read and are bought through events
 * sent to the entity. The base class keeps the offer list, decides for whom the merchant is open
 * and runs the trader; this class adds the leader type and what a purchase does. OnBuy has the
 * base check the player and the index, tests the price, lets CreateTroop make the leader and its
 * soldiers, and only then pays and uses up one piece of the offer.
 */
#include "logic/entities/buildings/BuildingMercenaryBehavior.h"

#include "core/ClassFactory.h"
#include "core/Log.h"
#include "core/TypeHandler.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/entities/Building.h"
#include "logic/game/OfferEvents.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameEvents.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/BuildingEventIds.h"

#include <algorithm>

namespace GGL {

namespace {

// No troop is larger; a leader answering more is held to this.
constexpr int MaxSoldiers = 64;

// The answer is read as soon as the dispatch returns, so a handler has to set it during the call.
int AskInt(EGL::CGLEEntity& entity, uint32_t query) {
    EGL::CEventGetValueInt ask(query);
    entity.DispatchEvent(ask);
    return ask.GetValue();
}

}  // namespace

const QN::CFieldInfo* CMercenaryOffer::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(COffer), COffer::GetFieldTable()),
        CFieldInfo::Member("LeaderType", QN_FIELD_OFFSET(CMercenaryOffer, leaderType), 4, &EGL::EntityTypeFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

void CBuildingMercenaryBehavior::AddHandlers(uint32_t id) {
    // The base handlers come along too, so this building also answers as a merchant and gets the
    // tick that moves its trader.
    CBuildingMerchantBehavior::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using Self = CBuildingMercenaryBehavior;
    entity->AddEventHandler(
        BuildingEvents::AddMercenaryOffer,
        new EGL::TEventHandler<BuildingEvents::AddMercenaryOffer, QN::CEvent, Self>(this, &Self::OnAddOffer));
    entity->AddEventHandler(
        BuildingEvents::GetMercenaryOffer,
        new EGL::TEventHandler<BuildingEvents::GetMercenaryOffer, QN::CEvent, Self>(this, &Self::OnGetOffer));
    entity->AddEventHandler(BuildingEvents::BuyOffer,
                            new EGL::TEventHandler<BuildingEvents::BuyOffer, QN::CEvent, Self>(this, &Self::OnBuy));
    entity->AddEventHandler(
        BuildingEvents::IsMercenary,
        new EGL::TEventHandler<BuildingEvents::IsMercenary, QN::CEvent, Self>(this, &Self::OnIsMercenary));
}

void CBuildingMercenaryBehavior::OnAddOffer(QN::CEvent* event) {
    const auto* add = dynamic_cast<const CEventMercenaryOffer*>(event);
    if (!add)
        return;
    auto* offer = new CMercenaryOffer;
    offer->price = add->price;
    offer->amount = static_cast<uint32_t>(add->amount);
    offer->leaderType = add->leaderType;
    // AddOffer takes the object over and deletes it when the list is full, so it must not be
    // touched afterwards.
    AddOffer(offer);
}

void CBuildingMercenaryBehavior::OnGetOffer(QN::CEvent* event) {
    auto* ask = dynamic_cast<CEventGetMercenaryOffer*>(event);
    // An index of -1 becomes 4294967295 as unsigned and lies past the end of the list, so no offer
    // is found and the event goes back unchanged.
    const auto* offer =
        ask ? QN::CastByClassId<CMercenaryOffer>(GetOffer(static_cast<uint32_t>(ask->offerIndex))) : nullptr;
    if (!offer)
        return;
    ask->price = offer->price;
    ask->amount = static_cast<int32_t>(offer->amount);
    ask->leaderType = offer->leaderType;
}

void CBuildingMercenaryBehavior::OnBuy(QN::CEvent* event) {
    const auto* buy = dynamic_cast<const CEventPlayerIDInteger*>(event);
    if (!buy)
        return;
    const auto player = static_cast<int32_t>(buy->GetPlayerID());
    // The static cast relies on GetOfferToBuy, which returns only offers whose class ID equals
    // GetOfferClassId.
    auto* offer = static_cast<CMercenaryOffer*>(GetOfferToBuy(player, buy->value));
    CPlayerStatus* status = StatusOf(player);
    if (!offer || !status || !status->HasResources(offer->price, true))
        return;
    // Paid only once the leader exists, so a failed creation costs nothing.
    const uint32_t leader = CreateTroop(player, offer->leaderType);
    if (leader == 0)
        return;
    // The offer and the status were fetched before the troop was made, so nothing set off by the
    // creation may remove either of them.
    status->resources.Pay(offer->price);
    offer->UseOne();
    QN::Log("Merchant %u: player %d bought leader %u.\n", GetEntityID(), player, leader);
}

uint32_t CBuildingMercenaryBehavior::CreateTroop(int32_t player, uint32_t leaderType) {
    CBuilding* building = CBuilding::FromEntity(GetEntity());
    EGL::CGLEGameLogic* world = building ? building->GetWorld() : nullptr;
    if (!building || !world || leaderType == 0)
        return 0;
    EGL::CGLEEntityCreator creator;
    creator.type = leaderType;
    creator.playerId = player;
    creator.position = building->GetLeavePosition();
    // The angle runs from the building's centre position to the exit; the soldiers reuse it
    // together with the position and the player.
    creator.orientation = building->GetPosition().AngleTo(creator.position);
    const uint32_t leaderId = world->CreateEntity(creator, true);
    EGL::CGLEEntity* leader = EGL::GetEntityByID(leaderId);
    if (!leader)
        return 0;
    // From here on the same creator makes soldiers. A type of 0 means that none are made and the
    // leader comes alone.
    creator.type = static_cast<uint32_t>(AskInt(*leader, BattleEvents::SoldierType));
    // A limit of 8 gives 8 soldiers, 100 is cut to 64, and 0 or a negative answer skips the loop.
    const int count = std::min(AskInt(*leader, BattleEvents::SoldierLimit), MaxSoldiers);
    for (int i = 0; i < count && creator.type != 0; ++i) {
        const uint32_t soldier = world->CreateEntity(creator, true);
        if (!EGL::GetEntityByID(soldier))
            continue;
        EGL::CEvent1Entity take(BattleEvents::TakeSoldier, soldier);
        // The leader is looked up again for each soldier, because creating entities and handling
        // events may have removed it, and the old pointer would then dangle.
        if (EGL::CGLEEntity* stillThere = EGL::GetEntityByID(leaderId))
            stillThere->DispatchEvent(take);
    }
    // Soldiers that could not be made do not turn the purchase into a failure.
    return leaderId;
}

void CBuildingMercenaryBehavior::OnIsMercenary(QN::CEvent* event) {
    if (auto* ask = dynamic_cast<EGL::CEventGetValueBool*>(event))
        ask->SetValue(true);
}

}  // namespace GGL

// The registered name places the class inside the behaviour, although in C++ it stands directly in
// GGL, so the name is written out here.
static const QN::TClassRegistrar<GGL::CMercenaryOffer> s_mercenaryOfferRegistrar(
    "GGL::CBuildingMercenaryBehavior::CMercenaryOffer");
QN_REGISTER_CLASS(GGL::CBuildingMercenaryBehavior);
