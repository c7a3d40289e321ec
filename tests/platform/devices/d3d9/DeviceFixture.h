#pragma once

#include "platform/devices/d3d9/BackEnd.h"
#include "platform/devices/d3d9/recording/Device.h"
#include "support/Image.h"

#include <gtest/gtest.h>

namespace QNTest {

// A device of one back end over the starting adapter profile, windowed, with
// a back buffer of the given size and a D24S8 depth-stencil buffer.
class DeviceFixture {
public:
    explicit DeviceFixture(D3D9::BackEnd backEnd, D3D9::UINT width = 64, D3D9::UINT height = 64,
                           const D3D9::AdapterProfile& profile = D3D9::StartingProfile());
    ~DeviceFixture();
    DeviceFixture(const DeviceFixture&) = delete;
    DeviceFixture& operator=(const DeviceFixture&) = delete;

    bool Ready() const { return m_device != nullptr; }
    D3D9::IDirect3D9& Direct3D() { return *m_direct3D; }
    D3D9::IDirect3DDevice9& Device() { return *m_device; }
    D3D9::CDevice& Recording() { return *D3D9::RecordingDevice(m_device); }
    D3D9::D3DPRESENT_PARAMETERS Parameters() const { return m_parameters; }
    // Gives the fixture's reference back; answers what Release answered.
    D3D9::ULONG ReleaseDevice();

    // Clears the target and depth to the colour and 1, begins a scene and turns culling off.
    void BeginFrame(D3D9::D3DCOLOR clear);
    // Ends the scene, presents it and reads the presented frame back.
    Image FinishFrame();

private:
    D3D9::IDirect3D9* m_direct3D = nullptr;
    D3D9::IDirect3DDevice9* m_device = nullptr;
    D3D9::D3DPRESENT_PARAMETERS m_parameters;
};

// A test over a 64 x 64 device of the OpenGL back end; it fails at once
// where the machine has no OpenGL 4.5 through EGL.
class OpenGlTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_fixture.Ready()) << "no OpenGL 4.5 through EGL (Mesa llvmpipe)"; }
    D3D9::IDirect3DDevice9& Device() { return m_fixture.Device(); }

    DeviceFixture m_fixture{D3D9::BackEnd::OpenGL};
};

}  // namespace QNTest
