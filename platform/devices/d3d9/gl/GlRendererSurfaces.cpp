/*
 * Keeps OpenGL images in step with the device's surfaces and copies pixels between them. Copies
 * and fills first make the context current, then resolve a surface to an attachment, which creates
 * its image on first use, and hang that on a scratch framebuffer for the one operation. Images are
 * found by object number and live until that object is forgotten or managed textures are evicted.
 * Ordinary textures are uploaded again when their generation changes, while targets hold their
 * pixels in OpenGL alone. Work that disturbs cached draw state must invalidate it, or later draws
 * would skip state they need.
 */
#include "platform/devices/d3d9/gl/GlRenderer.h"

#include "platform/devices/d3d9/gl/DxtDecoder.h"
#include "platform/devices/d3d9/recording/Surface.h"
#include "platform/devices/d3d9/recording/SwapChain.h"
#include "platform/devices/d3d9/recording/Texture.h"

#include <algorithm>
#include <cstring>
#include <vector>

// The OpenGL renderer's textures, targets and copies between surfaces.
namespace D3D9 {

void COpenGlRenderer::DropTargets() {
    // Names that are 0 are ignored by the delete, so this also works before all three exist. The
    // remembered draw attachments are cleared with them, since they may name a renderbuffer that
    // is now gone and whose number OpenGL may hand out again.
    const GLuint renderbuffers[3] = {m_backRenderbuffer, m_frontRenderbuffer, m_depthRenderbuffer};
    glDeleteRenderbuffers(3, renderbuffers);
    m_backRenderbuffer = m_frontRenderbuffer = m_depthRenderbuffer = 0;
    m_drawColour = m_drawDepth = Attachment{};
}

GLuint COpenGlRenderer::MakeRenderbuffer(D3DFORMAT format, uint32_t width, uint32_t height) {
    const GLenum internal = GlTargetFormat(format);
    if (!internal) {
        return 0;
    }
    GLuint name = 0;
    glCreateRenderbuffers(1, &name);
    glNamedRenderbufferStorage(name, internal, GLsizei(width), GLsizei(height));
    return name;
}

bool COpenGlRenderer::Holds(const CSurface& surface) const {
    const D3DSURFACE_DESC& desc = surface.Desc();
    // Besides the two surfaces given at the start, only targets in the default pool live in
    // OpenGL; pixels of any other surface are taken from its own memory.
    return &surface == m_backBuffer || &surface == m_autoDepth ||
           ((desc.Usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) && desc.Pool == D3DPOOL_DEFAULT);
}

// Finds or creates the image of a texture and brings it up to date. The answer points into
// m_images, so it holds only until that entry is erased. Null means the object is neither a flat
// nor a cube texture, in which case levels and cube are left untouched, or that its format has no
// OpenGL counterpart.
GlImage* COpenGlRenderer::TextureImage(const IDirect3DBaseTexture9* texture, const CTextureLevels*& levels,
                                       bool& cube) {
    uint32_t id = 0;
    D3DPOOL pool = D3DPOOL_DEFAULT;
    if (const auto* flat = dynamic_cast<const CTexture*>(texture)) {
        levels = &flat->Levels();
        id = flat->ObjectId();
        pool = flat->Pool();
        cube = false;
    } else if (const auto* cubeTexture = dynamic_cast<const CCubeTexture*>(texture)) {
        levels = &cubeTexture->Levels();
        id = cubeTexture->ObjectId();
        pool = levels->Level(0, 0)->Desc().Pool;
        cube = true;
    } else {
        return nullptr;
    }
    const CSurface* top = levels->Level(0, 0);
    const D3DSURFACE_DESC& desc = top->Desc();
    const bool target = (desc.Usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0;
    // The lookup adds an empty entry for a new number, which is why the failure path below erases
    // it again: a nameless entry must not stay behind.
    GlImage& image = m_images[id];
    if (!image.name) {
        GlTextureFormat format;
        GLenum internal = 0;
        if (target) {
            internal = GlTargetFormat(desc.Format);
        } else if (GlFormatOf(desc.Format, format)) {
            // Without the compressed formats, blocks are decoded on upload.
            internal = format.compressed && !m_s3tc ? GL_RGBA8 : format.internal;
        }
        if (!internal) {
            m_images.erase(id);
            return nullptr;
        }
        image.target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
        image.managed = pool == D3DPOOL_MANAGED;
        glCreateTextures(image.target, 1, &image.name);
        // This storage is immutable: its size, format and level count are fixed for the life of
        // the name, and only the contents can be replaced later.
        glTextureStorage2D(image.name, GLsizei(levels->LevelCount()), internal, GLsizei(desc.Width),
                           GLsizei(desc.Height));
        // The format description is filled in only for textures that are not targets, so its flags
        // are consulted only for those. With the luminance swizzle an L8 texel of 0x80 reads as
        // about 0.5, 0.5, 0.5, 1.
        if (!target && format.luminance) {
            const GLint swizzle[] = {GL_RED, GL_RED, GL_RED, GL_ONE};
            glTextureParameteriv(image.name, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
        } else if (!target && format.opaque) {
            glTextureParameteri(image.name, GL_TEXTURE_SWIZZLE_A, GL_ONE);
        }
        for (UINT face = 0; face < (cube ? 6u : 1u); ++face) {
            for (UINT level = 0; level < levels->LevelCount(); ++level) {
                // Counts the device's own memory, not OpenGL's: a 64 x 64 DXT1 level counts as
                // 2048 bytes even when it is stored decoded in 16384.
                image.bytes += SurfaceBytes(*levels->Level(face, level));
            }
        }
        if (target) {
            // Targets start cleared, so that every run reads the same pixels.
            const bool depth = internal == GL_DEPTH24_STENCIL8 || internal == GL_DEPTH_COMPONENT16 ||
                               internal == GL_DEPTH_COMPONENT24 || internal == GL_DEPTH_COMPONENT32;
            // The clear format must suit the kind of image, as OpenGL refuses a colour clear of a
            // depth texture and the reverse; the packed depth-stencil format also needs its own
            // type.
            const GLenum clearFormat = internal == GL_DEPTH24_STENCIL8 ? GL_DEPTH_STENCIL
                                       : depth                         ? GL_DEPTH_COMPONENT
                                                                       : GL_RGBA;
            const GLenum clearType = internal == GL_DEPTH24_STENCIL8 ? GL_UNSIGNED_INT_24_8 : GL_UNSIGNED_BYTE;
            for (UINT level = 0; level < levels->LevelCount(); ++level) {
                // Null data means zeros, so colour starts as transparent black and depth at 0. One
                // call clears all six faces of a cube level.
                glClearTexImage(image.name, GLint(level), clearFormat, clearType, nullptr);
            }
            image.generation = 0;
        }
    }
    // A new image starts with generation ~0, which makes its first use upload. Targets are left
    // out because an upload from surface memory would overwrite what was drawn into them.
    if (!target && image.generation != levels->Generation()) {
        Upload(*levels, cube, image);
    }
    return &image;
}

// Sends every level of every face again, whichever of them changed, then records the generation so
// that the next use can skip it. The image must already have storage matching the format and the
// m_s3tc choice made at creation.
void COpenGlRenderer::Upload(const CTextureLevels& levels, bool cube, GlImage& image) {
    GlTextureFormat format;
    GlFormatOf(levels.Level(0, 0)->Desc().Format, format);
    std::vector<uint8_t> decoded;
    for (UINT face = 0; face < (cube ? 6u : 1u); ++face) {
        for (UINT level = 0; level < levels.LevelCount(); ++level) {
            const CSurface* surface = levels.Level(face, level);
            const GLsizei width = GLsizei(surface->Desc().Width), height = GLsizei(surface->Desc().Height);
            const GLint z = GLint(face);
            if (format.compressed && m_s3tc) {
                const auto bytes = GLsizei(SurfaceBytes(*surface));
                if (cube) {
                    // A cube is addressed here as a stack of six layers, so the face number serves
                    // as the z offset.
                    glCompressedTextureSubImage3D(image.name, GLint(level), 0, 0, z, width, height, 1, format.internal,
                                                  bytes, surface->Bits());
                } else {
                    glCompressedTextureSubImage2D(image.name, GLint(level), 0, 0, width, height, format.internal,
                                                  bytes, surface->Bits());
                }
                continue;
            }
            const void* pixels = surface->Bits();
            GLenum pixelFormat = format.format, type = format.type;
            // OpenGL counts the row length in pixels, not bytes: a pitch of 512 at 2 bytes per
            // pixel gives 256. The lower bound of 1 avoids a division by zero.
            GLint rowLength = GLint(surface->Pitch() / std::max(1u, format.bytes));
            if (format.compressed) {
                decoded.resize(size_t(width) * height * 4);
                DecodeDxtLevel(surface->Desc().Format, surface->Bits(), surface->Pitch(), uint32_t(width),
                               uint32_t(height), decoded.data());
                pixels = decoded.data();
                pixelFormat = GL_BGRA;
                type = GL_UNSIGNED_INT_8_8_8_8_REV;
                // Decoded rows are tightly packed, and 0 means the row length equals the width;
                // the block pitch computed above would not fit them.
                rowLength = 0;
            }
            glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
            if (cube) {
                glTextureSubImage3D(image.name, GLint(level), 0, 0, z, width, height, 1, pixelFormat, type, pixels);
            } else {
                glTextureSubImage2D(image.name, GLint(level), 0, 0, width, height, pixelFormat, type, pixels);
            }
        }
    }
    // The row length is context state, so a value left behind would skew the next upload that does
    // not set its own.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    image.generation = levels.Generation();
}

// Turns a surface into something a framebuffer can attach, creating its image if needed. The tests
// run from the start surfaces through texture levels to standalone surfaces and swap chains. On
// false, out has been overwritten but has name 0.
bool COpenGlRenderer::Resolve(const CSurface& surface, Attachment& out) {
    const D3DSURFACE_DESC& desc = surface.Desc();
    out = Attachment{0, true, 0, -1, desc.Format, desc.Width, desc.Height};
    if (&surface == m_backBuffer) {
        out.name = m_backRenderbuffer;
        return true;
    }
    if (&surface == m_autoDepth) {
        out.name = m_depthRenderbuffer;
        return true;
    }
    if (!Holds(surface)) {
        return false;
    }
    IUnknown* container = surface.Container();
    auto* texture = dynamic_cast<IDirect3DBaseTexture9*>(container);
    if (texture) {
        const CTextureLevels* levels = nullptr;
        bool cube = false;
        const GlImage* image = TextureImage(texture, levels, cube);
        if (!image) {
            return false;
        }
        for (UINT face = 0; face < (cube ? 6u : 1u); ++face) {
            for (UINT level = 0; level < levels->LevelCount(); ++level) {
                // The level is found by the identity of the surface object; only cubes get a
                // layer, and -1 marks a flat texture.
                if (levels->Level(face, level) == &surface) {
                    out.name = image->name;
                    out.renderbuffer = false;
                    out.level = GLint(level);
                    out.layer = cube ? GLint(face) : -1;
                    return true;
                }
            }
        }
        return false;
    }
    // Depth-stencil surfaces of their own and the back buffers of further swap chains.
    const auto* chain = dynamic_cast<const CSwapChain*>(container);
    // A swap chain's surface is filed under the chain's number, so forgetting the chain is what
    // frees the renderbuffer.
    const uint32_t id = chain ? chain->ObjectId() : surface.ObjectId();
    if (container && !chain) {
        return false;
    }
    GlImage& image = m_images[id];
    if (!image.name) {
        image.name = MakeRenderbuffer(desc.Format, desc.Width, desc.Height);
        image.target = GL_RENDERBUFFER;
        image.bytes = SurfaceBytes(surface);
        if (!image.name) {
            m_images.erase(id);
            return false;
        }
    }
    out.name = image.name;
    return true;
}

void COpenGlRenderer::Attach(GLuint framebuffer, GLenum point, const Attachment& attachment) {
    // An attachment without a name takes the renderbuffer path too, because attaching renderbuffer
    // 0 empties the point whatever kind of image was there.
    if (attachment.renderbuffer || !attachment.name) {
        glNamedFramebufferRenderbuffer(framebuffer, point, GL_RENDERBUFFER, attachment.name);
    } else if (attachment.layer >= 0) {
        // A cube face needs the layer call: the plain one below would attach all six faces as a
        // layered target.
        glNamedFramebufferTextureLayer(framebuffer, point, attachment.name, attachment.level, attachment.layer);
    } else {
        glNamedFramebufferTexture(framebuffer, point, attachment.name, attachment.level);
    }
}

bool COpenGlRenderer::Blit(const Attachment& from, const RECT& fromRect, const Attachment& to, const RECT& toRect,
                           GLenum filter) {
    Attach(m_readFramebuffer, GL_COLOR_ATTACHMENT0, from);
    Attach(m_writeFramebuffer, GL_COLOR_ATTACHMENT0, to);
    // The scissor box would clip the copy. The test goes straight back on afterwards, since Fill
    // relies on it being enabled, and so the cached draw state needs no invalidating.
    glDisable(GL_SCISSOR_TEST);
    glBlitNamedFramebuffer(m_readFramebuffer, m_writeFramebuffer, fromRect.left, fromRect.top, fromRect.right,
                           fromRect.bottom, toRect.left, toRect.top, toRect.right, toRect.bottom, GL_COLOR_BUFFER_BIT,
                           filter);
    glEnable(GL_SCISSOR_TEST);
    // Deleting an image does not detach it from a framebuffer that is not bound, so the scratch
    // framebuffers are emptied before a caller deletes its temporary texture.
    Attach(m_readFramebuffer, GL_COLOR_ATTACHMENT0, Attachment{});
    Attach(m_writeFramebuffer, GL_COLOR_ATTACHMENT0, Attachment{});
    return glGetError() == GL_NO_ERROR;
}

bool COpenGlRenderer::ReadSurface(const CSurface& source, CSurface& dest) {
    const D3DFORMAT format = dest.Desc().Format;
    GlTextureFormat layout;
    Attachment from;
    // Reads whole surfaces only, so the sizes must be equal, and only into the three colour
    // formats listed; the pixels are converted to the destination's format by the read.
    if (!m_context->MakeCurrent() || !Resolve(source, from) || GlHasStencil(format) ||
        dest.Desc().Width != from.width || dest.Desc().Height != from.height ||
        (format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8 && format != D3DFMT_R5G6B5) ||
        !GlFormatOf(format, layout)) {
        return false;
    }
    Attach(m_readFramebuffer, GL_COLOR_ATTACHMENT0, from);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFramebuffer);
    // The pack row length is in pixels as well: a pitch of 2560 at 4 bytes gives 640, and any
    // padding at the row ends is left alone.
    glPixelStorei(GL_PACK_ROW_LENGTH, GLint(dest.Pitch() / layout.bytes));
    glReadPixels(0, 0, GLsizei(from.width), GLsizei(from.height), layout.format, layout.type, dest.Bits());
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    Attach(m_readFramebuffer, GL_COLOR_ATTACHMENT0, Attachment{});
    return glGetError() == GL_NO_ERROR;
}

// Copies a rectangle of a surface's memory into a new one-level texture that the caller must
// delete. A format has to be in both the target and the upload table, which leaves A8R8G8B8,
// X8R8G8B8 and R5G6B5; for others the answer is 0.
GLuint COpenGlRenderer::UploadRect(const CSurface& source, const RECT& from) {
    GlTextureFormat format;
    const GLenum internal = GlTargetFormat(source.Desc().Format);
    if (!internal || !GlFormatOf(source.Desc().Format, format) || format.compressed) {
        return 0;
    }
    GLuint name = 0;
    const GLsizei width = from.right - from.left, height = from.bottom - from.top;
    glCreateTextures(GL_TEXTURE_2D, 1, &name);
    glTextureStorage2D(name, 1, internal, width, height);
    // Rows are stepped by the full pitch of the surface while the pointer starts at the
    // rectangle's corner, so a part can be read in place.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(source.Pitch() / format.bytes));
    glTextureSubImage2D(name, 0, 0, 0, width, height, format.format, format.type,
                        const_cast<CSurface&>(source).At(uint32_t(from.left), uint32_t(from.top)));
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    return name;
}

bool COpenGlRenderer::WriteSurface(const CSurface& source, const RECT& from, const CSurface& dest, const POINT& to) {
    Attachment target;
    if (!m_context->MakeCurrent() || !Resolve(dest, target) || !GlTargetFormat(target.format)) {
        return false;
    }
    // From the source's memory, even when the source is the held surface itself (after a lock).
    const GLuint temporary = UploadRect(source, from);
    if (!temporary) {
        return false;
    }
    const RECT size{0, 0, from.right - from.left, from.bottom - from.top};
    const Attachment origin{temporary, false, 0, -1, source.Desc().Format, uint32_t(size.right),
                            uint32_t(size.bottom)};
    // Source and target are the same size, so nearest filtering copies pixels exactly. A source of
    // 16 to 48 across sent to x = 100 covers 100 to 132.
    const bool copied = Blit(origin, size, target, RECT{to.x, to.y, to.x + size.right, to.y + size.bottom},
                             GL_NEAREST);
    glDeleteTextures(1, &temporary);
    return copied;
}

bool COpenGlRenderer::Stretch(const CSurface& source, const RECT& from, const CSurface& dest, const RECT& to,
                              D3DTEXTUREFILTERTYPE filter) {
    Attachment target, origin;
    if (!m_context->MakeCurrent() || !Resolve(dest, target) || GlHasStencil(target.format) ||
        !GlTargetFormat(target.format)) {
        return false;
    }
    RECT area = from;
    GLuint temporary = 0;
    // A source held in OpenGL is copied from there, as its drawn pixels are not in surface memory;
    // any other goes up as a temporary texture first.
    if (!Resolve(source, origin)) {
        temporary = UploadRect(source, from);
        if (!temporary) {
            return false;
        }
        origin = Attachment{temporary, false, 0, -1, source.Desc().Format, uint32_t(from.right - from.left),
                            uint32_t(from.bottom - from.top)};
        // The temporary holds just the rectangle, so the area to copy is moved to start at 0, 0.
        area = RECT{0, 0, from.right - from.left, from.bottom - from.top};
    }
    const bool copied = Blit(origin, area, target, to, filter == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    // The name is 0 when nothing was uploaded, which the delete ignores.
    glDeleteTextures(1, &temporary);
    return copied;
}

bool COpenGlRenderer::Fill(const CSurface& surface, const RECT& rect, D3DCOLOR colour) {
    Attachment target;
    if (!m_context->MakeCurrent() || !Resolve(surface, target) || !GlTargetFormat(target.format)) {
        return false;
    }
    // The colour mask and scissor box set below replace those of the last draw, so the next draw
    // must send its own again.
    Invalidate();
    Attach(m_writeFramebuffer, GL_COLOR_ATTACHMENT0, target);
    float rgba[4];
    ColourOf(colour, rgba);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The clear obeys the mask and the scissor box, which is how it stays within the rectangle:
    // 10, 20 to 110, 70 becomes a box at 10, 20 of 100 x 50.
    glScissor(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    glClearNamedFramebufferfv(m_writeFramebuffer, GL_COLOR, 0, rgba);
    Attach(m_writeFramebuffer, GL_COLOR_ATTACHMENT0, Attachment{});
    return glGetError() == GL_NO_ERROR;
}

// Releases whatever is kept under an object number, be it a query's fence, shader programs, an
// image or a buffer; an unknown number does nothing. Images and buffers keep their entries when
// the context cannot be made current, as their names could not be deleted.
void COpenGlRenderer::Forget(uint32_t objectId) {
    if (const auto fence = m_fences.find(objectId); fence != m_fences.end()) {
        if (m_context->MakeCurrent())
            glDeleteSync(fence->second);
        m_fences.erase(fence);
        return;
    }
    if (m_shaderPrograms.Knows(objectId) && m_context->MakeCurrent()) {
        // Programs combined with this pixel shader are dropped while its code is still listed,
        // since that entry is what tells it is a pixel shader.
        if (m_shaderPrograms.pixelCode.count(objectId)) {
            ForgetPixelPrograms(objectId);
        }
        m_shaderPrograms.Forget(objectId);
        m_appliedProgram = 0;
    }
    const auto image = m_images.find(objectId);
    const auto buffer = m_buffers.find(objectId);
    if ((image == m_images.end() && buffer == m_buffers.end()) || !m_context->MakeCurrent()) {
        return;
    }
    if (image != m_images.end()) {
        Invalidate();
        // Textures and renderbuffers are numbered separately, so a match can be by chance; it then
        // costs only a fresh attachment.
        if (image->second.name == m_drawColour.name || image->second.name == m_drawDepth.name) {
            // The name may come back for another image: attach afresh next time.
            Attach(m_drawFramebuffer, GL_COLOR_ATTACHMENT0, Attachment{});
            Attach(m_drawFramebuffer, GL_DEPTH_STENCIL_ATTACHMENT, Attachment{});
            m_drawColour = m_drawDepth = Attachment{};
        }
        if (image->second.target == GL_RENDERBUFFER) {
            glDeleteRenderbuffers(1, &image->second.name);
        } else {
            glDeleteTextures(1, &image->second.name);
        }
        m_images.erase(image);
    }
    if (buffer != m_buffers.end()) {
        glDeleteBuffers(1, &buffer->second.name);
        m_buffers.erase(buffer);
    }
}

// Frees the images of managed textures only. Their pixels remain in surface memory, so
// TextureImage creates and uploads them again on next use.
void COpenGlRenderer::EvictManaged() {
    if (!m_context->MakeCurrent()) {
        return;
    }
    Invalidate();
    for (auto it = m_images.begin(); it != m_images.end();) {
        if (it->second.managed) {
            glDeleteTextures(1, &it->second.name);
            it = m_images.erase(it);
        } else {
            ++it;
        }
    }
}

uint64_t COpenGlRenderer::BytesHeld() const {
    uint64_t bytes = 0;
    for (const auto& [id, image] : m_images) {
        bytes += image.bytes;
    }
    if (m_backBuffer) {
        // The back buffer counts twice, for the back and front renderbuffers. At 640 x 480 with 4
        // bytes per pixel and a depth buffer alike, that is 3 x 1228800 = 3686400 bytes. Vertex
        // buffers are not included.
        bytes += 2 * SurfaceBytes(*m_backBuffer) + (m_autoDepth ? SurfaceBytes(*m_autoDepth) : 0);
    }
    return bytes;
}

void COpenGlRenderer::MarkQuery(uint32_t queryId) {
    if (!m_context->MakeCurrent())
        return;
    // A query issued again replaces its earlier fence, which is deleted first; a new entry starts
    // as null. The fence signals once the commands sent before it are complete.
    GLsync& fence = m_fences[queryId];
    if (fence)
        glDeleteSync(fence);
    fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

bool COpenGlRenderer::QueryDone(uint32_t queryId, bool flush) {
    const auto fence = m_fences.find(queryId);
    // A query without a fence counts as done, so a caller that polls for it does not wait for
    // ever.
    if (fence == m_fences.end() || !fence->second || !m_context->MakeCurrent())
        return true;
    // The timeout of 0 makes this a poll that never blocks. Flushing matters to a caller that
    // loops, as an unsent fence might never signal. A failed wait also counts as done, leaving an
    // expired timeout as the one pending answer.
    const GLenum state = glClientWaitSync(fence->second, flush ? GL_SYNC_FLUSH_COMMANDS_BIT : 0, 0);
    return state == GL_ALREADY_SIGNALED || state == GL_CONDITION_SATISFIED || state == GL_WAIT_FAILED;
}

}  // namespace D3D9
