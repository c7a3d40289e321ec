/*
 * Saves and loads an army's anchor as one block, with both methods handling the fields in the same
 * order.
 */
#include "ai/Anchor.h"

#include "ai/RecordWorld.h"
#include "core/Formatter.h"

namespace GAI {

namespace {

const QN::CBlockDesc AnchorTag(0x9AA63B6E, 1, "GAIAnchorTag");

}  // namespace

void CAnchor::Save(QN::IFormatter& formatter) const {
    formatter.WriteBlockBegin(AnchorTag);
    formatter.WriteFloat32(m_rodeLength);
    formatter.WriteBool(m_anchored);
    m_position.Save(formatter);
    formatter.WriteBlockEnd(AnchorTag);
}

// The formation deployment is not in the block; the pointer given to the constructor stays in use.
void CAnchor::Load(QN::IFormatter& formatter) {
    formatter.ReadBlockBegin(AnchorTag, QN::IFormatter::DescriptorVersion);
    m_rodeLength = RecordWorld::ReadFiniteFloat(formatter);
    m_anchored = formatter.ReadBool();
    RecordWorld::LoadFinite(m_position, formatter);
    formatter.ReadBlockEnd(AnchorTag);
}

}  // namespace GAI
