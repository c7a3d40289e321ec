// The leader's fight: target choice, approach and the minimum range.
#include "core/Log.h"
#include "logic/behaviours/battle/BattleBehaviorProps.h"
#include "logic/behaviours/leaders/LeaderBehavior.h"
#include "logic/behaviours/leaders/LeaderBehaviorProps.h"
#include "logic/behaviours/leaders/LeaderShared.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EventCast.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/HandlerMap.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/RegionLists.h"
#include "logic/engine/TaskList.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/entities/Dorvain.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/LogicUtilities.h"
#include "logic/game/WeatherHandler.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/CommandIds.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/HeroEventIds.h"
#include "logic/interfaces/events/KindQueryIds.h"
#include "logic/interfaces/events/ResourceEventIds.h"
#include "logic/interfaces/events/UnitEventIds.h"

#include <algorithm>
#include <cmath>

namespace GGL {

using namespace LeaderShared;

namespace {

constexpr int AutoAttackModifier = 115;
// Bit n stands for access category n, as ForEachNearby tests it: 10 = (1 << 1) + (1 << 3).
constexpr uint32_t UnitsAndBuildings = 10;  // access categories 1 (person units) and 3 (buildings)
// Gives the approach some slack. ApproachDecision starts a walk only at 1.1 times the approach
// range, while the walk ends at 1.0 times. With an approach range of 1000, a leader at 1050
// attacks at once and one at 1100 or farther walks until it is within 1000.
constexpr float ApproachFactor = 1.1f;
constexpr float StepAwayDistance = 100.0f;
constexpr float StepAwayMargin = 100.0f;
constexpr float StepAwayFreeRadius = 2500.0f;
constexpr int32_t FollowTimeOutMs = 30;
constexpr float FollowFailureFactor = 15.0f;
constexpr int FollowingStates[] = {4, 23, 22};
constexpr int RainState = 2;
constexpr int SnowState = 3;

bool Exists(uint32_t id) {
    return id != 0 && EGL::GetEntityByID(id) != nullptr;
}

bool IsHostileTo(int32_t player, const EGL::CGLEEntity& other) {
    return ArePlayersHostile(player, other.GetPlayer());
}

// The factor is 1/3200, and floor rounds towards minus infinity: 7000 gives 2 and -1 gives -1,
// where a plain cast would give 0. The test is written as a negation so that a NaN also ends in
// the first return. The limits keep the cast defined and leave room for the offsets the search
// adds.
int32_t RegionCoordOf(float v) {
    const float region = std::floor(v * 0.0003125f);  // as the region lists file them
    if (!(region > -1.0e6f))
        return -1000000;
    return region > 1.0e6f ? 1000000 : static_cast<int32_t>(region);
}

// A circle beyond which the caller rejects every entity before asking it
// anything; a region wholly outside it need not be read.
struct SBound {
    EGL::C2DVector centre;
    float radius = 0.0f;
    bool active = false;
};

// Whether every point of the region (its low corner, its size) lies farther
// than the radius from the centre, with a little slack: a region read too many
// costs a walk, one skipped would lose entities.
bool RegionBeyond(float lowX, float lowY, float size, const EGL::C2DVector& centre, float radius) {
    // The absolute value matches callers that compare with the squared radius, where the sign is
    // lost as well.
    const float reach = std::fabs(radius) + 1.0f;
    // The gap along one axis, 0 when the centre lies within the region's span. For a low corner at
    // 3200, a size of 3200 and a centre at 1000 the gap is 2200, so a radius of 2000 (reach 2001)
    // leaves the region out.
    const float ex = std::max({lowX - centre.x, 0.0f, centre.x - (lowX + size)});
    const float ey = std::max({lowY - centre.y, 0.0f, centre.y - (lowY + size)});
    return ex * ex + ey * ey > reach * reach;
}

// The filed entities of the access categories within the radius, in the
// order of the engine's nearby-entity search, without allocating. Each
// region's lists are read in place, as its iterator would walk them; regions
// beyond the bound are left out. An entity is read only when
// `passOver(entity, facts)` (on the facts the list keeps) is false.
template <class PassOver, class Visit>
void ForEachNearby(const EGL::C2DVector& centre, float radius, uint32_t mask, const SBound& bound,
                   PassOver&& passOver, Visit&& visit) {
    // The region lists are walked in place and the facts pointer is taken once per list, so
    // neither passOver nor visit may file, move or remove entities while the search runs.
    const EGL::CRegionArray* regions = EGL::GetRegionArray();
    if (!regions)
        return;
    const float size = EGL::CRegionArray::RegionSize;
    const int32_t centreColumn = RegionCoordOf(centre.x);
    const int32_t centreRow = RegionCoordOf(centre.y);
    const float r2 = radius * radius;
    // Five by five regions around the centre's own one. This covers a radius of up to two region
    // widths, wherever in its region the centre lies.
    for (int32_t dy = -2; dy <= 2; ++dy) {
        for (int32_t dx = -2; dx <= 2; ++dx) {
            const int32_t column = centreColumn + dx;
            const int32_t row = centreRow + dy;
            const EGL::CRegion* region = regions->GetRegion(column, row);
            if (!region)
                continue;
            const float lowX = static_cast<float>(column) * size;
            const float lowY = static_cast<float>(row) * size;
            if (RegionBeyond(lowX, lowY, size, centre, radius) ||
                (bound.active && RegionBeyond(lowX, lowY, size, bound.centre, bound.radius)))
                continue;
            for (int32_t category = 1; category < EGL::CRegion::Categories; ++category) {
                if ((mask & (1u << category)) == 0)
                    continue;
                const EGL::CRegion::EntityList& list = region->GetList(category);
                // The facts run parallel to the list: facts[i] describes list[i].
                const EGL::CRegion::CFacts* facts = region->GetFacts(category).data();
                for (size_t i = 0; i < list.size(); ++i) {
                    EGL::CGLEEntity* entity = list[i];
                    // The order keeps the search cheap: passOver decides on the filed facts, and
                    // only an entity that it lets through has its position read.
                    if (entity && !passOver(entity, facts[i]) &&
                        entity->GetPosition().DistanceSquared(centre) <= r2)
                        visit(*entity, facts[i]);
                }
            }
        }
    }
}

// Player numbers run from 1 to 8, so tables indexed by player have one entry more and leave entry
// 0 unused.
constexpr int32_t MaxPlayers = 8;

// What an entity type is, asked of the first entity of the type met.
struct STypeRole {
    uint32_t type = 0;
    bool leader = false;
    bool soldier = false;
    bool fights = false;
    bool person = false;
    bool wall = false;
};

// The roles of the types met in one search; a fixed table, so a search allocates nothing.
class CTypeRoles {
public:
    explicit CTypeRoles(uint32_t wallCategory) : m_wall(wallCategory) {}
    // The roles of a type met already in this search; null for a new one.
    const STypeRole* Known(uint32_t type) const {
        for (int i = 0; i < m_count; ++i)
            if (m_roles[i].type == type)
                return &m_roles[i];
        return nullptr;
    }
    // Asks the entity the roles of its type, which has not been met yet.
    const STypeRole& Add(EGL::CGLEEntity& entity) {
        // Once 32 types are filed, each further one goes into the spare entry and overwrites the
        // one before. Such a type is never found by Known, so its entities are asked each time;
        // the result stays right and only costs more. A reference to the spare holds only until
        // the next Add.
        STypeRole& role = m_count < Capacity ? m_roles[m_count++] : m_spare;
        role.type = entity.GetType();
        role.leader = AskOf(entity, KindQueries::IsLeader);
        role.soldier = AskOf(entity, KindQueries::IsSoldier);
        role.fights = AskOf(entity, KindQueries::HasBattleBehavior);
        role.person = dynamic_cast<CDorvain*>(&entity) != nullptr;
        role.wall = entity.IsInCategory(m_wall);
        return role;
    }

private:
    static constexpr int Capacity = 32;
    static bool AskOf(EGL::CGLEEntity& entity, uint32_t eventId) {
        EGL::CEventGetValueBool query(eventId);
        entity.DispatchEvent(query);
        return query.GetValue();
    }
    STypeRole m_roles[Capacity];
    STypeRole m_spare;
    int m_count = 0;
    uint32_t m_wall;
};

// Gives 0 when there is no game or no weather handler. That is neither rain nor snow, so the
// ranges then stay unscaled.
int32_t WeatherState() {
    CGLGameLogic* game = GetGameLogic();
    const CWeatherHandler* weather = game ? game->GetWeatherHandler() : nullptr;
    return weather ? weather->GetCurrentWeatherState() : 0;
}

}  // namespace

// Ranges.

float CLeaderBehavior::GetBaseAutoAttackRange() {
    const CLogicProperties* rules = Rules();
    float v = m_leaderProps ? m_leaderProps->autoAttackRange : -1.0f;
    if (v < 0.0f)
        v = rules ? rules->militaryLeaderAutoAttackRange : 0.0f;
    v = EGL::CHandlerMap::Call(GetEntityID(), AutoAttackModifier, v);
    if (rules) {
        const int32_t weather = WeatherState();
        if (weather == RainState)
            v *= rules->weatherExplorationBuildingRainFactor;
        else if (weather == SnowState)
            v *= rules->weatherExplorationBuildingSnowFactor;
    }
    return v;
}

// The range depends on the command. Attack-move takes its fixed range from the rules, without
// modifiers or weather, and a standing leader looks no farther than its attack range.
float CLeaderBehavior::GetUnitRange() {
    const CLogicProperties* rules = Rules();
    if (GetCommand() == CommandAttackMove)
        return rules ? rules->attackMoveRange : 0.0f;
    if (GetCommand() == CommandStand)
        return GetAttackRange();
    return GetBaseAutoAttackRange();
}

// The building factor applies only outside attack-move and stand, which use one range for units,
// buildings and civilians alike. With a base of 2000 and a factor of 0.5 buildings are sought
// within 1000; without rules the range is 0.
float CLeaderBehavior::GetBuildingRange() {
    const CLogicProperties* rules = Rules();
    if (GetCommand() == CommandAttackMove || GetCommand() == CommandStand)
        return GetUnitRange();
    return GetBaseAutoAttackRange() * (rules ? rules->militaryBuildingAutoAttackRangeFactor : 0.0f);
}

float CLeaderBehavior::GetCivilianRange() {
    const CLogicProperties* rules = Rules();
    if (GetCommand() == CommandAttackMove || GetCommand() == CommandStand)
        return GetUnitRange();
    return GetBaseAutoAttackRange() * (rules ? rules->militaryCivilianAutoAttackRangeFactor : 0.0f);
}

// Callers measure to the target's position, but a leader walks to a building's approach position,
// which may lie well away from it. Twice that offset is added to make up for it: attack range 300,
// approach range 500 and an offset of 400 give 300 + 500 + 800 = 1600.
float CLeaderBehavior::GetApproachRange(EGL::CGLEEntity& target) {
    const CLogicProperties* rules = Rules();
    float r = GetAttackRange() + (rules ? rules->leaderApproachRange : 0.0f);
    if (auto* building = CBuilding::FromEntity(&target))
        r += 2.0f * target.GetPosition().Distance(building->GetApproachPosition());
    return r;
}

// The target search. The questions whose answers are per entity type (is it
// a leader, a soldier, does it fight) are asked once per type and search;
// those about the entity itself only once it would be chosen, so that a
// search over many units asks little.
uint32_t CLeaderBehavior::FindAutoTarget() {
    EGL::CGLEEntity* e = GetEntity();
    if (!e || !EGL::GetRegionArray())
        return 0;
    // All candidate distances, the minimum range included, are measured from this point, which is
    // the territory's centre and not the leader while a territory is in use.
    const EGL::C2DVector z = usingTerritory ? territoryCenter : e->GetPosition();
    const float minRange = GetMinRange();
    const float m2 = minRange * minRange;
    const float r1 = GetUnitRange();
    const float r2 = GetBuildingRange();
    const float r3 = GetCivilianRange();
    const float r1s = r1 * r1;
    const float r2s = r2 * r2;
    const float r3s = r3 * r3;
    const int32_t command = GetCommand();
    const bool inTerritory =
        command == CommandGuard || command == CommandDefend || (command == CommandPatrol && usingTerritory);
    if (inTerritory)
        FindFreePositionNear(territoryCenter);
    const float territory2 = territoryRadius * territoryRadius;
    const int32_t player = e->GetPlayer();
    // Worked out once per search, so that passOver needs just a table lookup for each entity. The
    // leader's own player stays false.
    bool hostile[MaxPlayers + 1] = {};
    for (int32_t other = 1; other <= MaxPlayers; ++other)
        hostile[other] = other != player && ArePlayersHostile(player, other);
    const bool melee = IsOwnerMelee();
    const int32_t ownSector = melee ? e->GetSector() : 0;
    const bool freeChoice = HasFreeTargetChoice();
    CTypeRoles roles(CategoryWall.GetID());
    // Asked only of an entity that would be chosen: another sector (for melee leaders) or no harm possible skips it.
    const auto reachable = [&](EGL::CGLEEntity& x) {
        return (!melee || x.GetSector() == ownSector) && Ask(x, KindQueries::CanBeHurt);
    };

    EGL::CGLEEntity* bestLeader = nullptr;
    float bestLeaderD2 = 0.0f;
    EGL::CGLEEntity* insideLeader = nullptr;
    float insideLeaderD2 = 0.0f;
    EGL::CGLEEntity* bestBuilding = nullptr;
    float bestBuildingD2 = 0.0f;
    bool bestBuildingMilitary = false;
    EGL::CGLEEntity* bestOther = nullptr;
    float bestOtherD2 = 0.0f;

    // Everything outside the territory is passed over before any question.
    const SBound territory{territoryCenter, territoryRadius, inTerritory};
    // Most units are friends or soldiers, passed over by their player and type
    // alone, before the entity is read.
    const auto passOver = [&](const EGL::CGLEEntity* x, const EGL::CRegion::CFacts& facts) {
        // The bounds test must come before the lookup, since it also keeps the index within the
        // table.
        if (x == e || facts.player < 1 || facts.player > MaxPlayers || !hostile[facts.player])
            return true;
        // A type not met yet is let through, because its roles can be asked only of an entity. The
        // visitor then files them, and later walls and soldiers of that type stop here.
        const STypeRole* known = roles.Known(facts.type);
        return known && (known->wall || known->soldier);
    };
    ForEachNearby(z, std::max({r1, r2, r3}), UnitsAndBuildings, territory, passOver,
                  [&](EGL::CGLEEntity& found, const EGL::CRegion::CFacts& facts) {
        EGL::CGLEEntity* x = &found;
        const STypeRole* known = roles.Known(facts.type);
        if (x->GetHealth() <= 0)
            return;
        // The bound given to the search only drops whole regions. Entities in a region that the
        // circle cuts through still need this exact test.
        if (inTerritory && x->GetPosition().DistanceSquared(territoryCenter) > territory2)
            return;
        const STypeRole& role = known ? *known : roles.Add(*x);
        if (role.wall || role.soldier)
            return;
        const float d2 = z.DistanceSquared(x->GetPosition());
        if (role.leader) {
            if (d2 >= m2) {
                // The distance tests stand first because the ones after them send events to the
                // entity. Among equally distant leaders the first one met stays.
                if (d2 <= r1s && (!bestLeader || d2 < bestLeaderD2) && reachable(*x) &&
                    !Ask(*x, HeroEvents::IsCamouflaged) && IsTargetInCommandZone(x)) {
                    bestLeader = x;
                    bestLeaderD2 = d2;
                }
            } else if ((!insideLeader || d2 > insideLeaderD2) && reachable(*x) && !Ask(*x, HeroEvents::IsCamouflaged)) {
                insideLeader = x;
                insideLeaderD2 = d2;
            }
            return;
        }
        // A leader already found outranks whatever comes below, so buildings and persons need no
        // more questions. Entities visited earlier may have left a bestBuilding or bestOther,
        // which the order of the returns then passes over.
        if (bestLeader || (insideLeader && freeChoice))
            return;
        if (auto* building = dynamic_cast<CBuilding*>(x)) {
            if (building->IsConstructionSite())
                return;
            // The distance to a building is taken to its edge: 1000 from its position with an
            // inner radius of 300 counts as 700.
            const float d = z.Distance(x->GetPosition()) - building->GetInnerRadius();
            const float bd2 = d * d;
            // The attack position draws random numbers: every building in range asks for it.
            if (bd2 < m2 || bd2 > r2s || !reachable(*x))
                return;
            if (EGL::IsNear(building->GetAttackPosition(false), e->GetPosition(), 1e-10f))
                return;
            const bool military = Ask(*x, KindQueries::IsMilitaryBuilding);
            // A military building beats any other whatever the distance, and the nearer one wins
            // within the same rank. A military building at 1500 replaces a plain one at 400, and a
            // plain one at 100 met afterwards does not replace it.
            const bool better = !bestBuilding || (bd2 < bestBuildingD2 && (!bestBuildingMilitary || military)) ||
                                (!bestBuildingMilitary && military);
            if (better && IsTargetInCommandZone(x)) {
                bestBuilding = x;
                bestBuildingD2 = bd2;
                bestBuildingMilitary = military;
            }
            return;
        }
        if (bestBuilding || !role.person)
            return;
        if (d2 < m2 || d2 > r3s || (bestOther && d2 >= bestOtherD2))
            return;
        // A person with a battle behaviour counts only while it answers that it is in battle; one
        // without is taken as it is.
        if (role.fights && !Ask(*x, KindQueries::WorkerOrSerfInBattle))
            return;
        // A person linked to a building it has entered is no target.
        if (EGL::GetFirst(x->GetAttachable().LinksToEntities(), ATTACHMENT_DORVAIN_ENTERED_BUILDING.GetID()) != 0)
            return;
        if (reachable(*x) && IsTargetInCommandZone(x)) {
            bestOther = x;
            bestOtherD2 = d2;
        }
    });
    if (bestLeader)
        return bestLeader->GetID();
    if (insideLeader && freeChoice)
        return insideLeader->GetID();
    if (bestBuilding)
        return bestBuilding->GetID();
    return bestOther ? bestOther->GetID() : 0;
}

// Looks for a target only if the leader has neither an approach under way, nor a commanded target,
// nor a current one. A current target without a command link is made the commanded one, so later
// calls stop at that link for as long as it holds.
void CLeaderBehavior::AutoEngage() {
    if (IsInTraining())
        return;
    // The leader target link belongs to the approach. While the start-battle list runs it must
    // stay; under another list it is a leftover and would block the search.
    if (HeldUnder(ATTACHMENT_LEADER_TARGET.GetID()) != 0) {
        if (IsCurrentTaskList(StartBattleListId()))
            return;
        DetachAllFrom(ATTACHMENT_LEADER_TARGET.GetID());
    }
    if (HeldUnder(ATTACHMENT_ATTACKER_COMMAND_TARGET.GetID()) != 0)
        return;
    EGL::CGLEEntity* current = GetCurrentTarget();
    if (!current) {
        if (const uint32_t target = FindAutoTarget()) {
            const EGL::CGLEEntity* e = GetEntity();
            const EGL::CGLEEntity* t = EGL::GetEntityByID(target);
            QN::Log("Leader %u of player %d engages %u of player %d.\n", static_cast<unsigned>(GetEntityID()),
                    e ? static_cast<int>(e->GetPlayer()) : 0, static_cast<unsigned>(target),
                    t ? static_cast<int>(t->GetPlayer()) : 0);
            AttackKeepingOrder(target);
        }
        return;
    }
    if (EGL::CGLEEntity* e = GetEntity())
        EGL::AttachEntity(&e->GetAttachable(), ATTACHMENT_ATTACKER_COMMAND_TARGET.GetID(), current->GetID(), 0,
                          BattleEvents::CommandTargetGone);
}

// Carrying out an attack may change the command, as AttackOrder does when it sets attack and
// clears usingTerritory. The old command is therefore saved and put back. The territory flag is
// restored for defend only if the command did change, since a refused order has left it alone.
void CLeaderBehavior::AttackKeepingOrder(uint32_t targetId) {
    const int32_t command = GetCommand();
    EGL::CEvent1Entity attack(BattleEvents::Attack, targetId);
    SendSelf(attack);
    if (command == CommandDefend && GetCommand() != CommandDefend)
        usingTerritory = true;
    SetCommand(command);
}

void CLeaderBehavior::CheckCommandedTarget() {
    EGL::CGLEEntity* e = GetEntity();
    const uint32_t id = HeldUnder(ATTACHMENT_ATTACKER_COMMAND_TARGET.GetID());
    if (!e || id == 0)
        return;
    const EGL::CGLEEntity* target = EGL::GetEntityByID(id);
    // A target that still exists may have stopped being hostile, for instance through a change of
    // its owner or of diplomacy, so existence alone is not enough to keep it.
    if (target && IsHostileTo(e->GetPlayer(), *target)) {
        ResumeIdleAttack(id);
        return;
    }
    ReleaseAttachedTargets();
    // The id was read before the release, because the link that held it may be gone by now.
    EGL::CEvent1Entity gone(BattleEvents::CommandTargetGone, id);
    SendSelf(gone);
}

// A leader that went idle (holding its position after losing the group
// member it fought) keeps its battle list as the current one; an order for
// the commanded target it still holds then changes nothing, and it would
// stand for ever. It takes the target up again.
void CLeaderBehavior::ResumeIdleAttack(uint32_t targetId) {
    const EGL::CGLEEntity* e = GetEntity();
    const CBattleBehaviorProps* props = GetBattleProps();
    if (!e || !props || e->GetTaskState() != IdleState || IsInTraining())
        return;
    // Must be read before AttackTarget, which may change the list. AttackTarget enters battle
    // itself only when the battle list is not the current one; the other case, the idle leader
    // still on that list, is handled here.
    const bool inBattleList = IsCurrentTaskList(props->battleTaskList);
    AttackTarget(targetId);
    if (inBattleList)
        SendSelf(BattleEvents::EnterBattle);
}

// Turns an order into an approach or a fight. A distant target only gets the leader target link
// and the start-battle list. The commanded link is not made yet; OnAttackApproached gives the same
// order again after the walk, and then it goes on to the attack.
void CLeaderBehavior::AttackOrder(uint32_t targetId) {
    EGL::CGLEEntity* e = GetEntity();
    EGL::CGLEEntity* target = EGL::GetEntityByID(targetId);
    if (!e || IsTerrorized() || !target)
        return;
    // An entity that stands on a foundation is attacked through the foundation, so the sector,
    // distance and link below all use that one.
    if (const uint32_t foundation =
            EGL::GetFirst(target->GetAttachable().LinksToEntities(), ATTACHMENT_TOP_ENTITY_FOUNDATION.GetID())) {
        if (EGL::CGLEEntity* under = EGL::GetEntityByID(foundation))
            target = under;
    }
    if (IsOwnerMelee() && target->GetSector() != e->GetSector())
        return;
    const bool approach = ApproachDecision(*target);
    SetCommand(CommandAttack);
    usingTerritory = false;
    if (approach) {
        RecallSoldiers();
        return;
    }
    uint32_t id = target->GetID();
    const uint32_t commandType = ATTACHMENT_ATTACKER_COMMAND_TARGET.GetID();
    if (id != HeldUnder(commandType)) {
        if (const uint32_t old = HeldUnder(commandType))
            e->GetAttachable().DetachEntity(commandType, old);
        // An order on a soldier is turned into one on its leader, so the commanded target outlives
        // the single soldier. GroupMember then picks whom to fight within the group.
        if (Ask(*target, KindQueries::IsSoldier)) {
            if (const uint32_t leader = HeldBy(*target, ATTACHMENT_LEADER_SOLDIER.GetID()))
                id = leader;
        }
        EGL::AttachEntity(&e->GetAttachable(), commandType, id, 0, BattleEvents::CommandTargetGone);
        AttackTarget(id);
    }
    // Set once more, so that the command is attack whatever the events sent by AttackTarget did to
    // it.
    SetCommand(CommandAttack);
}

// True means that a walk has been started and the attack must wait; false means the target is
// close enough to attack now.
bool CLeaderBehavior::ApproachDecision(EGL::CGLEEntity& target) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return false;
    const float r = ApproachFactor * GetApproachRange(target);
    const float d2 = e->GetPosition().DistanceSquared(target.GetPosition());
    const uint32_t leaderTarget = ATTACHMENT_LEADER_TARGET.GetID();
    // A held link to the same target, still too far away, just restarts the walk. If that target
    // is now near, the links go and the attack may begin. A link to another target is dropped, and
    // the new one gets the plain distance test below.
    if (const uint32_t held = HeldUnder(leaderTarget)) {
        if (held == target.GetID() && d2 >= r * r) {
            StartTaskList(StartBattleListId());
            return true;
        }
        DetachAllFrom(ATTACHMENT_FOLLOWER_FOLLOWED.GetID());
        DetachAllFrom(leaderTarget);
        if (held == target.GetID())
            return false;
    }
    if (d2 < r * r)
        return false;
    EGL::AttachEntity(&e->GetAttachable(), leaderTarget, target.GetID(), 0, BattleEvents::CommandTargetGone);
    StartTaskList(StartBattleListId());
    return true;
}

