#include "ai/EntityComponents.h"

#include "ai/RecordWorld.h"
#include "core/Formatter.h"

namespace GAI {

namespace {

const QN::CBlockDesc SerfTag(0xD181E02E, 1, "GAIEntityComponentSerfTag");

}  // namespace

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
