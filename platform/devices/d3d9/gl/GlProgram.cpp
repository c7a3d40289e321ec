/*
 * Builds GLSL programs from source text and describes vertex elements to OpenGL. Linking compiles
 * both stages, joins them only when both succeeded and then drops the shader objects, so the
 * caller owns just the program name. Building needs a context current on the thread; the attribute
 * lookup only fills in its results.
 */
#include "platform/devices/d3d9/gl/GlProgram.h"

#include <cstdio>

namespace D3D9 {

namespace {

GLuint Compile(GLenum type, const std::string& source) {
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
        // The message is cut to 1023 characters and its terminator.
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
        std::fprintf(stderr, "OpenGL shader: %s\n", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

GLuint GlLinkProgram(const std::string& vertexSource, const std::string& fragmentSource) {
    GLuint vertex = Compile(GL_VERTEX_SHADER, vertexSource);
    GLuint fragment = Compile(GL_FRAGMENT_SHADER, fragmentSource);
    GLuint program = 0;
    if (vertex && fragment) {
        program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glLinkProgram(program);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (!linked) {
            glDeleteProgram(program);
            program = 0;
        }
    }
    // A program keeps its attached shaders alive until it is deleted, so they can be released
    // here; deleting name 0, left by a failed compile, does nothing.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    return program;
}

void GlAttributeFormat(uint8_t type, GLint& size, GLenum& glType, GLboolean& normalised) {
    normalised = GL_FALSE;
    switch (type) {
    case D3DDECLTYPE_FLOAT1: size = 1, glType = GL_FLOAT; break;
    case D3DDECLTYPE_FLOAT2: size = 2, glType = GL_FLOAT; break;
    case D3DDECLTYPE_FLOAT3: size = 3, glType = GL_FLOAT; break;
    // Memory holds blue, green, red, alpha; GL_BGRA in place of a count puts red first, and OpenGL
    // accepts it only with normalised set. 0xFF804020 arrives as about 0.5, 0.25, 0.13, 1.
    case D3DDECLTYPE_D3DCOLOR: size = GL_BGRA, glType = GL_UNSIGNED_BYTE, normalised = GL_TRUE; break;
    case D3DDECLTYPE_UBYTE4: size = 4, glType = GL_UNSIGNED_BYTE; break;
    case D3DDECLTYPE_SHORT2: size = 2, glType = GL_SHORT; break;
    case D3DDECLTYPE_SHORT4: size = 4, glType = GL_SHORT; break;
    case D3DDECLTYPE_UBYTE4N: size = 4, glType = GL_UNSIGNED_BYTE, normalised = GL_TRUE; break;
    case D3DDECLTYPE_SHORT2N: size = 2, glType = GL_SHORT, normalised = GL_TRUE; break;
    case D3DDECLTYPE_SHORT4N: size = 4, glType = GL_SHORT, normalised = GL_TRUE; break;
    case D3DDECLTYPE_USHORT2N: size = 2, glType = GL_UNSIGNED_SHORT, normalised = GL_TRUE; break;
    case D3DDECLTYPE_USHORT4N: size = 4, glType = GL_UNSIGNED_SHORT, normalised = GL_TRUE; break;
    // OpenGL takes the packed 10:10:10:2 types only with four components, though the declaration
    // has three. Not normalised, a field arrives as 0 to 1023.
    case D3DDECLTYPE_UDEC3: size = 4, glType = GL_UNSIGNED_INT_2_10_10_10_REV; break;
    case D3DDECLTYPE_DEC3N: size = 4, glType = GL_INT_2_10_10_10_REV, normalised = GL_TRUE; break;
    case D3DDECLTYPE_FLOAT16_2: size = 2, glType = GL_HALF_FLOAT; break;
    case D3DDECLTYPE_FLOAT16_4: size = 4, glType = GL_HALF_FLOAT; break;
    default: size = 4, glType = GL_FLOAT; break;
    }
}

}  // namespace D3D9
