// The device's reader of vertex-shader token streams, and the OpenGL back
// end's translation of what it accepts.
#include "platform/devices/d3d9/shader/ShaderGlsl.h"
#include "platform/devices/d3d9/shader/ShaderTokens.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<D3D9::DWORD> tokens(size / sizeof(D3D9::DWORD));
    if (!tokens.empty()) {
        std::memcpy(tokens.data(), data, tokens.size() * sizeof(D3D9::DWORD));
    }
    D3D9::VertexShaderCode code;
    if (D3D9::DecodeVertexShader(tokens.data(), tokens.size(), code)) {
        D3D9::FixedFunctionKey key;
        key.stageCount = 2;
        key.stages[1].texCoordSet = 1;
        D3D9::VertexShaderGlsl(code, key);
    }
    return 0;
}
