/*
 * Hides a hero for a number of seconds and tells others whether, and from whom, it is hidden. One
 * counter holds the state: above zero means hidden. An order that gets a charge fills it, the
 * event of each second takes one off, and a discoverer nearby or an attack event sets it to zero.
 * The slot answers for one asking player, the query events answer for the hero in general, and
 * both read the same counter.
 */
#include "logic/behaviours/heroes/CamouflageBehavior.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/Event.h"
#include "core/TypeHandler.h"
#include "logic/behaviours/heroes/HeroBattleLink.h"
#include "logic/behaviours/heroes/HeroEvents.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EventCast.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/RegionLists.h"
#include "logic/game/DiplomacyData.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/game/WeatherHandler.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/HeroEventIds.h"
#include "logic/interfaces/events/UnitEventIds.h"

namespace GGL {

namespace {

constexpr uint32_t PersonUnitMask = 2;
constexpr int32_t WeatherRain = 2;
constexpr int32_t WeatherSnow = 3;

const QN::CPropsRegistration s_camouflageBehaviorProps(CCamouflageBehavior::ClassId, CCamouflageBehaviorProps::ClassId);

template <uint32_t Id>
using TCamouflageHandler = EGL::TEventHandler<Id, QN::CEvent, CCamouflageBehavior>;

// Null for player 0, for numbers beyond MaxPlayer and while no game logic exists; the range is
// tested before the player manager is asked.
const CPlayerStatus* PresentPlayer(int32_t player) {
    CGLGameLogic* logic = GetGameLogic();
    return logic && player >= 1 && player <= CPlayerManager::MaxPlayer ? logic->GetPlayerManager().GetPlayer(player)
                                                                        : nullptr;
}

// The owner's view: anything but friendly.
bool IsNotFriendly(int32_t owner, int32_t other) {
    // The stance is read one way, from the owner towards the other, so what the other player
    // thinks of the owner has no influence. An owner without a status counts as not friendly to
    // anyone.
    const CPlayerStatus* status = PresentPlayer(owner);
    return !status || status->GetDiplomacy().GetState(other) != DiplomacyFriendly;
}

// The factors are the rules' values for building exploration, applied here to the discovery range.
// Any other weather, or missing weather or rules, leaves the range as it is.
float WeatherFactor() {
    CGLGameLogic* logic = GetGameLogic();
    const CLogicProperties* rules = GetLogicProperties();
    const CWeatherHandler* weather = logic ? logic->GetWeatherHandler() : nullptr;
    if (!weather || !rules)
        return 1.0f;
    switch (weather->GetCurrentWeatherState()) {
    case WeatherRain: return rules->weatherExplorationBuildingRainFactor;
    case WeatherSnow: return rules->weatherExplorationBuildingSnowFactor;
    default: return 1.0f;
    }
}

}  // namespace

const QN::CFieldInfo* CCamouflageBehaviorProps::GetFieldTable() {
    using QN::CFieldInfo;
    using P = CCamouflageBehaviorProps;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CHeroAbilityProps), CHeroAbilityProps::GetFieldTable()),
        CFieldInfo::Member("DurationSeconds", QN_FIELD_OFFSET(P, durationSeconds), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("DiscoveryRange", QN_FIELD_OFFSET(P, discoveryRange), 4, &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldInfo* CCamouflageBehavior::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CHeroAbility), CHeroAbility::GetFieldTable()),
        CFieldInfo::Member("SecondsLeftCamouflaged", QN_FIELD_OFFSET(CCamouflageBehavior, secondsLeftCamouflaged), 4,
                           &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

void CCamouflageBehavior::AddHandlers(uint32_t id) {
    CHeroAbility::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using namespace HeroEvent;
    using EGL::EventId::EverySecond;
    using Self = CCamouflageBehavior;
    entity->AddEventHandler(HeroEvents::Camouflage,
                            new TCamouflageHandler<HeroEvents::Camouflage>(this, &Self::OnOrder));
    entity->AddEventHandler(EverySecond, new TCamouflageHandler<EverySecond>(this, &Self::OnSecond));
    entity->AddEventHandler(BattleEvents::Camouflaged,
                            new TCamouflageHandler<BattleEvents::Camouflaged>(this, &Self::OnAskCamouflaged));
    entity->AddEventHandler(HeroEvents::IsCamouflaged,
                            new TCamouflageHandler<HeroEvents::IsCamouflaged>(this, &Self::OnAskCamouflaged));
    // Attacking and being attacked share one handler, as both end the hiding in the same way.
    entity->AddEventHandler(BattleEvents::Attack, new TCamouflageHandler<BattleEvents::Attack>(this, &Self::OnReveal));
    entity->AddEventHandler(BattleEvents::AttackedBy,
                            new TCamouflageHandler<BattleEvents::AttackedBy>(this, &Self::OnReveal));
    entity->AddEventHandler(HeroEvents::CamouflageDuration,
                            new TCamouflageHandler<HeroEvents::CamouflageDuration>(this, &Self::OnGetDuration));
    entity->AddEventHandler(HeroEvents::CamouflageLeft,
                            new TCamouflageHandler<HeroEvents::CamouflageLeft>(this, &Self::OnGetSecondsLeft));
    // The class has two bases, and the cast selects the slot interface, whose address within the
    // object can differ from that of the behaviour.
    entity->SetBehaviorSlot(static_cast<ICamouflageSlot*>(this), GetSlotIndex());
}

void CCamouflageBehavior::SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) {
    CHeroAbility::SetPropsAfterLoad(props);
    // Props of another class leave this null. The users check for that: the duration is then 0 and
    // nobody can discover the hero.
    m_camouflageProps = dynamic_cast<const CCamouflageBehaviorProps*>(props);
}

