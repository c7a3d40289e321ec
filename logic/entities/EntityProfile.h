#pragma once

#include "logic/engine/HandlerMap.h"
#include "logic/entities/ExperienceTables.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace EGL {
class CGLEEntity;
}

namespace GGL {

class CDorvain;
class CGLDorvainProps;
struct CModifierRecord;

// The modified values of one person unit. Filed in the global modifier map
// under the unit's id while it lives; Modify(kind, value) answers the value
// changed by the researched technologies of the type's modifier records, the
// experience level of the unit's group, the weather and a few behaviour
// answers. Fifteen kinds are cached until MarkDirty or the unit's next turn. A
// dead unit answers 0.0 (a dead hero's exploration: the rule
// "HeroComatoseExploration"). Nothing here allocates after construction.
class CEntityProfile final : public EGL::IEntityValueModifier {
public:
    // Cached kinds.
    enum EKind : int32_t {
        Speed = 0,
        Health = 100,
        MaxHealth = 101,
        Exploration = 102,
        Damage = 103,
        DamageBonus = 104,
        MaxRange = 105,
        MinRange = 106,
        Experience = 107,
        ExperienceLevel = 108,
        Truncate = 109,
        Armor = 110,
        WorkValue = 111,
        Soldiers = 112,
        LeaderValue = 113,
        Dodge = 114,
        AutoAttackRange = 115,
        HealingPoints = 116,
        MissChance = 117,
    };
    // Unit kinds of the group record.
    enum EUnitKind : int32_t { KindNone = 0, KindSerf = 1, KindWorker = 2, KindLeader = 3, KindSoldier = 4 };

    explicit CEntityProfile(uint32_t entityId);
    ~CEntityProfile() override;
    CEntityProfile(const CEntityProfile&) = delete;
    CEntityProfile& operator=(const CEntityProfile&) = delete;

    float Modify(int kind, float value) override;
    // Every cached value is computed anew at its next use.
    void MarkDirty();
    // The name of the unit's current task list; empty without one.
    const std::string& GetCurrentTaskListName();

    int32_t GetUnitKind() const { return m_group.kind; }
    int32_t GetExperienceClass() const { return m_group.experienceClass; }
    uint32_t GetGroupLeaderID() const { return m_group.leaderId; }

    // The level of x experience points of at most maxPoints: -1 .. 4; -1 when maxPoints <= 0.
    static int32_t LevelOf(float experience, float maxPoints);
    // The technologies of the record researched by the player applied to v in list order.
    static float ApplyTechnologies(const CModifierRecord& record, int player, float v);

private:
    static constexpr int CachedCount = 15;
    // One bit per cached slot: set while the slot's value is current.
    using CFreshMask = uint16_t;
    static_assert(CachedCount <= 16, "a bit per cached slot");
    struct CGroup {
        bool dirty = true;
        int32_t kind = KindNone;
        int32_t experienceClass = -1;
        uint32_t leaderId = 0;
        uint32_t recordedLink = 0;  // the type-31 link at the last refresh
    };

public:
    // The cached values and the group record. A reader outside the logic
    // turn (the game GUI) puts them back after asking, so that asking fixes
    // nothing earlier than the game would.
    class CCacheState {
        friend class CEntityProfile;
        CFreshMask fresh = 0;
        float cached[CachedCount] = {};
        float minRange = 0.0f;
        float health = 0.0f;
        float maxHealth = 0.0f;
        CGroup group;
        uint32_t turn = 0;
    };
    CCacheState GetCacheState() const;
    void SetCacheState(const CCacheState& state);

private:

    static int SlotOf(int kind);
    // One query of a live unit: its group's leader is looked up at most once.
    struct CQuery {
        CDorvain& unit;
        EGL::CGLEEntity* leader = nullptr;
        bool leaderKnown = false;
    };
    float Compute(int kind, float value, CQuery& query);
    void RefreshGroup(CDorvain& unit);
    EGL::CGLEEntity* Leader(CQuery& query);
    float ExperiencePoints(CQuery& query);
    // Modify for the live unit whose group is current: what a value computed
    // for another kind asks, without looking the unit up again.
    float ModifyLiving(int kind, float value, CQuery& query);
    // The slot's value, computed by compute() while it is not current.
    template <typename F>
    float Cached(int slot, F compute);
    float Level(CQuery& query);
    // The set value of the field in the record of the group's level; 0 without one.
    float BonusOf(float CExperienceLevel::*field, CQuery& query);

    // What every use reads first, then the values: a use touches few cache lines.
    uint32_t m_entityId;
    uint32_t m_turn = 0;  // the unit's turn count the cache belongs to
    CFreshMask m_fresh = 0;
    CGroup m_group;
    float m_cached[CachedCount] = {};
    float m_minRange = 0.0f;
    float m_health = 0.0f;
    float m_maxHealth = 0.0f;
    // The last level worked out and the points it came from: the points
    // change far less often than the level is asked for.
    struct CLevelMemo {
        float points = 0.0f;
        float maxPoints = 0.0f;
        int32_t level = -1;
        bool valid = false;
    };
    CLevelMemo m_levelMemo;
    // The leader's points as last asked, with the leader's experience stamp
    // and handler count before asking (stamp 0: none kept). While both stay,
    // asking again gives the same answer.
    struct CPointsMemo {
        uint64_t stamp = 0;
        size_t handlers = 0;
        float points = 0.0f;
    };
    CPointsMemo m_pointsMemo;
    std::string m_taskListName;
};

}  // namespace GGL
