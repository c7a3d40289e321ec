#pragma once

#include "gui/game/CommandTarget.h"

#include "core/IDManager.h"
#include "core/Object.h"
#include "core/ReleasePtr.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace QN {
class CEvent;
}

namespace ERwTools {
class ICameraBehaviour;
}

namespace GGUI {

class CManager;
class CState;

// Takes the input over the 3D view: the camera behaviour first, then the
// current mouse state. States switch through SetState at once, or through
// RequestState at the next GUI update event (0x50003), which is how states
// change themselves. Every switch is reported to the script function
// "GameCallback_GUI_StateChanged"(state number, camera mode). State names are
// numbered in the order first asked for, from 1; 0 means no state.
// A state replaced while the handler runs one of its calls (a script
// callback switching states from inside a click) stays alive until that
// call returns; the placement preview goes off with every switch.
class C3DViewHandler final : public QN::IObject {
public:
    // Marks a call into the current state: a state replaced meanwhile is
    // destroyed when the outermost such call ends.
    class CStateCall {
    public:
        explicit CStateCall(C3DViewHandler& handler);
        ~CStateCall();
        CStateCall(const CStateCall&) = delete;
        CStateCall& operator=(const CStateCall&) = delete;

    private:
        C3DViewHandler& m_handler;
    };

    static constexpr uint32_t ClassId = 0x518B0FA7;
    static constexpr uint32_t SelectionStateId = 0xD3F98EE7;

    // Starts in the selection state.
    explicit C3DViewHandler(CManager& manager);
    ~C3DViewHandler() override;
    C3DViewHandler(const C3DViewHandler&) = delete;
    C3DViewHandler& operator=(const C3DViewHandler&) = delete;

    uint32_t GetClassIdentifier() const override { return ClassId; }

    // True when the camera or the state consumed the event; `viewIsCurrent`
    // tells that the 3D view is the GUI engine's current widget.
    bool HandleInput(const QN::CEvent& event, bool viewIsCurrent);
    // Destroys the current state and makes one of the class (0: none); with
    // no parameters, the current state of that class stays as it is.
    void SetState(uint32_t classId, const SStateParameters* parameters = nullptr);
    // The switch happens at the next update event.
    void RequestState(uint32_t classId);
    CState* GetState() const { return m_state.get(); }
    uint32_t GetStateID();
    // Null for an unknown number.
    const char* GetStateNameByID(uint32_t id) const;
    // The number of a state name, given on first ask.
    uint32_t GetStateNumber(const char* name);
    // The number the scripts are shown: the command a right click would give
    // under the mouse, else the current state's; 0 for neither.
    uint32_t GetShownStateNumber();

    int32_t GetMouseX() const { return m_mouseX; }
    int32_t GetMouseY() const { return m_mouseY; }
    // The modifier bits (Shift, Control, Alt) of the last input event.
    uint32_t GetModifiers() const { return m_modifiers; }
    bool IsShiftHeld() const;
    // The camera behaviour's mode flag as last seen (set while it drags the view).
    bool GetCameraMode() const { return m_cameraMode; }
    CManager& GetManager() const { return m_manager; }

    // The camera behaviour that sees the input first; null takes the tools'
    // default camera behaviour (the program's), which tests replace.
    void SetCameraBehaviour(ERwTools::ICameraBehaviour* behaviour) { m_cameraOverride = behaviour; }

private:
    ERwTools::ICameraBehaviour* GetCameraBehaviour() const;
    void ReportStateChange();
    // The number of the state that a right click at the mouse would give, 0 for none.
    uint32_t RightClickStateNumber();

    CManager& m_manager;
    std::unique_ptr<CState> m_state;
    // States replaced during a state call, and how deep such calls are nested.
    std::vector<std::unique_ptr<CState>> m_leftStates;
    int32_t m_stateCalls = 0;
    QN::TReleasePtr<QN::CIDManagerEx> m_names;
    uint32_t m_pendingClass = 0;
    bool m_switchPending = false;
    int32_t m_mouseX = -1;
    int32_t m_mouseY = -1;
    bool m_cameraMode = false;
    bool m_viewIsCurrent = false;
    uint32_t m_modifiers = 0;
    ERwTools::ICameraBehaviour* m_cameraOverride = nullptr;
};

}  // namespace GGUI
