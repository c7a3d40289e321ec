/*
 * Translates Direct3D 9 state values and formats into OpenGL enums by plain lookup: nothing here
 * calls OpenGL or keeps state, so no context has to be current. The state functions fall back to a
 * usable enum for a value they do not list, while the two format lookups answer false or 0, which
 * callers must check. Upload and target formats come from separate tables, and a format may be in
 * one and not the other.
 */
#include "platform/devices/d3d9/gl/GlMapping.h"

namespace D3D9 {

GLenum GlCompare(DWORD function) {
    switch (function) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

GLenum GlBlend(DWORD blend) {
    switch (blend) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    default: return GL_ONE;
    }
}

GLenum GlStencilOp(DWORD operation) {
    // Indexed by the device value itself, which starts at D3DSTENCILOP_KEEP = 1, so slot 0 is
    // filler and the order must stay. GL_INCR and GL_DECR saturate; the wrapping pair comes last,
    // so 7 gives GL_INCR_WRAP. Values from 9 up keep the stencil.
    static constexpr GLenum kOps[] = {GL_KEEP, GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR,
                                      GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return operation < sizeof(kOps) / sizeof(kOps[0]) ? kOps[operation] : GL_KEEP;
}

GLenum GlAddress(DWORD address) {
    switch (address) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case 5: return GL_MIRROR_CLAMP_TO_EDGE;  // mirror once
    default: return GL_REPEAT;
    }
}

GLenum GlPrimitive(D3DPRIMITIVETYPE type) {
    switch (type) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

// The mip filter counts only when the texture is mipmapped. Anisotropic sorts above linear and is
// treated as linear: with a point mip filter it gives GL_LINEAR_MIPMAP_NEAREST.
GLenum GlMinFilter(DWORD minFilter, DWORD mipFilter, bool mipmapped) {
    const bool linear = minFilter >= D3DTEXF_LINEAR;
    if (!mipmapped || mipFilter == D3DTEXF_NONE) {
        return linear ? GL_LINEAR : GL_NEAREST;
    }
    if (mipFilter == D3DTEXF_POINT) {
        return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    }
    return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
}

GLenum GlMagFilter(DWORD magFilter) { return magFilter >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST; }

bool GlFormatOf(D3DFORMAT format, GlTextureFormat& out) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        // The packed type reads each pixel as one 32-bit word, 0xAARRGGBB. The X format shares
        // this storage, so its flag tells the uploader to make the unused byte read as alpha 1.
        out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4, format == D3DFMT_X8R8G8B8, false};
        return true;
    case D3DFMT_R5G6B5: out = {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2, false, false}; return true;
    case D3DFMT_A1R5G5B5:
    case D3DFMT_X1R5G5B5:
        out = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2, format == D3DFMT_X1R5G5B5, false};
        return true;
    case D3DFMT_A4R4G4B4: out = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2, false, false}; return true;
    case D3DFMT_L8: out = {GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, true, true}; return true;
    // Signed du, dv in red and green.
    case D3DFMT_V8U8: out = {GL_RG8_SNORM, GL_RG, GL_BYTE, 2, true, false}; return true;
    // Blocks have no pixel format or type, so both stay 0; a block takes 8 bytes in DXT1 and 16 in
    // the others.
    case D3DFMT_DXT1: out = {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, 8, false, false, true}; return true;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3: out = {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, 16, false, false, true}; return true;
    case D3DFMT_DXT4:
    case D3DFMT_DXT5: out = {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, 16, false, false, true}; return true;
    default: return false;
    }
}

GLenum GlTargetFormat(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A8R8G8B8: return GL_RGBA8;
    // No alpha is stored, so blending with destination alpha sees 1.
    case D3DFMT_X8R8G8B8: return GL_RGB8;
    case D3DFMT_R5G6B5: return GL_RGB565;
    case D3DFMT_D24S8: return GL_DEPTH24_STENCIL8;
    case D3DFMT_D24X8: return GL_DEPTH_COMPONENT24;
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE: return GL_DEPTH_COMPONENT16;
    case D3DFMT_D32: return GL_DEPTH_COMPONENT32;
    default: return 0;
    }
}

bool GlHasStencil(D3DFORMAT format) { return format == D3DFMT_D24S8; }

}  // namespace D3D9
