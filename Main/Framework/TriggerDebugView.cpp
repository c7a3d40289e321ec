/*
 * Shows the script triggers as a list, with the condition and action names of the selected one.
 * Window messages reach HandleMessage through ViewProcedure, while Show and SelectLine call it
 * directly, so the view's data also works without a window. A timer compares the trigger system
 * with the last fill and calls Refill on a difference. The system is fetched from m_source for
 * each use, and a null one leaves the list empty.
 */
#include "Main/Framework/TriggerDebugView.h"

#include <cstdio>
#include <memory>

#include "platform/os/win32/MessageQueue.h"
#include "platform/os/win32/Window.h"
#include "script/ScriptTriggerSystem.h"

namespace Framework {
namespace {

constexpr const char* ClassName = "TriggerDebugView";
constexpr const char* Title = "ID/EventType/ActionName/Active Flag";

Win32::LRESULT ViewProcedure(Win32::HWND window, Win32::UINT message, Win32::WPARAM wParam, Win32::LPARAM lParam) {
    // Null until the constructor has stored the view and again once the destructor has cleared it;
    // such messages get the default handling.
    auto* view = reinterpret_cast<CTriggerDebugView*>(Win32::GetWindowLongPtr(window, Win32::GWLP_USERDATA));
    if (view != nullptr && view->HandleMessage(message, wParam, lParam) != 0)
        return 1;
    return Win32::DefWindowProc(window, message, wParam, lParam);
}

Win32::HWND CreateViewWindow() {
    Win32::WNDCLASS windowClass;
    windowClass.wndProc = ViewProcedure;
    windowClass.className = ClassName;
    // Taken already when a view was made before: the class stays registered.
    Win32::RegisterClass(windowClass);
    return Win32::CreateWindow(ClassName, Title, Win32::WS_CAPTION | Win32::WS_SYSMENU, 0, 0, 480, 320);
}

// The highest trigger id, 1 without triggers (where the view's look starts).
uint32_t HighestId(const EScr::CScriptTriggerSystem* system) {
    return system != nullptr && !system->GetTriggers().empty() ? system->GetTriggers().rbegin()->first : 1;
}

}  // namespace

CTriggerDebugView::CTriggerDebugView(TriggerSource source) : m_source(std::move(source)), m_window(CreateViewWindow()) {
    if (m_window != nullptr)
        Win32::SetWindowLongPtr(m_window, Win32::GWLP_USERDATA, reinterpret_cast<Win32::LPARAM>(this));
}

CTriggerDebugView::~CTriggerDebugView() {
    if (m_window != nullptr) {
        Win32::KillTimer(m_window, TimerId);
        // Cleared before DestroyWindow, which sends further messages that must not reach a view
        // being destroyed.
        Win32::SetWindowLongPtr(m_window, Win32::GWLP_USERDATA, 0);
        Win32::DestroyWindow(m_window);
    }
}

void CTriggerDebugView::Show() {
    if (m_window != nullptr) {
        Win32::ShowWindow(m_window, Win32::SW_SHOWNORMAL);
        Win32::SetTimer(m_window, TimerId, TimerPeriodMs);
    }
    m_visible = true;
    // Fills the list even when there is no window to send the message.
    HandleMessage(Win32::WM_SHOWWINDOW, 1, 0);
}

void CTriggerDebugView::Hide() {
    if (m_window != nullptr) {
        Win32::ShowWindow(m_window, Win32::SW_HIDE);
        Win32::KillTimer(m_window, TimerId);
    }
    m_visible = false;
}

Win32::LRESULT CTriggerDebugView::HandleMessage(Win32::UINT message, Win32::WPARAM wParam, Win32::LPARAM) {
    switch (message) {
    case Win32::WM_SHOWWINDOW:
        if (wParam == 1)
            Refill();
        return 1;
    case Win32::WM_TIMER: {
        if (wParam != TimerId)
            return 0;
        const EScr::CScriptTriggerSystem* system = m_source ? m_source() : nullptr;
        const size_t count = system != nullptr ? system->GetTriggers().size() : 0;
        // A cheap test for change: if trigger 7 goes and 12 comes, the count stays the same but
        // the highest id may differ. Refill stores both figures.
        if (count != m_lastCount || HighestId(system) != m_lastHighestId)
            Refill();
        return 1;
    }
    case Win32::WM_COMMAND:
        if (Win32::LoWord(wParam) == IDC_TRIGGERS && Win32::HiWord(wParam) == LBN_SELCHANGE) {
            ShowSelectedTexts();
            return 1;
        }
        return 0;
    case Win32::WM_CLOSE:
        // Handling the message keeps the default procedure from destroying the window, so Show can
        // bring it back.
        Hide();
        return 1;
    default:
        return 0;
    }
}

void CTriggerDebugView::SelectLine(int index) {
    // An index outside the list becomes -1, which clears both texts. The message built below has
    // the same form as the list box's own notification.
    m_selection = index >= 0 && static_cast<size_t>(index) < m_lines.size() ? index : -1;
    HandleMessage(Win32::WM_COMMAND, IDC_TRIGGERS | (static_cast<Win32::WPARAM>(LBN_SELCHANGE) << 16), 0);
}

void CTriggerDebugView::Refill() {
    // The selection is remembered by id, because line indices shift when triggers come and go. If
    // the trigger is gone, m_selection stays -1.
    const bool hadSelection = m_selection >= 0 && static_cast<size_t>(m_selection) < m_lines.size();
    const uint32_t selectedId = hadSelection ? m_lines[static_cast<size_t>(m_selection)].id : 0;
    m_lines.clear();
    m_selection = -1;
    m_lastCount = 0;
    const EScr::CScriptTriggerSystem* system = m_source ? m_source() : nullptr;
    if (system != nullptr) {
        for (auto it = system->CreateDebugDataIterator(); it->IsValid(); it->Next()) {
            char line[128];
            const char* action = it->GetActionFunctionName();
            // Trigger 7 with event type 0x1A, action "Open" and enabled reads "007 00001A Open 1".
            // Names are cut at 40 characters, which keeps the line well within its buffer.
            std::snprintf(line, sizeof line, "%.3d %.6X %.40s %d", static_cast<int>(it->GetUniqueID()),
                          static_cast<unsigned>(it->GetEventType()), action != nullptr ? action : "",
                          it->IsEnabled() ? 1 : 0);
            if (hadSelection && it->GetUniqueID() == selectedId)
                m_selection = static_cast<int>(m_lines.size());
            m_lines.push_back({line, it->GetUniqueID()});
        }
        m_lastCount = system->GetTriggers().size();
    }
    m_lastHighestId = HighestId(system);
    ShowSelectedTexts();
}

// Clears the texts first, so nothing stale remains if the selection, the system or the trigger is
// gone. The trigger is looked up again by id, since the lines hold no pointer to it.
void CTriggerDebugView::ShowSelectedTexts() {
    m_condition.clear();
    m_action.clear();
    if (m_selection < 0 || static_cast<size_t>(m_selection) >= m_lines.size())
        return;
    const EScr::CScriptTriggerSystem* system = m_source ? m_source() : nullptr;
    if (system == nullptr)
        return;
    const uint32_t id = m_lines[static_cast<size_t>(m_selection)].id;
    for (auto it = system->CreateDebugDataIterator(); it->IsValid(); it->Next()) {
        if (it->GetUniqueID() != id)
            continue;
        const char* condition = it->GetConditionFunctionName();
        const char* action = it->GetActionFunctionName();
        m_condition = condition != nullptr ? condition : "";
        m_action = action != nullptr ? action : "";
        return;
    }
}

}  // namespace Framework
