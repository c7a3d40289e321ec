#pragma once

#include "platform/d3d9/Types.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/glcorearb.h>

namespace D3D9 {

// Device values in OpenGL's terms; unknown values take the device default.
GLenum GlCompare(DWORD function);
GLenum GlBlend(DWORD blend);
GLenum GlStencilOp(DWORD operation);
GLenum GlAddress(DWORD address);
GLenum GlPrimitive(D3DPRIMITIVETYPE type);
GLenum GlMinFilter(DWORD minFilter, DWORD mipFilter, bool mipmapped);
GLenum GlMagFilter(DWORD magFilter);

// How a texture format is uploaded: internal format, pixel format and type,
// bytes per pixel, and whether alpha reads as 1 and luminance fills red,
// green and blue.
struct GlTextureFormat {
    GLenum internal = 0;
    GLenum format = 0;
    GLenum type = 0;
    uint32_t bytes = 0;
    bool opaque = false;
    bool luminance = false;
};

// False for a format the renderer does not upload.
bool GlFormatOf(D3DFORMAT format, GlTextureFormat& out);

}  // namespace D3D9
