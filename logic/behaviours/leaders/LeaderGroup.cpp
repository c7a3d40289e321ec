// The leader's group: its soldiers, their commands and the group health.
#include "logic/behaviours/leaders/LeaderBehavior.h"
#include "logic/behaviours/leaders/LeaderBehaviorProps.h"
#include "logic/behaviours/leaders/LeaderShared.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EventCast.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/HandlerMap.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Dorvain.h"
#include "logic/game/AttachmentEvents.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/KindQueryIds.h"

#include <limits>

namespace GGL {

using namespace LeaderShared;

namespace {

// Key under which OnGetSoldierLimit passes the soldier limit through CHandlerMap::Call.
constexpr int SoldierLimitModifier = 109;
// GroupDamage removes one soldier link per call; this bounds the recursion should a link refuse to go.
constexpr int MaxDamageSteps = 4096;

// Asks the entity for its battle behaviour by event, so the caller needs no cast to a concrete
// class. The callers here check the result for null before they use it.
CBattleBehavior* BattleOf(EGL::CGLEEntity& entity) {
    CEventGetValueBattle query(BattleEvents::GetBattleBehavior);
    entity.DispatchEvent(query);
    return query.GetValue();
}

// Sums are formed in 64 bits and saturate here: 2147483647 plus 1 stays 2147483647 instead of
// wrapping to a negative value.
int32_t Clamp32(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

}  // namespace

// The leader takes the command first, then gives it to each soldier that can be found. The check
// against this behaviour keeps the leader from being handed its own command again.
void CLeaderBehavior::SetCommand(int32_t command) {
    CBattleBehavior::SetCommand(command);
    for (const uint32_t id : SoldierIds()) {
        EGL::CGLEEntity* soldier = EGL::GetEntityByID(id);
        CBattleBehavior* battle = soldier ? BattleOf(*soldier) : nullptr;
        if (battle && battle != this)
            battle->SetCommand(command);
    }
}

// Takes the maximum health of the first soldier found and keeps it; one soldier can stand for all
// because OnTakeSoldier admits a single type. 0 means not known yet, so with no soldier around the
// next call looks again.
int32_t CLeaderBehavior::HealthPerSoldier() {
    if (healthPerSoldier == 0) {
        for (const uint32_t id : SoldierIds()) {
            if (const EGL::CGLEEntity* soldier = EGL::GetEntityByID(id)) {
                healthPerSoldier = soldier->GetMaxHealth();
                break;
            }
        }
    }
    return healthPerSoldier;
}

// -1 marks the sum as not counted. The first call adds up the soldiers' own health, for example
// 100 + 100 + 40 = 240; later calls return the kept figure, which then changes through
// AddGroupHealth, the clamping in GroupDamage or a reset to -1.
int32_t CLeaderBehavior::GroupHealth() {
    if (groupHealth == -1) {
        int64_t sum = 0;
        for (const uint32_t id : SoldierIds()) {
            if (const EGL::CGLEEntity* soldier = EGL::GetEntityByID(id))
                sum += soldier->GetHealth();
        }
        groupHealth = Clamp32(sum);
    }
    return groupHealth;
}

// Starts from GroupHealth() and not from the field, so an uncounted -1 is replaced by the real sum
// before the amount is added. The amount may be negative.
void CLeaderBehavior::AddGroupHealth(int32_t amount) {
    groupHealth = Clamp32(static_cast<int64_t>(GroupHealth()) + amount);
}

void CLeaderBehavior::OnTakeSoldier(EGL::CEvent1Entity* event) {
    EGL::CGLEEntity* e = GetEntity();
    EGL::CGLEEntity* soldier = EGL::GetEntityByID(event->GetEntityID());
    if (!e || !soldier || soldier == e || !Ask(*soldier, KindQueries::IsSoldier))
        return;
    // A soldier of another type is killed, not ignored. HealthPerSoldier and the arithmetic in
    // GroupDamage rely on all soldiers being alike.
    if (!m_leaderProps || soldier->GetType() != m_leaderProps->soldierType) {
        soldier->Kill(false);
        return;
    }
    const uint32_t type = ATTACHMENT_LEADER_SOLDIER.GetID();
    // A repeated event for a soldier already linked neither links it again nor adds its health
    // again; it goes straight on to the sync below.
    if (!e->GetAttachable().HasLinkToEntity(type, soldier->GetID())) {
        EGL::AttachEntity(&e->GetAttachable(), type, soldier->GetID(), BattleEvents::SoldierLinked,
                          BattleEvents::SoldierLinkRemoved);
        AddGroupHealth(soldier->GetHealth());
    }
    SyncSoldier(*soldier);
}

// Brings one soldier in line with the leader's current command. A soldier still linked to its
// barracks is left alone; it gets the command when CSoldierBehavior::OnLeaveBarracks drops that
// link and sends TakeSoldier.
void CLeaderBehavior::SyncSoldier(EGL::CGLEEntity& soldier) {
    if (Holds(soldier, ATTACHMENT_FIGHTER_BARRACKS.GetID()) != 0)
        return;
    CBattleBehavior* battle = BattleOf(soldier);
    const int32_t command = GetCommand();
    if (command == CommandAttack) {
        // An attack is passed on only together with the leader's command target. Without one the
        // soldier is given neither an order nor the attack command.
        if (const uint32_t target = HeldUnder(ATTACHMENT_ATTACKER_COMMAND_TARGET.GetID())) {
            SoldierAttack(soldier, target);
            if (battle && battle != this)
                battle->SetCommand(CommandAttack);
        }
    } else if (command >= 1 && command <= 10 && battle && battle != this) {
        battle->SetCommand(command);
    }
}

// Invulnerability is checked here and not in GroupDamage, so a direct call to GroupDamage takes
// effect regardless of it.
void CLeaderBehavior::OnGroupDamage(QN::CEvent* event) {
    const auto* damage = EGL::EventCast<const EGL::CEventValueInt>(event);
    EGL::CGLEEntity* e = GetEntity();
    if (damage && e && !e->IsInvulnerable())
        GroupDamage(damage->GetValue());
}

// Spends the damage on one soldier per pass and carries the rest over. With three soldiers of 100
// and a group health of 240, damage 70 uses up the 40 of the weakest share, kills one soldier,
// leaves 200, and the remaining 30 bring the group to 170. Wounds that do not kill exist only in
// groupHealth; no soldier's own health is lowered for them.
void CLeaderBehavior::GroupDamage(int32_t damage) {
    EGL::CGLEEntity* e = GetEntity();
    for (int step = 0; e && step < MaxDamageSteps; ++step) {
        const uint32_t type = ATTACHMENT_LEADER_SOLDIER.GetID();
        const int32_t g = GroupHealth();
        // With no group health left, the remaining links are dropped, those soldiers lose whatever
        // health they still have, and the leader itself takes the damage not yet spent.
        if (g <= 0) {
            for (const uint32_t id : SoldierIds()) {
                e->GetAttachable().DetachEntity(type, id);
                if (EGL::CGLEEntity* soldier = EGL::GetEntityByID(id))
                    soldier->Hurt(soldier->GetHealth());
            }
            e->Hurt(damage);
            return;
        }
        const int64_t h = HealthPerSoldier();
        const LeaderShared::CIdList soldiers = SoldierIds();
        const int64_t k = static_cast<int64_t>(soldiers.size());
        // Counts the soldiers alive. One found with health 0 leaves this count but stays in k; a
        // link whose entity cannot be found counts in both.
        int64_t a = k;
        for (const uint32_t id : soldiers) {
            const EGL::CGLEEntity* soldier = EGL::GetEntityByID(id);
            if (soldier && soldier->GetHealth() == 0)
                --a;
        }
        // A leftover figure without any soldier is cleared, so the next hit goes straight to the
        // leader too.
        if (k == 0) {
            groupHealth = 0;
            e->Hurt(damage);
            return;
        }
        // Kept within the soldiers alive: ((a - 1) h, a h].
        int64_t clamped = g;
        // With three alive at 100 each, 320 becomes 300 and 180 becomes 201. The added 1 is needed
        // because 200 would already mean two soldiers.
        if (clamped > a * h)
            clamped = a * h;
        else if (clamped <= (a - 1) * h)
            clamped = (a - 1) * h + 1;
        groupHealth = Clamp32(clamped);
        // The health left on the soldier that dies next, from the clamped value:
        // links of dead soldiers must not make it negative.
        int64_t top = clamped - (k - 1) * h;
        if (top < 0)
            top = 0;
        // Strictly greater: damage equal to the soldier's remaining share kills it, and the next
        // pass runs with damage 0.
        if (top > damage) {
            AddGroupHealth(-damage);
            const int64_t g2 = GroupHealth();
            if (g2 > a * h)
                groupHealth = Clamp32(a * h);
            else if (g2 <= (a - 1) * h)
                groupHealth = Clamp32((a - 1) * h + 1);
            return;
        }
        AddGroupHealth(Clamp32(-top));
        KillOneSoldier();
        // Read again because killing a soldier sends events that can reach this group. The figure
        // is then fitted to one soldier fewer, in the example above 100 < g3 <= 200.
        const int64_t g3 = GroupHealth();
        if (g3 > (a - 1) * h)
            groupHealth = Clamp32((a - 1) * h);
        else if (g3 <= (a - 2) * h)
            groupHealth = Clamp32((a - 2) * h + 1);
        damage = Clamp32(static_cast<int64_t>(damage) - top);
        // The leader may have gone while the soldier's death was handled; a null entity ends the
        // loop.
        e = GetEntity();
    }
}

// Picks the soldier with the latest hit turn, ties going to the earlier link. On turn 30, with
// hits on turns 12, 30 and 18, the second is chosen and the third is not even asked, since no hit
// can be later than now.
void CLeaderBehavior::KillOneSoldier() {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return;
    const int32_t now = CurrentTurn();
    EGL::CGLEEntity* chosen = nullptr;
    int32_t chosenTurn = 0;
    uint32_t chosenId = 0;
    for (const uint32_t id : SoldierIds()) {
        EGL::CGLEEntity* soldier = EGL::GetEntityByID(id);
        if (!soldier)
            continue;
        EGL::CEventGetValueInt hit(BattleEvents::GetLatestHitTurn);
        soldier->DispatchEvent(hit);
        if (!chosen || hit.GetValue() > chosenTurn) {
            chosen = soldier;
            chosenTurn = hit.GetValue();
            chosenId = id;
        }
        if (chosenTurn == now)
            break;
    }
    if (!chosen) {
        // Only links of vanished soldiers: drop one so that the damage goes on.
        const LeaderShared::CIdList ids = SoldierIds();
        if (!ids.empty())
            e->GetAttachable().DetachEntity(ATTACHMENT_LEADER_SOLDIER.GetID(), ids.front());
        return;
    }
    // The link goes before the health, so later passes over the group do not meet a soldier that
    // was killed here.
    e->GetAttachable().DetachEntity(ATTACHMENT_LEADER_SOLDIER.GetID(), chosenId);
    chosen->Hurt(chosen->GetHealth());
    if (EGL::CGLEEntity* attacker = latestAttackerId ? EGL::GetEntityByID(latestAttackerId) : nullptr) {
        QN::CEvent killed(BattleEvents::KilledSoldier);
        attacker->DispatchEvent(killed);
    }
}

// Expels the first linked soldier that is a CDorvain, one per event. An event without a bool
// payload counts as false.
void CLeaderBehavior::OnReleaseOneSoldier(QN::CEvent* event) {
    const auto* effect = EGL::EventCast<const EGL::CEventValueBool>(event);
    for (const uint32_t id : SoldierIds()) {
        auto* soldier = dynamic_cast<CDorvain*>(EGL::GetEntityByID(id));
        if (!soldier)
            continue;
        soldier->Expel(effect && effect->GetValue());
        // Marked as uncounted and summed up again at once, so the figure is rebuilt from the links
        // that remain.
        groupHealth = -1;
        GroupHealth();
        return;
    }
}

// Changes the owner by replacement: a new leader is created for the new player, each soldier is
// created anew and offered to it through TakeSoldier, then the old soldiers are released and the
// old leader is killed.
void CLeaderBehavior::OnChangePlayer(QN::CEvent* event) {
    const auto* player = EGL::EventCast<const EGL::CEventValueInt>(event);
    EGL::CGLEEntity* e = GetEntity();
    EGL::CGLEGameLogic* world = World();
    if (!player || !e || !world)
        return;
    EGL::CGLEEntityCreator creator;
    e->FillCreator(creator);
    creator.playerId = player->GetValue();
    const int32_t health = e->GetHealth();
    // The ids are copied before anything is created or released, because both loops below need the
    // group as it was at the start.
    const LeaderShared::CIdList soldiers = SoldierIds();
    const uint32_t newLeaderId = world->CreateEntity(creator, true);
    EGL::CGLEEntity* newLeader = newLeaderId ? EGL::GetEntityByID(newLeaderId) : nullptr;
    if (!newLeader) {
        // Without the new leader the group stays with its player.
        return;
    }
    newLeader->SetHealth(health);
    for (const uint32_t id : soldiers) {
        EGL::CGLEEntity* soldier = EGL::GetEntityByID(id);
        if (!soldier)
            continue;
        EGL::CGLEEntityCreator soldierCreator;
        soldier->FillCreator(soldierCreator);
        QN::CEvent before(EGL::EventId::BeforeReplace);
        soldier->DispatchEvent(before);
        soldierCreator.playerId = player->GetValue();
        const uint32_t newSoldier = world->CreateEntity(soldierCreator, true);
        EGL::CEvent1Entity take(BattleEvents::TakeSoldier, newSoldier);
        // Looked up again for each soldier, since the events sent on the way may have removed the
        // new leader.
        if (EGL::CGLEEntity* leader = EGL::GetEntityByID(newLeaderId))
            leader->DispatchEvent(take);
    }
    // OnReleaseOneSoldier lets go of a single soldier, so the event is sent once for each old id.
    for (size_t i = 0; i < soldiers.size(); ++i) {
        EGL::CEventValueBool release(BattleEvents::ReleaseOneSoldier, false);
        SendSelf(release);
    }
    if (EGL::CGLEEntity* old = GetEntity())
        old->Kill(false);
}

// Group queries.

void CLeaderBehavior::OnGetGroupHealth(QN::CEvent* event) {
    auto* query = EGL::EventCast<EGL::CEventGetValueInt>(event);
    EGL::CGLEEntity* e = GetEntity();
    if (query && e)
        query->SetValue(Clamp32(static_cast<int64_t>(e->GetHealth()) + GroupHealth()));
}

// Uses the soldier limit, not the present count, so a group short of soldiers shows as damaged: a
// leader of 150 with room for four soldiers of 100 gives 550.
void CLeaderBehavior::OnGetGroupMaxHealth(QN::CEvent* event) {
    auto* query = EGL::EventCast<EGL::CEventGetValueInt>(event);
    EGL::CGLEEntity* e = GetEntity();
    if (query && e)
        query->SetValue(Clamp32(static_cast<int64_t>(e->GetMaxHealth()) +
                                static_cast<int64_t>(HealthPerSoldier()) * SoldierAttachmentLimit()));
}

// The limit passes through the handler map as a float and is cut toward zero on the way back, so
// 4.6 becomes 4.
void CLeaderBehavior::OnGetSoldierLimit(QN::CEvent* event) {
    if (auto* query = EGL::EventCast<EGL::CEventGetValueInt>(event))
        query->SetValue(static_cast<int32_t>(EGL::CHandlerMap::Call(GetEntityID(), SoldierLimitModifier,
                                                                     static_cast<float>(SoldierAttachmentLimit()))));
}

// Counts links, including those of soldiers that are dead or can no longer be found.
void CLeaderBehavior::OnGetSoldierCount(QN::CEvent* event) {
    if (auto* query = EGL::EventCast<EGL::CEventGetValueInt>(event))
        query->SetValue(static_cast<int32_t>(SoldierIds().size()));
}

}  // namespace GGL
