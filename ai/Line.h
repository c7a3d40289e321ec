#pragma once

#include "ai/Vector.h"

#include <array>
#include <cstdint>

namespace QN {
class IFormatter;
}

namespace GAI {

class CEntityDynamic;
class CFormation;

// One of the four lines of a formation: two slots for leaders around the
// formation's deployment point. With the deployment position P, its unit
// direction d and the side n = (dy, -dx), the first slot stands at
// P + 5 f d + 8 s n for the line's offset (f, s), the second two cells behind it.
class CLine {
public:
    enum EIndex : int32_t { Front = 0, LeftWing = 1, RightWing = 2, Rear = 3, Count = 4 };
    static constexpr int SlotCount = 2;

    CLine(CFormation& formation, int32_t index) : m_formation(formation), m_index(index) {}
    CLine(const CLine&) = delete;
    CLine& operator=(const CLine&) = delete;

    // Puts the record into the first free slot, links it to this line and
    // sends its formation type (4 on the wings, 1 otherwise; none for evil
    // leaders). False when both slots are taken.
    bool Add(CEntityDynamic& record);
    // Empties the record's slot and its link; nothing when it is not here.
    void Remove(CEntityDynamic& record);
    bool Contains(const CEntityDynamic& record) const;
    // anySlot false: the first slot is free; true: either is.
    bool HasFreeSlot(bool anySlot) const;
    bool IsOccupied(int slot) const { return m_members[slot] != nullptr; }
    CEntityDynamic* Get(int slot) const { return m_members[slot]; }
    // Empties both slots and the members' links.
    void Clear();
    // The record's slot position; a record not here (or null) gets the first slot's.
    CVector GetSlotPosition(const CEntityDynamic* record) const;
    CVector GetSlotPosition(int slot) const;

    int32_t GetIndex() const { return m_index; }
    CFormation& GetFormation() const { return m_formation; }
    // "FL", "LW", "RW" or "R", for the debug overlay.
    const char* GetShortName() const;

    // Block "GAILineTag": the index, then the member ids in "GAILineListTag".
    void Save(QN::IFormatter& formatter) const;
    // Reads the saved ids; Relink puts their records back.
    void Load(QN::IFormatter& formatter);
    // Each saved id whose dynamic record exists and stands in no line goes
    // back into its own slot; any other id empties its slot.
    void Relink();

private:
    void Place(CEntityDynamic& record, int slot);

    CFormation& m_formation;
    int32_t m_index;
    std::array<CEntityDynamic*, SlotCount> m_members{};
    std::array<uint32_t, SlotCount> m_memberIds{};
};

}  // namespace GAI
