/*
 * Works out a person unit's current values from a base value, its technologies, its leader's
 * experience, the weather and the rules. Modify is the entry: it drops the cache when the unit's
 * turn has moved on, settles the case of no health, renews the group if the leader link changed,
 * and then answers from a cache slot or from Compute. Level and points belong to the leader, so a
 * soldier's values depend on another entity. A CQuery carries the unit and the leader found for it
 * through one call, while the fresh mask, cached values and memos last between calls.
 */
#include "logic/entities/EntityProfile.h"

#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/TaskListMgr.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Dorvain.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/DorvainQueries.h"
#include "logic/entities/DorvainServices.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/Technology.h"
#include "logic/game/TechnologyStates.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/KindQueryIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <cmath>

namespace GGL {

namespace {

// A kind's position is its slot in the cache and its bit in the fresh mask: 107 has slot 0, 0 has
// slot 2 and 117 has slot 14. Reordering the list changes what a saved cache state means.
constexpr int CachedKinds[] = {107, 108, 0, 103, 114, 111, 110, 112, 113, 104, 102, 105, 115, 116, 117};
// Every cached kind lies below this one.
constexpr int FirstUncachedKind = 118;

// The technology modifier that a modifier record's kind selects.
int TechnologyModifierOf(int32_t recordKind) {
    // The two enums number the same values separately, so a record's kind must not be used
    // directly as a modifier index.
    switch (recordKind) {
    case CModifierRecord::Speed: return STechnology::Speed;
    case CModifierRecord::Exploration: return STechnology::Exploration;
    case CModifierRecord::Hitpoints: return STechnology::Hitpoint;
    case CModifierRecord::Damage: return STechnology::Damage;
    case CModifierRecord::Armor: return STechnology::Armor;
    case CModifierRecord::Dodge: return STechnology::Dodge;
    case CModifierRecord::MaxRange: return STechnology::MaxRange;
    case CModifierRecord::MinRange: return STechnology::MinRange;
    case CModifierRecord::DamageBonus: return STechnology::DamageBonus;
    case CModifierRecord::GroupLimit: return STechnology::GroupLimit;
    default: return -1;
    }
}

// The first of these categories of the leader's type decides its class.
int32_t ExperienceClassOf(const EGL::CGLEEntity& leader) {
    // Order decides: a leader in both the bow and the sword category gets class 1, because bow
    // stands first. A category whose id is 0 is passed over.
    const struct {
        const CStaticCategoryID& category;
        int32_t experienceClass;
    } classes[] = {
        {CategoryBow, 1},   {CategorySword, 0},        {CategoryRifle, 6},        {CategoryThief, 6}, {CategoryScout, 6},
        {CategorySpear, 2}, {CategoryCavalryLight, 3}, {CategoryCavalryHeavy, 4}, {CategoryCannon, 5},
    };
    for (const auto& row : classes) {
        if (row.category.GetID() != 0 && leader.IsInCategory(row.category.GetID()))
            return row.experienceClass;
    }
    return -1;
}

// Searches both directions, so the answer depends on who asks: a soldier gets its leader, a leader
// one of its soldiers.
uint32_t LinkUnder(EGL::CGLEEntity& entity, uint32_t type) {
    const auto& links = entity.GetAttachable().LinksToEntities();
    const auto found = links.find(type);
    if (found != links.end())
        return found->second.id;
    // A leader holds its soldiers: a soldier finds its leader among the links to it.
    const auto& held = entity.GetAttachable().LinksFromEntities();
    const auto holder = held.find(type);
    return holder == held.end() ? 0 : holder->second.id;
}

float Weathered(float value, float rainFactor, float snowFactor) {
    switch (GetDorvainServices().GetWeatherState()) {
    case 2: return value * rainFactor;
    case 3: return value * snowFactor;
    default: return value;
    }
}

}  // namespace

CEntityProfile::CEntityProfile(uint32_t entityId) : m_entityId(entityId) {
    // The handler map receives this object's address under the entity id; the destructor must
    // remove it under the same id, or the map would keep a dangling pointer.
    EGL::CHandlerMap::Install(entityId, this);
}

CEntityProfile::~CEntityProfile() {
    EGL::CHandlerMap::Remove(m_entityId, this);
}

// The mask and the values travel together: a fresh bit without its value would make Cached return
// a stale number. The points and level memos are not part of the state.
CEntityProfile::CCacheState CEntityProfile::GetCacheState() const {
    CCacheState state;
    state.fresh = m_fresh;
    std::copy(std::begin(m_cached), std::end(m_cached), std::begin(state.cached));
    state.minRange = m_minRange;
    state.health = m_health;
    state.maxHealth = m_maxHealth;
    state.group = m_group;
    state.turn = m_turn;
    return state;
}

void CEntityProfile::SetCacheState(const CCacheState& state) {
    m_fresh = state.fresh;
    std::copy(std::begin(state.cached), std::end(state.cached), std::begin(m_cached));
    m_minRange = state.minRange;
    m_health = state.health;
    m_maxHealth = state.maxHealth;
    m_group = state.group;
    m_turn = state.turn;
}

// Clears just the mask. Old values stay in their slots until they are computed again, and the
// group is left as it is.
void CEntityProfile::MarkDirty() {
    m_fresh = 0;
}

int CEntityProfile::SlotOf(int kind) {
    // Turns the list round at compile time, from slot-to-kind into kind-to-slot; kinds that are
    // not listed keep -1. The range check below must come before the index, as kinds of 118 and
    // above have no entry.
    static constexpr auto slots = [] {
        std::array<int8_t, FirstUncachedKind> table{};
        table.fill(-1);
        for (int slot = 0; slot < CachedCount; ++slot)
            table[CachedKinds[slot]] = static_cast<int8_t>(slot);
        return table;
    }();
    return kind >= 0 && kind < FirstUncachedKind ? slots[kind] : -1;
}

int32_t CEntityProfile::LevelOf(float experience, float maxPoints) {
    // Without a maximum there is no scale (0 / 0): the lowest level.
    if (!(maxPoints > 0.0f))
        return -1;
    // Points above the maximum count as the maximum. At 0 points e is 1 and the level is -1. At
    // half the maximum t is 0.5, scaled is about -3.2, cut to -3, and the level is 2. At the
    // maximum scaled is about -5.4, cut to -5, and the level is 4, the highest.
    const float t = std::min(experience, maxPoints) / maxPoints;
    const float e = std::exp(-1.7f * t * (t + 0.4f));
    const float scaled = -6.0f * (1.0f - e);
    return -1 - static_cast<int32_t>(scaled);
}

float CEntityProfile::ApplyTechnologies(const CModifierRecord& record, int player, float v) {
    // Most records list no technology: they answer before the services are asked.
    if (record.technologies.empty())
        return v;
    const int modifier = TechnologyModifierOf(record.kind);
    if (modifier < 0)
        return v;
    IDorvainServices& services = GetDorvainServices();
    // Each technology works on the result of the one before, so the order of the list can matter.
    for (uint32_t id : record.technologies) {
        if (services.GetResearchState(player, id) != CTechnologyStates::StateResearched)
            continue;
        if (const STechnology* technology = services.GetTechnology(id))
            v = technology->modifiers[modifier].Apply(v);
    }
    return v;
}

void CEntityProfile::RefreshGroup(CDorvain& unit) {
    if (IExperienceTables* tables = GetExperienceTables())
        tables->EnsureLoaded();
    m_group.dirty = false;
    m_group.kind = KindNone;
    m_group.leaderId = 0;
    // Kept for units of every kind, since Modify compares it on each query; a link left unrecorded
    // would renew the group each time. For a leader it names a soldier, so it serves as the
    // leader's id just in the soldier case below.
    m_group.recordedLink = LinkUnder(unit, ATTACHMENT_LEADER_SOLDIER.GetFixedID());
    EGL::CGLEEntity* leader = nullptr;
    if (DorvainEvent::AskBool(&unit, KindQueries::IsSoldier)) {
        m_group.kind = KindSoldier;
        m_group.leaderId = m_group.recordedLink;
        leader = EGL::GetEntityByID(m_group.leaderId);
    } else if (DorvainEvent::AskBool(&unit, KindQueries::IsLeader)) {
        m_group.kind = KindLeader;
        m_group.leaderId = m_entityId;
        leader = &unit;
    }
    // Asked last, so serf or worker replaces a soldier or leader kind found above; the leader id
    // stays.
    if (DorvainEvent::AskBool(&unit, KindQueries::IsSerf))
        m_group.kind = KindSerf;
    else if (DorvainEvent::AskBool(&unit, KindQueries::IsWorker))
        m_group.kind = KindWorker;
    // A soldier takes the class of its leader's type, not of its own. Without a leader the class
    // is -1, which turns levels and bonuses off.
    m_group.experienceClass = leader ? ExperienceClassOf(*leader) : -1;
    if (!leader)
        m_group.leaderId = 0;
}

EGL::CGLEEntity* CEntityProfile::Leader(CQuery& query) {
    if (query.leaderKnown)
        return query.leader;
    // Set before the search, so that a failed one is remembered too and not repeated within the
    // query.
    query.leaderKnown = true;
    if (m_group.leaderId == 0)
        return query.leader = nullptr;
    // A leader's own query has found the leader already.
    if (m_group.leaderId == m_entityId)
        return query.leader = &query.unit;
    query.leader = EGL::GetEntityByID(m_group.leaderId);
    // The leader is gone: forgetting its id spares later searches until the group is renewed. The
    // experience class stays, which is why Level tests for the leader as well.
    if (!query.leader)
        m_group.leaderId = 0;
    return query.leader;
}

float CEntityProfile::ExperiencePoints(CQuery& query) {
    EGL::CGLEEntity* leader = Leader(query);
    if (!leader)
        return -1.0f;
    // The leader's points change far less often than they are asked for: the
    // answer is kept while the leader takes events, keeps its stamp and gets
    // no new handlers.
    const CDorvain* unit = CDorvain::FromEntity(leader);
    // An answer got while the leader takes no events must not enter the memo, or it would still be
    // given after the leader takes them again under the same stamp.
    const bool answers = leader->IsRegistered() && !leader->IsSuspended() && leader->GetEventHandlers().IsEnabled();
    if (!unit || !answers)
        return static_cast<float>(DorvainEvent::AskInt(leader, BattleEvents::Experience));
    const uint64_t stamp = unit->GetExperienceStamp();
    const size_t handlers = leader->GetEventHandlers().Size();
    if (m_pointsMemo.stamp != stamp || m_pointsMemo.handlers != handlers) {
        const auto points = static_cast<float>(DorvainEvent::AskInt(leader, BattleEvents::Experience));
        m_pointsMemo = {stamp, handlers, points};
    }
    return m_pointsMemo.points;
}

float CEntityProfile::Level(CQuery& query) {
    // A unit without a class is level 0, one whose leader is gone level -1; BonusOf treats both as
    // no bonus.
    if (m_group.experienceClass == -1)
        return 0.0f;
    if (!Leader(query))
        return -1.0f;
    const CLogicProperties* rules = GetLogicProperties();
    const float maxPoints = rules ? static_cast<float>(rules->maxExperiencePoints) : 0.0f;
    // Shares the slot of a direct Experience query, so whichever comes first fills it for the
    // other.
    const float points = Cached(SlotOf(Experience), [&] { return ExperiencePoints(query); });
    // Points and maximum come from whole numbers (never NaN): equal inputs give the same level.
    if (!m_levelMemo.valid || points != m_levelMemo.points || maxPoints != m_levelMemo.maxPoints)
        m_levelMemo = {points, maxPoints, LevelOf(points, maxPoints), true};
    return static_cast<float>(m_levelMemo.level);
}

// The member pointer picks the column of the level's record. LevelOf gives -1 to 4, so levels 1 to
// 4 can bring a bonus.
float CEntityProfile::BonusOf(float CExperienceLevel::*field, CQuery& query) {
    if (m_group.experienceClass == -1 || !Leader(query))
        return 0.0f;
    const auto level = static_cast<int32_t>(Cached(SlotOf(ExperienceLevel), [&] { return Level(query); }));
    if (level <= 0)
        return 0.0f;
    IExperienceTables* tables = GetExperienceTables();
    const CExperienceLevel* record = tables ? tables->GetLevel(m_group.experienceClass, level) : nullptr;
    // An entry of -1 means no bonus; without this test it would be added as a loss of one.
    if (!record || record->*field == -1.0f)
        return 0.0f;
    return record->*field;
}

float CEntityProfile::Modify(int kind, float value) {
    // The unit is looked up on each call, as no pointer to it is kept; when it is gone the base
    // value goes back unchanged.
    auto* unit = CDorvain::FromEntity(EGL::GetEntityByID(m_entityId));
    if (!unit)
        return value;
    // The unit's turn marks nothing here: the cache learns of it at its next use.
    if (unit->GetProfileTurn() != m_turn) {
        MarkDirty();
        m_turn = unit->GetProfileTurn();
    }
    // Answered before the cache is touched, so the zeros of a unit without health are not stored.
    // A hero keeps the exploration set in the rules; its other kinds are 0.
    if (unit->GetHealth() <= 0) {
        const CLogicProperties* rules = GetLogicProperties();
        if (kind == Exploration && rules && DorvainEvent::AskBool(unit, KindQueries::IsHero))
            return static_cast<float>(rules->heroComatoseExploration);
        return 0.0f;
    }
    // A soldier that joins or changes its leader gets its group anew, so a
    // query made before it joined fixes nothing.
    if (m_group.dirty || LinkUnder(*unit, ATTACHMENT_LEADER_SOLDIER.GetFixedID()) != m_group.recordedLink)
        RefreshGroup(*unit);
    CQuery query{*unit};
    return ModifyLiving(kind, value, query);
}

template <typename F>
float CEntityProfile::Cached(int slot, F compute) {
    // The base value counts when the slot is computed: until the next MarkDirty, a call with a
    // different one gets the earlier result. Compute may fill other slots on the way, as the level
    // does with the points, so the bit is added to the mask afterwards.
    const auto bit = static_cast<CFreshMask>(1u << slot);
    if (!(m_fresh & bit)) {
        m_cached[slot] = compute();
        m_fresh |= bit;
    }
    return m_cached[slot];
}

float CEntityProfile::ModifyLiving(int kind, float value, CQuery& query) {
    const int slot = SlotOf(kind);
    // Kinds without a slot are worked out anew on each call.
    if (slot < 0)
        return Compute(kind, value, query);
    return Cached(slot, [&] { return Compute(kind, value, query); });
}

float CEntityProfile::Compute(int kind, float value, CQuery& query) {
    CDorvain& unit = query.unit;
    // The type's records and the rules are looked up only by the kinds that read
    // them: most computations (health, experience, the level) need neither.
    auto techs = [&](const CModifierRecord CGLDorvainProps::*record, float v) {
        // The member pointer names the record; a unit without props, or a record with an empty
        // list, leaves the value as it is.
        const CGLDorvainProps* props = unit.GetProps();
        if (!props || (props->*record).technologies.empty())
            return v;
        return ApplyTechnologies(props->*record, unit.GetPlayer(), v);
    };
    auto rules = []() -> const CLogicProperties& {
        // Static, so that the returned reference outlives the call. These defaults stand in while
        // no rules are loaded.
        static const CLogicProperties defaults;
        const CLogicProperties* current = GetLogicProperties();
        return current ? *current : defaults;
    };
    switch (kind) {
    case Speed: {
        EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
        // The bonus is added before weather and technologies, so both act on it too. Without a
        // world the global factor is 1.
        float v = value * (world ? world->GetGameTime().globalMoveSpeedModifier : 1.0f);
        v += BonusOf(&CExperienceLevel::speed, query);
        const CLogicProperties& r = rules();
        v = Weathered(v, r.weatherMoveSpeedRainFactor, r.weatherMoveSpeedSnowFactor);
        return techs(&CGLDorvainProps::modifySpeed, v);
    }
    case Health:
        m_health = static_cast<float>(unit.GetHealth());
        return m_health;
    case MaxHealth:
        m_maxHealth = static_cast<float>(unit.GetMaxHealth());
        return m_maxHealth;
    case Exploration: {
        // Unlike speed, technologies come before the bonus here; the weather then scales the sum.
        float v = techs(&CGLDorvainProps::modifyExploration, value) + BonusOf(&CExperienceLevel::exploration, query);
        const CLogicProperties& r = rules();
        return Weathered(v, r.weatherExplorationDorvainRainFactor, r.weatherExplorationDorvainSnowFactor);
    }
    case Damage:
        // The bonus is added after the technologies and is not changed by them. With base 10,
        // bonus 2 and a technology that doubles, this gives 22, where Dodge below would give 24.
        return techs(&CGLDorvainProps::modifyDamage, value) + BonusOf(&CExperienceLevel::damageAmount, query);
    case DamageBonus:
        return techs(&CGLDorvainProps::modifyDamageBonus, value) + BonusOf(&CExperienceLevel::damageBonus, query);
    case MaxRange:
        return techs(&CGLDorvainProps::modifyMaxRange, value) + BonusOf(&CExperienceLevel::maxRange, query);
    case MinRange:
        // Has no experience bonus. The result also goes into its own member, which the cache state
        // carries, as health and maximum health do.
        m_minRange = techs(&CGLDorvainProps::modifyMinRange, value);
        return m_minRange;
    case Experience:
        return ExperiencePoints(query);
    case ExperienceLevel:
        return Level(query);
    case Truncate:
        // Cuts towards zero: 2.9 becomes 2 and -2.9 becomes -2.
        return std::trunc(value);
    case Armor:
        return techs(&CGLDorvainProps::modifyArmor, value);
    case WorkValue: {
        EGL::CEventGetValueFloat motivation(WorkerEvents::Motivation);
        // The start value is the answer for a unit with no behaviour that sets its motivation, so
        // it must be set before the dispatch.
        motivation.SetValue(10000.0f);
        unit.DispatchEvent(motivation);
        return motivation.GetValue();
    }
    // The leader may be null here; AskInt then answers 0.
    case Soldiers: return static_cast<float>(DorvainEvent::AskInt(Leader(query), BattleEvents::SoldierCount));
    case LeaderValue: return static_cast<float>(DorvainEvent::AskInt(Leader(query), BattleEvents::SoldierLimit));
    case Dodge:
        // The bonus goes in first, so technologies change base and bonus together.
        return techs(&CGLDorvainProps::modifyDodge, value + BonusOf(&CExperienceLevel::dodgeChance, query));
    case AutoAttackRange:
        return value + BonusOf(&CExperienceLevel::autoAttackRange, query);
    case HealingPoints:
        return value + BonusOf(&CExperienceLevel::healingPoints, query);
    case MissChance:
        return value + BonusOf(&CExperienceLevel::missChance, query);
    default:
        return -1.0f;
    }
}

// The reference is to a member that the next call overwrites, so a caller that wants to keep the
// name must copy it. It is empty when the unit, the world, the task list or its name is absent.
const std::string& CEntityProfile::GetCurrentTaskListName() {
    m_taskListName.clear();
    EGL::CGLEEntity* unit = EGL::GetEntityByID(m_entityId);
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    if (unit && world && unit->GetTaskListID() != 0) {
        // A null name must be caught here, since a std::string cannot be assigned from a null
        // pointer.
        if (const char* name = world->GetTaskListMgr().GetTaskListName(unit->GetTaskListID()))
            m_taskListName = name;
    }
    return m_taskListName;
}

}  // namespace GGL
