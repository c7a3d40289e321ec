/*
 * Lets the user choose a display adapter and a video mode and passes the adapter to the engine.
 * Prepare must come first, as WM_INITDIALOG builds the lists from what it stored. The runner then
 * pairs SelectItem with the matching WM_COMMAND until "OK" or "EXIT" ends the dialog, and Finish
 * acts on the result. The engine's current subsystem is shared state: the mode queries name no
 * adapter, so the mode list is refilled whenever the adapter changes.
 */
#include "Main/Framework/DeviceDialog.h"

#include <cstdio>

#include "platform/os/win32/MessageBox.h"

namespace Framework {
namespace {

// Packs as WM_COMMAND does, control in the low word and notification in the high one: control 1001
// with notification 1 gives 0x000103E9, which HandleMessage splits again.
Win32::WPARAM MakeCommand(uint16_t control, uint16_t notification) {
    return static_cast<Win32::WPARAM>(control) | (static_cast<Win32::WPARAM>(notification) << 16);
}

std::string ModeLine(const RwVideoMode& mode) {
    char line[96];
    std::snprintf(line, sizeof line, "%d x %d x %d%s", mode.width, mode.height, mode.depth,
                  (mode.flags & rwVIDEOMODEEXCLUSIVE) != 0 ? " Fullscreen" : "");
    return line;
}

// The pointer refers into the list's own item, so it must be used before the list is refilled.
const char* SelectedText(const CDeviceDialog::CList& list) {
    return list.selection >= 0 && static_cast<size_t>(list.selection) < list.items.size()
               ? list.items[static_cast<size_t>(list.selection)].text.c_str()
               : "";
}

}  // namespace

bool CDeviceDialog::Prepare() {
    m_adapterNames.clear();
    const int32_t count = m_engine.RwEngineGetNumSubSystems();
    if (count <= 0)
        return false;
    // No adapter is skipped, so a name's position is also its subsystem number; WM_INITDIALOG
    // relies on this when it stores the position as the item's data.
    for (int32_t i = 0; i < count && i < MaxAdapters; ++i) {
        RwSubSystemInfo info;
        m_engine.RwEngineGetSubSystemInfo(info, i);
        // Ends the name inside its field even if it fills it, since the string built below reads
        // up to the terminator.
        info.name[sizeof info.name - 1] = 0;
        m_adapterNames.emplace_back(info.name);
    }
    m_selectedAdapter = m_engine.RwEngineGetCurrentSubSystem();
    return true;
}

Win32::LRESULT CDeviceDialog::HandleMessage(Win32::UINT message, Win32::WPARAM wParam, Win32::LPARAM) {
    if (message == WM_INITDIALOG) {
        m_adapters = CList();
        for (size_t i = 0; i < m_adapterNames.size(); ++i)
            m_adapters.items.push_back({m_adapterNames[i], static_cast<int32_t>(i)});
        SelectByData(m_adapters, m_selectedAdapter);
        FillModes();
        return 1;
    }
    if (message == WM_COMMAND)
        return OnCommand(Win32::LoWord(wParam), Win32::HiWord(wParam));
    return 0;
}

Win32::LRESULT CDeviceDialog::OnCommand(uint16_t control, uint16_t notification) {
    if (control == IDC_ADAPTERS) {
        if (m_adapters.selection >= 0 && static_cast<size_t>(m_adapters.selection) < m_adapters.items.size()) {
            const int32_t adapter = m_adapters.items[static_cast<size_t>(m_adapters.selection)].data;
            // Any notification of this list gets here, so the comparison keeps a repeated one from
            // refilling the modes and losing the user's choice.
            if (adapter != m_selectedAdapter) {
                m_selectedAdapter = adapter;
                // The engine has to change over before FillModes, which would otherwise list the
                // previous adapter's modes.
                m_engine.RwEngineSetSubSystem(adapter);
                FillModes();
            }
        }
        return 1;
    }
    if (control == IDC_MODES && notification == CBN_SELCHANGE) {
        if (m_modes.selection >= 0 && static_cast<size_t>(m_modes.selection) < m_modes.items.size())
            m_selectedMode = m_modes.items[static_cast<size_t>(m_modes.selection)].data;
        return 1;
    }
    if (control == IDOK || control == IDC_EXIT) {
        // Notification 0 is a button click. Others count as handled but do not end the dialog.
        if (notification == 0) {
            m_ended = true;
            m_endResult = control == IDOK ? 1 : 0;
        }
        return 1;
    }
    return 0;
}

void CDeviceDialog::FillModes() {
    m_modes = CList();
    const int32_t count = m_engine.RwEngineGetNumVideoModes();
    for (int32_t i = 0; i < count; ++i) {
        RwVideoMode mode;
        // Modes the engine does not describe are left out, so position and mode number can differ:
        // if mode 1 fails, item 1 is mode 2. The number is therefore kept as the item's data.
        if (m_engine.RwEngineGetVideoModeInfo(mode, i))
            m_modes.items.push_back({ModeLine(mode), i});
    }
    // Each refill starts again from the engine's current mode. If that mode is not in the list,
    // nothing is selected, yet m_selectedMode still holds its number.
    m_selectedMode = m_engine.RwEngineGetCurrentVideoMode();
    SelectByData(m_modes, m_selectedMode);
}

void CDeviceDialog::SelectByData(CList& list, int32_t data) {
    list.selection = -1;
    for (size_t i = 0; i < list.items.size(); ++i) {
        if (list.items[i].data == data) {
            list.selection = static_cast<int>(i);
            return;
        }
    }
}

void CDeviceDialog::SelectItem(uint16_t control, int item) {
    CList& list = control == IDC_ADAPTERS ? m_adapters : m_modes;
    if (control != IDC_ADAPTERS && control != IDC_MODES)
        return;
    // Only the list changes here; the chosen adapter or mode follows when the list's WM_COMMAND
    // arrives. An item out of range clears the selection.
    list.selection = item >= 0 && static_cast<size_t>(item) < list.items.size() ? item : -1;
}

bool CDeviceDialog::Finish(int result) {
    // Covers "EXIT" (0) as well as the runner's -1.
    if (result <= 0)
        return false;
    // The chosen mode is not passed on here; GetSelectedMode answers it.
    return m_engine.RwEngineSetSubSystem(m_selectedAdapter);
}

int CDeviceDialogRunner::Run(CDeviceDialog& dialog, Win32::HWND) {
    dialog.HandleMessage(CDeviceDialog::WM_INITDIALOG, 0, 0);
    // Nobody can press a button here, so "OK" is sent through the same path a click would take.
    if (Win32::IsHeadless()) {
        dialog.HandleMessage(CDeviceDialog::WM_COMMAND, MakeCommand(CDeviceDialog::IDOK, 0), 0);
        return dialog.GetEndResult();
    }
    // The answer of the choice box is used as a position in this array, so its order must match
    // the cases below.
    static const char* const Labels[] = {"Next device", "Previous mode", "Next mode", "OK", "EXIT"};
    while (!dialog.HasEnded()) {
        // The lists are members that are refilled in place, so these references stay good after a
        // change of adapter.
        const CDeviceDialog::CList& adapters = dialog.GetAdapters();
        const CDeviceDialog::CList& modes = dialog.GetModes();
        char text[512];
        std::snprintf(text, sizeof text, "Please select the device to use:\n\n%s\n%s", SelectedText(adapters),
                      SelectedText(modes));
        const int pressed = Win32::ShowChoiceBox(text, "Device Selection", Labels, 5);
        const int adapterCount = static_cast<int>(adapters.items.size());
        const int modeCount = static_cast<int>(modes.items.size());
        switch (pressed) {
        case 0:
            if (adapterCount > 0) {
                // Wraps round: with 3 adapters, 2 is followed by (2 + 1) % 3 = 0. With nothing
                // selected, -1 leads to item 0.
                dialog.SelectItem(CDeviceDialog::IDC_ADAPTERS, (adapters.selection + 1) % adapterCount);
                dialog.HandleMessage(CDeviceDialog::WM_COMMAND, MakeCommand(CDeviceDialog::IDC_ADAPTERS, 1), 0);
            }
            break;
        case 1:
        case 2:
            if (modeCount > 0) {
                // Going back is done by adding modeCount - 1, which avoids a negative remainder:
                // with 5 modes, item 0 goes to (0 + 4) % 5 = 4.
                const int step = pressed == 1 ? modeCount - 1 : 1;
                dialog.SelectItem(CDeviceDialog::IDC_MODES, (modes.selection + step) % modeCount);
                dialog.HandleMessage(CDeviceDialog::WM_COMMAND,
                                     MakeCommand(CDeviceDialog::IDC_MODES, CDeviceDialog::CBN_SELCHANGE), 0);
            }
            break;
        case 3:
            dialog.HandleMessage(CDeviceDialog::WM_COMMAND, MakeCommand(CDeviceDialog::IDOK, 0), 0);
            break;
        case 4:
            dialog.HandleMessage(CDeviceDialog::WM_COMMAND, MakeCommand(CDeviceDialog::IDC_EXIT, 0), 0);
            break;
        default:
            // Leaves without an end result of the dialog, so a box that gives no valid answer
            // cannot keep the loop running.
            return -1;
        }
    }
    return dialog.GetEndResult();
}

}  // namespace Framework
