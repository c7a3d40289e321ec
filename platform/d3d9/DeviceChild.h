#pragma once

#include "platform/d3d9/DeviceObject.h"

#include <vector>

namespace D3D9 {

class CVertexDeclaration final : public CDeviceObject<IDirect3DVertexDeclaration9> {
public:
    // elements: the list without its end marker.
    CVertexDeclaration(CDevice& device, std::vector<D3DVERTEXELEMENT9> elements);
    HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) override;
    const std::vector<D3DVERTEXELEMENT9>& Elements() const { return m_elements; }

private:
    ~CVertexDeclaration() override = default;

    std::vector<D3DVERTEXELEMENT9> m_elements;
};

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
