#pragma once

#include "platform/d3d9/AdapterProfile.h"
#include "platform/d3d9/BackEnd.h"
#include "platform/d3d9/Device.h"
#include "support/Image.h"

#include <cstdint>

struct RwCamera;

namespace SkinTest {

// The engine on the Direct3D 9 driver over the recording or the OpenGL back
// end with the world, animation and skin plug-ins, drawing through a camera
// at the origin looking along +z; shut down again when the fixture goes.
class SkinD3D9Engine {
public:
    SkinD3D9Engine();
    ~SkinD3D9Engine();
    SkinD3D9Engine(const SkinD3D9Engine&) = delete;
    SkinD3D9Engine& operator=(const SkinD3D9Engine&) = delete;

    bool Start(D3D9::BackEnd backEnd, int32_t width, int32_t height,
               const D3D9::AdapterProfile& profile = D3D9::StartingProfile());
    D3D9::CDevice& Device();
    void BeginFrame(uint32_t argb = 0xFF000000);
    void EndFrame();
    QNTest::Image PresentedFrame();

    RwCamera* camera = nullptr;

private:
    void* m_window = nullptr;
};

}  // namespace SkinTest