// The old follow and the old target links go first, so that they do not compete with the new
// target. The leader fights the member that GroupMember picks, while its soldiers are given the
// target itself and not that member.
void CLeaderBehavior::AttackTarget(uint32_t targetId) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e || !Exists(targetId))
        return;
    SendSelf(MovementEvents::CancelFollow);
    DetachAllFrom(ATTACHMENT_ATTACKER_TARGET.GetID());
    const uint32_t member = GroupMember(targetId);
    EGL::CEvent1Entity set(BattleEvents::SetTarget, member);
    SendSelf(set);
    const CBattleBehaviorProps* props = GetBattleProps();
    if (!props || !IsCurrentTaskList(props->battleTaskList))
        SendSelf(BattleEvents::EnterBattle);
    for (const uint32_t id : SoldierIds()) {
        if (EGL::CGLEEntity* soldier = EGL::GetEntityByID(id))
            SoldierAttack(*soldier, targetId);
    }
}

void CLeaderBehavior::SoldierAttack(EGL::CGLEEntity& soldier, uint32_t targetId) {
    // A soldier still linked to a barracks is left out of the attack.
    if (Holds(soldier, ATTACHMENT_FIGHTER_BARRACKS.GetID()) != 0)
        return;
    QN::CEvent cancel(MovementEvents::CancelFollow);
    soldier.DispatchEvent(cancel);
    DetachEverything(soldier, ATTACHMENT_ATTACKER_TARGET.GetID());
    EGL::CEvent1Entity attack(BattleEvents::SoldierAttack, targetId);
    soldier.DispatchEvent(attack);
}

