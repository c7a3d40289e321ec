// The device's reader of pixel-shader token streams, and the OpenGL back
// end's translation of what it accepts.
#include "platform/devices/d3d9/shader/PixelShaderGlsl.h"
#include "platform/devices/d3d9/shader/PixelShaderTokens.h"

#include "support/FuzzSupport.h"

#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<D3D9::DWORD> tokens(size / sizeof(D3D9::DWORD));
    if (!tokens.empty()) {
        std::memcpy(tokens.data(), data, tokens.size() * sizeof(D3D9::DWORD));
    }
    D3D9::PixelShaderCode code;
    std::string error;
    if (!D3D9::DecodePixelShader(tokens.data(), tokens.size(), code, error)) {
        if (error.empty()) {
            QnFuzz::Violated("a refused stream names no reason");
        }
        return 0;
    }
    // What the reader accepts stays inside the bounds the translation relies on.
    if (code.stageCount > 8 || code.instructions.size() > 16 + 2 * 64) {
        QnFuzz::Violated("an accepted stream exceeds the bounds");
    }
    D3D9::FixedFunctionKey key;
    key.stageCount = uint8_t(code.stageCount);
    for (uint32_t stage = 0; stage < code.stageCount; ++stage) {
        key.stages[stage].texture = stage % 3;
    }
    D3D9::PixelShaderGlsl(code, key);
    return 0;
}
