/*
 * Runs a merchant that sends a trader out when a hero comes near and trades with one player at a
 * time. Every second MerchantTick looks for heroes through HeroesNear, lets PickPlayer choose
 * whose turn it is and tells the trader entity to move out or in. The tick writes currentPlayer
 * and traderEntityId, and IsOpenFor reads both to decide whether a purchase may go ahead. The
 * offers are owned by this behaviour and limited by its properties, so a loaded list has to pass
 * through SetPropsAfterLoad before it is used. Derived merchants change the accepted offer class
 * and add the purchase itself.
 */
#include "logic/entities/buildings/BuildingMerchantBehavior.h"

#include "core/ClassFactory.h"
#include "core/Log.h"
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/RegionLists.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/events/BuildingEventIds.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/KindQueryIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"

#include <algorithm>

namespace GGL {

namespace {

constexpr uint32_t PersonUnitsMask = 2;  // access category 1

// The kind is asked by event, so a unit counts as a hero only if one of its handlers says so.
bool IsHero(EGL::CGLEEntity& entity) {
    EGL::CEventGetValueBool ask(KindQueries::IsHero);
    entity.DispatchEvent(ask);
    return ask.GetValue();
}

}  // namespace

const QN::CFieldInfo* CBuildingMerchantBehaviorProps::GetFieldTable() {
    using QN::CFieldInfo;
    using P = CBuildingMerchantBehaviorProps;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehaviorProps), EGL::CGLEBehaviorProps::GetFieldTable()),
        CFieldInfo::Member("MaximumSlotCount", QN_FIELD_OFFSET(P, maximumSlotCount), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("ActivationDistance", QN_FIELD_OFFSET(P, activationDistance), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("IsEmptyStringKey", QN_FIELD_OFFSET(P, isEmptyStringKey), sizeof(std::string),
                           &QN::StdStringFieldHandler),
        CFieldInfo::Member("IsUnderUseStringKey", QN_FIELD_OFFSET(P, isUnderUseStringKey), sizeof(std::string),
                           &QN::StdStringFieldHandler),
        CFieldInfo::Member("MoveNearStringKey", QN_FIELD_OFFSET(P, moveNearStringKey), sizeof(std::string),
                           &QN::StdStringFieldHandler),
        CFieldInfo::Member("IsNearStringKey", QN_FIELD_OFFSET(P, isNearStringKey), sizeof(std::string),
                           &QN::StdStringFieldHandler),
        CFieldInfo::Member("TraderEntityType", QN_FIELD_OFFSET(P, traderEntityType), 4, &EGL::EntityTypeFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldInfo* COffer::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::Embedded("Price", QN_FIELD_OFFSET(COffer, price), sizeof(CResourceRecord),
                             CResourceRecord::GetFieldTable()),
        CFieldInfo::Member("Amount", QN_FIELD_OFFSET(COffer, amount), 4, &QN::UIntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// An amount of 3 becomes 2. An amount of 0 stays, since the unsigned value would otherwise wrap
// round to 4294967295, and an unlimited offer never runs down.
void COffer::UseOne() {
    if (amount != Unlimited && amount != 0)
        --amount;
}

const QN::CFieldInfo* CBuildingMerchantBehavior::GetFieldTable() {
    using QN::CFieldInfo;
    using B = CBuildingMerchantBehavior;
    // The trader is saved by its ID and looked up when needed. The offers are saved as a list of
    // base pointers, so a load may bring in objects of another class; DropForeignOffers sorts
    // those out.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehavior), EGL::CGLEBehavior::GetFieldTable()),
        CFieldInfo::Member("CurrentPlayer", QN_FIELD_OFFSET(B, currentPlayer), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("TraderEntityID", QN_FIELD_OFFSET(B, traderEntityId), 4, &QN::UIntFieldHandler),
        CFieldInfo::Pointer("Offer", QN_FIELD_OFFSET(B, offers), QN::GetVectorListHandler<QN::IObject*>()),
        CFieldInfo::End(),
    };
    return table;
}

CBuildingMerchantBehavior::~CBuildingMerchantBehavior() {
    // The list owns its offers, so an offer taken out elsewhere must be deleted there, as
    // DropForeignOffers does.
    for (auto it = offers.rbegin(); it != offers.rend(); ++it)
        delete *it;
}

void CBuildingMerchantBehavior::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using Self = CBuildingMerchantBehavior;
    constexpr uint32_t Second = EGL::EventId::EverySecond;
    entity->AddEventHandler(Second, new EGL::TEventHandler<Second, QN::CEvent, Self>(this, &Self::OnEverySecond));
    entity->AddEventHandler(
        BuildingEvents::MerchantOpenFor,
        new EGL::TEventHandler<BuildingEvents::MerchantOpenFor, QN::CEvent, Self>(this, &Self::OnIsOpenFor));
    entity->AddEventHandler(BuildingEvents::MerchantCurrentPlayer,
                            new EGL::TEventHandler<BuildingEvents::MerchantCurrentPlayer, QN::CEvent, Self>(
                                this, &Self::OnGetCurrentPlayer));
    entity->AddEventHandler(
        BuildingEvents::MerchantProps,
        new EGL::TEventHandler<BuildingEvents::MerchantProps, QN::CEvent, Self>(this, &Self::OnGetProps));
    entity->AddEventHandler(
        BuildingEvents::MerchantOffersLeft,
        new EGL::TEventHandler<BuildingEvents::MerchantOffersLeft, QN::CEvent, Self>(this, &Self::OnOffersLeft));
    entity->AddEventHandler(
        BuildingEvents::MerchantOfferCount,
        new EGL::TEventHandler<BuildingEvents::MerchantOfferCount, QN::CEvent, Self>(this, &Self::OnOfferCount));
    entity->AddEventHandler(
        BuildingEvents::IsMerchant,
        new EGL::TEventHandler<BuildingEvents::IsMerchant, QN::CEvent, Self>(this, &Self::OnIsMerchant));
}

void CBuildingMerchantBehavior::SetProps(const EGL::CGLEBehaviorProps* props) {
    // The result is tested for null wherever its fields are read: without properties of the right
    // class the merchant accepts no offers and its tick does nothing.
    m_props = QN::CastByClassId<CBuildingMerchantBehaviorProps>(props);
}

void CBuildingMerchantBehavior::SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) {
    // The properties must be set first, because the limit used for dropping offers comes from
    // them.
    SetProps(props);
    DropForeignOffers();
}

void CBuildingMerchantBehavior::DropForeignOffers() {
    // Without properties the limit is 0, so every loaded offer is deleted.
    const size_t limit = m_props ? m_props->maximumSlotCount : 0;
    std::vector<QN::IObject*> kept;
    for (QN::IObject* offer : offers) {
        // The class ID must match exactly, so a mercenary merchant drops a plain COffer. With a
        // limit of 4 and six matching offers, the first four stay in their order and the last two
        // are deleted.
        if (offer && offer->GetClassIdentifier() == GetOfferClassId() && kept.size() < limit)
            kept.push_back(offer);
        else
            delete offer;
    }
    offers = std::move(kept);
}

COffer* CBuildingMerchantBehavior::GetOffer(size_t index) const {
    // Every kept offer is a COffer or derived from it (checked when added and after loading).
    return index < offers.size() ? static_cast<COffer*>(offers[index]) : nullptr;
}

// Ownership passes to this method whether or not the offer is kept, so callers must not use the
// pointer after the call. The offer must not be null, as OnOffersLeft relies on that.
void CBuildingMerchantBehavior::AddOffer(COffer* offer) {
    if (!m_props || offers.size() >= m_props->maximumSlotCount) {
        delete offer;
        return;
    }
    offers.push_back(offer);
}

COffer* CBuildingMerchantBehavior::GetOfferToBuy(int32_t player, int32_t index) const {
    // The purchase comes from a peer's command: the index is checked as unsigned.
    COffer* offer = GetOffer(static_cast<uint32_t>(index));
    // The class ID is compared here once more because callers cast the result to their own offer
    // type. An offer that is used up is refused although it is still in the list.
    if (!IsOpenFor(player) || !offer || offer->GetClassIdentifier() != GetOfferClassId() || !offer->IsAvailable())
        return nullptr;
    return offer;
}

CPlayerStatus* CBuildingMerchantBehavior::StatusOf(int32_t player) {
    CGLGameLogic* game = GetGameLogic();
    // Player 0 stands for nobody in this class and has no status.
    return game && player != 0 ? game->GetPlayerManager().GetPlayer(player) : nullptr;
}

bool CBuildingMerchantBehavior::IsOpenFor(int32_t player) const {
    const EGL::CGLEEntity* trader = traderEntityId ? EGL::GetEntityByID(traderEntityId) : nullptr;
    // The player is chosen before the trader has come out, so the task state is needed as well: it
    // keeps the merchant closed while the trader is still on its way.
    return trader && player != 0 && player == currentPlayer && trader->GetTaskState() == TraderOfferState;
}

// Collects the living heroes within the radius, for one player or, when player is 0, for players 1
// to 8. The next call overwrites the returned list, so a caller must finish with it or copy it
// before calling again.
const std::vector<uint32_t>& CBuildingMerchantBehavior::HeroesNear(float radius, int32_t player) const {
    static std::vector<uint32_t> heroes;  // one list reused by every call
    heroes.clear();
    const EGL::CGLEEntity* building = GetEntity();
    if (!building)
        return heroes;
    // Player 3 gives the range 3 to 3, and 0 gives 1 to 8, which leaves out units that belong to
    // player 0.
    const int32_t low = player != 0 ? player : 1;
    const int32_t high = player != 0 ? player : 8;
    EGL::CNearbyEntityIterator nearby(building->GetPosition(), radius, PersonUnitsMask, nullptr, 0);
    while (nearby.Next()) {
        EGL::CGLEEntity* unit = nearby.Current();
        // The hero question comes last because it costs an event; units that are dead or belong to
        // other players are ruled out before it.
        if (unit && unit->GetPlayer() >= low && unit->GetPlayer() <= high && unit->GetHealth() >= 1 && IsHero(*unit))
            heroes.push_back(unit->GetID());
    }
    return heroes;
}

// Picks the owner of a random hero near the building, or 0 when there is none. The choice is made
// among heroes, not players, so a player with two of three heroes has two chances in three.
int32_t CBuildingMerchantBehavior::PickPlayer() const {
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    const std::vector<uint32_t>& heroes = HeroesNear(m_props ? m_props->activationDistance : 0.0f, 0);
    // This test also keeps the modulo below from dividing by zero, and no random number is drawn
    // while nobody is near.
    if (heroes.empty() || !world)
        return 0;
    // The upper bits of the draw are used: 0x00050000 gives 5, and with three heroes 5 % 3 picks
    // index 2.
    const uint32_t index = (world->RandomDraw() >> 16) % static_cast<uint32_t>(heroes.size());
    const EGL::CGLEEntity* hero = EGL::GetEntityByID(heroes[index]);
    return hero ? hero->GetPlayer() : 0;
}

// One step of the merchant, in two halves. A trader with a valid position is out and is kept,
// given to another player or sent in; otherwise a player is picked first and the trader is then
// sent out, or created if there is none.
void CBuildingMerchantBehavior::MerchantTick() {
    EGL::CGLEEntity* building = GetEntity();
    EGL::CGLEGameLogic* world = building ? building->GetWorld() : nullptr;
    if (!building || !world || !m_props)
        return;
    EGL::CGLEEntity* trader = traderEntityId ? EGL::GetEntityByID(traderEntityId) : nullptr;
    // The trader no longer exists, so its ID is forgotten and a new one can be made below.
    if (!trader)
        traderEntityId = 0;
    if (trader && trader->HasValidPosition()) {
        // In any other task state the trader is left alone, so it gets no second order before it
        // has reached its offer state.
        if (trader->GetTaskState() != TraderOfferState)
            return;
        // The current player keeps the merchant as long as one of their heroes stays within the
        // distance, even if others are waiting.
        if (!HeroesNear(m_props->activationDistance, currentPlayer).empty())
            return;
        // The trader stays out when another player's hero is near; the merchant simply changes
        // hands without a move in and out.
        currentPlayer = PickPlayer();
        if (currentPlayer != 0)
            return;
        QN::CEvent moveIn(WorkerEvents::TraderMoveIn);
        trader->DispatchEvent(moveIn);
        return;
    }
    // Picked anew on each tick until the trader has a valid position, so the player may still
    // change before the merchant opens.
    currentPlayer = PickPlayer();
    if (currentPlayer == 0)
        return;
    if (!trader) {
        EGL::CGLEEntityCreator creator;
        creator.type = m_props->traderEntityType;
        creator.position = building->GetPosition();
        creator.playerId = building->GetPlayer();
        // A trader type of 0 creates nothing. The ID then stays 0, IsOpenFor refuses everybody,
        // and the next tick with a hero near tries again.
        traderEntityId = m_props->traderEntityType ? world->CreateEntity(creator, true) : 0;
        if (EGL::CGLEEntity* created = EGL::GetEntityByID(traderEntityId)) {
            EGL::AttachEntity(&building->GetAttachable(), ATTACHMENT_MERCHANT_TRADER.GetID(), created->GetID(), 0, 0);
            QN::Log("Merchant %u: trader %u made for player %d.\n", building->GetID(), traderEntityId, currentPlayer);
            // It is made standing at the building, never inside it, so it is sent out at once.
            QN::CEvent moveOut(WorkerEvents::TraderMoveOut);
            created->DispatchEvent(moveOut);
        } else {
            traderEntityId = 0;
        }
        // The new trader has had its order to move out, so the one at the end must not be sent as
        // well.
        return;
    }
    QN::CEvent moveOut(WorkerEvents::TraderMoveOut);
    trader->DispatchEvent(moveOut);
}

void CBuildingMerchantBehavior::OnEverySecond(QN::CEvent*) { MerchantTick(); }

void CBuildingMerchantBehavior::OnIsOpenFor(QN::CEvent* event) {
    if (auto* ask = dynamic_cast<EGL::CEventPlayerGetBool*>(event))
        ask->SetValue(IsOpenFor(static_cast<int32_t>(ask->GetPlayerID())));
}

void CBuildingMerchantBehavior::OnGetCurrentPlayer(QN::CEvent* event) {
    if (auto* ask = dynamic_cast<EGL::CEventGetValueInt*>(event))
        ask->SetValue(currentPlayer);
}

void CBuildingMerchantBehavior::OnGetProps(QN::CEvent* event) {
    if (auto* ask = dynamic_cast<CEventGetMerchantProps*>(event))
        ask->SetValue(m_props);
}

// Sets the answer only to true; with no offer left the event keeps the value it came with.
void CBuildingMerchantBehavior::OnOffersLeft(QN::CEvent* event) {
    auto* ask = dynamic_cast<EGL::CEventGetValueBool*>(event);
    // The offers need no null test here, since DropForeignOffers removes null entries after a
    // load.
    for (size_t i = 0; ask && i < offers.size(); ++i)
        if (GetOffer(i)->IsAvailable())
            ask->SetValue(true);
}

void CBuildingMerchantBehavior::OnOfferCount(QN::CEvent* event) {
    // Offers that are used up are counted too. They stay in the list, so the indexes of the others
    // do not shift when one sells out.
    if (auto* ask = dynamic_cast<EGL::CEventGetValueInt*>(event))
        ask->SetValue(static_cast<int>(offers.size()));
}

// Derived merchants answer this as well, as long as their AddHandlers calls the one of this class.
void CBuildingMerchantBehavior::OnIsMerchant(QN::CEvent* event) {
    if (auto* ask = dynamic_cast<EGL::CEventGetValueBool*>(event))
        ask->SetValue(true);
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CBuildingMerchantBehaviorProps);
// The name is written out because it places the class inside the behaviour, while in C++ it stands
// directly in GGL.
static const QN::TClassRegistrar<GGL::COffer> s_offerRegistrar("GGL::CBuildingMerchantBehavior::COffer");
QN_REGISTER_CLASS(GGL::CBuildingMerchantBehavior);
