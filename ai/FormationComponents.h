#pragma once

#include "ai/Deployment.h"
#include "ai/Timer.h"
#include "ai/Vector.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QN {
class IFormatter;
}

// The parts of a formation: its target, the waypoints a script lays down,
// the running centre of its members and their concentration.
namespace GAI {

class CEntity;
class CFormation;

// The army's current enemy, searched four times a second around the
// deployment point (no radius limit, same sector). The entity id and whether
// its record is held are saved with the search timer, so a loaded game goes
// on with the same target.
class CFormationComponentTarget {
public:
    explicit CFormationComponentTarget(CFormation& formation) : m_formation(formation) {}

    // A record and an id are held and the id's entity is usable.
    bool HasTarget() const;
    CEntity* GetRecord() const { return HasTarget() ? m_record : nullptr; }
    uint32_t GetEntityId() const { return m_entityId; }
    // Drops a record whose entity is unusable or no longer hostile (the id stays).
    void Validate();
    // Validate, then a search when the timer is due; a search that finds
    // nothing keeps the old target.
    void Update();
    // Drops the record when it is this one (a record that goes away).
    void Forget(const CEntity* record);

    // Block "GAIFormationComponentTargetTag": the timer, the entity id, u8 record held.
    void Save(QN::IFormatter& formatter) const;
    // A file of the first version holds no id: the target is searched again.
    void Load(QN::IFormatter& formatter);

private:
    CFormation& m_formation;
    CTimer m_timer{0.25f};
    CEntity* m_record = nullptr;
    uint32_t m_entityId = 0;
};

// The waypoints a script laid down, walked in a loop. The index is -1 until
// the first update with waypoints; a script callback can hold it.
class CFormationComponentWaypoints {
public:
    explicit CFormationComponentWaypoints(CFormation& formation) : m_formation(formation) {}

    void SetCallback(const std::string& name) { m_callback = name; }
    void Add(const CDeployment& waypoint);
    // Empties the list and the callback, runs 0, index -1.
    void Clear();
    bool IsEmpty() const { return m_waypoints.empty(); }
    bool IsCurrentValid() const;
    const CDeployment& Current() const { return m_waypoints[static_cast<size_t>(m_index)]; }
    int32_t GetIndex() const { return m_index; }
    int32_t GetRuns() const { return m_runs; }
    size_t GetCount() const { return m_waypoints.size(); }
    // While the list is not empty and the index is -1 or the concentration
    // is above 0.5: asks the callback (when one is set) with the index and
    // moves on only when it answers 1; the index wraps to 0 adding one run.
    void Update();

    // Block "GAIFormationComponentWaypointsTag".
    void Save(QN::IFormatter& formatter) const;
    // The waypoints are read one by one, so a count beyond the bytes present fails.
    void Load(QN::IFormatter& formatter);

private:
    CFormation& m_formation;
    int32_t m_index = -1;
    std::string m_callback;
    int32_t m_runs = 0;
    std::vector<CDeployment> m_waypoints;
    // The waypoint whose wait the log named last; for the log only, not saved.
    static constexpr int32_t NoWait = -2;
    int32_t m_loggedWait = NoWait;
};

// The members' running centre: each occupied slot in line order moves it
// halfway toward its member.
class CFormationComponentCenter {
public:
    explicit CFormationComponentCenter(CFormation& formation) : m_formation(formation) {}

    void Update();
    // At least one member was counted.
    bool HasAny() const { return m_any; }
    const CVector& Get() const { return m_centre; }

    // Block "GAIFormationComponentCenterTag": u8 any, the centre.
    void Save(QN::IFormatter& formatter) const;
    void Load(QN::IFormatter& formatter);

private:
    CFormation& m_formation;
    bool m_any = false;
    CVector m_centre;
};

// The share of members that stand closer than the radius to the deployment point.
class CFormationComponentConcentration {
public:
    explicit CFormationComponentConcentration(CFormation& formation) : m_formation(formation) {}

    void Update();
    float GetValue() const { return m_value; }
    float GetRadius() const { return m_radius; }
    void SetRadius(float cells) { m_radius = cells; }

    // Block "FormationComponentConcentration": f32 value, f32 radius.
    void Save(QN::IFormatter& formatter) const;
    void Load(QN::IFormatter& formatter);

private:
    CFormation& m_formation;
    float m_value = 0.0f;
    float m_radius = 15.0f;
};

}  // namespace GAI
