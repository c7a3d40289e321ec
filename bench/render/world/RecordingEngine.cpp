#include "RecordingEngine.h"

#include "BenchWindow.h"

#include "render/core/d3d9/RwD3D9Driver.h"

namespace RenderBench {

CRecordingEngine::CRecordingEngine(RwDriverPluginHook attach) {
    m_window = CreateBenchWindow(64, 48);
    RwD3D9SetDirect3DCreate(CreateRecordingDirect3D);
    RwEngineSetDriver(RwD3D9System, attach);
    RwEngineOpenParams params{m_window};
    m_started = RwEngineInit(nullptr, 0, 0) && RwEngineOpen(&params) && RwEngineStart();
}

CRecordingEngine::~CRecordingEngine() {
    if (m_started)
        RwEngineStop();
    if (g_rwEngineInstance && g_rwEngineInstance->state == RwEngineStateOpened)
        RwEngineClose();
    RwEngineTerm();
    RwEngineSetDriver(nullptr, nullptr);
    RwD3D9SetDirect3DCreate(nullptr);
    if (m_window)
        Win32::DestroyWindow(m_window);
}

}  // namespace RenderBench
