/*
 * Keeps the computer player's record of one building, from its registration with the player until
 * it is given up. Init works out the kind, raises the player's counter for it, arms the rebuild
 * data when the player's rebuild switch is on, and enters the record in two of the player's lists.
 * Deactivate undoes this in turn and may first queue the building again at its old cell through
 * the village's expansion. Both rely on the kind staying the same in between, because it names the
 * list and the counter to undo.
 */
#include "ai/EntityStatic.h"

#include "ai/EntityKinds.h"
#include "ai/LogicQueries.h"
#include "ai/Player.h"
#include "ai/RecordWorld.h"
#include "ai/Village.h"
#include "core/Formatter.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/interfaces/StaticCategoryIDs.h"

namespace GAI {

namespace {

const QN::CBlockDesc StaticTag(0xFBC4715E, 1, "GAIEntityStatic");
const QN::CBlockDesc RebuildTag(0x302CCCCE, 1, "GAIEntityComponentRebuildTag");

}  // namespace

const CObjectTypeID CEntityStatic::TypeID;

CEntityStatic::CEntityStatic() : CEntity(TypeID) {}

void CEntityStatic::Init(uint32_t entityId, CPlayer* player) {
    CEntity::Init(entityId, player);
    m_kind = GetEntityKind(entityId);
    // Construction sites and buildings of player 0 are neither counted nor armed, yet the lists
    // below take them as long as a player is given.
    if (player && m_kind != KindConstructionSite && GetPlayerId() != 0) {
        if (m_kind > 0 && m_kind < CPlayerComponentKindCount::KindCount) {
            player->GetKindCount().Increase(m_kind);
            // Remembered apart from m_kind, so that Deactivate lowers a counter only if this step
            // raised it; kind 0 or one at or beyond KindCount leaves it 0.
            m_countedKind = m_kind;
        }
        if (player->GetRebuild().IsOn())
            ArmRebuild();
    }
    if (player) {
        player->GetEntityLists().Add(CPlayerComponentEntityLists::ListOfKind(m_kind), this);
        player->GetEntityLists().Add(CPlayerComponentEntityLists::Statics, this);
    }
    FixPosition();
}

void CEntityStatic::ArmRebuild() {
    const uint32_t id = GetEntityId();
    const EGL::CGLEEntity* entity = EGL::GetEntityByID(id);
    // When a condition fails, the rebuild data keeps what it held before. A type of 0 means
    // unarmed, which is what Deactivate tests.
    if (!entity || m_kind == KindConstructionSite || GetPlayerId() == 0 || !IsUpgradeableBuilding(id) || IsWall(id))
        return;
    m_rebuild.buildingType = entity->GetType();
    m_rebuild.upgradeLevel = static_cast<uint32_t>(GetBuildingUpgradeLevel(id));
}

void CEntityStatic::FixPosition() {
    if (m_positionFixed)
        return;
    m_position = RecordWorld::EntityCell(GetEntityId());
    m_positionFixed = true;
}

void CEntityStatic::RequestRebuild(CPlayer& player) const {
    CVillageComponentExpansion& expansion = player.GetVillage().GetExpansion();
    // A pending upgrade order names the level the building was meant to reach.
    const CAgentUpgrade* upgrade = expansion.FindUpgradeAgent(GetEntityId());
    // Without a pending order the level stored by ArmRebuild is used.
    const int32_t levels = upgrade ? upgrade->GetLevels() : static_cast<int32_t>(m_rebuild.upgradeLevel);
    expansion.AddConstruction(m_rebuild.buildingType, m_position, levels);
}

void CEntityStatic::Deactivate() {
    CPlayer* player = GetPlayer();
    if (player && m_kind != KindConstructionSite) {
        // The request needs an armed type that the player does not ignore, and a record that still
        // stands for the entity it began with.
        if (m_rebuild.buildingType != 0 && !player->GetRebuild().IsIgnored(m_rebuild.buildingType) &&
            GetEntityId() == GetInitialEntityId())
            RequestRebuild(*player);
        if (m_countedKind != 0)
            player->GetKindCount().Decrease(m_countedKind);
    }
    m_countedKind = 0;
    // Lets the next Init take a fresh cell; left true, FixPosition would return early and keep the
    // old one.
    m_positionFixed = false;
    if (player) {
        player->GetEntityLists().Remove(CPlayerComponentEntityLists::ListOfKind(m_kind), this);
        player->GetEntityLists().Remove(CPlayerComponentEntityLists::Statics, this);
    }
    // Comes last, since the steps above still use the player and the entity id.
    CEntity::Deactivate();
}

void CEntityStatic::Save(QN::IFormatter& formatter) const {
    formatter.WriteBlockBegin(StaticTag);
    WriteVector(formatter, m_position);
    formatter.WriteBool(m_positionFixed);
    formatter.WriteInt32(m_kind);
    formatter.WriteBlockBegin(RebuildTag);
    formatter.WriteUInt32(m_rebuild.buildingType);
    formatter.WriteUInt32(m_rebuild.upgradeLevel);
    formatter.WriteBlockEnd(RebuildTag);
    formatter.WriteBlockEnd(StaticTag);
}

void CEntityStatic::Load(QN::IFormatter& formatter) {
    formatter.ReadBlockBegin(StaticTag, QN::IFormatter::DescriptorVersion);
    m_position = RecordWorld::ReadFiniteVector(formatter);
    // A position loaded as fixed is left alone by later FixPosition calls.
    m_positionFixed = formatter.ReadBool();
    // The kind stays the entity's: it names the lists and the counter the record sits in.
    formatter.ReadInt32();
    formatter.ReadBlockBegin(RebuildTag, QN::IFormatter::DescriptorVersion);
    m_rebuild.buildingType = formatter.ReadUInt32();
    m_rebuild.upgradeLevel = formatter.ReadUInt32();
    formatter.ReadBlockEnd(RebuildTag);
    formatter.ReadBlockEnd(StaticTag);
}

}  // namespace GAI
