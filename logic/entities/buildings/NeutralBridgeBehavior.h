#pragma once

#include "logic/engine/Behavior.h"
#include "logic/engine/BehaviorProps.h"
#include "logic/entities/BuildingProps.h"
#include "logic/interfaces/C2DVector.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/FixedListArray.h"

#include <cstdint>
#include <map>

namespace GGL {

// A player's building progress on a neutral bridge (0x13026), or the query for it (0x13028).
class CEventBridgeProgress : public EGL::CEventPlayerID {
public:
    CEventBridgeProgress(uint32_t eventId, uint32_t playerId, float value)
        : EGL::CEventPlayerID(eventId, playerId), progress(value) {}
    float progress = 0.0f;
};

// "ConstructionInfo": its "BuilderSlot" list gives the builder places of
// shore A as offsets from the bridge; shore B's are those turned by 180 degrees.
class CNeutralBridgeBehaviorProperties : public EGL::CGLEBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0xD915E0E7;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    CGLBuildingConstructionProps constructionInfo;
};

// The taken builder places of one shore: place index to builder.
struct CShoreSlots {
    struct CRecord {
        int32_t index = 0;
        uint32_t builderId = 0;
    };
    std::map<int32_t, uint32_t> slots;
    CRecord pending;  // the record being read
};

// A bridge nobody owns yet: workers of any player take builder places on
// either shore and add progress for their player (0x13026); the first
// player to reach 1.0 completes it and the entity is killed. Player ids
// outside 1..8 have no progress.
class CNeutralBridgeBehavior : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0xD26CD737;
    static constexpr int32_t Players = 8;
    static constexpr int ShoreA = 0;
    static constexpr int ShoreB = 1;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    void SetProps(const EGL::CGLEBehaviorProps* props) override;
    // The behaviour's table, then "Progress", "SlotShoreA" and "SlotShoreB".
    static const QN::CFieldInfo* GetFieldTable();

    // The player's progress; 0 for ids outside 1..8.
    float GetProgress(int32_t player) const;
    std::map<int32_t, uint32_t>& GetShoreSlots(int shore);
    EGL::C2DVector GetShoreSlotPosition(int32_t index, int shore) const;
    // The shore whose place 0 a path from the position reaches shorter (A on
    // a tie only when strictly shorter), and that path's length.
    int GetNearestShore(const EGL::C2DVector& position, float& length) const;
    // The free place of the shore nearest the position; -1 when none is free.
    int32_t FindFreeSlot(const EGL::C2DVector& position, int shore) const;
    void AttachBuilder(uint32_t builderId, int32_t index, int shore);

    EGL::TFixedListArray<float, Players> progress;
    CShoreSlots slotShoreA;
    CShoreSlots slotShoreB;

private:
    int32_t GetPlaceCount() const;
    EGL::C2DVector GetPlaceOffset(int32_t index, int shore) const;
    void OnIncreaseProgress(QN::CEvent* event);
    void OnBuilderLeft(EGL::CEvent1Entity* event);
    void OnGetBehavior(QN::CEvent* event);
    void OnGetProgress(QN::CEvent* event);

    const CNeutralBridgeBehaviorProperties* m_props = nullptr;
};

}  // namespace GGL
