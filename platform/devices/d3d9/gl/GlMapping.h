#pragma once

#include "platform/devices/d3d9/Types.h"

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
    // Block-compressed: `bytes` is the bytes of a 4 x 4 block.
    bool compressed = false;
};

// False for a format the renderer does not upload.
bool GlFormatOf(D3DFORMAT format, GlTextureFormat& out);

// Internal format of a render-target or depth-stencil format; 0 for one the renderer cannot draw into.
GLenum GlTargetFormat(D3DFORMAT format);
// Whether a depth format has stencil bits.
bool GlHasStencil(D3DFORMAT format);

}  // namespace D3D9
