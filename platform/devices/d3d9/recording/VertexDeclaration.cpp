/*
 * Keeps a vertex element list without its end marker and adds the marker when the list is read
 * back.
 */
#include "platform/devices/d3d9/recording/VertexDeclaration.h"

#include <cstring>

namespace D3D9 {

CVertexDeclaration::CVertexDeclaration(CDevice& device, std::vector<D3DVERTEXELEMENT9> elements)
    : CDeviceObject(device, D3DPOOL_MANAGED), m_elements(std::move(elements)) {}

HRESULT CVertexDeclaration::GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) {
    if (!count) {
        return D3DERR_INVALIDCALL;
    }
    *count = static_cast<UINT>(m_elements.size() + 1);
    // A null array asks for the count alone, end marker included: 3 elements report 4.
    if (elements) {
        if (!m_elements.empty()) {
            std::memcpy(elements, m_elements.data(), m_elements.size() * sizeof(D3DVERTEXELEMENT9));
        }
        elements[m_elements.size()] = D3DDECL_END();
    }
    return D3D_OK;
}

}  // namespace D3D9
