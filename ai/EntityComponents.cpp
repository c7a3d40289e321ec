#include "ai/EntityComponents.h"

#include "ai/EntityDynamic.h"
#include "ai/FindResource.h"
#include "ai/LogicCommands.h"
#include "ai/LogicQueries.h"
#include "ai/Player.h"
#include "ai/RecordWorld.h"
#include "ai/TargetFinder.h"
#include "ai/Village.h"
#include "core/Formatter.h"
#include "core/Log.h"

namespace GAI {

namespace {

const QN::CBlockDesc SerfTag(0xD181E02E, 1, "GAIEntityComponentSerfTag");

}  // namespace

void CEntityComponentSerf::Update() {
    if (!m_enabled)
        return;
    // A serf at its builder slot builds or repairs with its idle task list:
    // it keeps the slot until the building lets it go.
    const uint32_t serf = m_record.GetEntityId();
    if (IsAtBuilderSlot(serf))
        return;
    if (IsIdle(serf))
        m_state.Set(StateIdle);
    const int32_t state = m_state.Get();
    // Repairing and constructing serfs work until they are idle again.
    if (state == StateIdle || state == StateExtracting)
        FindJob(state);
}

void CEntityComponentSerf::FindJob(int32_t state) {
    CPlayer* player = m_record.GetPlayer();
    if (!player)
        return;
    const CVillageComponentSerf& village = player->GetVillage().GetSerf();
    const uint32_t serf = m_record.GetEntityId();
    int32_t work = CTargetFinder::WorkNone;
    const CEntity* building = CTargetFinder::GetInstance().FindWork(m_record, work);
    if (work == CTargetFinder::WorkConstruct) {
        if (village.IsConstructing() && AssignSerfToConstruction(serf, building->GetEntityId())) {
            m_state.Set(StateConstructing);
            QN::Log("Computer player %u sends serf %u to build %u.\n", player->GetPlayerId(), serf,
                    building->GetEntityId());
        }
    } else if (work == CTargetFinder::WorkRepair) {
        if (village.IsRepairing() && SendSerfToBuildingSlot(serf, building->GetEntityId()))
            m_state.Set(StateRepairing);
    } else if (village.IsExtracting() && state == StateIdle) {
        const int32_t kind = player->GetVillage().GetSerf().NextResourceKind();
        const CVector cell = RecordWorld::EntityCell(serf);
        const uint32_t resource = FindResource(cell.x, cell.y, kind, 0.0f);
        // A resource without a free work position would send the serf back idle at once, every turn.
        if (resource != 0 && CanSerfWorkOn(serf, resource)) {
            SendEntityEvent10009(serf, resource);
            m_state.Set(StateExtracting);
        }
    }
}

void CEntityComponentSerf::Save(QN::IFormatter& formatter) const {
    formatter.WriteBlockBegin(SerfTag);
    m_state.Save(formatter);
    formatter.WriteBool(m_enabled);
    formatter.WriteBlockEnd(SerfTag);
}

void CEntityComponentSerf::Load(QN::IFormatter& formatter) {
    formatter.ReadBlockBegin(SerfTag, QN::IFormatter::DescriptorVersion);
    RecordWorld::LoadFinite(m_state, formatter);
    m_enabled = formatter.ReadBool();
    formatter.ReadBlockEnd(SerfTag);
}

}  // namespace GAI
