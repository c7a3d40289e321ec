#pragma once

#include "logic/engine/Behavior.h"
#include "logic/interfaces/slots/BuildingSlot.h"
#include "logic/entities/AgentHandle.h"

#include <cstdint>
#include <memory>

namespace QN {
class CEvent;
}

namespace EGL {
class CEvent1Entity;
}

namespace GGL {

class CBuilding;

// The behaviour every building carries (sites and bridges too): task state
// 0 goes to 9 on the first turn; in 9 a construction site moves its building
// on by its serfs and dies once the building is finished; in 10 (entered
// when the health reaches 0) the building shrinks back over "CollapseTime"
// seconds and dies. It keeps builder places and the workforce consistent
// when serfs or workers leave, registers the building with the computer
// players and publishes the building slot. Only the base fields are saved.
class CBuildingBehavior : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0xF3538D37;
    static constexpr uint32_t SlotId = IBuildingSlot::SlotId;
    static constexpr int StartState = 0;
    static constexpr int StandingState = 9;
    static constexpr int CollapseState = 10;

    class CSlotBuilding : public IBuildingSlot {
    public:
        // Null when the entity is no building: then every field is zero.
        explicit CSlotBuilding(CBuilding* building) : m_building(building) {}
        void GetArgs(SSlotArgsBuilding* args) override;

    private:
        CBuilding* m_building;
    };

    CBuildingBehavior();
    ~CBuildingBehavior() override;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    void SetProps(const EGL::CGLEBehaviorProps* props) override { m_props = props; }
    void OnEntityDestroyed(bool keepLinks) override;

    CSlotBuilding* GetSlot() const { return m_slot.get(); }
    bool HasAgent() const { return m_agent.IsRegistered(); }

    static const QN::CFieldInfo* GetFieldTable();

private:
    int OnStart(int thousandths);
    int OnBuildStep(int thousandths);
    int OnCollapse(int thousandths);
    void OnBuilderLeft(EGL::CEvent1Entity* event);
    void OnDestroyed(QN::CEvent* event);
    void OnWorkerLeft(EGL::CEvent1Entity* event);

    const EGL::CGLEBehaviorProps* m_props = nullptr;
    GAI::CAgentHandle m_agent;
    std::unique_ptr<CSlotBuilding> m_slot;
};

}  // namespace GGL