// Picks whom to fight in the target's group: a living soldier nearer than the target but beyond
// the minimum range, otherwise the target itself. dT is not lowered on a match, so the last match
// in list order is taken: with the target at 1000, a minimum of 300 and soldiers at 900, 200 and
// 950, it is the one at 950.
uint32_t CLeaderBehavior::GroupMember(uint32_t targetId) {
    EGL::CGLEEntity* e = GetEntity();
    EGL::CGLEEntity* target = EGL::GetEntityByID(targetId);
    EGL::CGLEEntity* choice = target;
    if (e && target) {
        const EGL::C2DVector p = e->GetPosition();
        const float dT = p.DistanceSquared(target->GetPosition());
        const float m = GetMinRange();
        for (const uint32_t id : HeldList(target, ATTACHMENT_LEADER_SOLDIER.GetID())) {
            EGL::CGLEEntity* soldier = EGL::GetEntityByID(id);
            if (!soldier || soldier->GetHealth() <= 0)
                continue;
            const float d2 = p.DistanceSquared(soldier->GetPosition());
            if (d2 < dT && d2 > m * m)
                choice = soldier;
        }
    }
    if (choice && IsTargetInCommandZone(choice))
        return choice->GetID();
    if (e) {
        // A choice outside the command zone ends the command. The link is cut before the notice
        // goes out, so its handlers no longer find the old target, and the caller gets 0.
        if (const uint32_t commanded = HeldUnder(ATTACHMENT_ATTACKER_COMMAND_TARGET.GetID())) {
            e->GetAttachable().DetachEntity(ATTACHMENT_ATTACKER_COMMAND_TARGET.GetID(), commanded);
            EGL::CEvent1Entity gone(BattleEvents::CommandTargetGone, commanded);
            SendSelf(gone);
        }
    }
    return 0;
}

