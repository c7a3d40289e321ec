#include "gui/game/CommandSender.h"

#include "gui/game/Manager.h"

#include "logic/game/CommandEvents.h"
#include "logic/engine/NetEvents.h"
#include "logic/interfaces/GLGUIInterface.h"

namespace GGUI {

uint32_t GetActingEntity(const QN::CEvent& command) {
    switch (command.GetClassIdentifier()) {
    case EGL::CNetEventEntityID::ClassId:
        return static_cast<const EGL::CNetEventEntityID&>(command).entityId;
    case EGL::CNetEventEntityAndPos::ClassId:
        return static_cast<const EGL::CNetEventEntityAndPos&>(command).entityId;
    case EGL::CNetEventEntityAndPosArray::ClassId:
        return static_cast<const EGL::CNetEventEntityAndPosArray&>(command).entityId;
    case EGL::CNetEvent2Entities::ClassId:
        return static_cast<const EGL::CNetEvent2Entities&>(command).entityId1;
    case EGL::CNetEventEntityIDAndPlayerID::ClassId:
        return static_cast<const EGL::CNetEventEntityIDAndPlayerID&>(command).entityId;
    case GGL::CNetEventExtractResource::ClassId:
        return static_cast<const GGL::CNetEventExtractResource&>(command).serfId;
    default:
        return 0;
    }
}

int32_t CManager::GetSenderOf(const QN::CEvent& command) const {
    const uint32_t actor = GetActingEntity(command);
    const int32_t owner = actor != 0 && m_guiInterface ? m_guiInterface->GetPlayer(actor) : 0;
    return IsPlayerControlled(owner) ? owner : m_controlledPlayer;
}

}  // namespace GGUI
