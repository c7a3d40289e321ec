#pragma once

#include "render/ext/GammaRamp.h"

#include <cstdint>

namespace QNRw {

// Textures whose contents the display rewrites every frame. They live in
// device memory: lost with the device, made again when it is reset. Release
// destroys the manager. Until it arrives it holds nothing.
class IDynTexMgr {
public:
    virtual void OnDeviceLost() = 0;
    virtual void OnDeviceReset() = 0;
    virtual void Release() = 0;

protected:
    virtual ~IDynTexMgr() = default;
};

// A 16-bit index buffer the display fills anew for each draw, with room for
// a fixed number of indices. Lost with the device and made again when it is
// reset; Release destroys it. Until it arrives it holds nothing.
class IDynamicIB16 {
public:
    virtual void OnDeviceLost() = 0;
    virtual void OnDeviceReset() = 0;
    virtual void Release() = 0;

protected:
    virtual ~IDynamicIB16() = default;
};

// Null when out of memory.
IDynTexMgr* CreateDynTexMgr();
IDynamicIB16* CreateDynamicIB16(uint32_t indices);

}  // namespace QNRw
