/*
 * Runs a computer player's army: leaders join its formation, and the fighting army moves it across
 * the map in short legs. Step follows script waypoints while there are valid ones; otherwise it
 * goes from NotStarted to Holding and then alternates between Holding and Advancing. Advance picks
 * a goal, limits it by the anchor and the map, and gives the formation a new deployment on the way
 * there. Init has to run first, as it supplies the owner that the start position, the slot and the
 * hostility test depend on.
 */
#include "ai/Army.h"

#include "ai/EntityDynamic.h"
#include "ai/LogicQueries.h"
#include "ai/Manager.h"
#include "ai/Player.h"
#include "ai/RecordWorld.h"
#include "ai/TargetFinder.h"
#include "core/Formatter.h"
#include "core/Log.h"

namespace GAI {

namespace {

const QN::CBlockDesc ArmyTag(0xE41B103E, 1, "GAIArmyTag");

constexpr float WaitBase = 15.0f;
constexpr float WaitRange = 5.0f;

float DistanceSquared(const CVector& a, const CVector& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

}  // namespace

const CObjectTypeID CArmyFighting::TypeID;

CArmy::CArmy(const CObjectTypeID& type, int32_t kind)
    : CObject(type), m_formation(*this), m_anchor(m_formation.GetDeployment()), m_kind(kind) {
    // An anchor is tied when constructed. Left so, ComputeStartDeployment would take its position
    // although nobody had set one.
    m_anchor.SetAnchored(false);
}

void CArmy::Init(CPlayer* owner) {
    m_state.Set(NotStarted);
    m_owner = owner;
    Activate();
}

// AddMember stands last because it changes the formation, so it runs only for a leader that passed
// the other tests. No leader is taken before the first Step has left NotStarted.
void CArmy::AddLeader(CEntityDynamic& record) {
    if (m_state.Get() == NotStarted || !record.IsLeaderAiEnabled() || !m_formation.AddMember(record))
        return;
    QN::Log("Computer player %u's army %d takes leader %u (%s) into its formation.\n",
            m_owner ? m_owner->GetPlayerId() : 0, GetSlot(), record.GetEntityId(),
            RecordWorld::TypeName(GetEntityType(record.GetEntityId())));
}

// Finds the slot by comparing addresses with the owner's armies; -1 means no owner or an army that
// is not among them.
int32_t CArmy::GetSlot() const {
    if (!m_owner)
        return -1;
    for (int i = 0; i < CPlayer::ArmyCount; ++i) {
        if (&m_owner->GetArmy(i) == this)
            return i;
    }
    return -1;
}

// The sources in order are the army's own anchor if tied, a point among the hostile units, and the
// owner's anchor. With none of them the deployment keeps its default values.
void CArmy::ComputeStartDeployment() {
    CDeployment start;
    if (m_anchor.IsAnchored()) {
        start.Assign(m_anchor.GetPosition());
    } else {
        bool found = false;
        const CVector point = FindStartPosition(found);
        if (found)
            start.SetPosition(point);
        else if (m_owner)
            start.Assign(m_owner->GetAnchor());
    }
    m_formation.GetDeployment().Assign(start);
}

// Each further record pulls the point halfway towards itself, so later records weigh more than in
// a true mean: x values of 0, 10 and 20 give 5 and then 12.5. The caller must test found, since
// the point means nothing without it.
CVector CArmy::FindStartPosition(bool& found) const {
    found = false;
    CVector point;
    if (!m_owner)
        return point;
    for (const auto& record : CManager::GetInstance().GetDynamicRecords()) {
        if (record->GetLineLink().IsInLine() || record->GetMovement().GetState().Get() == 0)
            continue;
        if (!IsHostileTarget(m_owner->GetPlayerId(), *record))
            continue;
        const CVector position = record->GetPosition();
        if (!found) {
            point = position;
            found = true;
        } else {
            point.x += (position.x - point.x) / 2.0f;
            point.y += (position.y - point.y) / 2.0f;
        }
    }
    return point;
}

// The owner is not part of the block and has to come from Init.
void CArmy::Save(QN::IFormatter& formatter) const {
    formatter.WriteBlockBegin(ArmyTag);
    m_state.Save(formatter);
    m_formation.Save(formatter);
    m_anchor.Save(formatter);
    formatter.WriteInt32(m_kind);
    formatter.WriteBool(m_alwaysAggressive);
    formatter.WriteBlockEnd(ArmyTag);
}

void CArmy::Load(QN::IFormatter& formatter) {
    formatter.ReadBlockBegin(ArmyTag, QN::IFormatter::DescriptorVersion);
    RecordWorld::LoadFinite(m_state, formatter);
    m_formation.Load(formatter);
    m_anchor.Load(formatter);
    m_kind = formatter.ReadInt32();
    m_alwaysAggressive = formatter.ReadBool();
    formatter.ReadBlockEnd(ArmyTag);
}

CArmyFighting::CArmyFighting() : CArmy(TypeID, 0) {}

void CArmyFighting::Step() {
    CFormationComponentWaypoints& waypoints = m_formation.GetWaypoints();
    // Valid waypoints go before the state machine and do not wait for its timer.
    if (!waypoints.IsEmpty() && waypoints.IsCurrentValid()) {
        m_formation.Update();
        if (!waypoints.IsEmpty())
            FollowWaypoint();
        return;
    }
    if (!m_state.IsTimeUp())
        return;
    switch (m_state.Get()) {
    case NotStarted:
        ComputeStartDeployment();
        m_state.Set(Holding);
        break;
    case Holding:
        m_formation.Update();
        m_state.Set(Advancing);
        // A list that has just started is followed at once: a turn later the
        // members' distances would still be measured from the old point and
        // the first waypoint would count as reached.
        if (waypoints.IsCurrentValid())
            FollowWaypoint();
        break;
    case Advancing:
        m_formation.Update();
        if (waypoints.IsCurrentValid()) {
            FollowWaypoint();
            break;
        }
        Advance();
        // The pause lies between 15 and 20; a draw of 0.4 gives 17.
        m_state.SetFor(Holding, WaitBase + WaitRange * GetRandomFraction());
        break;
    default:
        break;
    }
}

void CArmyFighting::FollowWaypoint() {
    const CDeployment& current = m_formation.GetWaypoints().Current();
    if (m_anchor.IsAnchored())
        m_formation.GetDeployment().Assign(current);
    else
        m_anchor.GetPosition().Assign(current);
}

void CArmyFighting::Advance() {
    const CFormationComponentTarget& target = m_formation.GetTarget();
    const CEntity* enemy = target.GetRecord();
    if (!m_formation.GetCenter().HasAny())
        return;
    const CDeployment& deployment = m_formation.GetDeployment();
    // Without an enemy the army heads 10 cells along x from its deployment.
    CVector goal{deployment.GetPosition().x + 10.0f, deployment.GetPosition().y};
    if (enemy)
        goal = RecordWorld::EntityCell(target.GetEntityId());
    // Kept before the anchor changes the goal, so the army faces the enemy even where the rode
    // stops it.
    const CVector look = goal;
    if (m_anchor.IsAnchored()) {
        const CVector& anchor = m_anchor.GetPosition().GetPosition();
        // Puts the goal at the full rode length from the anchor, towards the enemy. With the
        // anchor at (50, 50), an enemy at (80, 90) and a rode of 20, the direction is (0.6, 0.8)
        // and the goal (62, 66).
        CVector direction = Difference(goal, anchor);
        NormalizeVector(direction);
        goal = {anchor.x + direction.x * m_anchor.GetRodeLength(), anchor.y + direction.y * m_anchor.GetRodeLength()};
    }
    float width = 0.0f;
    float height = 0.0f;
    GetMapSizeInCells(width, height);
    // On a map 256 cells wide an x of 300 becomes 255 and a negative one 0.
    goal.x = goal.x < 0.0f ? 0.0f : (goal.x >= width ? width - 1.0f : goal.x);
    goal.y = goal.y < 0.0f ? 0.0f : (goal.y >= height ? height - 1.0f : goal.y);
    FindFreeCell(goal.x, goal.y);
    const CVector& from = deployment.GetPosition();
    // The path is not returned but read back by the calls below, so no other path search may come
    // between them.
    FindTilePath(from.x, from.y, goal.x, goal.y);
    if (GetPathLength() == 0)
        return;
    CVector cell;
    // Only the first cell of the path is used; the next Advance plans again from there.
    GetPathFirstCell(cell.x, cell.y);
    CDeployment next(CDeployment::ModeSnap);
    next.SetPosition(cell);
    // On the same cell the difference would be zero and give no direction.
    if (DistanceSquared(look, next.GetPosition()) > 0.0f)
        next.SetDirection(Difference(look, next.GetPosition()));
    m_formation.GetDeployment().Assign(next);
}

}  // namespace GAI
