#include "ai/Village.h"

#include "core/Formatter.h"

namespace GAI {

namespace {

const QN::CBlockDesc VillageTag(0xC8B9ADDE, 1, "GAIVillageTag");

}  // namespace

const CObjectTypeID CVillage::TypeID;

CVillage::CVillage() : CObject(TypeID) {}

void CVillage::Init(CPlayer* owner) {
    m_owner = owner;
    Activate();
}

void CVillage::Deactivate() {
    m_owner = nullptr;
    CObject::Deactivate();
}

void CVillage::Update() {
    m_serf.Update();
    m_expansion.Update();
}

void CVillage::Save(QN::IFormatter& formatter) const {
    formatter.WriteBlockBegin(VillageTag);
    formatter.WriteBlockEnd(VillageTag);
}

void CVillage::Load(QN::IFormatter& formatter) {
    formatter.ReadBlockBegin(VillageTag, QN::IFormatter::DescriptorVersion);
    formatter.ReadBlockEnd(VillageTag);
}

}  // namespace GAI
