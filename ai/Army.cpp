#include "ai/Army.h"

#include "core/Formatter.h"

namespace GAI {

namespace {

const QN::CBlockDesc ArmyTag(0xE41B103E, 1, "GAIArmyTag");

}  // namespace

const CObjectTypeID CArmyFighting::TypeID;

CArmyFighting::CArmyFighting() : CObject(TypeID) {}

void CArmyFighting::Init(CPlayer* owner) {
    m_owner = owner;
    Activate();
}

void CArmyFighting::Deactivate() {
    m_owner = nullptr;
    CObject::Deactivate();
}

void CArmyFighting::Save(QN::IFormatter& formatter) const {
    formatter.WriteBlockBegin(ArmyTag);
    formatter.WriteBlockEnd(ArmyTag);
}

void CArmyFighting::Load(QN::IFormatter& formatter) {
    formatter.ReadBlockBegin(ArmyTag, QN::IFormatter::DescriptorVersion);
    formatter.ReadBlockEnd(ArmyTag);
}

}  // namespace GAI
