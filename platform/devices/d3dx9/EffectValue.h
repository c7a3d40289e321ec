#pragma once

#include "platform/devices/d3d9/D3D9.h"
#include "platform/devices/d3dx9/EffectProgram.h"

#include <cstdint>
#include <string>
#include <vector>

namespace D3DX9 {

// The value of one parameter or annotation. A parameter marked `shared` has
// one value for all the effects of a pool. `version` grows with every change,
// so that an effect can tell which of its assignments to send again.
struct ParameterValue {
    explicit ParameterValue(const EffectParameter& parameter)
        : shape(parameter.shape), bits(parameter.initial), text(parameter.text) {}
    ~ParameterValue() {
        if (texture)
            texture->Release();
    }
    ParameterValue(const ParameterValue&) = delete;
    ParameterValue& operator=(const ParameterValue&) = delete;

    ValueShape shape;
    std::vector<uint32_t> bits;  // numbers as 4-byte components (see EffectParameter)
    std::string text;
    D3D9::IDirect3DBaseTexture9* texture = nullptr;
    uint64_t version = 1;
};

}  // namespace D3DX9