void CCamouflageBehavior::OnOrder(QN::CEvent* /*event*/) {
    EGL::CGLEEntity* hero = GetEntity();
    // The charge is tried last, so that without a hero none is spent.
    if (!hero || !TryUseCharge())
        return;
    HeroBattle::ReleaseTargets(*hero);
    // The time is set, not added: an order given with 5 seconds left and a duration of 30 leaves
    // 30, not 35.
    secondsLeftCamouflaged = m_camouflageProps ? m_camouflageProps->durationSeconds : 0;
    QN::CEvent idle(UnitEvents::GoIdle);
    // The counter is already filled when this event goes out, so whatever handles it finds the
    // hero hidden.
    hero->DispatchEvent(idle);
}

void CCamouflageBehavior::OnSecond(QN::CEvent* /*event*/) {
    OnSecondPassed();
}

void CCamouflageBehavior::OnSecondPassed() {
    // Stops the counter at 0 and spares heroes that are not hidden the search below.
    if (secondsLeftCamouflaged < 1)
        return;
    --secondsLeftCamouflaged;
    // The search follows the decrement. With 3 seconds and nobody near the counter runs 2, 1, 0,
    // and the hero is visible after the third call; a discoverer on the first call takes it from 2
    // straight to 0.
    if (IsDiscovererNear())
        secondsLeftCamouflaged = 0;
}

bool CCamouflageBehavior::IsDiscovererNear() const {
    return FindDiscoverer() != nullptr;
}

const EGL::CGLEEntity* CCamouflageBehavior::FindDiscoverer() const {
    const EGL::CGLEEntity* hero = GetEntity();
    const uint32_t military = CategoryMilitary.GetID();
    // Without props or a known military category no unit can qualify, so the hiding lasts its full
    // time.
    if (!hero || !m_camouflageProps || military == 0)
        return nullptr;
    // The weather scales the range itself, not its square: 1000 with a factor of 0.5 gives 500.
    const float range = m_camouflageProps->discoveryRange * WeatherFactor();
    // Written as a negation so that NaN ends the search as zero and negative ranges do.
    if (!(range > 0.0f))
        return nullptr;
    const int32_t owner = hero->GetPlayer();
    EGL::CNearbyEntityIterator search(hero->GetPosition(), range, PersonUnitMask, nullptr, 0);
    while (search.Next()) {
        const EGL::CGLEEntity* other = search.Current();
        if (!other || !other->IsInCategory(military))
            continue;
        const int32_t player = other->GetPlayer();
        // Units of player 0 never discover anyone, nor do the hero's own. The distance is tested
        // exactly and includes the edge: at range 500 a unit 300 and 400 away gives 250000 <=
        // 250000 and counts.
        if (player != 0 && player != owner && IsNotFriendly(owner, player) &&
            other->GetPosition().DistanceSquared(hero->GetPosition()) <= range * range)
            return other;
    }
    return nullptr;
}

void CCamouflageBehavior::FillSlotArgs(SSlotArgsCamouflage* args) const {
    const EGL::CGLEEntity* hero = GetEntity();
    // While the hero is not hidden the arguments stay as the caller set them, so the caller's
    // initial values are the answer for a visible hero.
    if (!args || !hero || secondsLeftCamouflaged < 1)
        return;
    // At most one flag is set. A friendly player, or one that is not present, gets neither and is
    // treated like someone looking at a visible hero.
    if (args->askingPlayer == hero->GetPlayer())
        args->askerIsOwner = true;
    else if (PresentPlayer(args->askingPlayer) && IsNotFriendly(hero->GetPlayer(), args->askingPlayer))
        args->hiddenFromPlayer = true;
}

void CCamouflageBehavior::OnAskCamouflaged(QN::CEvent* event) {
    // An event of another class carries no value to set and is passed over.
    if (auto* query = EGL::EventCast<EGL::CEventGetValueBool>(event))
        query->SetValue(IsCamouflaged());
}

void CCamouflageBehavior::OnReveal(QN::CEvent* /*event*/) {
    secondsLeftCamouflaged = 0;
}

// Reports the configured full length, whether or not the hero is hidden; the time still to run
// comes from OnGetSecondsLeft.
void CCamouflageBehavior::OnGetDuration(QN::CEvent* event) {
    if (auto* query = EGL::EventCast<EGL::CEventGetValueInt>(event))
        query->SetValue(m_camouflageProps ? m_camouflageProps->durationSeconds : 0);
}

void CCamouflageBehavior::OnGetSecondsLeft(QN::CEvent* event) {
    if (auto* query = EGL::EventCast<EGL::CEventGetValueInt>(event))
        query->SetValue(secondsLeftCamouflaged);
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CCamouflageBehaviorProps);
QN_REGISTER_CLASS(GGL::CCamouflageBehavior);
