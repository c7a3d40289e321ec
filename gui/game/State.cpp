/*
 * Turns a left click into a command. CBasicState::OnEvent lets the state pick a target, checks it
 * and hands it, with the state itself, to the manager's ExecuteForSelection; the entity and
 * position states supply their own PickTarget for this. The way to the manager leads through the
 * handler, so SetHandler must come before events, picks or commands, while IsCurrent, Logic and
 * ReturnToSelection also cope without a handler.
 */
#include "gui/game/State.h"

#include "gui/game/Manager.h"
#include "gui/game/ViewHandler.h"
#include "gui/game/ViewServices.h"

#include "core/InputEvent.h"
#include "logic/interfaces/DiplomacyState.h"
#include "logic/interfaces/GLGUIInterface.h"

namespace GGUI {
namespace {

constexpr int TerrainPick = 3;
constexpr int WaterPick = 5;

}  // namespace

// A renewed id still means the same entity, so the aim goes on; any other change of selection ends
// it through the state's own Cancel.
void CState::OnSelectionChanged(bool idReplaced) {
    if (!idReplaced)
        Cancel();
}

void CState::PickTarget(SCommandTarget& target, int32_t, int32_t) {
    target = SCommandTarget{};
}

bool CState::ReturnToSelection() {
    if (m_handler)
        m_handler->RequestState(C3DViewHandler::SelectionStateId);
    return true;
}

bool CState::IsCurrent() const {
    return m_handler && m_handler->GetState() == this;
}

// The handler is not checked here: a caller must have one set, or test it first as Logic does.
CManager& CState::Manager() const {
    return m_handler->GetManager();
}

GGL::IGLGUIInterface* CState::Logic() const {
    return m_handler ? m_handler->GetManager().GetGuiInterface() : nullptr;
}

bool CBasicState::OnEvent(const QN::CEvent& event) {
    const auto* mouse = QN::CastByClassId<QN::CMouseEvent>(&event);
    if (!mouse)
        return false;
    switch (event.GetEventType()) {
    case QN::EventMouseMove:
        OnMouseMove(mouse->GetX(), mouse->GetY());
        return false;
    case QN::EventButtonDown: {
        // The low 16 bits name the button; the rest must be masked off before the comparison.
        const uint32_t button = mouse->GetKeyData() & 0xFFFF;
        if (button == QN::MouseButtonLeft) {
            SCommandTarget target;
            PickTarget(target, mouse->GetX(), mouse->GetY());
            // A target that does not suit leaves the click unconsumed and the state current.
            if (!CheckTarget(target, 0))
                return false;
            return Manager().ExecuteForSelection(target, this);
        }
        if (button == QN::MouseButtonRight)
            return Cancel();
        return false;
    }
    default:
        return false;
    }
}

uint32_t CCommandState::ActorOf(uint32_t actor) const {
    return actor != 0 ? actor : Manager().GetSelection().GetLastUnflaggedId();
}

uint32_t CCommandState::ActorOf(const SActorRecord* actor) const {
    return ActorOf(actor ? actor->entity : 0u);
}

int32_t CCommandState::Controlled() const {
    return Manager().GetControlledPlayer();
}

bool CCommandState::IsHostile(uint32_t entity) const {
    GGL::IGLGUIInterface* logic = Logic();
    if (!logic)
        return false;
    const int32_t player = logic->GetPlayer(entity);
    const int32_t controlled = Controlled();
    // Player 0 and the controlled player are sorted out first, so the diplomacy state is asked for
    // two different players.
    if (player == 0 || player == controlled)
        return false;
    return logic->GetDiplomacyState(controlled, player) == GGL::DiplomacyHostile;
}

void CCommandState::Post(QN::CEvent& command) const {
    Manager().PostCommand(command);
}

void CCommandState::RequestSelection() const {
    GetHandler()->RequestState(C3DViewHandler::SelectionStateId);
}

void CEntityCommandState::PickTarget(SCommandTarget& target, int32_t x, int32_t y) {
    target = SCommandTarget{};
    target.entity = Manager().GetViewServices().PickEntity(x, y, nullptr);
}

bool CState::PickPosition(int32_t x, int32_t y, float hit[3]) const {
    IViewServices& view = Manager().GetViewServices();
    if (!view.PickGround(x, y, TerrainPick, hit))
        return false;
    // On frozen water the ice is the ground when it lies above the terrain.
    GGL::IGLGUIInterface* logic = Logic();
    float water[3];
    // The water pick writes to its own array, so a miss or a lower ice surface leaves the terrain
    // hit as it was.
    if (logic && logic->IsSnowWeather() && view.PickGround(x, y, WaterPick, water) && water[2] > hit[2]) {
        hit[0] = water[0];
        hit[1] = water[1];
        hit[2] = water[2];
    }
    return true;
}

void CPositionCommandState::PickTarget(SCommandTarget& target, int32_t x, int32_t y) {
    target = SCommandTarget{};
    float hit[3] = {0.0f, 0.0f, 0.0f};
    // On a miss the target stays as just reset; CheckTarget has to cope with it.
    if (!PickPosition(x, y, hit))
        return;
    target.position = {hit[0], hit[1]};
    target.point[0] = hit[0];
    target.point[1] = hit[1];
    target.point[2] = hit[2];
}

}  // namespace GGUI
