/*
 * Joins a player's serf part and expansion part into one object and passes updates, saving and
 * loading on to both, the serf part first. Init has to set the owner before the expansion part can
 * reach its player through GetOwner, and Deactivate takes the owner away again.
 */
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
    m_serf.Save(formatter);
    m_expansion.Save(formatter);
    formatter.WriteBlockEnd(VillageTag);
}

void CVillage::Load(QN::IFormatter& formatter) {
    formatter.ReadBlockBegin(VillageTag, QN::IFormatter::DescriptorVersion);
    m_serf.Load(formatter);
    m_expansion.Load(formatter);
    formatter.ReadBlockEnd(VillageTag);
}

}  // namespace GAI
