#pragma once

#include "ai/Timer.h"

#include <array>
#include <cstdint>
#include <vector>

namespace QN {
class IFormatter;
}

namespace GAI {

class CEntity;
class CPlayer;

// The player's troops: the sum over its leader records of soldiers + 1,
// counted once a second.
class CPlayerComponentStrength {
public:
    void Update(const CPlayer& owner);
    float GetTroopCount() const { return m_troops; }
    void SetTroopCount(float troops) { m_troops = troops; }
    void Save(QN::IFormatter& formatter) const;
    void Load(QN::IFormatter& formatter);

private:
    CTimer m_timer{1.0f};
    float m_troops = 0.0f;
};

// Free goods up to the targets the scripts set, refilled every few seconds.
class CPlayerComponentResources {
public:
    static constexpr int SlotCount = 7;
    // The good of each slot: gold, sulfur, silver, iron, stone, clay, wood.
    static constexpr std::array<int32_t, SlotCount> SlotGoods{1, 9, 3, 7, 5, 11, 13};
    static constexpr int32_t Off = -1;

    void Update(uint32_t playerId);
    void SetTarget(int slot, int32_t target);
    // Adds what makes the player's amount (raw good included) the value.
    static void SetAmount(uint32_t playerId, int slot, int32_t amount);
    void SetRefreshAmount(int slot, int32_t amount);
    void SetPeriod(float seconds) { m_timer.SetInterval(seconds); }
    int32_t GetTarget(int slot) const { return m_targets[slot]; }
    void Save(QN::IFormatter& formatter) const;
    void Load(QN::IFormatter& formatter);

private:
    std::array<int32_t, SlotCount> m_targets{Off, Off, Off, Off, Off, Off, Off};
    std::array<int32_t, SlotCount> m_amounts{1, 1, 1, 1, 1, 1, 1};
    CTimer m_timer{3.0f};
};

// The number of the player's static records per kind (kinds 1-34).
class CPlayerComponentKindCount {
public:
    static constexpr int32_t KindCount = 1024;

    uint32_t Get(int32_t kind) const;
    void Increase(int32_t kind);
    // Never below 0.
    void Decrease(int32_t kind);
    void Save(QN::IFormatter& formatter) const;
    void Load(QN::IFormatter& formatter);

private:
    std::vector<uint32_t> m_counts = std::vector<uint32_t>(KindCount, 0);
};

// The player's records by what the armies and the village look for (not owned).
class CPlayerComponentEntityLists {
public:
    enum EList { Barracks, Archeries, Stables, Foundries, Statics, Serfs, Leaders, ListCount };

    // The list of static records of a kind (13-16), ListCount for other kinds.
    static EList ListOfKind(int32_t kind);
    const std::vector<CEntity*>& Get(EList list) const { return m_lists[list]; }
    void Add(EList list, CEntity* record);
    void Remove(EList list, CEntity* record);

private:
    std::array<std::vector<CEntity*>, ListCount> m_lists;
};

// Whether and how soon destroyed buildings are built again.
class CPlayerComponentRebuild {
public:
    // The delay of a construction order: minimum + range * a random fraction.
    float RandomDelay() const;
    void SetDelay(float minimum, float range);
    bool IsOn() const { return m_on; }
    void SetOn(bool on) { m_on = on; }
    bool IsIgnored(uint32_t type) const;
    void Ignore(uint32_t type) { m_ignored.push_back(type); }
    void Save(QN::IFormatter& formatter) const;
    // The ignored types are not saved: a load empties them.
    void Load(QN::IFormatter& formatter);

private:
    float m_minimum = 0.0f;
    float m_range = 0.0f;
    bool m_on = true;
    std::vector<uint32_t> m_ignored;
};

}  // namespace GAI
