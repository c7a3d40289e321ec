/*
 * Applies damage to entities and settles what follows from it: experience, kill and loss
 * statistics, script callbacks and feedback events. HurtEntitiesInArea gathers the victims around
 * a point, works out falloff, damage class factor and armor for them, and passes the result to
 * HurtEntity. HurtEntity filters out targets that can't be hit, sends the attack notices before
 * any health changes, then takes either the group path through HurtGroup or the single path
 * through Hurt. Both paths read experience values before the damage lands and end in
 * AddExperiencePoints and CountKills. The code keeps no state of its own; it works on the current
 * game logic, player manager and script state, and answers null lookups by skipping that step.
 */
#include "logic/game/DamageRule.h"

#include "core/PlatformUtils.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/RegionLists.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/LogicUtilities.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/glue/GoodsPropsMgr.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameEvents.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/EngineFeedbackIds.h"
#include "logic/interfaces/events/GameEventIds.h"
#include "logic/interfaces/events/KindQueryIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"
#include "script/ScriptCallbacks.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace GGL {

namespace {

// Attachment types.
constexpr uint32_t AttachmentEnteredBuilding = 9;
// The link runs from leader to soldier, so a leader finds its soldiers in LinksToEntities and a
// soldier finds its leader in LinksFromEntities.
constexpr uint32_t AttachmentLeaderSoldier = 31;
// The guard holds this link, so a guarded entity finds its guards in LinksFromEntities.
constexpr uint32_t AttachmentGuardGuarded = 41;
constexpr uint32_t AttachmentBuildingToLeave = 53;
// The class id of the building types' props: their entities are buildings.
constexpr uint32_t BuildingPropsClassId = 0x3A4D8B20;
constexpr uint8_t WalkBlocking = 1;
// Every access category but "none": units, animals, buildings and doodads.
constexpr uint32_t AreaAccessMask = 126;

// Asks by event: the query object is dispatched to the entity, whose handlers write their answer
// into it, and the answer is read back afterwards.
bool AskBool(EGL::CGLEEntity& entity, uint32_t id) {
    EGL::CEventGetValueBool query(id);
    entity.DispatchEvent(query);
    return query.GetValue();
}

int32_t AskInt(EGL::CGLEEntity& entity, uint32_t id) {
    EGL::CEventGetValueInt query(id);
    entity.DispatchEvent(query);
    return query.GetValue();
}

bool IsGlobalInvulnerable() {
    const CGLGameLogic* logic = GetGameLogic();
    return logic && logic->GetGlobalInvulnerability();
}

CPlayerStatus* PresentPlayer(int32_t player) {
    CGLGameLogic* logic = GetGameLogic();
    return logic ? logic->GetPlayerManager().GetPlayer(player) : nullptr;
}

// Yields 0 for an entity without props, which AddExperiencePoints then treats as nothing to add.
int32_t ExperienceOf(const EGL::CGLEEntity& entity) {
    const EGL::CGLEEntityProps* props = entity.GetTypeProps();
    return props ? props->experiencePoints : 0;
}

bool IsBuilding(const EGL::CGLEEntity& entity) {
    const EGL::CGLEEntityProps* props = entity.GetTypeProps();
    return props && props->GetClassIdentifier() == BuildingPropsClassId;
}

// Either link is enough: an entity that has entered a building and one still attached to the
// building it is to leave both count as inside, and HurtEntity spares them.
bool IsInsideBuilding(EGL::CGLEEntity& entity) {
    const EGL::CAttachmentMap& links = entity.GetAttachable().LinksToEntities();
    return EGL::Count(links, AttachmentEnteredBuilding) > 0 || EGL::Count(links, AttachmentBuildingToLeave) > 0;
}

// The leader a soldier is attached to; null when none.
EGL::CGLEEntity* LeaderOfSoldier(EGL::CGLEEntity& soldier) {
    const uint32_t leader = EGL::GetFirst(soldier.GetAttachable().LinksFromEntities(), AttachmentLeaderSoldier);
    return leader ? EGL::GetEntityByID(leader) : nullptr;
}

uint32_t SoldierCount(EGL::CGLEEntity& leader) {
    return EGL::Count(leader.GetAttachable().LinksToEntities(), AttachmentLeaderSoldier);
}

// Without a current world or a landscape no cell counts as blocked, so the worker is told of the
// attack as usual.
bool IsWorkerOnBlockedCell(EGL::CGLEEntity& target) {
    if (!AskBool(target, KindQueries::IsWorker))
        return false;
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    const EGL::CGLELandscape* landscape = world ? world->GetLandscape() : nullptr;
    return landscape && landscape->IsPositionBlocked(target.GetPosition(), WalkBlocking);
}

// Only the AttackedBy event to the target depends on the conditions below. The script trigger and
// the battle feedback go out for every attack that gets this far, also between allies.
void TellAboutAttack(EGL::CGLEEntity& attacker, EGL::CGLEEntity& target) {
    const uint32_t attackerId = attacker.GetID();
    const uint32_t targetId = target.GetID();
    if (!IsWorkerOnBlockedCell(target) && !ArePlayersAlliedOrSame(attacker.GetPlayer(), target.GetPlayer())) {
        EGL::CEvent1Entity attacked(BattleEvents::AttackedBy, attackerId);
        target.DispatchEvent(attacked);
    }
    if (EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent())
        if (QN::IPostEvent* triggers = world->GetTriggerSystem())
            triggers->PostEvent(EGL::CEvent2Entities(GameEvents::ScriptEntityHurtEntity, attackerId, targetId));
    EGL::CGlobalEventPoster& poster = EGL::CGlobalEventPoster::GetInstance();
    poster.Post(CFeedbackEventBattling(FeedbackEvents::Battling, attacker.GetPlayer(), attackerId,
                                       attacker.GetPosition(), target.GetPlayer()));
}

// Runs before the hit is applied, so the posted value is the damage handed to HurtEntity, not the
// health actually lost.
void PostHurtAndTellGuards(uint32_t attackerId, EGL::CGLEEntity& target, int32_t damage) {
    EGL::CNetEventEntityIDAndInteger hurt(EGL::FeedbackEvents::EntityHurt);
    hurt.entityId = target.GetID();
    hurt.value = damage;
    EGL::CGlobalEventPoster::GetInstance().Post(hurt);
    // Copied: a guard may give up its post while it is told.
    std::vector<uint32_t> guards;
    const EGL::CAttachmentMap& links = target.GetAttachable().LinksFromEntities();
    for (auto [it, end] = links.equal_range(AttachmentGuardGuarded); it != end; ++it)
        guards.push_back(it->second.id);
    for (uint32_t id : guards) {
        // Guards are looked up again by id, because the reaction of one guard may affect the next;
        // an id that no longer resolves is skipped.
        if (EGL::CGLEEntity* guard = EGL::GetEntityByID(id)) {
            EGL::CEvent1Entity guarded(BattleEvents::GuardedAttacked, attackerId);
            guard->DispatchEvent(guarded);
        }
    }
}

// Adds in 64 bits and clamps to the 32-bit range, so 2147483647 + 1 stays 2147483647 instead of
// wrapping to a negative number.
int32_t SaturatedAdd(int64_t a, int64_t b) {
    return static_cast<int32_t>(std::clamp<int64_t>(a + b, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Counts the kills for the attacker's player and tells the script (only with
// an attacker), then the losses of the target's player; absent players count nothing.
void CountKills(int32_t attackerPlayer, bool hasAttacker, int32_t targetPlayer, bool building, uint32_t killed) {
    if (hasAttacker) {
        if (CPlayerStatus* status = PresentPlayer(attackerPlayer)) {
            uint32_t& counter = building ? status->statistics.numberOfBuildingsDestroyed
                                         : status->statistics.numberOfUnitsKilled;
            // Statistics grow by the number killed, but the script callback below runs once per
            // call: a group hit that kills 3 adds 3 and calls the script one time.
            counter += killed;
        }
        if (EScr::CLuaState* L = GetSecondScriptState()) {
            EScr::CallFunction2Numbers(L, building ? "GameCallback_BuildingDestroyed" : "GameCallback_DorvainKilled",
                                       attackerPlayer, targetPlayer);
            // Set again after the script has run, so that later float maths, such as the falloff
            // for the next victim of an area hit, does not depend on a mode the callback left
            // behind.
            QN::SetFloatingPointMode();
        }
    }
    if (CPlayerStatus* status = PresentPlayer(targetPlayer)) {
        uint32_t& counter = building ? status->statistics.numberOfBuildingsLost : status->statistics.numberOfUnitsDied;
        counter += killed;
    }
}

// A group hit: the damage goes to the group through the target; answers the
// units it killed. False (nothing done) when the group has no leader.
bool HurtGroup(EGL::CGLEEntity* attacker, EGL::CGLEEntity& target, int32_t damage, uint32_t& killed) {
    const bool soldier = AskBool(target, KindQueries::IsSoldier);
    // Any target that isn't a soldier is taken as the leader of its own group, possibly one with
    // no soldiers.
    EGL::CGLEEntity* leader = soldier ? LeaderOfSoldier(target) : &target;
    if (!leader)
        return false;
    // The worth of one soldier is taken from a single member, the target itself or the leader's
    // first soldier, and applied to all soldiers lost. It must be read before the damage, since
    // the links may be gone afterwards.
    int32_t soldierPoints = 0;
    if (soldier) {
        soldierPoints = ExperienceOf(target);
    } else if (const uint32_t first = EGL::GetFirst(leader->GetAttachable().LinksToEntities(), AttachmentLeaderSoldier)) {
        if (const EGL::CGLEEntity* firstSoldier = EGL::GetEntityByID(first))
            soldierPoints = ExperienceOf(*firstSoldier);
    }
    const int32_t leaderPoints = ExperienceOf(*leader);
    const uint32_t before = SoldierCount(*leader);
    EGL::CEventValueInt groupDamage(BattleEvents::GroupDamage, damage);
    // Sent to the entity that was hit, not to the leader, so the group's handling can tell which
    // member took the blow.
    target.DispatchEvent(groupDamage);
    // Entities are deleted at the end of the turn, so the leader is still readable here.
    if (leader->GetHealth() <= 0) {
        AddExperiencePoints(attacker, leaderPoints);
        killed = 1;
    }
    // Soldier losses are the drop in the leader's soldier links. With 4 links before, 2 after and
    // 5 points per soldier, the attacker gains 10 points and killed rises by 2, on top of the 1
    // for a leader who died too.
    const uint32_t now = SoldierCount(*leader);
    if (before > now) {
        const uint32_t lost = before - now;
        AddExperiencePoints(attacker, SaturatedAdd(0, static_cast<int64_t>(lost) * soldierPoints));
        killed += lost;
    }
    return true;
}

}  // namespace

// Class 0 on either side, or no table at all, means unmodified damage (1.0). A damage class beyond
// the table or with an empty slot gives 0.0, which HurtEntitiesInArea still turns into 1 point of
// damage through its minimum.
float GetDamageClassFactor(uint32_t damageClass, uint32_t armorClass) {
    const auto* table = static_cast<const GGlue::CDamageClassLogicTable*>(GetDamageClassTable());
    if (damageClass == 0 || armorClass == 0 || !table)
        return 1.0f;
    return damageClass < table->props.size() && table->props[damageClass] ? table->GetFactor(damageClass, armorClass)
                                                                          : 0.0f;
}

// Applies the damage as given; armor and class factors must already be in it. Does nothing for a
// null or dead target, under global invulnerability, for targets that can't be hurt or for those
// inside a building. A null attacker is allowed: no notices are sent, no experience is given and
// only the target's losses are counted.
void HurtEntity(EGL::CGLEEntity* attacker, EGL::CGLEEntity* target, int32_t damage) {
    if (!target || IsGlobalInvulnerable() || target->GetHealth() <= 0)
        return;
    if (!AskBool(*target, KindQueries::CanBeHurt) || IsInsideBuilding(*target))
        return;
    const int32_t attackerPlayer = attacker ? attacker->GetPlayer() : 0;
    const int32_t targetPlayer = target->GetPlayer();
    const bool building = IsBuilding(*target);
    if (attacker) {
        TellAboutAttack(*attacker, *target);
        PostHurtAndTellGuards(attacker->GetID(), *target, damage);
    }

    // Entities with battle behavior share the hit with their group, except workers and serfs in
    // battle, who take it alone like everything else.
    const bool groupFighter = AskBool(*target, KindQueries::HasBattleBehavior);
    const bool singleFighter = AskBool(*target, KindQueries::WorkerOrSerfInBattle);
    uint32_t killed = 0;
    // A soldier without a leader has no group to share the hit: it takes it alone.
    if (!groupFighter || singleFighter || !HurtGroup(attacker, *target, damage, killed)) {
        // Experience and kills on this path are settled only when the hit brings health to 0 or
        // below; a survivor returns early.
        const int32_t points = ExperienceOf(*target);
        target->Hurt(damage);
        if (target->GetHealth() > 0)
            return;
        killed = 1;
        AddExperiencePoints(attacker, points);
    }
    if (killed > 0)
        CountKills(attackerPlayer, attacker != nullptr, targetPlayer, building, killed);
}

// Points earned by a soldier go to its leader; a unit without a leader keeps them. The new total
// is the current experience plus the points, held inside the 32-bit range, and is set as a whole.
void AddExperiencePoints(EGL::CGLEEntity* unit, int32_t points) {
    if (!unit || points == 0)
        return;
    if (EGL::CGLEEntity* leader = LeaderOfSoldier(*unit))
        unit = leader;
    const int32_t current = AskInt(*unit, BattleEvents::Experience);
    EGL::CEventValueInt set(BattleEvents::SetExperience, SaturatedAdd(current, points));
    unit->DispatchEvent(set);
}

// The radius test is written so that NaN is turned away along with zero and negative values, which
// also keeps the division by radius below valid.
void HurtEntitiesInArea(EGL::CGLEEntity* attacker, const EGL::C2DVector& position, float radius, int32_t damage,
                        int32_t player, uint32_t damageClass) {
    if (IsGlobalInvulnerable() || !(radius > 0.0f))
        return;
    // The attacker's player takes precedence; the parameter counts only without an attacker.
    // Player 0 switches the hostility test off, so everyone in range is hit.
    const int32_t attackingPlayer = attacker ? attacker->GetPlayer() : player;

    // Ids are collected first and the search is closed before the first hit, because hurting
    // entities sends events and runs script that could disturb a running search.
    std::vector<uint32_t> victims;
    {
        EGL::CNearbyEntityIterator search(position, radius, AreaAccessMask, nullptr, 0);
        while (search.Next()) {
            EGL::CGLEEntity* found = search.Current();
            if (found && AskBool(*found, KindQueries::CanBeHurt))
                victims.push_back(found->GetID());
        }
    }
    for (uint32_t id : victims) {
        EGL::CGLEEntity* victim = EGL::GetEntityByID(id);
        // An earlier hit in this loop can have killed this victim already, for example as a member
        // of the same group.
        if (!victim || victim->GetHealth() <= 0)
            continue;
        // Damage falls with the square of the distance. With radius 400 and distance 200, x is 0.5
        // and falloff 0.75, so 100 damage becomes 75; with factor 1.0 and armor 5 the victim takes
        // 70. At the very edge falloff is 0 and the victim is skipped, without the minimum of 1.
        const float x = position.Distance(victim->GetPosition()) / radius;
        const float falloff = x >= 0.0f && x <= 1.0f ? 1.0f - x * x : 0.0f;
        if (falloff == 0.0f)
            continue;
        const float scaled = static_cast<float>(damage) * falloff;
        const int32_t armorClass = AskInt(*victim, BattleEvents::ArmorClass);
        const int32_t armorAmount = AskInt(*victim, BattleEvents::Armor);
        const float factored = GetDamageClassFactor(damageClass, static_cast<uint32_t>(armorClass)) * scaled;
        // Kept inside the integer range: a table may hold any factor.
        const float limit = 2147483520.0f;
        // The limit is the largest float below 2^31. NaN passes through clamp unchanged and has no
        // defined integer value, so it is replaced by 0 first.
        const int64_t truncated = std::isnan(factored) ? 0 : static_cast<int64_t>(std::clamp(factored, -limit, limit));
        const int32_t amount = SaturatedAdd(truncated, -static_cast<int64_t>(armorAmount));
        if (attackingPlayer != 0 && !ArePlayersHostile(attackingPlayer, victim->GetPlayer()))
            continue;
        // Entities are deleted at the end of the turn: the attacker stays readable.
        HurtEntity(attacker, victim, std::max(amount, 1));
    }
}

}  // namespace GGL
