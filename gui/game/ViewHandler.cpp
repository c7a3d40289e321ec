/*
 * Routes the input of the 3D view and owns the current mouse state. An event first refreshes the
 * modifiers, then goes to the camera behaviour, and reaches the state only if the camera did not
 * consume it; an update event afterwards carries out a requested switch. SetState alone replaces
 * the state, and CStateCall keeps a replaced one alive while a call into it may still be running.
 * Switches, camera mode changes and update events all end in ReportStateChange, which tells the
 * script what to show.
 */
#include "gui/game/ViewHandler.h"

#include "gui/game/SelectionState.h"
#include "gui/game/Manager.h"
#include "gui/game/State.h"
#include "gui/game/StateRegistry.h"
#include "gui/game/ViewServices.h"

#include "core/ClassFactory.h"
#include "core/InputEvent.h"
#include "gui/engine/GuiEvents.h"
#include "render/ext/tools/DefCameraBehaviour.h"
#include "script/ScriptCallbacks.h"

namespace GGUI {

// SetState already reports to the script from here, so the manager must be able to answer
// GetScriptState, and the name table must exist before the body runs.
C3DViewHandler::C3DViewHandler(CManager& manager) : m_manager(manager), m_names(QN::CIDManagerEx::Create()) {
    SetState(SelectionStateId);
}

// Defaulted here and not in the header, where CState is only declared: the unique_ptr members need
// the complete type to destroy it.
C3DViewHandler::~C3DViewHandler() = default;

C3DViewHandler::CStateCall::CStateCall(C3DViewHandler& handler) : m_handler(handler) {
    ++m_handler.m_stateCalls;
}

C3DViewHandler::CStateCall::~CStateCall() {
    // Only the outermost call clears the list: at depth 2 the inner end leaves 1 and returns, the
    // outer one reaches 0.
    if (--m_handler.m_stateCalls > 0)
        return;
    // Moved out first: a state's destructor may not meet the list half cleared.
    std::vector<std::unique_ptr<CState>> left = std::move(m_handler.m_leftStates);
    m_handler.m_leftStates.clear();
}

ERwTools::ICameraBehaviour* C3DViewHandler::GetCameraBehaviour() const {
    if (m_cameraOverride)
        return m_cameraOverride;
    // The tools keep one default camera behaviour while they run; none otherwise.
    QN::IObject* behaviour = QN::GetClassFactory()->CreateObject(ERwTools::CDefCameraBehaviour::ClassId);
    return behaviour ? static_cast<ERwTools::ICameraBehaviour*>(behaviour->CastToIdentifier(ERwTools::CameraBehaviourId))
                     : nullptr;
}

bool C3DViewHandler::HandleInput(const QN::CEvent& event, bool viewIsCurrent) {
    m_viewIsCurrent = viewIsCurrent;
    // Keeps the upper 16 bits of the key data, which hold the modifiers. Events that are neither
    // mouse nor key leave the last value standing.
    if (const auto* mouse = QN::CastByClassId<QN::CMouseEvent>(&event))
        m_modifiers = mouse->GetKeyData() & 0xFFFF0000u;
    else if (const auto* key = QN::CastByClassId<QN::CKeyEvent>(&event))
        m_modifiers = key->GetKeyData() & 0xFFFF0000u;

    bool consumed = false;
    if (ERwTools::ICameraBehaviour* camera = GetCameraBehaviour()) {
        consumed = camera->HandleInput(event, nullptr);
        const bool mode = camera->IsDragging();
        // Acts on a change only, and in both directions: the selection's drags end when the camera
        // starts dragging and again when it stops.
        if (mode != m_cameraMode) {
            m_cameraMode = mode;
            ReportStateChange();
            if (auto* selection = QN::CastByClassId<CSelectionState>(m_state.get())) {
                selection->EndLeftDrag();
                selection->EndRightDrag();
            }
        }
    }
    if (!consumed && m_state) {
        // OnEvent may come back into SetState through a script callback; without this guard the
        // state would be destroyed inside its own method.
        const CStateCall call(*this);
        consumed = m_state->OnEvent(event);
    }

    if (event.GetEventType() == EGUIX::EventUpdateTime) {
        if (m_switchPending) {
            // Cleared before the switch, so a request made while the new state is entered survives
            // until the next update event.
            m_switchPending = false;
            SetState(m_pendingClass);
        }
        // Reported at each update even without a switch, because the shown number depends on what
        // lies under the mouse, which can change without input.
        ReportStateChange();
    } else if (event.GetEventType() == QN::EventMouseMove) {
        // Stored after the state has seen the event, so during OnEvent GetMouseX and GetMouseY
        // still give the previous position.
        if (const auto* mouse = QN::CastByClassId<QN::CMouseEvent>(&event)) {
            m_mouseX = mouse->GetX();
            m_mouseY = mouse->GetY();
        }
    }
    return consumed;
}

void C3DViewHandler::SetState(uint32_t classId, const SStateParameters* parameters) {
    // Parameters force a fresh state even when the class is already current.
    if (m_state && m_state->GetClassIdentifier() == classId && !parameters)
        return;
    // Outside a state call the old state is destroyed at the end of this block, before the new one
    // is made.
    if (std::unique_ptr<CState> left = std::move(m_state)) {
        m_manager.GetViewServices().SetPreviewLook(0);
        // Still running (its callback switched states): it goes when its call returns.
        if (m_stateCalls > 0)
            m_leftStates.push_back(std::move(left));
    }
    if (classId != 0) {
        std::unique_ptr<QN::IObject> made(QN::GetClassFactory()->CreateObject(classId));
        // Only the state family may become current; anything else is dropped.
        if (made && IsStateClass(classId) && made->GetClassIdentifier() == classId) {
            m_state.reset(static_cast<CState*>(made.release()));
            // The handler is set before OnEnter so that the state can reach it from there.
            m_state->SetHandler(this);
            m_state->OnEnter(parameters);
        }
    }
    ReportStateChange();
}

void C3DViewHandler::RequestState(uint32_t classId) {
    // One request is held at a time; a later one before the update event replaces it.
    m_pendingClass = classId;
    m_switchPending = true;
}

uint32_t C3DViewHandler::GetStateNumber(const char* name) {
    return name ? m_names->AddID(name, 0) : 0;
}

uint32_t C3DViewHandler::GetStateID() {
    return m_state ? GetStateNumber(m_state->GetName()) : 0;
}

const char* C3DViewHandler::GetStateNameByID(uint32_t id) const {
    return m_names->GetNameByID(id);
}

bool C3DViewHandler::IsShiftHeld() const {
    return (m_modifiers & QN::ModifierShift) != 0;
}

uint32_t C3DViewHandler::RightClickStateNumber() {
    auto* selection = QN::CastByClassId<CSelectionState>(m_state.get());
    // The mouse position is -1 until the first move over the view, so nothing is picked before
    // that.
    if (!m_viewIsCurrent || !selection || m_mouseX < 0 || m_mouseY < 0)
        return 0;
    const std::vector<uint32_t> selected = m_manager.GetSelectedEntities();
    if (selected.empty())
        return 0;
    SCommandTarget target;
    selection->PickRightClickTarget(target, m_mouseX, m_mouseY);
    // The first selected entity alone decides which command is shown for the whole selection.
    CState* command = m_manager.GetDefaultCommand(selected.front(), target);
    return command ? GetStateNumber(command->GetName()) : 0;
}

uint32_t C3DViewHandler::GetShownStateNumber() {
    const uint32_t number = RightClickStateNumber();
    return number != 0 ? number : GetStateID();
}

void C3DViewHandler::ReportStateChange() {
    EScr::CLuaState* script = m_manager.GetScriptState();
    if (!script)
        return;
    const uint32_t number = GetShownStateNumber();
    EScr::CallFunction2Numbers(script, "GameCallback_GUI_StateChanged", static_cast<int>(number),
                               m_cameraMode ? 1 : 0);
}

}  // namespace GGUI
