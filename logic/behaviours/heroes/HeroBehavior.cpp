/*
 * Carries a hero through two courses: falling into a coma and waking again, and walking up to a
 * character to talk. Zero health cuts the battle links in both directions; BecomeComatoseTask then
 * puts the hero into ComaState, whose handler counts time while friends are near and no enemy is,
 * until Wake restores it. A talk order links the character to the hero and starts a task list;
 * GoToNPCTask walks there under ApproachState and InteractWithNPCTask calls the script. The link
 * is the only record of whom the hero is going to.
 */
#include "logic/behaviours/heroes/HeroBehavior.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/Event.h"
#include "core/Log.h"
#include "core/PlatformUtils.h"
#include "core/TypeHandler.h"
#include "logic/behaviours/heroes/HeroBattleLink.h"
#include "logic/behaviours/heroes/HeroEvents.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EventCast.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/RegionLists.h"
#include "logic/engine/StaticEntry.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Dorvain.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/LogicUtilities.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/HeroEventIds.h"
#include "logic/interfaces/events/KindQueryIds.h"
#include "logic/interfaces/events/UnitEventIds.h"
#include "script/ScriptCallbacks.h"

#include <cmath>
#include <vector>

namespace GGL {

namespace {

const EGL::CStaticTaskListID TaskListNPCInteraction("TL_NPC_INTERACTION");

constexpr uint32_t PersonUnitMask = 2;
// Counted in game turns: the neighbourhood is searched on turns divisible by ten, and the result
// is reused in between.
constexpr int ScanInterval = 10;
constexpr uint32_t FeedbackHeroDown = 7;

const QN::CPropsRegistration s_heroBehaviorProps(CHeroBehavior::ClassId, CHeroBehaviorProps::ClassId);

template <uint32_t Id>
using THeroHandler = EGL::TEventHandler<Id, QN::CEvent, CHeroBehavior>;
template <int Id>
using THeroTask = EGL::TTaskHandler<Id, EGL::CGLETaskArgs, CHeroBehavior>;

int32_t CurrentTurn() {
    const EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    return world ? static_cast<int32_t>(world->GetCurrentTurn()) : 0;
}

bool Ask(EGL::CGLEEntity& entity, uint32_t query) {
    EGL::CEventGetValueBool ask(query);
    // The answer is written into the event during the dispatch, so it can be read from the same
    // object straight after.
    entity.DispatchEvent(ask);
    return ask.GetValue();
}

float InteractionDistance() {
    const CLogicProperties* rules = GetLogicProperties();
    // Without rules the distance is 0. Callers test for strictly less, so the hero then never
    // counts as close enough to talk.
    return rules ? rules->npcInteractionDistance : 0.0f;
}

// The ids linked under the type, copied: detaching changes the lists.
std::vector<uint32_t> LinkedIds(const EGL::CAttachmentMap& links, uint32_t type) {
    std::vector<uint32_t> ids;
    const auto range = links.equal_range(type);
    for (auto it = range.first; it != range.second; ++it)
        ids.push_back(it->second.id);
    return ids;
}

void DetachAllOf(EGL::CGLEEntity& entity, uint32_t type) {
    for (uint32_t id : LinkedIds(entity.GetAttachable().LinksToEntities(), type))
        entity.GetAttachable().DetachEntity(type, id, false);
}

// Every entity holding `hero` under the type lets go and hears `eventId` with the hero's id.
void TellHolders(EGL::CGLEEntity& hero, uint32_t type, uint32_t eventId) {
    // Walks a copied list, since each detach below removes an entry from the links being read.
    for (uint32_t id : LinkedIds(hero.GetAttachable().LinksFromEntities(), type)) {
        EGL::CGLEEntity* holder = EGL::GetEntityByID(id);
        if (!holder)
            continue;
        // The link is cut before the holder hears of it, so its handler no longer finds the hero
        // among its links.
        holder->GetAttachable().DetachEntity(type, hero.GetID(), false);
        EGL::CEvent1Entity told(eventId, hero.GetID());
        holder->DispatchEvent(told);
    }
}

}  // namespace

const QN::CFieldInfo* CHeroBehaviorProps::GetFieldTable() {
    // These props add no fields of their own, so the base's table serves unchanged.
    return EGL::CGLEBehaviorProps::GetFieldTable();
}

const QN::CFieldInfo* CHeroBehavior::GetFieldTable() {
    using QN::CFieldInfo;
    using Self = CHeroBehavior;
    // FriendNear and EnemyNear are listed although they are derived, because a scan happens only
    // every tenth turn and the coma needs its last result until then.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehavior), EGL::CGLEBehavior::GetFieldTable()),
        CFieldInfo::Member("ResurrectionTimePassed", QN_FIELD_OFFSET(Self, resurrectionTimePassed), 4,
                           &QN::IntFieldHandler),
        CFieldInfo::Member("SpawnTurn", QN_FIELD_OFFSET(Self, spawnTurn), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("FriendNear", QN_FIELD_OFFSET(Self, friendNear), 1, &QN::BoolFieldHandler),
        CFieldInfo::Member("EnemyNear", QN_FIELD_OFFSET(Self, enemyNear), 1, &QN::BoolFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

void CHeroBehavior::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using namespace HeroEvent;
    using EGL::EventId::HealthReachedZero;
    using Self = CHeroBehavior;
    // Each id stands twice, as an argument and as the handler's template argument; the two must be
    // changed together.
    entity->AddEventHandler(KindQueries::IsHero, new THeroHandler<KindQueries::IsHero>(this, &Self::OnIsHero));
    entity->AddEventHandler(HealthReachedZero, new THeroHandler<HealthReachedZero>(this, &Self::OnHealthZero));
    entity->AddEventHandler(HeroEvents::ComaTime, new THeroHandler<HeroEvents::ComaTime>(this, &Self::OnGetComaTime));
    entity->AddEventHandler(HeroEvents::TalkTo, new THeroHandler<HeroEvents::TalkTo>(this, &Self::OnTalkOrder));
    entity->AddEventHandler(HeroEvents::SpawnTurn,
                            new THeroHandler<HeroEvents::SpawnTurn>(this, &Self::OnGetSpawnTurn));
    entity->AddStateHandler(ComaState, new EGL::TStateHandler<Self>(this, &Self::OnComaState));
    entity->AddStateHandler(ApproachState, new EGL::TStateHandler<Self>(this, &Self::OnApproachState));
    entity->AddTaskHandler(BecomeComatoseTask, new THeroTask<BecomeComatoseTask>(this, &Self::OnBecomeComatose));
    entity->AddTaskHandler(GoToNPCTask, new THeroTask<GoToNPCTask>(this, &Self::OnGoToNPC));
    entity->AddTaskHandler(InteractWithNPCTask, new THeroTask<InteractWithNPCTask>(this, &Self::OnInteractWithNPC));
}

void CHeroBehavior::SetProps(const EGL::CGLEBehaviorProps* props) {
    SetPropsAfterLoad(props);
    // Only this path stamps the turn. SetPropsAfterLoad leaves spawnTurn alone, so a loaded hero
    // keeps the turn it was first given.
    spawnTurn = CurrentTurn();
}

void CHeroBehavior::SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) {
    m_props = dynamic_cast<const CHeroBehaviorProps*>(props);
}

uint32_t CHeroBehavior::CharacterID() const {
    EGL::CGLEEntity* entity = GetEntity();
    // OnTalkOrder clears old links before it adds one, so the first link is the character of the
    // latest order. 0 means no character.
    return entity ? EGL::GetFirst(entity->GetAttachable().LinksToEntities(), ATTACHMENT_HERO_NPC.GetFixedID()) : 0;
}

void CHeroBehavior::OnIsHero(QN::CEvent* event) {
    if (auto* query = EGL::EventCast<EGL::CEventGetValueBool>(event))
        query->SetValue(true);
}

void CHeroBehavior::OnGetComaTime(QN::CEvent* event) {
    // This is the progress towards waking, not the time spent down: it shrinks while no friend is
    // near or an enemy is.
    if (auto* query = EGL::EventCast<EGL::CEventGetValueInt>(event))
        query->SetValue(resurrectionTimePassed);
}

void CHeroBehavior::OnGetSpawnTurn(QN::CEvent* event) {
    if (auto* query = EGL::EventCast<EGL::CEventGetValueInt>(event))
        query->SetValue(spawnTurn);
}

void CHeroBehavior::OnHealthZero(QN::CEvent* /*event*/) {
    EGL::CGLEEntity* hero = GetEntity();
    if (!hero)
        return;
    // Health is pinned to exactly 0, whatever value it had when the event arrived.
    hero->SetHealth(0);
    const uint32_t target = ATTACHMENT_ATTACKER_TARGET.GetFixedID();
    const uint32_t commandTarget = ATTACHMENT_ATTACKER_COMMAND_TARGET.GetFixedID();
    // First the hero lets go of its own targets, then those who target or guard it let go of the
    // hero. Each group of holders gets its own event, so it can tell which kind of link has ended.
    DetachAllOf(*hero, target);
    DetachAllOf(*hero, commandTarget);
    TellHolders(*hero, target, BattleEvents::TargetGone);
    TellHolders(*hero, commandTarget, BattleEvents::CommandTargetGone);
    TellHolders(*hero, ATTACHMENT_GUARD_GUARDED.GetFixedID(), BattleEvents::GuardLinkBroken);
    hero->PostFeedbackEventSimple(FeedbackHeroDown, 0);
}

int CHeroBehavior::OnBecomeComatose(EGL::CGLETaskArgs* /*task*/) {
    if (EGL::CGLEEntity* hero = GetEntity()) {
        // From here on OnComaState runs the hero. The entity state is set to dead, yet the entity
        // stays in place so that Wake can return it to the default state.
        hero->SetTaskState(ComaState);
        hero->SetEntityState(EGL::CGLEEntity::StateDead);
        QN::Log("Hero %u of player %d falls into a coma.\n", static_cast<unsigned>(hero->GetID()), hero->GetPlayer());
    }
    return 1;
}

void CHeroBehavior::ScanNeighbourhood() {
    // Cleared first, so that a scan that finds nobody, or cannot run, does not leave an earlier
    // result standing.
    friendNear = false;
    enemyNear = false;
    EGL::CGLEEntity* hero = GetEntity();
    const CLogicProperties* rules = GetLogicProperties();
    if (!hero || !rules)
        return;
    EGL::CNearbyEntityIterator search(hero->GetPosition(), rules->heroResurrectionRadius, PersonUnitMask, nullptr, 0);
    // One enemy settles the matter, so the search stops there. friendNear may then be incomplete,
    // which does no harm because waking also requires that no enemy is near.
    while (!enemyNear && search.Next()) {
        EGL::CGLEEntity* other = search.Current();
        if (!other)
            continue;
        const bool counts =
            Ask(*other, KindQueries::IsLeader) || Ask(*other, KindQueries::IsSerf) || Ask(*other, KindQueries::IsHero);
        // Units at zero health count for neither side, so a hero in a coma can neither help nor
        // hinder another, nor be its own friend.
        if (!counts || other->GetHealth() <= 0)
            continue;
        // Whoever is not hostile counts as a friend, not just units of the hero's own player.
        if (ArePlayersHostile(hero->GetPlayer(), other->GetPlayer()))
            enemyNear = true;
        else
            friendNear = true;
    }
}

int CHeroBehavior::OnComaState(int budget) {
    const CLogicProperties* rules = GetLogicProperties();
    if (!rules)
        return -1;
    if (CurrentTurn() % ScanInterval == 0)
        ScanNeighbourhood();
    if (friendNear && !enemyNear) {
        // A tenth of the budget is added, with the fraction cut off. A budget of 100 adds 10, so a
        // resurrection time of 50 is reached on the fifth such call; a budget below 10 adds
        // nothing.
        resurrectionTimePassed += static_cast<int32_t>(static_cast<float>(budget) * 0.1f);
        if (resurrectionTimePassed < rules->heroResurrectionTime)
            return -1;
        Wake();
        return -1;
    }
    if (resurrectionTimePassed > 0) {
        // The loss is a fixed amount per call and does not depend on the budget. A slippage of 50
        // takes 5 each time: progress 12 becomes 7, while 3 becomes 0 instead of going negative.
        const auto slippage = static_cast<int32_t>(static_cast<float>(rules->heroResurrectionSlippage) * 0.1f);
        resurrectionTimePassed = resurrectionTimePassed > slippage ? resurrectionTimePassed - slippage : 0;
    }
    return -1;
}

// The hero stands up with its share of health. The dying list has brought it
// here, so the idle event gives it its idle list again; the state handler
// then answers that it changed the list itself.
void CHeroBehavior::Wake() {
    EGL::CGLEEntity* hero = GetEntity();
    const CLogicProperties* rules = GetLogicProperties();
    if (!hero || !rules)
        return;
    // Progress is cleared so that the next coma starts from nothing.
    resurrectionTimePassed = 0;
    // The fraction is cut off: 801 maximum health with a factor of 0.5 gives 400.5 and so 400.
    const float health = static_cast<float>(hero->GetMaxHealth()) * rules->heroResurrectionHealthFactor;
    hero->SetHealth(static_cast<int32_t>(health));
    DetachAllOf(*hero, ATTACHMENT_ATTACKER_TARGET.GetFixedID());
    DetachAllOf(*hero, ATTACHMENT_ATTACKER_COMMAND_TARGET.GetFixedID());
    hero->SetEntityState(EGL::CGLEEntity::StateDefault);
    QN::Log("Hero %u of player %d wakes with %d health.\n", static_cast<unsigned>(hero->GetID()), hero->GetPlayer(),
            hero->GetHealth());
    // Sent once health, links and entity state are restored, so listeners meet a living hero, and
    // before the idle event changes its task list.
    QN::CEvent woke(HeroEvents::HeroWoke);
    hero->DispatchEvent(woke);
    QN::CEvent idle(UnitEvents::GoIdle);
    hero->DispatchEvent(idle);
}

void CHeroBehavior::OnTalkOrder(QN::CEvent* event) {
    const auto* order = EGL::EventCast<const EGL::CEvent1Entity>(event);
    EGL::CGLEEntity* hero = GetEntity();
    // Orders to talk to oneself or to an entity that no longer exists are dropped before anything
    // is changed.
    if (!order || !hero || order->GetEntityID() == hero->GetID() || !EGL::GetEntityByID(order->GetEntityID()))
        return;
    // Tested up front because the steps below need the battle behaviour; a hero without one keeps
    // its present task and links.
    if (!HeroBattle::HasBattle(*hero))
        return;
    HeroBattle::ReleaseTargets(*hero);
    const uint32_t type = ATTACHMENT_HERO_NPC.GetFixedID();
    // Only one character may be linked at a time, as CharacterID takes the first link it finds.
    DetachAllOf(*hero, type);
    // The link has to exist before the task list starts, since its tasks learn the character from
    // it.
    EGL::AttachEntity(&hero->GetAttachable(), type, order->GetEntityID(), 0, 0);
    hero->SetTaskListByID(TaskListNPCInteraction.GetID(), true);
    HeroBattle::SetCommand(*hero, HeroEvent::CommandTalk);
}

int CHeroBehavior::OnApproachState(int budget) {
    EGL::CGLEEntity* hero = GetEntity();
    if (!hero)
        return -2;
    // Movement is advanced first, so the distance below is measured from the hero's new position.
    EGL::CEventThousandthsGetInteger advance(EGL::EventId::AdvanceMovement, budget);
    hero->DispatchEvent(advance);
    const EGL::CGLEEntity* character = EGL::GetEntityByID(CharacterID());
    // Ends the walk early once the hero is within talking distance, instead of at the character's
    // exact spot. If the character is gone, the movement's own answer decides.
    if (character && character->GetPosition().Distance(hero->GetPosition()) < InteractionDistance())
        return -2;
    return advance.GetValue();
}

int CHeroBehavior::OnGoToNPC(EGL::CGLETaskArgs* /*task*/) {
    EGL::CGLEEntity* hero = GetEntity();
    if (!hero)
        return 1;
    if (const EGL::CGLEEntity* character = EGL::GetEntityByID(CharacterID())) {
        // The position is taken once, when the task runs; a character that moves later does not
        // shift the destination. ApproachState makes OnApproachState watch the distance on the
        // way.
        EGL::CEventPositionAndTaskState walk(EGL::EventId::MoveToPositionInState, character->GetPosition(),
                                             ApproachState);
        hero->DispatchEvent(walk);
    } else {
        QN::CEvent idle(UnitEvents::GoIdle);
        hero->DispatchEvent(idle);
    }
    return 1;
}

int CHeroBehavior::OnInteractWithNPC(EGL::CGLETaskArgs* /*task*/) {
    EGL::CGLEEntity* hero = GetEntity();
    if (!hero)
        return 1;
    const uint32_t characterId = CharacterID();
    // The link is removed whether or not the talk takes place, and before the script runs, so a
    // new talk order given from the callback is not undone here. The id was copied beforehand for
    // the call below.
    if (characterId != 0)
        hero->GetAttachable().DetachEntity(ATTACHMENT_HERO_NPC.GetFixedID(), characterId, false);
    CDorvain* character = CDorvain::FromEntity(EGL::GetEntityByID(characterId));
    EScr::CLuaState* L = GetMainScriptState();
    // The distance is tested again because the walk may have ended without reaching the character,
    // or the character may have moved on.
    if (character && character->GetScriptInformation() != 0 && L &&
        character->GetPosition().Distance(hero->GetPosition()) < InteractionDistance()) {
        EScr::CallFunction2Numbers(L, "GameCallback_NPCInteraction", static_cast<int>(hero->GetID()),
                                   static_cast<int>(characterId));
        // Set again after the script returns, so that later calculations do not depend on what the
        // call did to the floating point mode.
        QN::SetFloatingPointMode();
        return 1;
    }
    // Reached when no talk was possible; after a successful callback the hero is not sent idle
    // from here.
    QN::CEvent idle(UnitEvents::GoIdle);
    hero->DispatchEvent(idle);
    return 1;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CHeroBehaviorProps);
QN_REGISTER_CLASS(GGL::CHeroBehavior);