// The approach.

int CLeaderBehavior::OnGetCloseToTarget(EGL::CGLETaskArgs* /*task*/) {
    EGL::CGLEEntity* e = GetEntity();
    const uint32_t id = HeldUnder(ATTACHMENT_LEADER_TARGET.GetID());
    EGL::CGLEEntity* target = id ? EGL::GetEntityByID(id) : nullptr;
    if (!e || !target)
        return 0;
    const float r = GetApproachRange(*target);
    const float d2 = e->GetPosition().DistanceSquared(target->GetPosition());
    if (d2 <= r * r)
        return 0;
    // Kept for OnAttackApproached, which compares it with the later position to see whether the
    // walk got anywhere.
    startBattlePosition = e->GetPosition();
    if (CDorvain::FromEntity(target)) {
        // Follows to half the approach range, so that a moving target does not slip out of it at
        // once. The failure distance grows from the present one: with r = 1000 and a target 3000
        // away, the leader closes to 500 and the limit is 3000 + 15 * 1000 = 18000.
        const float distance = e->GetPosition().Distance(target->GetPosition());
        CEventFollowInfo follow(MovementEvents::Follow, target->GetID(), r * 0.5f, distance + FollowFailureFactor * r,
                                FollowTimeOutMs);
        SendSelf(follow);
        e->SetTaskState(ApproachState);
        return 1;
    }
    if (auto* building = dynamic_cast<CBuilding*>(target)) {
        EGL::CEventPositionAndTaskState walk(EGL::EventId::MoveToPositionInState, building->GetApproachPosition(),
                                             ApproachState);
        SendSelf(walk);
        return 1;
    }
    DropTargetLink(target->GetID());
    return 2;
}

