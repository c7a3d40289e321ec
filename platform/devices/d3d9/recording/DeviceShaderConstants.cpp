// The device's integer and boolean vertex-shader constants and its
// pixel-shader constants: stored for the shaders that read them, each range
// checked against its register file before anything is written.
#include "platform/devices/d3d9/recording/Device.h"

#include <algorithm>

namespace D3D9 {

namespace {

// Each integer register holds four values, so a full file is 64 of them; the vertex and pixel
// setters share this limit.
constexpr UINT kIntegerRegisters = 16;
constexpr UINT kBooleanRegisters = 16;

// True when [start, start + count) lies inside a file of `registers` and data is given.
bool InRange(const void* data, UINT start, UINT count, UINT registers) {
    // The order of the tests matters: once start <= registers holds, the unsigned subtraction
    // cannot wrap, and no start + count sum is formed that a huge count could overflow. With 16
    // registers, start 14 takes a count of 2 but not 3, and start 16 takes a count of 0 only. Null
    // data fails even for a count of 0.
    return data && start <= registers && count <= registers - start;
}

}  // namespace

UINT PixelShaderFloatRegisters(DWORD pixelShaderVersion) {
    // D3DPS_VERSION packs the major number above the minor one, so later versions compare greater.
    return pixelShaderVersion >= D3DPS_VERSION(3, 0) ? 224 : 32;
}

HRESULT CDevice::SetVertexShaderConstantI(UINT start, const int32_t* data, UINT vector4iCount) {
    if (!InRange(data, start, vector4iCount, kIntegerRegisters)) {
        return Logged(Call::SetVertexShaderConstantI, D3DERR_INVALIDCALL, start, vector4iCount);
    }
    // Start and count are in registers of four values: start 2 with count 3 copies 12 values to
    // offsets 8 to 19. copy_n checks nothing, so the range test has to come first.
    std::copy_n(data, vector4iCount * 4, m_state.vertexShaderConstantsI.begin() + start * 4);
    return Logged(Call::SetVertexShaderConstantI, D3D_OK, start, vector4iCount);
}

HRESULT CDevice::SetVertexShaderConstantB(UINT start, const BOOL* data, UINT boolCount) {
    if (!InRange(data, start, boolCount, kBooleanRegisters)) {
        return Logged(Call::SetVertexShaderConstantB, D3DERR_INVALIDCALL, start, boolCount);
    }
    // One value fills one register, so nothing is multiplied by 4 here.
    std::copy_n(data, boolCount, m_state.vertexShaderConstantsB.begin() + start);
    return Logged(Call::SetVertexShaderConstantB, D3D_OK, start, boolCount);
}

HRESULT CDevice::SetPixelShaderConstantF(UINT start, const float* data, UINT vector4fCount) {
    // The limit follows the device's own caps: start 32 with count 1 passes at shader version 3.0
    // and fails below it.
    if (!InRange(data, start, vector4fCount, PixelShaderFloatRegisters(m_caps.PixelShaderVersion))) {
        return Logged(Call::SetPixelShaderConstantF, D3DERR_INVALIDCALL, start, vector4fCount);
    }
    std::copy_n(data, vector4fCount * 4, m_state.pixelShaderConstants.begin() + start * 4);
    return Logged(Call::SetPixelShaderConstantF, D3D_OK, start, vector4fCount);
}

HRESULT CDevice::SetPixelShaderConstantI(UINT start, const int32_t* data, UINT vector4iCount) {
    if (!InRange(data, start, vector4iCount, kIntegerRegisters)) {
        return Logged(Call::SetPixelShaderConstantI, D3DERR_INVALIDCALL, start, vector4iCount);
    }
    std::copy_n(data, vector4iCount * 4, m_state.pixelShaderConstantsI.begin() + start * 4);
    return Logged(Call::SetPixelShaderConstantI, D3D_OK, start, vector4iCount);
}

HRESULT CDevice::SetPixelShaderConstantB(UINT start, const BOOL* data, UINT boolCount) {
    if (!InRange(data, start, boolCount, kBooleanRegisters)) {
        return Logged(Call::SetPixelShaderConstantB, D3DERR_INVALIDCALL, start, boolCount);
    }
    std::copy_n(data, boolCount, m_state.pixelShaderConstantsB.begin() + start);
    return Logged(Call::SetPixelShaderConstantB, D3D_OK, start, boolCount);
}

}  // namespace D3D9
