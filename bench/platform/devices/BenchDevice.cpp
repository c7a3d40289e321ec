/*
 * Fills in the presentation parameters and asks the given IDirect3D9 for a hardware device on
 * adapter 0. Any result but D3D_OK becomes null; the caller must Release a device it gets.
 */
#include "BenchDevice.h"

using namespace D3D9;

IDirect3DDevice9* CreateBenchDevice(IDirect3D9& direct3D) {
    D3DPRESENT_PARAMETERS parameters;
    parameters.Windowed = 1;
    parameters.BackBufferWidth = 1024;
    parameters.BackBufferHeight = 768;
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    parameters.EnableAutoDepthStencil = 1;
    parameters.AutoDepthStencilFormat = D3DFMT_D24S8;
    IDirect3DDevice9* device = nullptr;
    if (direct3D.CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters,
                              &device) != D3D_OK) {
        return nullptr;
    }
    return device;
}
