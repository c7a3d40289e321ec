#pragma once

#include "platform/devices/d3d9/AdapterProfile.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/os/win32/Window.h"
#include "render/core/RwEngine.h"
#include "render/core/RwMemory.h"
#include "render/core/RpMeshHeader.h"
#include "render/core/RwStream.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9Raster.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

// The rendering engine on the Direct3D 9 driver over a recording device, for
// the harnesses and seeds of the driver's own readers. Textures are at most
// 256 pixels a side, so that a few input bytes never make a large texture.
namespace RwFuzz {

inline D3D9::IDirect3D9* CreateRecordingDirect3D(D3D9::UINT) {
    D3D9::AdapterProfile profile = D3D9::StartingProfile();
    profile.caps.MaxTextureWidth = 256;
    profile.caps.MaxTextureHeight = 256;
    profile.caps.TextureCaps |= D3D9::D3DPTEXTURECAPS_ALPHAPALETTE;
    profile.textureFormats.push_back(D3D9::D3DFMT_P8);
    profile.textureFormats.push_back(D3D9::D3DFMT_A8B8G8R8);
    profile.cubeTextureFormats.push_back(D3D9::D3DFMT_DXT1);
    return D3D9::CreateDirect3D(D3D9::BackEnd::Recording, profile);
}

// Registers further plug-ins when the engine starts, before the driver's own (set before the first start).
inline RwBool (*ExtraAttach)() = nullptr;

// Starts the engine once per process; headless on SDL's dummy driver unless another is set.
inline bool StartD3D9Engine() {
    static const bool started = [] {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        Win32::WNDCLASS windowClass;
        windowClass.wndProc = Win32::DefWindowProc;
        windowClass.className = "RwFuzz";
        Win32::RegisterClass(windowClass);
        static Win32::HWND window = Win32::CreateWindow("RwFuzz", "fuzz", 0, 0, 0, 64, 48);
        RwD3D9SetDirect3DCreate(CreateRecordingDirect3D);
        RwEngineSetDriver(RwD3D9System, [] {
            // First, so that the modules' pointer blocks stay aligned.
            return RwBool((!ExtraAttach || ExtraAttach()) && RwD3D9RasterPluginAttach() && RpMeshPluginAttach());
        });
        RwEngineOpenParams params{window};
        return window && RwEngineInit(nullptr, 0, 0) && RwEngineOpen(&params) && RwEngineStart();
    }();
    return started;
}

// What a standard function of (stream, object) writes into a memory stream; empty when it fails.
inline std::vector<uint8_t> WrittenBy(RwStandardFunc write, void* object) {
    RwStream* stream = RwStreamOpen(RwStreamKindMemory, RwStreamAccessWrite, nullptr);
    if (!stream)
        return {};
    const bool written = write(stream, object, 0);
    RwMemory memory = {nullptr, 0};
    RwStreamClose(stream, &memory);
    std::vector<uint8_t> bytes;
    if (written && memory.start)
        bytes.assign(memory.start, memory.start + memory.length);
    if (memory.start)
        RwFree(memory.start);
    return bytes;
}

}  // namespace RwFuzz
