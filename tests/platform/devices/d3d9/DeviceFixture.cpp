/*
 * Creates a small windowed device on a chosen back end and wraps a test's frame in clear, begin,
 * end, present and read-back. Check Ready first, since a failed creation leaves no device, then
 * call BeginFrame, draw, and call FinishFrame for the pixels.
 */
#include "platform/devices/d3d9/DeviceFixture.h"

namespace QNTest {

using namespace D3D9;

DeviceFixture::DeviceFixture(BackEnd backEnd, UINT width, UINT height, const AdapterProfile& profile) {
    m_direct3D = CreateDirect3D(backEnd, profile);
    m_parameters.Windowed = 1;
    m_parameters.BackBufferWidth = width;
    m_parameters.BackBufferHeight = height;
    m_parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    m_parameters.SwapEffect = D3DSWAPEFFECT_COPY;
    m_parameters.EnableAutoDepthStencil = 1;
    m_parameters.AutoDepthStencilFormat = D3DFMT_D24S8;
    m_parameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    // CreateDevice may fill in fields of what it is given, so it works on a copy and Parameters()
    // keeps the values requested here.
    D3DPRESENT_PARAMETERS parameters = m_parameters;
    if (m_direct3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters,
                                 &m_device) != D3D_OK) {
        m_device = nullptr;
    }
}

DeviceFixture::~DeviceFixture() {
    // The device goes before the Direct3D object that made it.
    ReleaseDevice();
    m_direct3D->Release();
}

// Clearing the pointer makes a second call, such as the destructor's, harmless; it then answers 0.
ULONG DeviceFixture::ReleaseDevice() {
    ULONG left = 0;
    if (m_device) {
        left = m_device->Release();
        m_device = nullptr;
    }
    return left;
}

void DeviceFixture::BeginFrame(D3DCOLOR clear) {
    // A failed ASSERT leaves this function only; the calling test continues.
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clear, 1.0f, 0), D3D_OK);
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    ASSERT_EQ(m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
}

Image DeviceFixture::FinishFrame() {
    EXPECT_EQ(m_device->EndScene(), D3D_OK);
    EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    Image frame;
    EXPECT_TRUE(Recording().ReadPresentedFrame(frame.rgba, frame.width, frame.height));
    return frame;
}

}  // namespace QNTest
