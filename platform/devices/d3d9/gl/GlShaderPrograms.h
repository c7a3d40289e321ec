#pragma once

#include "platform/devices/d3d9/gl/GlMapping.h"
#include "platform/devices/d3d9/shader/PixelShaderTokens.h"
#include "platform/devices/d3d9/shader/ShaderTokens.h"

#include <map>
#include <string>
#include <tuple>
#include <utility>

namespace D3D9 {

struct GlShaderProgram {
    GLuint name = 0;
    GLint constants = -1, pixel = -1, fog = -1, fogColour = -1, textureFactor = -1, alphaRef = -1;
    GLint pixelConstants = -1;
};

// The OpenGL renderer's programs for the device's shaders: the decoded code
// of each vertex- and pixel-shader object, and one program per vertex
// shader, pixel shader (0 for the fixed-function stages) and pixel-stage key
// (the key's bytes). A program that failed stays with name 0.
struct GlShaderPrograms {
    std::map<uint32_t, VertexShaderCode> code;
    std::map<uint32_t, PixelShaderCode> pixelCode;
    std::map<std::tuple<uint32_t, uint32_t, std::string>, GlShaderProgram> programs;

    bool Knows(uint32_t objectId) const { return code.count(objectId) || pixelCode.count(objectId); }
    // Drops what belongs to a shader object (nothing for other objects).
    void Forget(uint32_t shaderId);
    void DeleteAll();
};

}  // namespace D3D9
