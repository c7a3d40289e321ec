/*
 * Runs the record of one serf or leader through its life: Init classes it and enters it in a list
 * of its player, Update refreshes its cell and then drives the components, and Deactivate takes it
 * out again. The serf component's enabled flag decides which list and which availability test
 * apply. An army is reached through the line or, failing that, through the stored slot. Save and
 * Load must keep the same order of fields.
 */
#include "ai/EntityDynamic.h"

#include "ai/Army.h"
#include "ai/EntityKinds.h"
#include "ai/LogicQueries.h"
#include "ai/Manager.h"
#include "ai/Player.h"
#include "ai/RecordWorld.h"
#include "core/Exception.h"
#include "core/Formatter.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/entities/Building.h"
#include "logic/entities/Dorvain.h"
#include "logic/interfaces/StaticCategoryIDs.h"

#include <string>

namespace GAI {

namespace {

const QN::CBlockDesc DynamicTag(0xFBC4715E, 1, "GAIEntityDynamic");

}  // namespace

const CObjectTypeID CEntityDynamic::TypeID;

// The tests run in order and the first match decides: a unit in both the bow and the sword
// category gets 2. Buildings come up only for an entity that is no CDorvain.
int32_t UnitClassOf(uint32_t entityId) {
    EGL::CGLEEntity* entity = entityId ? EGL::GetEntityByID(entityId) : nullptr;
    if (!entity)
        return -1;
    if (GGL::CDorvain::FromEntity(entity)) {
        if (IsInCategory(entityId, GGL::CategoryBow))
            return 2;
        if (IsInCategory(entityId, GGL::CategorySword))
            return 3;
        if (IsInCategory(entityId, GGL::CategorySpear))
            return 5;
        if (IsInCategory(entityId, GGL::CategoryCavalryLight) ||
            IsInCategory(entityId, GGL::CategoryCavalryHeavy))
            return 4;
        if (IsInCategory(entityId, GGL::CategoryCannon))
            return 2;
        return 3;
    }
    if (GGL::CBuilding::FromEntity(entity))
        return IsInCategory(entityId, GGL::CategoryHeadquarters) ? 8 : 7;
    return -1;
}

CEntityDynamic::CEntityDynamic() : CEntity(TypeID) {}

void CEntityDynamic::Init(uint32_t entityId, CPlayer* player) {
    CEntity::Init(entityId, player);
    m_unitClass = UnitClassOf(entityId);
    // Comes before the list is chosen below, since IsSerf reads this flag.
    if (GetEntityKind(entityId) == KindSerf)
        m_serf.Enable();
    m_positionValid = false;
    if (player) {
        player->GetEntityLists().Add(
            IsSerf() ? CPlayerComponentEntityLists::Serfs : CPlayerComponentEntityLists::Leaders, this);
    }
}

void CEntityDynamic::Deactivate() {
    // The line and the list are left while the player is still known; CEntity::Deactivate sets it
    // to null.
    if (m_line.IsInLine())
        m_line.Leave();
    if (CPlayer* player = GetPlayer()) {
        player->GetEntityLists().Remove(
            IsSerf() ? CPlayerComponentEntityLists::Serfs : CPlayerComponentEntityLists::Leaders, this);
    }
    CEntity::Deactivate();
}

bool CEntityDynamic::IsAvailable() const {
    return IsSerf() ? IsSerfNotInBuilding(GetEntityId()) : RecordWorld::IsAvailableLeader(GetEntityId());
}

void CEntityDynamic::Update() {
    // An entity that can't be looked at keeps its last cell, and its components do not run this
    // turn.
    if (!IsEntityValid(GetEntityId()) || !IsAvailable())
        return;
    m_movement.SetPosition(RecordWorld::EntityCell(GetEntityId()));
    m_positionValid = true;
    // The cell above is taken even with the AI off, so the leader searches still find a valid
    // position.
    CPlayer* player = GetPlayer();
    if (!player || !player->IsAiEnabled() || !m_leaderAiEnabled)
        return;
    m_serf.Update();
    m_fight.Update();
    m_refresh.Update();
    m_line.Update();
    m_movement.Update();
    // Without an army the last distance stays. A point at (10, 10) and a record at (13, 14) give
    // 5.
    if (const CArmy* army = GetArmy())
        m_armyDistance = Length(Difference(army->GetFormation().GetDeployment().GetPosition(), GetPosition()));
}

const CArmy* CEntityDynamic::GetArmy() const {
    if (const CArmy* army = m_line.GetArmy())
        return army;
    CPlayer* player = GetPlayer();
    // NoArmy and other slots beyond the ten armies end here, before the slot is used as an index.
    if (!player || m_armySlot == NoArmy || m_armySlot >= static_cast<uint32_t>(CPlayer::ArmyCount))
        return nullptr;
    return &player->GetArmy(static_cast<int>(m_armySlot));
}

void CEntityDynamic::SetEntityId(uint32_t entityId) {
    // The army place goes to the new entity's own record.
    if (CFormation* formation = m_line.GetFormation()) {
        m_line.Leave();
        CEntityDynamic* successor = CManager::GetInstance().FindDynamicEntityRecord(entityId);
        // The new id may lead back to this very record, and a record already in a line must not
        // join a second one.
        if (successor && successor != this && !successor->GetLineLink().IsInLine())
            formation->AddMember(*successor);
    }
    CEntity::SetEntityId(entityId);
}

void CEntityDynamic::Save(QN::IFormatter& formatter) const {
    formatter.WriteBlockBegin(DynamicTag);
    m_fight.Save(formatter);
    m_movement.Save(formatter);
    m_line.Save(formatter);
    m_refresh.Save(formatter);
    m_serf.Save(formatter);
    formatter.WriteFloat32(m_armyDistance);
    formatter.WriteUInt32(m_armySlot);
    formatter.WriteBool(m_leaderAiEnabled);
    formatter.WriteBool(m_positionValid);
    formatter.WriteBlockEnd(DynamicTag);
}

void CEntityDynamic::Load(QN::IFormatter& formatter) {
    formatter.ReadBlockBegin(DynamicTag, QN::IFormatter::DescriptorVersion);
    m_fight.Load(formatter);
    m_movement.Load(formatter);
    m_line.Load(formatter);
    m_refresh.Load(formatter);
    m_serf.Load(formatter);
    m_armyDistance = RecordWorld::ReadFiniteFloat(formatter);
    const uint32_t slot = formatter.ReadUInt32();
    // Checked before it is stored: 9 and NoArmy pass, 10 throws.
    if (slot != NoArmy && slot >= static_cast<uint32_t>(CPlayer::ArmyCount)) {
        const std::string message = "Invalid army slot " + std::to_string(slot) + " of entity " +
                                    std::to_string(GetEntityId()) + "!";
        throw QN::CMessageException(message.c_str());
    }
    m_armySlot = slot;
    m_leaderAiEnabled = formatter.ReadBool();
    m_positionValid = formatter.ReadBool();
    formatter.ReadBlockEnd(DynamicTag);
}

}  // namespace GAI
