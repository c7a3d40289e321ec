/*
 * Stores a position and a direction, and in ModeSnap has SetPosition look for a free cell.
 */
#include "ai/Deployment.h"

#include "ai/LogicQueries.h"
#include "ai/SaveTags.h"
#include "core/Formatter.h"

namespace GAI {

void CDeployment::SetPosition(const CVector& position) {
    m_position = position;
    if (m_mode == ModeSnap)
        Snap();
}

void CDeployment::SetDirection(const CVector& direction) {
    m_direction = direction;
    NormalizeVector(m_direction);
}

void CDeployment::Assign(const CDeployment& other) {
    // The mode is not copied: this object's own mode decides whether the position snaps, so the
    // two positions may differ afterwards.
    SetPosition(other.m_position);
    SetDirection(other.m_direction);
}

void CDeployment::Snap() {
    if (IsCellFree(m_position.x, m_position.y))
        return;
    // FindFreeCell clamps the cell into the map first.
    FindFreeCell(m_position.x, m_position.y);
}

void CDeployment::Save(QN::IFormatter& formatter) const {
    formatter.WriteBlockBegin(DeploymentTag);
    WriteVector(formatter, m_position);
    WriteVector(formatter, m_direction);
    formatter.WriteUInt32(m_mode);
    formatter.WriteBlockEnd(DeploymentTag);
}

void CDeployment::Load(QN::IFormatter& formatter) {
    formatter.ReadBlockBegin(DeploymentTag, QN::IFormatter::DescriptorVersion);
    // Written straight to the fields in the order of Save, so a loaded position is not snapped and
    // a loaded direction not normalised again.
    m_position = ReadVector(formatter);
    m_direction = ReadVector(formatter);
    m_mode = formatter.ReadUInt32();
    formatter.ReadBlockEnd(DeploymentTag);
}

}  // namespace GAI
