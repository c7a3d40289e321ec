#pragma once

#include "platform/devices/d3d9/AdapterProfile.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/devices/d3d9/recording/CallLog.h"
#include "platform/devices/d3d9/recording/Device.h"
#include "support/Image.h"

#include <array>
#include <cstdint>
#include <vector>

struct RpAtomic;
struct RpGeometry;
struct RpMaterial;
struct RwCamera;
struct RwFrame;
struct RwTexture;

namespace MatFXD3D9Test {

// A draw the device received with the states it was drawn with, replayed from the call log.
struct DrawState {
    D3D9::Call call = D3D9::Call::Count;
    uint32_t args[4] = {};
    std::array<uint32_t, 256> render{};
    std::array<std::array<uint32_t, 33>, 8> stages{};
    std::array<uint32_t, 8> textures{};  // object numbers, 0 unbound
    uint32_t pixelShader = 0;
    uint32_t fvf = 0;
    uint32_t stream0 = 0;  // object number of stream 0's buffer
    uint32_t stride0 = 0;
    uint32_t baseVertex = 0;

    uint32_t Stage(uint32_t stage, uint32_t type) const { return stages[stage][type]; }
    uint32_t Render(uint32_t state) const { return render[state]; }
};

// Adapter capabilities of a row: blend stages, simultaneous textures, the
// multiply-add and modulate-2x operations, the pixel shader version (0x0101 for 1.1).
D3D9::AdapterProfile Caps(uint32_t blendStages, bool multiplyAdd, bool modulate2x, uint32_t pixelShaderVersion,
                          uint32_t simultaneousTextures = 8);

// The engine on the Direct3D 9 driver over the recording back end with the
// world, animation, material effects and UV animation plug-ins, a camera at
// the origin looking along +z and atomics on frames in front of it.
class Scene {
public:
    Scene() = default;
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // False when the engine or the camera could not start (the OpenGL back end needs Mesa through EGL).
    bool Start(const D3D9::AdapterProfile& profile, D3D9::BackEnd backEnd = D3D9::BackEnd::Recording);
    D3D9::CDevice& Device();

    // A material the scene destroys; `texture` may be null.
    RpMaterial* Material(RwTexture* texture);
    // A cube of `material` at z = 5 with effects enabled.
    RpAtomic* Cube(RpMaterial* material, uint32_t format);
    // A frame the scene destroys, at `position`.
    RwFrame* Frame(float x, float y, float z);

    // Draws the atomic in one frame; its draws, and the calls after the last.
    std::vector<DrawState> Render(RpAtomic* atomic);
    const std::vector<D3D9::CallEntry>& Calls() { return Device().Log().Entries(); }
    // Clears to `argb` with z, draws the atomic and presents; the frame shown.
    QNTest::Image Picture(RpAtomic* atomic, uint32_t argb);

    RwCamera* camera = nullptr;

private:
    void* m_window = nullptr;
    std::vector<RpMaterial*> m_materials;
    std::vector<RpAtomic*> m_atomics;
    std::vector<RwFrame*> m_frames;
};

// A 32-bit texture of one colour (ARGB); `alpha` keeps the alpha channel in the raster's format.
RwTexture* SolidTexture(const char* name, uint32_t argb, bool alpha, int32_t size = 4);
// A cube-map texture of one colour.
RwTexture* CubeTexture(const char* name, uint32_t argb);
// The device's number of the texture's raster; 0 for none.
uint32_t TextureId(RwTexture* texture);
// The device's number of a pixel shader of the effects (0 to 5); 0 when absent.
uint32_t ShaderId(int32_t index);

}  // namespace MatFXD3D9Test
