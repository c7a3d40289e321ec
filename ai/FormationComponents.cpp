/*
 * Gives a formation its enemy, its route, its centre and a measure of how closely it stands
 * together. The target part searches around the deployment point when its timer is due, and
 * between searches it only checks that the enemy still qualifies. The centre and the concentration
 * are worked out from the occupied line slots. The waypoint part reads that concentration and
 * steps to the next waypoint once more than half the members are near, if the script callback
 * agrees. Each part saves itself in its own block, and the read order must match the write order.
 */
#include "ai/FormationComponents.h"

#include "ai/Army.h"
#include "ai/Entity.h"
#include "ai/EntityDynamic.h"
#include "ai/Formation.h"
#include "ai/LogicQueries.h"
#include "ai/Manager.h"
#include "ai/Player.h"
#include "ai/RecordWorld.h"
#include "ai/TargetFinder.h"
#include "core/Formatter.h"
#include "core/Log.h"

#include <string>

namespace GAI {

namespace {

const QN::CBlockDesc TargetTag(0xB27B915E, 2, "GAIFormationComponentTargetTag");
const QN::CBlockDesc WaypointsTag(0x30A88C5E, 1, "GAIFormationComponentWaypointsTag");
const QN::CBlockDesc WaypointTag(0xF54F9D7E, 1, "GAIWaypointTag");
const QN::CBlockDesc CenterTag(0xE3D2096E, 1, "GAIFormationComponentCenterTag");
const QN::CBlockDesc ConcentrationTag(0x233ACA9E, 1, "FormationComponentConcentration");

// The first version of the target block holds the timer alone.
constexpr uint32_t TargetVersionWithId = 2;

// An army without an owner searches and checks hostility under NoId.
uint32_t PlayerOf(const CFormation& formation) {
    const CPlayer* owner = formation.GetArmy().GetOwner();
    return owner ? owner->GetPlayerId() : CPlayer::NoId;
}

}  // namespace

bool CFormationComponentTarget::HasTarget() const {
    // The id alone is not enough, because it outlives a dropped record.
    return m_record && m_entityId != 0 && !IsEntityUnusable(m_entityId);
}

void CFormationComponentTarget::Validate() {
    if (!m_record || m_entityId == 0)
        return;
    // Only the record is cleared. HasTarget turns false through it, while GetEntityId still
    // answers the old id.
    if (IsEntityUnusable(m_entityId) || !IsHostileTarget(PlayerOf(m_formation), *m_record))
        m_record = nullptr;
}

void CFormationComponentTarget::Update() {
    // Runs on every update, even when no search is due, so an enemy that died or turned friendly
    // is dropped without waiting for the timer.
    Validate();
    if (!m_timer.IsDue())
        return;
    CEntity* found = CTargetFinder::GetInstance().FindEnemy(m_formation.GetDeployment().GetPosition(),
                                                            PlayerOf(m_formation), -1.0f, true);
    // An empty search changes nothing: a target that passed Validate stays, and a dropped one
    // stays dropped.
    if (found) {
        m_record = found;
        m_entityId = found->GetEntityId();
    }
}

void CFormationComponentTarget::Forget(const CEntity* record) {
    // Compares the pointer only, so it does not matter whether the entity still exists. Without
    // this call the formation would go on holding a record that is gone.
    if (m_record == record)
        m_record = nullptr;
}

void CFormationComponentTarget::Save(QN::IFormatter& formatter) const {
    formatter.WriteBlockBegin(TargetTag);
    m_timer.Save(formatter);
    formatter.WriteUInt32(m_entityId);
    // Written apart from the id, so that a load can tell a dropped target from one still held.
    formatter.WriteBool(m_record != nullptr);
    formatter.WriteBlockEnd(TargetTag);
}

void CFormationComponentTarget::Load(QN::IFormatter& formatter) {
    // Accepts blocks from version 1 on, and the version returned decides below whether an id
    // follows the timer.
    const uint32_t version = formatter.ReadBlockBegin(TargetTag, 1);
    RecordWorld::LoadFinite(m_timer, formatter);
    // Cleared first, so a version 1 block leaves no target from before the load.
    m_record = nullptr;
    m_entityId = 0;
    if (version >= TargetVersionWithId) {
        m_entityId = formatter.ReadUInt32();
        // A dropped target keeps its id until the next search replaces it.
        if (formatter.ReadBool() && m_entityId != 0)
            m_record = CManager::GetInstance().FindEntityRecord(m_entityId);
    }
    formatter.ReadBlockEnd(TargetTag);
}

void CFormationComponentWaypoints::Add(const CDeployment& waypoint) {
    m_waypoints.emplace_back(waypoint.GetMode());
    // The new entry is built with the waypoint's mode and then takes over its contents.
    m_waypoints.back().Assign(waypoint);
}

void CFormationComponentWaypoints::Clear() {
    m_waypoints.clear();
    m_callback.clear();
    m_runs = 0;
    m_index = -1;
}

bool CFormationComponentWaypoints::IsCurrentValid() const {
    // Current does no check of its own, so this has to be true before it is called; it is false at
    // -1, on an empty list and for a loaded index past the end.
    return m_index >= 0 && static_cast<size_t>(m_index) < m_waypoints.size();
}

void CFormationComponentWaypoints::Update() {
    if (m_waypoints.empty())
        return;
    // The first step, from -1, does not wait for the members to gather. After that exactly half is
    // too few: 4 of 8 wait, 5 of 8 go on.
    if (m_index != -1 && !(m_formation.GetConcentration().GetValue() > 0.5f))
        return;
    // The callback gets the index the army is leaving, so -1 before the first waypoint. It is
    // asked again on each update that gets this far until it answers 1.
    if (!m_callback.empty() && CallScriptFunctionWithNumber(m_callback.c_str(), m_index) != 1) {
        // Logs a wait once per index instead of on every update.
        if (m_loggedWait != m_index) {
            const CArmy& army = m_formation.GetArmy();
            QN::Log("Computer player %u's army %d waits at waypoint %d of %zu: its callback %s did not answer 1.\n",
                    army.GetOwner() ? army.GetOwner()->GetPlayerId() : 0, army.GetSlot(), m_index + 1,
                    m_waypoints.size(), m_callback.c_str());
            m_loggedWait = m_index;
        }
        return;
    }
    // Forgets the logged wait, so that a wait at the same index in a later round is logged again.
    m_loggedWait = NoWait;
    // Wide arithmetic: a loaded index or count may stand at the end of its range.
    const int64_t next = static_cast<int64_t>(m_index) + 1;
    // With three waypoints the index runs -1, 0, 1, 2 and back to 0, and that last step adds a
    // run. A loaded index past the end returns to 0 the same way.
    if (next >= static_cast<int64_t>(m_waypoints.size())) {
        // Added as unsigned, because signed overflow would be undefined.
        m_runs = static_cast<int32_t>(static_cast<uint32_t>(m_runs) + 1u);
        m_index = 0;
    } else {
        m_index = static_cast<int32_t>(next);
    }
    const CArmy& army = m_formation.GetArmy();
    const std::string by = m_callback.empty() ? "" : ", its callback " + m_callback + " answered 1";
    QN::Log("Computer player %u's army %d heads for waypoint %d of %zu (round %d)%s.\n",
            army.GetOwner() ? army.GetOwner()->GetPlayerId() : 0, army.GetSlot(), m_index + 1, m_waypoints.size(),
            m_runs + 1, by.c_str());
}

void CFormationComponentWaypoints::Save(QN::IFormatter& formatter) const {
    formatter.WriteBlockBegin(WaypointsTag);
    formatter.WriteInt32(m_index);
    // The count comes before the callback and the runs, not directly before the waypoints; Load
    // reads in the same order.
    formatter.WriteUInt32(static_cast<uint32_t>(m_waypoints.size()));
    formatter.WriteString(m_callback);
    formatter.WriteInt32(m_runs);
    for (const CDeployment& waypoint : m_waypoints) {
        formatter.WriteBlockBegin(WaypointTag);
        waypoint.Save(formatter);
        formatter.WriteBlockEnd(WaypointTag);
    }
    formatter.WriteBlockEnd(WaypointsTag);
}

void CFormationComponentWaypoints::Load(QN::IFormatter& formatter) {
    formatter.ReadBlockBegin(WaypointsTag, QN::IFormatter::DescriptorVersion);
    m_index = formatter.ReadInt32();
    const uint32_t count = formatter.ReadUInt32();
    formatter.ReadString(m_callback);
    m_runs = formatter.ReadInt32();
    // No room is made ahead: each waypoint needs its bytes.
    std::vector<CDeployment> waypoints;
    for (uint32_t i = 0; i < count; ++i) {
        formatter.ReadBlockBegin(WaypointTag, QN::IFormatter::DescriptorVersion);
        waypoints.emplace_back();
        RecordWorld::LoadFinite(waypoints.back(), formatter);
        formatter.ReadBlockEnd(WaypointTag);
    }
    // Replaced only after all waypoints were read, so a read that throws partway leaves the old
    // list in place.
    m_waypoints = std::move(waypoints);
    formatter.ReadBlockEnd(WaypointsTag);
}

void CFormationComponentCenter::Update() {
    m_any = false;
    // Starts again from the origin on each update, so nothing carries over from the last one.
    m_centre = {0.0f, 0.0f};
    for (int index = 0; index < CLine::Count; ++index) {
        const CLine& line = m_formation.GetLine(index);
        for (int slot = 0; slot < CLine::SlotCount; ++slot) {
            const CEntityDynamic* member = line.Get(slot);
            if (!member)
                continue;
            m_any = true;
            const CVector position = member->GetPosition();
            // This is no average: later slots weigh more. Members at x 40 and then 80 move it from
            // 0 to 20 and on to 50.
            m_centre.x += (position.x - m_centre.x) * 0.5f;
            m_centre.y += (position.y - m_centre.y) * 0.5f;
        }
    }
}

void CFormationComponentCenter::Save(QN::IFormatter& formatter) const {
    formatter.WriteBlockBegin(CenterTag);
    formatter.WriteBool(m_any);
    WriteVector(formatter, m_centre);
    formatter.WriteBlockEnd(CenterTag);
}

void CFormationComponentCenter::Load(QN::IFormatter& formatter) {
    formatter.ReadBlockBegin(CenterTag, QN::IFormatter::DescriptorVersion);
    m_any = formatter.ReadBool();
    m_centre = RecordWorld::ReadFiniteVector(formatter);
    formatter.ReadBlockEnd(CenterTag);
}

void CFormationComponentConcentration::Update() {
    const uint32_t members = m_formation.GetMemberCount();
    // Avoids dividing by zero, and a value of 0 also keeps an empty formation from passing a
    // waypoint once it has started.
    if (members == 0) {
        m_value = 0.0f;
        return;
    }
    uint32_t near = 0;
    for (int index = 0; index < CLine::Count; ++index) {
        const CLine& line = m_formation.GetLine(index);
        for (int slot = 0; slot < CLine::SlotCount; ++slot) {
            const CEntityDynamic* member = line.Get(slot);
            // A member exactly at the radius does not count as near.
            if (member && member->GetArmyDistance() < m_radius)
                ++near;
        }
    }
    // Divides by the formation's own member count, so the result stays within 0 to 1 only while
    // that count matches the occupied slots.
    m_value = static_cast<float>(near) / static_cast<float>(members);
}

void CFormationComponentConcentration::Save(QN::IFormatter& formatter) const {
    formatter.WriteBlockBegin(ConcentrationTag);
    formatter.WriteFloat32(m_value);
    // The radius can be changed through SetRadius, so it is saved along with the value.
    formatter.WriteFloat32(m_radius);
    formatter.WriteBlockEnd(ConcentrationTag);
}

void CFormationComponentConcentration::Load(QN::IFormatter& formatter) {
    formatter.ReadBlockBegin(ConcentrationTag, QN::IFormatter::DescriptorVersion);
    m_value = RecordWorld::ReadFiniteFloat(formatter);
    m_radius = RecordWorld::ReadFiniteFloat(formatter);
    formatter.ReadBlockEnd(ConcentrationTag);
}

}  // namespace GAI
