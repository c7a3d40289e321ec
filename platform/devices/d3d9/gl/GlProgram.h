#pragma once

#include "platform/devices/d3d9/gl/GlMapping.h"

#include <string>

namespace D3D9 {

// A linked program of two GLSL sources; 0 (with the compiler's message on
// stderr) when either does not compile or they do not link.
GLuint GlLinkProgram(const std::string& vertexSource, const std::string& fragmentSource);

// How a declaration type feeds an attribute: components (or GL_BGRA), type, normalised.
void GlAttributeFormat(uint8_t type, GLint& size, GLenum& glType, GLboolean& normalised);

}  // namespace D3D9
