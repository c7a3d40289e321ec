#pragma once

#include "platform/os/win32/Window.h"
#include "render/core/RwEngine.h"

namespace RenderBench {

// The engine on the recording device with the plug-ins `attach` attaches, in a
// small bench window, drawing nothing; stopped and cleared again when it goes.
class CRecordingEngine {
public:
    explicit CRecordingEngine(RwDriverPluginHook attach);
    ~CRecordingEngine();
    CRecordingEngine(const CRecordingEngine&) = delete;
    CRecordingEngine& operator=(const CRecordingEngine&) = delete;

    bool Started() const { return m_started; }

private:
    Win32::HWND m_window = nullptr;
    bool m_started = false;
};

}  // namespace RenderBench
