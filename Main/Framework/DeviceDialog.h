#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Main/Services/RwEngineService.h"
#include "platform/os/win32/Types.h"

namespace Framework {

// The device dialog ("Device Selection"): the user picks an adapter and one
// of its video modes. This class is the dialog's procedure and its two
// drop-down lists; a runner (IDeviceDialogRunner) shows it and feeds it the
// user's messages. The engine must outlive it.
class CDeviceDialog {
public:
    enum Control : uint16_t { IDOK = 1, IDC_ADAPTERS = 1000, IDC_MODES = 1001, IDC_EXIT = 1002, IDC_PROMPT = 1005 };
    enum Message : Win32::UINT { WM_INITDIALOG = Win32::WM_INITDIALOG, WM_COMMAND = Win32::WM_COMMAND };
    enum : uint16_t { CBN_SELCHANGE = 1 };
    static constexpr int MaxAdapters = 16;

    struct CItem {
        std::string text;
        int32_t data = 0;
    };
    // A drop-down list: its items and the selected item (-1 for none).
    struct CList {
        std::vector<CItem> items;
        int selection = -1;
    };

    explicit CDeviceDialog(IRwEngine& engine) : m_engine(engine) {}

    // Takes the adapters' names (at most 16); false when there is none.
    bool Prepare();
    // The dialog procedure: WM_INITDIALOG fills the lists, WM_COMMAND
    // follows the lists and the buttons. Answers 1 for a handled message, else 0.
    Win32::LRESULT HandleMessage(Win32::UINT message, Win32::WPARAM wParam, Win32::LPARAM lParam);
    // After the dialog ended with `result`: 0 is a failure; otherwise selects
    // the chosen adapter and answers whether the engine took it.
    bool Finish(int result);

    // Selects an item of a list as the user does; the runner then sends the list's WM_COMMAND.
    void SelectItem(uint16_t control, int item);

    bool HasEnded() const { return m_ended; }
    int GetEndResult() const { return m_endResult; }
    int32_t GetSelectedAdapter() const { return m_selectedAdapter; }
    int32_t GetSelectedMode() const { return m_selectedMode; }
    const CList& GetAdapters() const { return m_adapters; }
    const CList& GetModes() const { return m_modes; }

private:
    void FillModes();
    // Selects the item whose data is `data` (none when absent).
    static void SelectByData(CList& list, int32_t data);
    Win32::LRESULT OnCommand(uint16_t control, uint16_t notification);

    IRwEngine& m_engine;
    std::vector<std::string> m_adapterNames;
    int32_t m_selectedAdapter = 0;
    int32_t m_selectedMode = 0;
    CList m_adapters;
    CList m_modes;
    bool m_ended = false;
    int m_endResult = 0;
};

// Shows the dialog modally with `owner` as its owner and answers the result
// it ended with (1 for "OK", 0 for "EXIT"), or -1 when it cannot be shown.
class IDeviceDialogRunner {
public:
    virtual ~IDeviceDialogRunner() = default;
    virtual int Run(CDeviceDialog& dialog, Win32::HWND owner) = 0;
};

// Headless: the dialog opens and is confirmed at once with the current
// adapter and mode. With a display: a box per step shows the adapter and
// mode and offers the next adapter, the previous and next mode, "OK" and "EXIT".
class CDeviceDialogRunner : public IDeviceDialogRunner {
public:
    int Run(CDeviceDialog& dialog, Win32::HWND owner) override;
};

}  // namespace Framework
