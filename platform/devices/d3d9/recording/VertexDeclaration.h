#pragma once

#include "platform/devices/d3d9/recording/DeviceObject.h"

#include <vector>

namespace D3D9 {

// A vertex declaration: the element list it was made from.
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

}  // namespace D3D9
