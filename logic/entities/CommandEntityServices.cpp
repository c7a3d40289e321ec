#include "core/Log.h"
#include "logic/engine/EntityManager.h"
#include "logic/entities/Building.h"
#include "logic/game/CommandHandlers.h"

namespace GGL {

namespace {

// The buildings' part of the player commands. The commands that act on
// buildings and serfs in depth arrive with their behaviours; until then they
// are logged and change nothing.
class CCommandEntityServices final : public ICommandEntityServices {
public:
    CCommandEntityServices() { SetCommandEntityServices(this); }

    void HandleCommand(const QN::CEvent& command, bool) override {
        QN::Log("Command 0x%05X: the game entities do not carry it out yet.\n", command.GetEventType());
    }
    bool GetApproachPosition(uint32_t entityId, EGL::C2DVector& position) override {
        auto* building = dynamic_cast<CBuilding*>(EGL::GetEntityByIDChecked(entityId));
        if (!building)
            return false;
        position = building->GetApproachPosition();
        return true;
    }
};

CCommandEntityServices s_services;

}  // namespace

}  // namespace GGL
