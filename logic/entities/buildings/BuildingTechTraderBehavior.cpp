/*
 * Lets a trading post sell technologies for resources. One event appends an offer, another reads
 * an offer back by its index, and a third carries out a purchase. The base class owns the offer
 * list and decides whether a player may buy at the moment; the handlers here add the technology,
 * the payment and the research. Offers made here are CTechOffer objects, the class GetOfferClassId
 * names, and the purchase relies on that match for its cast.
 */
#include "logic/entities/buildings/BuildingTechTraderBehavior.h"

#include "core/ClassFactory.h"
#include "core/Log.h"
#include "core/TypeHandler.h"
#include "logic/engine/Entity.h"
#include "logic/engine/Handlers.h"
#include "logic/game/OfferEvents.h"
#include "logic/game/PlayerStatus.h"
#include "logic/game/Technology.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameEvents.h"
#include "logic/interfaces/events/BuildingEventIds.h"

namespace GGL {

const QN::CFieldInfo* CTechOffer::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(COffer), COffer::GetFieldTable()),
        CFieldInfo::Member("TechType", QN_FIELD_OFFSET(CTechOffer, techType), 4, &GetTechnologyIdFieldHandler()),
        CFieldInfo::End(),
    };
    return table;
}

void CBuildingTechTraderBehavior::AddHandlers(uint32_t id) {
    CBuildingMerchantBehavior::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using Self = CBuildingTechTraderBehavior;
    entity->AddEventHandler(
        BuildingEvents::AddTechOffer,
        new EGL::TEventHandler<BuildingEvents::AddTechOffer, QN::CEvent, Self>(this, &Self::OnAddOffer));
    entity->AddEventHandler(
        BuildingEvents::GetTechOffer,
        new EGL::TEventHandler<BuildingEvents::GetTechOffer, QN::CEvent, Self>(this, &Self::OnGetOffer));
    entity->AddEventHandler(BuildingEvents::BuyOffer,
                            new EGL::TEventHandler<BuildingEvents::BuyOffer, QN::CEvent, Self>(this, &Self::OnBuy));
    entity->AddEventHandler(
        BuildingEvents::IsTechTrader,
        new EGL::TEventHandler<BuildingEvents::IsTechTrader, QN::CEvent, Self>(this, &Self::OnIsTechTrader));
}

void CBuildingTechTraderBehavior::OnAddOffer(QN::CEvent* event) {
    const auto* add = dynamic_cast<const CEventTechOffer*>(event);
    if (!add)
        return;
    auto* offer = new CTechOffer;
    offer->price = add->price;
    // The cast keeps the bits, so an amount of -1 becomes 0xFFFFFFFF, which is COffer::Unlimited;
    // OnGetOffer casts it back to -1.
    offer->amount = static_cast<uint32_t>(add->amount);
    offer->techType = add->technologyType;
    // AddOffer takes the object and deletes it when the building is full, so the pointer must not
    // be used after this call.
    AddOffer(offer);
}

void CBuildingTechTraderBehavior::OnGetOffer(QN::CEvent* event) {
    auto* ask = dynamic_cast<CEventGetTechOffer*>(event);
    // A negative index turns into a huge unsigned one (-1 becomes 4294967295) and so lies past the
    // end, where GetOffer gives null.
    const auto* offer = ask ? QN::CastByClassId<CTechOffer>(GetOffer(static_cast<uint32_t>(ask->offerIndex)))
                            : nullptr;
    // Without a matching offer the event goes back with its fields as the asker set them.
    if (!offer)
        return;
    ask->price = offer->price;
    ask->amount = static_cast<int32_t>(offer->amount);
    ask->technologyType = offer->techType;
}

void CBuildingTechTraderBehavior::OnBuy(QN::CEvent* event) {
    const auto* buy = dynamic_cast<const CEventPlayerIDInteger*>(event);
    if (!buy)
        return;
    const auto player = static_cast<int32_t>(buy->GetPlayerID());
    // The unchecked cast holds because GetOfferToBuy returns only offers of the class
    // GetOfferClassId names, here CTechOffer; null stays null.
    auto* offer = static_cast<CTechOffer*>(GetOfferToBuy(player, buy->value));
    CPlayerStatus* status = StatusOf(player);
    if (!offer || !status)
        return;
    // An unknown technology (state 0) is not sold either: the goods would buy nothing.
    const uint32_t state = status->technologyStates.GetState(offer->techType);
    if (state == 0 || state == CTechnologyStates::StateResearched || !status->HasResources(offer->price, true))
        return;
    // Every check lies above this line, so a refused purchase changes nothing. An accepted one
    // takes the goods, lowers a count of 3 to 2 (Unlimited stays) and marks the technology
    // researched, which makes a second purchase by the same player fail.
    status->resources.Pay(offer->price);
    offer->UseOne();
    status->technologyStates.SetResearched(offer->techType);
    QN::Log("Merchant %u: player %d bought technology %u.\n", GetEntityID(), player, offer->techType);
}

void CBuildingTechTraderBehavior::OnIsTechTrader(QN::CEvent* event) {
    if (auto* ask = dynamic_cast<EGL::CEventGetValueBool*>(event))
        ask->SetValue(true);
}

}  // namespace GGL

// Registered under a name nested in the behaviour, which differs from the C++ name
// GGL::CTechOffer.
static const QN::TClassRegistrar<GGL::CTechOffer> s_techOfferRegistrar("GGL::CBuildingTechTraderBehavior::CTechOffer");
QN_REGISTER_CLASS(GGL::CBuildingTechTraderBehavior);
