#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/os/win32/Types.h"

namespace EScr {
class CScriptTriggerSystem;
}

namespace Framework {

// The modeless trigger debug view: a list of the script triggers, one line
// "%.3d %.6X %.40s %d" (id, event type, action name, active flag) each, and
// the condition and action names of the selected one. It lives in a hidden
// window of the window layer; shown, a timer (id 10001, every 1000 ms)
// refills the list whenever the number of triggers or the highest id
// changed. Closing hides it. The trigger system is asked on each look and may
// be absent (an empty list).
class CTriggerDebugView {
public:
    enum : uintptr_t { TimerId = 10001 };
    enum : uint32_t { TimerPeriodMs = 1000 };
    enum Control : uint16_t { IDC_TRIGGERS = 1000, IDC_CONDITION = 1001, IDC_ACTION = 1002 };
    enum : uint16_t { LBN_SELCHANGE = 1 };

    struct CLine {
        std::string text;
        uint32_t id = 0;  // the item data
    };

    using TriggerSource = std::function<const EScr::CScriptTriggerSystem*()>;

    // Created hidden, without an owner.
    explicit CTriggerDebugView(TriggerSource source);
    ~CTriggerDebugView();
    CTriggerDebugView(const CTriggerDebugView&) = delete;
    CTriggerDebugView& operator=(const CTriggerDebugView&) = delete;

    void Show();
    void Hide();
    bool IsVisible() const { return m_visible; }

    // The view's procedure: WM_SHOWWINDOW (shown) and WM_TIMER refill,
    // a list selection shows the texts, WM_CLOSE hides. 1 when handled.
    Win32::LRESULT HandleMessage(Win32::UINT message, Win32::WPARAM wParam, Win32::LPARAM lParam);
    // Selects a line as the user does (-1: none) and sends the list's notification.
    void SelectLine(int index);

    const std::vector<CLine>& GetLines() const { return m_lines; }
    int GetSelection() const { return m_selection; }
    const std::string& GetConditionText() const { return m_condition; }
    const std::string& GetActionText() const { return m_action; }
    Win32::HWND GetWindow() const { return m_window; }

private:
    void Refill();
    void ShowSelectedTexts();

    TriggerSource m_source;
    Win32::HWND m_window = nullptr;
    bool m_visible = false;
    std::vector<CLine> m_lines;
    int m_selection = -1;
    std::string m_condition;
    std::string m_action;
    size_t m_lastCount = 0;
    uint32_t m_lastHighestId = 1;
};

}  // namespace Framework
