#include "platform/d3d9/OpenGlRenderer.h"

namespace D3D9 {

std::unique_ptr<IRenderer> CreateOpenGlRenderer(D3DFORMAT) { return nullptr; }

std::vector<D3DFORMAT> OpenGlTextureFormats() {
    return {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5,
            D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_L8};
}

}  // namespace D3D9