// The link is detached before the notice is sent, so that whoever handles it finds the leader
// without this target.
void CLeaderBehavior::DropTargetLink(uint32_t targetId) {
    if (EGL::CGLEEntity* e = GetEntity())
        e->GetAttachable().DetachEntity(ATTACHMENT_ATTACKER_TARGET.GetID(), targetId);
    EGL::CEvent1Entity lost(BattleEvents::TargetGone, targetId);
    SendSelf(lost);
}

int CLeaderBehavior::OnApproachState(int /*thousandths*/) {
    EGL::CGLEEntity* e = GetEntity();
    const uint32_t id = HeldUnder(ATTACHMENT_LEADER_TARGET.GetID());
    EGL::CGLEEntity* target = id ? EGL::GetEntityByID(id) : nullptr;
    if (!e || !target)
        return -2;
    // Measured anew on each call, because the target may move while the leader walks.
    const float r = GetApproachRange(*target);
    if (e->GetPosition().DistanceSquared(target->GetPosition()) < r * r)
        return -2;
    if (CDorvain::FromEntity(target)) {
        // The step comes before the status question, so the status already includes this step.
        // After a failed follow the target is reported as gone, yet the step's own value is still
        // returned.
        EGL::CEventGetValueInt step(MovementEvents::FollowStep);
        SendSelf(step);
        EGL::CEventGetValueInt status(ResourceEvents::FollowStatus);
        SendSelf(status);
        if (status.GetValue() == StatusFailed) {
            EGL::CEvent1Entity lost(BattleEvents::TargetGone, id);
            SendSelf(lost);
        }
        return step.GetValue();
    }
    EGL::CEventThousandthsGetInteger advance(EGL::EventId::AdvanceMovement, 1000);
    SendSelf(advance);
    return advance.GetValue();
}

