#pragma once

#include "platform/devices/d3d9/AdapterProfile.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/devices/d3d9/recording/Device.h"
#include "render/core/RwEngine.h"
#include "render/core/d3d9/RwD3D9Driver.h"

#include <gtest/gtest.h>

#include <vector>

namespace RenderTest {

// What the driver asked of the Direct3D object at device creation.
struct CreateDeviceCall {
    D3D9::D3DDEVTYPE type;
    D3D9::DWORD flags;
    D3D9::D3DPRESENT_PARAMETERS parameters;
};

// The engine on the Direct3D 9 driver over a recording adapter described by
// `profile`, rendering into a window of the window layer. Tests change the
// profile and the window before Open. The Direct3D object logs device
// creations and fails the first `failCreates` of them.
class DriverFixture : public testing::Test {
public:
    DriverFixture();
    ~DriverFixture() override;

    // RwEngineInit and RwEngineOpen on a window of the given client size.
    bool Open(int width = 64, int height = 48);
    bool Start();
    bool OpenAndStart() { return Open() && Start(); }
    D3D9::CDevice& Recording();
    D3D9::CCallLog& Log() { return Recording().Log(); }

    D3D9::AdapterProfile profile = D3D9::StartingProfile();
    D3D9::BackEnd backEnd = D3D9::BackEnd::Recording;
    int failCreates = 0;
    uint32_t arenaSize = 0;  // the resource arena of RwEngineInit
    std::vector<CreateDeviceCall> creations;
    D3D9::HWND window = nullptr;
};

}  // namespace RenderTest
