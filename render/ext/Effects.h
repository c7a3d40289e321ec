#pragma once

#include "platform/d3d9/D3D9.h"

#include <memory>

namespace QNRw {

// The effect manager: loads the game's effects and keeps their shared
// parameters. It releases its device resources when the device is lost and
// makes them again when it is reset. Until the effect system arrives it holds
// nothing.
class IEffects {
public:
    virtual ~IEffects() = default;
    // Binds the manager to the device; false when it cannot work with it.
    virtual bool Init(D3D9::IDirect3DDevice9* device) = 0;
    virtual void OnDeviceLost() = 0;
    virtual void OnDeviceReset() = 0;
};

// Constructs the manager and runs Init with the device.
std::unique_ptr<IEffects> CreateEffects(D3D9::IDirect3DDevice9* device);

}  // namespace QNRw