int CLeaderBehavior::OnAttackApproached(EGL::CGLETaskArgs* /*task*/) {
    EGL::CGLEEntity* e = GetEntity();
    const uint32_t id = HeldUnder(ATTACHMENT_LEADER_TARGET.GetID());
    EGL::CGLEEntity* target = id ? EGL::GetEntityByID(id) : nullptr;
    // Only a leader that has moved since the walk began repeats the order, which either attacks or
    // walks on. One that has not moved would start the same fruitless approach over and over, so
    // it lets its targets go and turns idle instead. AttackOrder sets the command to attack, hence
    // the saved one is put back.
    if (e && target && !EGL::IsNear(e->GetPosition(), startBattlePosition, 1e-10f)) {
        const int32_t command = GetCommand();
        AttackOrder(id);
        SetCommand(command);
        return 2;
    }
    ReleaseAttachedTargets();
    SendSelf(UnitEvents::GoIdle);
    return 2;
}

// The minimum range.

int CLeaderBehavior::OnCheckMinRadius(EGL::CGLETaskArgs* /*task*/) {
    EGL::CGLEEntity* e = GetEntity();
    EGL::CGLEEntity* target = GetCurrentTarget();
    if (!e)
        return 0;
    if (!target) {
        HoldPosition();
        return 2;
    }
    const float minRange = GetMinRange();
    if (e->GetPosition().Distance(target->GetPosition()) >= minRange)
        return 0;
    const uint32_t targetId = target->GetID();
    // Searched before the two cases part, since both need the result: with free choice the leader
    // may also step away, without it the leader can only switch or give up.
    const uint32_t next = FindAutoTarget();
    EGL::CGLEEntity* found = next ? EGL::GetEntityByID(next) : nullptr;
    if (HasFreeTargetChoice()) {
        // With free choice the search may return a leader inside the minimum range, even the
        // present target, so the distance must be checked again before switching.
        if (found && found->GetPosition().Distance(e->GetPosition()) >= minRange) {
            AttackKeepingOrder(next);
            return 2;
        }
        const EGL::C2DVector away = StepAway(*target);
        // StepAway returns the leader's own position unchanged when there is nowhere to go, so an
        // exact comparison is right here.
        if (away.x != e->GetPosition().x || away.y != e->GetPosition().y) {
            const CBattleBehaviorProps* props = GetBattleProps();
            RunAnimationTask(props ? props->battleWalkAnim : 0);
            EGL::CEventPosition walk(EGL::EventId::MoveToPosition, away);
            SendSelf(walk);
            // Restarted only from the top: a restart from within a list being
            // started would step away again before moving and never end.
            EGL::CGLETaskList* list = e->GetCurrentTaskList();
            if (list && e->GetTaskListDepth() == 0)
                e->SetTaskList(list, true);
            return 1;
        }
        DropTargetLink(targetId);
        return 2;
    }
    // Without free choice a leader inside the minimum range is not returned by the search. If
    // nothing else is found, both the target and the commanded target are given up.
    if (next == 0) {
        DropTargetLink(targetId);
        if (const uint32_t commanded = HeldUnder(ATTACHMENT_ATTACKER_COMMAND_TARGET.GetID())) {
            e->GetAttachable().DetachEntity(ATTACHMENT_ATTACKER_COMMAND_TARGET.GetID(), commanded);
            EGL::CEvent1Entity gone(BattleEvents::CommandTargetGone, commanded);
            SendSelf(gone);
        }
    } else {
        AttackKeepingOrder(next);
    }
    return 2;
}

