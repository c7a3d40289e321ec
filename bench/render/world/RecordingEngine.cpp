/*
 * Starts the engine on a recording device in a 64 x 48 window and tears it down on destruction;
 * driver and device hooks must be set before RwEngineInit.
 */
#include "RecordingEngine.h"

#include "BenchWindow.h"
#include "support/BenchEngineStop.h"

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
    BenchSupport::StopBenchEngine(m_started, m_window);
}

}  // namespace RenderBench
