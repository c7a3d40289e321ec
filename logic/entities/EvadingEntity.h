#pragma once

#include "core/FieldTable.h"
#include "logic/engine/MovingEntity.h"

#include <cstdint>
#include <vector>

namespace EGL {
class CEvent1Entity;
}

namespace QN {
class CEvent;
}

namespace GGL {

class CEvasionIdSet;

// One wait of a unit that stepped aside: the unit it made way for and the
// turns left before it looks again.
struct CEvaderWaitRecord {
    int32_t turns = 0;
    uint32_t evaderId = 0;
};

// A moving entity that keeps the waits of evasion ("EvaderWaitObject", in the
// order they began). Each turn, after the moving entity's turn, every wait
// counts down; a wait that runs out goes on for another 10 turns while its
// unit stands within reach (asked with 0x11018), and otherwise ends: the
// evasion link to that unit (attachment type 50) is dissolved with its events
// and the unit is told (0x11016). Handles 0x11013 (a new wait), 0x11014 (a
// wait removed; when none is left, 0x11011 to itself) and 0x11015 (a waited-for
// unit was replaced).
class CEvadingEntity : public EGL::CMovingEntity {
public:
    static constexpr uint32_t ClassId = 0x42D23A53;
    static constexpr int32_t WaitTurns = 10;

    CEvadingEntity();

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void Tick() override;
    // After the moving entity's part: takes the other's waits and tells the
    // units linked to it under type 50 (0x11015) to wait for this id instead.
    void CopyStateFrom(EGL::CGLEEntity& other) override;

    // Adds, depth first, every entity this one is attached to under type 50
    // that the set does not hold yet, and goes on from each one added.
    void CollectAttachedChain(CEvasionIdSet& chain);

    const std::vector<CEvaderWaitRecord>& GetWaits() const { return m_waits; }

    // The moving entity's table, then "EvaderWaitObject" {"Turns", "EvaderID"}.
    static const QN::CFieldInfo* GetFieldTable();

private:
    void OnAddWait(EGL::CEvent1Entity* event);
    void OnRemoveWait(EGL::CEvent1Entity* event);
    void OnReplaceWaitID(QN::CEvent* event);
    void TickWaits();
    // Ends the wait at the index: removes it, dissolves the link and tells the unit.
    void EndWait(size_t index);

    std::vector<CEvaderWaitRecord> m_waits;
};

}  // namespace GGL