// Aims 100 units straight away from the target. From (1000, 500) with the target at (700, 100) the
// direction is (300, 400), normalized (0.6, 0.8), which gives (1060, 580). If both stand on the
// same point there is no direction, and a random one is drawn.
EGL::C2DVector CLeaderBehavior::StepAway(EGL::CGLEEntity& target) {
    EGL::CGLEEntity* e = GetEntity();
    EGL::CGLEGameLogic* world = World();
    EGL::CGLELandscape* landscape = Landscape();
    const EGL::C2DVector own = e ? e->GetPosition() : EGL::C2DVector{};
    EGL::C2DVector v{own.x - target.GetPosition().x, own.y - target.GetPosition().y};
    // Bounded: the generator gives (0, 0) only rarely.
    for (int i = 0; i < 64 && v.x == 0.0f && v.y == 0.0f && world; ++i) {
        const float b = world->RandomFloat();
        const float a = world->RandomFloat();
        v = {a, b};
    }
    if (v.x == 0.0f && v.y == 0.0f)
        return own;
    v.Normalize();
    EGL::C2DVector q{own.x + v.x * StepAwayDistance, own.y + v.y * StepAwayDistance};
    if (!landscape)
        return q;
    // Clamped first, so that the search for a free spot starts inside the world. The search may
    // still end outside, in which case the leader stays where it is.
    landscape->ClampToWorld(q, StepAwayMargin);
    q = landscape->FindFreePositionMasked(q, StepAwayFreeRadius, EGL::CGrid::Blocked);
    return landscape->IsInWorld(q) ? q : own;
}

