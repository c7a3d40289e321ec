#pragma once

#include "ai/Deployment.h"
#include "ai/FormationComponents.h"
#include "ai/Line.h"
#include "ai/State.h"

#include <array>
#include <cstdint>

namespace QN {
class IFormatter;
}

namespace GAI {

class CArmy;
class CEntityDynamic;

// At most eight leaders in four lines of two slots around a deployment point
// that the army moves, with the army's target, waypoints, centre and
// concentration. Positions are cells.
class CFormation {
public:
    static constexpr uint32_t MaxCapacity = CLine::Count * CLine::SlotCount;

    explicit CFormation(CArmy& army);
    CFormation(const CFormation&) = delete;
    CFormation& operator=(const CFormation&) = delete;

    // Places the leader by its unit class and the layout (below); false when
    // no slot is free or the layout is unknown.
    //   layout 0: sword and others rear, front, r, w; cavalry rear, r, w,
    //             front; bows, cannons and spears front, r, w, rear, where r
    //             is a wing drawn at random and w the other;
    //   layout 1: rear, front, right wing, left wing.
    // Pass 1 takes the first line whose first slot is free (never for
    // spears), pass 2 the first line with a free slot.
    bool AddMember(CEntityDynamic& record);
    // Empties the record's slot; nothing when it is in none of the lines.
    void RemoveMember(CEntityDynamic& record);
    // The target's update, the deployment's snap, the centre, the
    // concentration and the waypoints, in this order.
    void Update();

    CLine& GetLine(int index) { return m_lines[static_cast<size_t>(index)]; }
    const CLine& GetLine(int index) const { return m_lines[static_cast<size_t>(index)]; }
    CArmy& GetArmy() const { return m_army; }
    CDeployment& GetDeployment() { return m_deployment; }
    const CDeployment& GetDeployment() const { return m_deployment; }
    uint32_t GetLayout() const { return m_layout; }
    void SetLayout(uint32_t layout) { m_layout = layout; }
    uint32_t GetCapacity() const { return m_capacity; }
    uint32_t GetMemberCount() const { return m_memberCount; }
    const CState& GetState() const { return m_state; }
    CFormationComponentTarget& GetTarget() { return m_target; }
    const CFormationComponentTarget& GetTarget() const { return m_target; }
    CFormationComponentWaypoints& GetWaypoints() { return m_waypoints; }
    CFormationComponentCenter& GetCenter() { return m_center; }
    CFormationComponentConcentration& GetConcentration() { return m_concentration; }
    const CFormationComponentConcentration& GetConcentration() const { return m_concentration; }
    // Empties every line (before a load).
    void ClearLines();

    // Block "GAIFormationTag".
    void Save(QN::IFormatter& formatter) const;
    // Refuses a line out of order, a line count other than 2 and a capacity
    // outside 1-8; members come back only for existing dynamic records in no
    // line; the member count is recounted. The layout keeps its value.
    void Load(QN::IFormatter& formatter);

private:
    void Recount();

    CArmy& m_army;
    CState m_state;
    CDeployment m_deployment{CDeployment::ModeSnap};
    uint32_t m_layout = 0;
    CFormationComponentConcentration m_concentration{*this};
    CFormationComponentCenter m_center{*this};
    CFormationComponentTarget m_target{*this};
    CFormationComponentWaypoints m_waypoints{*this};
    std::array<CLine, CLine::Count> m_lines;
    uint32_t m_capacity = MaxCapacity;
    uint32_t m_memberCount = 0;
};

}  // namespace GAI
