/*
 * Brings the engine up in its constructor and down in its destructor, so a scope holds one running
 * engine whose device calls can be counted. The recording back end is selected before the driver
 * is installed and the engine opened.
 */
#pragma once
// The engine started on the Direct3D 9 driver over the recording back end, windowless.
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/devices/d3d9/recording/Device.h"
#include "render/core/RwEngine.h"
#include "render/core/d3d9/RwD3D9Driver.h"

#include <cstdint>

namespace BenchSupport {

class RecordingDriverEngine {
public:
    RecordingDriverEngine() {
        D3D9::SetDefaultBackEnd(D3D9::BackEnd::Recording);
        RwEngineSetDriver(RwD3D9System, nullptr);
        RwEngineOpenParams params{nullptr};
        // Each step runs only if the one before it succeeded, and Started reports the combined
        // result.
        m_started = RwEngineInit(nullptr, 0, 0) && RwEngineOpen(&params) && RwEngineStart();
    }
    ~RecordingDriverEngine() {
        RwEngineStop();
        RwEngineClose();
        RwEngineTerm();
        RwEngineSetDriver(nullptr, nullptr);
    }
    RecordingDriverEngine(const RecordingDriverEngine&) = delete;
    RecordingDriverEngine& operator=(const RecordingDriverEngine&) = delete;

    bool Started() const { return m_started; }
    // Goes through the current device, so call it only while Started is true.
    D3D9::CCallLog& Log() { return D3D9::RecordingDevice(RwD3D9GetDevice())->Log(); }
    // Render, stage, sampler and texture sets the device was sent.
    uint64_t StateCalls() {
        using D3D9::Call;
        return Log().CountOf(Call::SetRenderState) + Log().CountOf(Call::SetTextureStageState) +
               Log().CountOf(Call::SetSamplerState) + Log().CountOf(Call::SetTexture);
    }

private:
    bool m_started = false;
};

}  // namespace BenchSupport
