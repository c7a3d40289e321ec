#include "ai/EntityComponents.h"

#include "ai/RecordWorld.h"
#include "core/Formatter.h"

namespace GAI {

namespace {

const QN::CBlockDesc FightTag(0xA894138E, 1, "GAIEntityComponentFightTag");
const QN::CBlockDesc MovementTag(0xB400D38E, 1, "GAIEntityComponentMovementTag");
const QN::CBlockDesc LineTag(0xFB304ABE, 1, "GAIEntityComponentLineTag");
const QN::CBlockDesc RefreshTag(0x059C89DE, 1, "GAIEntityComponentRefreshTag");
const QN::CBlockDesc SerfTag(0xD181E02E, 1, "GAIEntityComponentSerfTag");

}  // namespace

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

void CEntityComponentLine::Save(QN::IFormatter& formatter) const {
    formatter.WriteBlockBegin(LineTag);
    formatter.WriteBlockEnd(LineTag);
}

void CEntityComponentLine::Load(QN::IFormatter& formatter) {
    formatter.ReadBlockBegin(LineTag, QN::IFormatter::DescriptorVersion);
    formatter.ReadBlockEnd(LineTag);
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
