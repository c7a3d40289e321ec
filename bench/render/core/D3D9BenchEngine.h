#pragma once

#include "platform/os/win32/Window.h"
#include "render/core/RwEngine.h"
#include "render/core/d3d9/RwD3D9Driver.h"

#include <cstdint>

namespace RenderBench {

// A hidden window for the D3D9 driver of a bench (dummy video driver unless
// one is set); destroyed when it goes.
class BenchWindow {
public:
    BenchWindow(int width, int height);
    ~BenchWindow();
    BenchWindow(const BenchWindow&) = delete;
    BenchWindow& operator=(const BenchWindow&) = delete;

    Win32::HWND Handle() const { return m_window; }

private:
    Win32::HWND m_window = nullptr;
};

// Initialises, opens and starts the engine on the D3D9 driver in the window,
// with the device from create and the plugins of attach; false if a step failed.
bool StartD3D9Engine(Win32::HWND window, RwD3D9Direct3DCreateFunction create, RwDriverPluginHook attach,
                     uint32_t arenaSize);

// Stops the engine if it was started, closes and ends it and takes back the driver.
void EndD3D9Engine(bool started);

}  // namespace RenderBench
