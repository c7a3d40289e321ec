/*
 * Runs an army leader's fighting, walking to its slot, link to a formation line and refilling of
 * soldiers, mostly as small timed state machines. The parts steer each other through the shared
 * record: movement and refill stand back while the fight reports itself engaged, and a refill
 * under way makes MayAct false, which stills the fight, the walk and the joining of a line. The
 * line link supplies the formation whose target, rear line and deployment point guide the others.
 */
#include "ai/LeaderComponents.h"

#include "ai/Army.h"
#include "ai/EntityDynamic.h"
#include "ai/EntityStatic.h"
#include "ai/Formation.h"
#include "ai/Line.h"
#include "ai/LogicCommands.h"
#include "ai/LogicQueries.h"
#include "ai/Player.h"
#include "ai/RecordWorld.h"
#include "ai/TargetFinder.h"
#include "core/Formatter.h"

namespace GAI {

namespace {

const QN::CBlockDesc FightTag(0xA894138E, 1, "GAIEntityComponentFightTag");
const QN::CBlockDesc MovementTag(0xB400D38E, 1, "GAIEntityComponentMovementTag");
const QN::CBlockDesc LineTag(0xFB304ABE, 1, "GAIEntityComponentLineTag");
const QN::CBlockDesc RefreshTag(0x059C89DE, 1, "GAIEntityComponentRefreshTag");

constexpr int32_t ClassRanged = 2;
constexpr int32_t ClassCavalry = 4;
constexpr int32_t ClassSpear = 5;

// Limits named Squared are compared with DistanceSquared, so they hold squares of cells: 45 cells
// becomes 2025. The radii go to the target finder as plain cells.
constexpr float RearLimitSquared = 45.0f * 45.0f;
constexpr float EngagedSquared = 20.0f * 20.0f;
constexpr float RangedTargetSquared = 32.0f * 32.0f;
constexpr float MeleeRadius = 15.0f;
constexpr float RearMeleeRadius = 22.5f;
constexpr float RangedWatchRadius = 5.0f;
constexpr float NearSlotSquared = 20.0f * 20.0f;
constexpr float ArrivedSquared = 3.0f * 3.0f;
constexpr float SlotMovedSquared = 5.0f;
constexpr float BarracksReachSquared = 20.0f * 20.0f;
constexpr float RefillShare = 0.75f;

float DistanceSquared(const CVector& a, const CVector& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The owner player's AI is on, the record is no serf and not refilling.
bool MayAct(const CEntityDynamic& record) {
    const CPlayer* player = record.GetPlayer();
    return player && player->IsAiEnabled() && !record.IsSerf() &&
           record.GetRefresh().GetState() == CEntityComponentRefresh::Idle;
}

bool IsAggressive(const CEntityDynamic& record) {
    const CArmy* army = record.GetLineLink().GetArmy();
    return army && army->IsAlwaysAggressive();
}

}  // namespace

// Fight.

void CEntityComponentFight::Update() {
    // Cleared even when the leader may not act or its state time still runs, so an enemy found by
    // an earlier update is not carried into this one.
    m_enemy = nullptr;
    if (!MayAct(m_record) || !m_state.IsTimeUp())
        return;
    if (m_record.GetUnitClass() == ClassRanged)
        UpdateRanged();
    else
        UpdateMelee();
}

bool CEntityComponentFight::IsEngaged() const {
    if (const CFormation* formation = m_record.GetLineLink().GetFormation()) {
        const CFormationComponentTarget& target = formation->GetTarget();
        if (target.HasTarget() &&
            DistanceSquared(target.GetRecord()->GetPosition(), m_record.GetPosition()) < EngagedSquared)
            return true;
    }
    // Any state but 0 counts, so the waits spent in state 0, such as the second after a fruitless
    // melee search, are when movement and refill can get their turn.
    return m_state.Get() != 0;
}

void CEntityComponentFight::Hold() const {
    if (IsAggressive(m_record))
        SendEntityEvent15002(m_record.GetEntityId());
}

bool CEntityComponentFight::IsFarFromRear() const {
    const CFormation* formation = m_record.GetLineLink().GetFormation();
    if (!formation)
        return false;
    const CVector rear = formation->GetLine(CLine::Rear).GetSlotPosition(0);
    return DistanceSquared(m_record.GetPosition(), rear) > RearLimitSquared;
}

// Needs a formation and does not test for one: both callers come here after IsFarFromRear returned
// true, which proves it. With checkFree set and neither cell free, no order is sent.
void CEntityComponentFight::FallBack(bool checkFree) const {
    const CFormation* formation = m_record.GetLineLink().GetFormation();
    const CVector rear = formation->GetLine(CLine::Rear).GetSlotPosition(0);
    const CVector& deployment = formation->GetDeployment().GetPosition();
    if (!checkFree || IsCellFree(rear.x, rear.y))
        MoveEntity(m_record.GetEntityId(), rear.x, rear.y, false);
    else if (IsCellFree(deployment.x, deployment.y))
        MoveEntity(m_record.GetEntityId(), deployment.x, deployment.y, false);
}

void CEntityComponentFight::Attack(const CEntity& enemy) const {
    SendEntityEvent15003(m_record.GetEntityId());
    AttackEntity(m_record.GetEntityId(), enemy.GetEntityId());
}

void CEntityComponentFight::UpdateMelee() {
    if (m_state.Get() == 0) {
        Hold();
        m_state.Set(6);
        return;
    }
    if (m_state.Get() != 6)
        return;
    // The leash comes before the search, so a leader that went too far drops its hunt even with
    // enemies near. State 0 then gives it 4 seconds to walk back before it goes on.
    if (IsFarFromRear()) {
        Hold();
        FallBack(true);
        m_state.SetFor(0, 4.0f);
        return;
    }
    const CLine* line = m_record.GetLineLink().GetLine();
    const float radius = line && line->GetIndex() == CLine::Rear ? RearMeleeRadius : MeleeRadius;
    CTargetFinder& finder = CTargetFinder::GetInstance();
    m_enemy = finder.FindEnemy(m_record.GetPosition(), m_record.GetPlayerId(), radius, true);
    if (!m_enemy) {
        m_state.SetFor(0, 1.0f);
        return;
    }
    const bool spear = m_record.GetUnitClass() == ClassSpear;
    // The first candidate of a preferred class wins, in the finder's order, which need not be the
    // nearest. With none, the enemy of the search stays. A spear leader that meets cavalry before
    // a bow in the list takes the cavalry.
    for (CEntity* candidate : finder.GetCandidates()) {
        const int32_t unitClass = candidate->GetUnitClass();
        if (unitClass == ClassRanged || (spear && unitClass == ClassCavalry)) {
            m_enemy = candidate;
            break;
        }
    }
    Attack(*m_enemy);
    // Ten seconds pass before the distance to the rear and the target are judged again, and
    // IsEngaged stays true meanwhile.
    m_state.SetFor(6, 10.0f);
}

// State 0 holds, 6 shoots at the formation's target and 7 watches for enemies close by. From 7 the
// leader goes to 9 after a retreat, to 10 when an enemy of another class is near, or back to 0
// when nobody is. Without a formation there is no target in 6, so it swings between 0 and 6.
void CEntityComponentFight::UpdateRanged() {
    const CFormation* formation = m_record.GetLineLink().GetFormation();
    switch (m_state.Get()) {
    case 0:
        Hold();
        m_state.Set(6);
        break;
    case 6:
        if (formation && formation->GetTarget().HasTarget() &&
            DistanceSquared(formation->GetTarget().GetRecord()->GetPosition(), m_record.GetPosition()) <
                RangedTargetSquared)
            m_enemy = formation->GetTarget().GetRecord();
        if (m_enemy) {
            Attack(*m_enemy);
            m_state.SetFor(7, 2.0f);
        } else {
            Hold();
            m_state.SetFor(0, 1.5f);
        }
        break;
    case 7:
        if (IsFarFromRear()) {
            Hold();
            // The cell is not checked here, so the order names the rear slot as it is and the
            // deployment point is not tried.
            FallBack(false);
            m_state.SetFor(9, 10.0f);
            break;
        }
        m_enemy = CTargetFinder::GetInstance().FindEnemy(m_record.GetPosition(), m_record.GetPlayerId(),
                                                         RangedWatchRadius, true);
        if (!m_enemy) {
            m_state.SetFor(0, 1.0f);
            Hold();
        } else if (m_enemy->GetUnitClass() == m_record.GetUnitClass()) {
            // An enemy that is ranged too does not stop the shooting: the leader stays in 7 and
            // looks again after a second.
            m_state.SetFor(7, 1.0f);
        } else {
            m_state.SetFor(10, 1.0f);
            Hold();
        }
        break;
    case 9:
        m_state.SetFor(0, 0.5f);
        break;
    case 10:
        // The flee step would need the enemy of state 7, which this update cleared.
        m_state.SetFor(6, 1.0f);
        break;
    default:
        break;
    }
}

void CEntityComponentFight::Save(QN::IFormatter& formatter) const {
    formatter.WriteBlockBegin(FightTag);
    m_state.Save(formatter);
    formatter.WriteInt32(m_firstInLine);
    formatter.WriteBlockEnd(FightTag);
}

void CEntityComponentFight::Load(QN::IFormatter& formatter) {
    formatter.ReadBlockBegin(FightTag, QN::IFormatter::DescriptorVersion);
    RecordWorld::LoadFinite(m_state, formatter);
    m_firstInLine = formatter.ReadInt32();
    formatter.ReadBlockEnd(FightTag);
}

// Movement.

void CEntityComponentMovement::Update() {
    const CLine* line = m_record.GetLineLink().GetLine();
    // The slot is followed even while the leader fights or refills, so the goal is current when it
    // may walk again.
    if (line)
        UpdateSlot(line->GetSlotPosition(&m_record));
    if (!line || !MayAct(m_record) || m_record.GetFight().IsEngaged() || !m_state.IsTimeUp())
        return;
    const CDeployment& deployment = line->GetFormation().GetDeployment();
    // A copy, because MoveTo overwrites m_goal with the cell it is given.
    const CVector slot = m_goal;
    const float d = DistanceSquared(m_goal, m_position);
    switch (m_state.Get()) {
    case 0:
        m_state.Set(1);
        break;
    case 1:
        // The deployment point is a way station: the formation's slots are laid out within 9 cells
        // of it, so a leader standing there passes the 20 cell test of state 2. If the cell is not
        // free, state 1 stays and tries again.
        if (MoveTo(deployment.GetPosition()))
            m_state.SetFor(2, 1.0f);
        break;
    case 2:
        if (d < NearSlotSquared) {
            bool sent = MoveTo(slot);
            if (!sent) {
                const CVector& p = deployment.GetPosition();
                // Half way from the deployment point to the slot: (100, 100) and (108, 100) give
                // (104, 100). The goal then differs from the slot, so the next UpdateSlot sees a
                // moved slot and returns to state 2, where the slot itself is tried again.
                sent = MoveTo({p.x + (slot.x - p.x) * 0.5f, p.y + (slot.y - p.y) * 0.5f});
            }
            if (sent)
                m_state.SetFor(3, 1.0f);
        } else {
            m_state.SetFor(1, 2.0f);
        }
        break;
    case 3:
        if (d < ArrivedSquared)
            m_state.Set(4);
        else if (d > NearSlotSquared)
            m_state.SetFor(2, 1.0f);
        break;
    case 4:
        m_state.SetFor(5, 1.0f);
        TurnTowards(m_record.GetEntityId(), deployment.GetDirection().x, deployment.GetDirection().y);
        break;
    case 5:
        // Up to 3 cells of drift cause no order, so small shifts do not make a standing leader
        // fidget. Up to 20 cells it walks straight to the slot; beyond that it goes through state
        // 2 again.
        if (d > NearSlotSquared) {
            if (MoveTo(slot))
                m_state.SetFor(2, 1.0f);
        } else if (d > ArrivedSquared) {
            if (MoveTo(slot))
                m_state.SetFor(3, 1.0f);
        }
        break;
    default:
        break;
    }
}

void CEntityComponentMovement::UpdateSlot(CVector slot) {
    // A slot inside the grid is kept even when its cell is not free; MoveTo tests that later.
    if (!IsCellInGrid(slot.x, slot.y))
        FindFreeCell(slot.x, slot.y);
    // This compares with the old goal, so it has to come before the goal is replaced.
    if (m_state.Get() == 3 && DistanceSquared(slot, m_goal) > SlotMovedSquared)
        m_state.Set(2);
    m_goal = slot;
}

bool CEntityComponentMovement::MoveTo(const CVector& cell) {
    if (!IsCellFree(cell.x, cell.y))
        return false;
    m_goal = cell;
    m_previousPosition = m_position;
    MoveEntity(m_record.GetEntityId(), cell.x, cell.y, IsAggressive(m_record));
    return true;
}

void CEntityComponentMovement::Save(QN::IFormatter& formatter) const {
    formatter.WriteBlockBegin(MovementTag);
    m_state.Save(formatter);
    WriteVector(formatter, m_goal);
    WriteVector(formatter, m_position);
    WriteVector(formatter, m_previousPosition);
    formatter.WriteBlockEnd(MovementTag);
}

void CEntityComponentMovement::Load(QN::IFormatter& formatter) {
    formatter.ReadBlockBegin(MovementTag, QN::IFormatter::DescriptorVersion);
    RecordWorld::LoadFinite(m_state, formatter);
    m_goal = RecordWorld::ReadFiniteVector(formatter);
    m_position = RecordWorld::ReadFiniteVector(formatter);
    m_previousPosition = RecordWorld::ReadFiniteVector(formatter);
    formatter.ReadBlockEnd(MovementTag);
}

// Line link.

void CEntityComponentLine::Update() {
    if (!MayAct(m_record) || m_line)
        return;
    const uint32_t slot = m_record.GetArmySlot();
    // Not null here, as MayAct has tested it.
    CPlayer* player = m_record.GetPlayer();
    if (slot == CEntityDynamic::NoArmy || slot >= static_cast<uint32_t>(CPlayer::ArmyCount))
        return;
    CArmy& army = player->GetArmy(static_cast<int>(slot));
    if (army.GetFormation().GetMemberCount() < army.GetFormation().GetCapacity())
        army.AddLeader(m_record);
}

void CEntityComponentLine::Leave() {
    if (m_line)
        m_line->GetFormation().RemoveMember(m_record);
    m_line = nullptr;
}

CFormation* CEntityComponentLine::GetFormation() const {
    return m_line ? &m_line->GetFormation() : nullptr;
}

CArmy* CEntityComponentLine::GetArmy() const {
    return m_line ? &m_line->GetFormation().GetArmy() : nullptr;
}

void CEntityComponentLine::Save(QN::IFormatter& formatter) const {
    formatter.WriteBlockBegin(LineTag);
    formatter.WriteBlockEnd(LineTag);
}

void CEntityComponentLine::Load(QN::IFormatter& formatter) {
    // The empty block must still be read to keep the stream in step. The link itself comes back
    // when CLine::Relink places the record.
    formatter.ReadBlockBegin(LineTag, QN::IFormatter::DescriptorVersion);
    formatter.ReadBlockEnd(LineTag);
}

// Refresh.

void CEntityComponentRefresh::SetMaxNumberOfSoldiers(int32_t n) {
    const int32_t limit = GetSoldierLimit(m_record.GetEntityId());
    m_maxSoldiers = n < limit ? n : limit;
}

bool CEntityComponentRefresh::NeedsSoldiers() const {
    // The share is cut to whole soldiers: of 6, 4 stay and 3 go.
    const int32_t wanted = static_cast<int32_t>(RefillShare * static_cast<float>(m_maxSoldiers));
    // A maximum of 1 gives 0.75, cut to 0, so such a leader is never sent; with 2 it goes when it
    // has none left. A negative count is never a need.
    return m_soldiers >= 0 && m_soldiers < wanted;
}

uint32_t CEntityComponentRefresh::FindRecruitingBuilding() const {
    const CPlayer* player = m_record.GetPlayer();
    if (!player)
        return 0;
    const auto list = CPlayerComponentEntityLists::ListOfKind(GetRecruitingKind(m_record.GetEntityId()));
    if (list == CPlayerComponentEntityLists::Foundries || list == CPlayerComponentEntityLists::ListCount)
        return 0;
    const int32_t sector = GetSectorOfEntity(m_record.GetEntityId());
    uint32_t best = 0;
    float bestDistance = 0.0f;
    for (const CEntity* building : player->GetEntityLists().Get(list)) {
        if (GetSectorOfEntity(building->GetEntityId()) != sector)
            continue;
        const float d = DistanceSquared(building->GetPosition(), m_record.GetPosition());
        // A best of 0 means none chosen yet, so the first building in the sector is taken at any
        // distance. On a tie the earlier one stays.
        if (best == 0 || d < bestDistance) {
            best = building->GetEntityId();
            bestDistance = d;
        }
    }
    return best;
}

void CEntityComponentRefresh::Update() {
    // A refill starts with the fight in state 0, and MayAct then keeps it there, so the fight
    // state does not block a refill under way.
    if (m_record.GetArmySlot() == CEntityDynamic::NoArmy || m_record.GetFight().IsEngaged() || !m_timer.IsDue())
        return;
    if (m_barracksId == 0 && m_maxSoldiers >= 1) {
        m_barracksId = FindRecruitingBuilding();
        if (m_barracksId == 0) {
            m_state.Set(Idle);
            return;
        }
    } else if (m_barracksId != 0 && !IsEntityValid(m_barracksId)) {
        m_barracksId = 0;
        return;
    }
    if (m_barracksId == 0) {
        // Nothing wanted: a leader on its way to refill stops refilling.
        m_state.Set(Idle);
        return;
    }
    const uint32_t leader = m_record.GetEntityId();
    m_soldiers = RecordWorld::SoldiersOf(leader);
    if (m_state.Get() == Refreshing) {
        const CVector barracks = RecordWorld::EntityCell(m_barracksId);
        const CVector& position = m_record.GetPosition();
        if (DistanceSquared(barracks, position) >= BarracksReachSquared) {
            // A zero answer short of the barracks ends the trip. Back in Idle, a later update can
            // send the leader again if it still lacks soldiers.
            if (!GetQueryValue20009(leader))
                m_state.Set(Idle);
            return;
        }
        // An order to the leader's own cell replaces the walk, so it stops here within reach of
        // the barracks.
        if (GetQueryValue20009(leader))
            MoveEntity(leader, position.x, position.y, false);
        // Starting below three quarters but ending at the full count avoids constant trips: with a
        // maximum of 8 the leader sets out at 5 and stays until it has 8.
        if (m_soldiers < m_maxSoldiers)
            SendEntityEvent15037(leader, m_barracksId);
        else
            m_state.Set(Idle);
        return;
    }
    if (m_state.Get() == Idle && NeedsSoldiers()) {
        // From here MayAct is false, so the line link does not join the leader to its army again
        // while it is away.
        m_state.Set(Refreshing);
        if (m_record.GetLineLink().IsInLine())
            m_record.GetLineLink().Leave();
        SendEntityEvent15002(leader);
        CVector approach = RecordWorld::EntityCell(m_barracksId);
        GetBuildingApproachGridPosition(m_barracksId, approach.x, approach.y);
        MoveEntity(leader, approach.x, approach.y, false);
    }
}

void CEntityComponentRefresh::Save(QN::IFormatter& formatter) const {
    formatter.WriteBlockBegin(RefreshTag);
    formatter.WriteUInt32(m_barracksId);
    formatter.WriteInt32(m_soldiers);
    m_timer.Save(formatter);
    m_state.Save(formatter);
    formatter.WriteInt32(m_maxSoldiers);
    formatter.WriteBlockEnd(RefreshTag);
}

void CEntityComponentRefresh::Load(QN::IFormatter& formatter) {
    formatter.ReadBlockBegin(RefreshTag, QN::IFormatter::DescriptorVersion);
    m_barracksId = formatter.ReadUInt32();
    m_soldiers = formatter.ReadInt32();
    RecordWorld::LoadFinite(m_timer, formatter);
    RecordWorld::LoadFinite(m_state, formatter);
    m_maxSoldiers = formatter.ReadInt32();
    formatter.ReadBlockEnd(RefreshTag);
}

}  // namespace GAI
