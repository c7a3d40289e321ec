#pragma once

#include "platform/devices/d3d9/recording/DeviceObject.h"

#include <vector>

namespace D3D9 {

// A shader's token stream, kept as given (end token included).
template <class Interface>
class CShader final : public CDeviceObject<Interface> {
public:
    CShader(CDevice& device, std::vector<DWORD> tokens)
        : CDeviceObject<Interface>(device, D3DPOOL_MANAGED), m_tokens(std::move(tokens)) {}
    const std::vector<DWORD>& Tokens() const { return m_tokens; }

private:
    ~CShader() override = default;

    std::vector<DWORD> m_tokens;
};

}  // namespace D3D9
