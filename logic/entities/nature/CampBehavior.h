#pragma once

#include "core/Event.h"
#include "logic/engine/Behavior.h"
#include "logic/engine/BehaviorProps.h"
#include "logic/interfaces/C2DVector.h"

#include <cstdint>
#include <vector>

namespace EGL {
class CEvent1Entity;
}

namespace GGL {

class CEventEntityIndex;

// The entity type of camps.
inline constexpr const char* CampEntityTypeName = "XD_Camp_Internal";
// The camp type's id in the entity types of the world; 0 when there is none.
uint32_t GetCampEntityType();

// A query for the world position of a slot: the index goes in, X and Y come back.
class CEventGetPositionFromID : public QN::CEvent {
public:
    CEventGetPositionFromID(uint32_t eventId, int32_t slotIndex) : QN::CEvent(eventId), index(slotIndex) {}
    int32_t index = 0;
    float x = 0.0f;
    float y = 0.0f;
};

// "Slot": the places around the fire, offsets in the camp's frame; "RemoveDelay" in seconds.
class CCampBehaviorProperties : public EGL::CGLEBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0x22B29E27;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    std::vector<EGL::C2DVector> slot;
    float removeDelay = 5.0f;
};

// A camp fire with a fixed number of places. It records who sits where,
// answers the campers' queries, and is killed "RemoveDelay" seconds after the
// last camper went, or at once when the ground of its 7 x 7 cells becomes
// blocked. A place is free when nobody holds it and its own position can be
// walked on.
class CCampBehavior : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x671CDCE7;
    static constexpr int32_t HalfSize = 4;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    // Keeps the props, sizes the slot table and starts the camp's tick.
    void SetProps(const EGL::CGLEBehaviorProps* props) override;
    // Keeps the props only: the loaded slot table stays.
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) override;
    // The behaviour's table, then "NumTurnsToDeletion" and "Slot".
    static const QN::CFieldInfo* GetFieldTable();

    EGL::C2DVector GetSlotPosition(size_t index) const;
    bool IsSlotFree(size_t index) const;
    // The first free slot; -1 when none is free.
    int32_t GetFirstFreeSlot() const;

    uint32_t numTurnsToDeletion = 0;
    std::vector<uint32_t> slots;

private:
    void OnHasFreeSlot(QN::CEvent* event);
    void OnFirstFreeSlot(QN::CEvent* event);
    void OnSlotPosition(QN::CEvent* event);
    void OnOccupy(QN::CEvent* event);
    void OnCamperLeft(EGL::CEvent1Entity* event);
    int OnTick(int thousandths);

    const CCampBehaviorProperties* m_props = nullptr;
};

}  // namespace GGL