// Losing targets.

void CLeaderBehavior::OnTargetLost(EGL::CEvent1Entity* event) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return;
    const uint32_t lost = event->GetEntityID();
    const int state = e->GetTaskState();
    if (std::find(std::begin(FollowingStates), std::end(FollowingStates), state) != std::end(FollowingStates))
        SendSelf(MovementEvents::CancelFollow);
    // Both links go whatever the command is. During an ability nothing more happens, so the
    // ability is not cut short by a new target.
    DetachAllFrom(ATTACHMENT_LEADER_TARGET.GetID());
    DetachAllFrom(ATTACHMENT_ATTACKER_TARGET.GetID());
    if (GetCommand() == CommandAbility)
        return;
    const uint32_t commanded = HeldUnder(ATTACHMENT_ATTACKER_COMMAND_TARGET.GetID());
    if (commanded != 0 && commanded == lost) {
        e->GetAttachable().DetachEntity(ATTACHMENT_ATTACKER_COMMAND_TARGET.GetID(), commanded);
        EGL::CEvent1Entity gone(BattleEvents::CommandTargetGone, commanded);
        SendSelf(gone);
    } else if (commanded != 0) {
        // The commanded target still stands, so what was lost was another target, such as a
        // soldier of its group, and the fight goes on with the next member. No else is needed:
        // when GroupMember returns 0 it has already dropped the command and sent the notice.
        if (const uint32_t member = GroupMember(commanded)) {
            EGL::CEvent1Entity set(BattleEvents::SetTarget, member);
            SendSelf(set);
            SendSelf(BattleEvents::EnterBattle);
        }
    } else {
        // Without a commanded target the notice carries the id 0.
        EGL::CEvent1Entity gone(BattleEvents::CommandTargetGone, 0);
        SendSelf(gone);
    }
}

void CLeaderBehavior::OnGetCommandTarget(QN::CEvent* event) {
    auto* query = EGL::EventCast<EGL::CEventGetValueInt>(event);
    if (!query)
        return;
    const uint32_t id = HeldUnder(ATTACHMENT_ATTACKER_COMMAND_TARGET.GetID());
    const EGL::CGLEEntity* target = id ? EGL::GetEntityByID(id) : nullptr;
    // A dead or vanished target is reported as 0 even while its link is still held.
    query->SetValue(target && target->GetHealth() > 0 ? static_cast<int>(id) : 0);
}

void CLeaderBehavior::OnGuardedAttacked(EGL::CEvent1Entity* event) {
    // A guard that already has a commanded target keeps it, so a second attacker does not pull it
    // away from the first.
    if (GetCommand() != CommandGuard || HeldUnder(ATTACHMENT_ATTACKER_COMMAND_TARGET.GetID()) != 0)
        return;
    EGL::CEvent1Entity attack(BattleEvents::Attack, event->GetEntityID());
    SendSelf(attack);
    // The attack may have changed the command, so guard is set again; otherwise later attacks on
    // the guarded one would be ignored by the test above.
    SetCommand(CommandGuard);
}

}  // namespace GGL
