/*
 * Carries out a Direct3D 9 device's clears, draws and presents through OpenGL.
 * CreateOpenGlRenderer picks a context and runs Setup once; Start then makes the buffers and must
 * succeed before anything is drawn or presented. A draw binds its targets, brings states and
 * textures up to date, finds a program by key, and places its vertices in a mapped ring or in
 * buffer copies. Applied state is remembered to skip repeated GL calls, so code that changes GL
 * state by another path must void that record. Present copies the back buffer to the front one,
 * which ReadFrame reads.
 */
#include "platform/devices/d3d9/gl/OpenGlRenderer.h"

#include "platform/devices/d3d9/gl/EglContext.h"
#include "platform/devices/d3d9/gl/GlProgram.h"
#include "platform/devices/d3d9/gl/GlRenderer.h"
#include "platform/devices/d3d9/gl/SdlGlContext.h"
#include "platform/devices/d3d9/recording/Shader.h"
#include "platform/devices/d3d9/recording/Surface.h"
#include "platform/devices/d3d9/recording/Texture.h"
#include "platform/devices/d3d9/shader/PixelShaderGlsl.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

namespace D3D9 {

namespace {

// Float render states travel as raw bits in a DWORD, so they are reinterpreted and not converted:
// 0x3F800000 means 1.0, where a plain conversion would give 1065353216.
float FloatState(DWORD value) { return std::bit_cast<float>(value); }

}  // namespace

// The packed order is alpha, red, green, blue from the top byte down. 0x80FF4000 becomes red 1.0,
// green about 0.25, blue 0 and alpha about 0.5.
void ColourOf(D3DCOLOR colour, float out[4]) {
    out[0] = float((colour >> 16) & 0xFF) / 255.0f;
    out[1] = float((colour >> 8) & 0xFF) / 255.0f;
    out[2] = float(colour & 0xFF) / 255.0f;
    out[3] = float(colour >> 24) / 255.0f;
}

// The pitch is widened before the multiplication, so a large surface cannot wrap in 32 bits. The
// row count comes from FormatRows, which need not equal the height.
uint64_t SurfaceBytes(const CSurface& surface) {
    return uint64_t(surface.Pitch()) * FormatRows(surface.Format(), surface.Desc().Height);
}

// GL names belong to a context, so nothing may be deleted unless this renderer's own context is
// current. If it cannot be made current, the deletions are skipped.
COpenGlRenderer::~COpenGlRenderer() {
    if (!m_context->MakeCurrent()) {
        return;
    }
    for (auto& [id, image] : m_images) {
        // Images are of two kinds with separate name spaces: renderbuffer 5 and texture 5 are
        // different objects, so the target must choose the delete call.
        if (image.target == GL_RENDERBUFFER) {
            glDeleteRenderbuffers(1, &image.name);
        } else {
            glDeleteTextures(1, &image.name);
        }
    }
    for (auto& [id, buffer] : m_buffers) {
        glDeleteBuffers(1, &buffer.name);
    }
    for (auto& [key, program] : m_programs) {
        glDeleteProgram(program.name);
    }
    m_shaderPrograms.DeleteAll();
    for (auto& [id, fence] : m_fences) {
        glDeleteSync(fence);
    }
    DropTargets();
    glDeleteFramebuffers(1, &m_drawFramebuffer);
    glDeleteFramebuffers(1, &m_frontFramebuffer);
    glDeleteFramebuffers(1, &m_readFramebuffer);
    glDeleteFramebuffers(1, &m_writeFramebuffer);
    glDeleteSamplers(kStages, m_samplers);
    glUnmapNamedBuffer(m_streamBuffer);
    glDeleteBuffers(1, &m_streamBuffer);
    glDeleteVertexArrays(1, &m_vertexArray);
}

// Creates the objects that live as long as the renderer and sets the GL state that stays fixed
// from draw to draw. It needs a current context, and a renderer whose Setup failed must not be
// used.
bool COpenGlRenderer::Setup() {
    GLint extensions = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
    for (GLint i = 0; i < extensions; ++i) {
        const auto* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
        m_s3tc = m_s3tc || (name && std::strcmp(name, "GL_EXT_texture_compression_s3tc") == 0);
    }
    // The software rasteriser reads compressed blocks through a decoding cache,
    // far slower than plain texels: it gets the blocks decoded on upload.
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (renderer && (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe"))) {
        m_s3tc = false;
    }
    glCreateVertexArrays(1, &m_vertexArray);
    glCreateBuffers(1, &m_streamBuffer);
    // A persistent mapping may stay open while draws read the buffer, and a coherent one makes
    // writes visible without a flush. BindVertices can therefore copy straight into m_stream, but
    // must not overwrite bytes that a queued draw still needs.
    const GLbitfield flags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
    glNamedBufferStorage(m_streamBuffer, GLsizeiptr(kStreamBytes), nullptr, flags);
    m_stream = static_cast<uint8_t*>(glMapNamedBufferRange(m_streamBuffer, 0, GLsizeiptr(kStreamBytes), flags));
    if (!m_stream) {
        return false;
    }
    glCreateSamplers(kStages, m_samplers);
    for (uint32_t stage = 0; stage < kStages; ++stage) {
        // Each sampler object stays on its own unit for good. BindStage then only changes the
        // object's parameters and the unit's texture.
        glBindSampler(stage, m_samplers[stage]);
    }
    glCreateFramebuffers(1, &m_drawFramebuffer);
    glCreateFramebuffers(1, &m_frontFramebuffer);
    glCreateFramebuffers(1, &m_readFramebuffer);
    glCreateFramebuffers(1, &m_writeFramebuffer);
    glBindVertexArray(m_vertexArray);
    // Device conventions: depth 0..1, the first vertex colours a flat primitive.
    glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    glFrontFace(GL_CCW);
    glEnable(GL_SCISSOR_TEST);
    // Rows are packed without padding in both directions. With OpenGL's default of 4, a row of
    // three 16-bit texels would be taken as 8 bytes instead of 6.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Row 0 of the framebuffer is the device's top: sprite co-ordinates start there.
    glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_LOWER_LEFT);
    // OpenGL keeps an error until it is asked for, so this one query also reports a failure of the
    // earlier calls.
    return glGetError() == GL_NO_ERROR;
}

// Makes the back, front and depth buffers for a new size or format, dropping the old ones first,
// so it can be called again after a change. The surfaces are kept as plain pointers: the back
// buffer must stay alive while Present and ReadFrame use it.
bool COpenGlRenderer::Start(const CSurface& backBuffer, const CSurface* depthStencil) {
    if (!m_context->MakeCurrent()) {
        return false;
    }
    DropTargets();
    Invalidate();
    m_backBuffer = &backBuffer;
    m_autoDepth = depthStencil;
    const D3DSURFACE_DESC& desc = backBuffer.Desc();
    m_backRenderbuffer = MakeRenderbuffer(desc.Format, desc.Width, desc.Height);
    m_frontRenderbuffer = MakeRenderbuffer(desc.Format, desc.Width, desc.Height);
    if (depthStencil) {
        // The depth buffer takes its format from its own surface but its size from the back
        // buffer, so that the two cover the same area.
        m_depthRenderbuffer = MakeRenderbuffer(depthStencil->Desc().Format, desc.Width, desc.Height);
    }
    if (!m_backRenderbuffer || !m_frontRenderbuffer || (depthStencil && !m_depthRenderbuffer)) {
        return false;
    }
    glNamedFramebufferRenderbuffer(m_frontFramebuffer, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_frontRenderbuffer);
    if (glCheckNamedFramebufferStatus(m_frontFramebuffer, GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        return false;
    }
    // The buffers start cleared, so that every run reads the same pixels.
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // Framebuffer clears obey the scissor box and the write masks. Both are opened here, since
    // values left by an earlier draw would leave parts of the new buffers uncleared.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearNamedFramebufferfv(m_frontFramebuffer, GL_COLOR, 0, black);
    glNamedFramebufferRenderbuffer(m_writeFramebuffer, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_backRenderbuffer);
    glClearNamedFramebufferfv(m_writeFramebuffer, GL_COLOR, 0, black);
    // m_writeFramebuffer is only borrowed for the clear. Detaching the image again leaves no
    // reference to a renderbuffer that a later Start replaces.
    glNamedFramebufferRenderbuffer(m_writeFramebuffer, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    if (depthStencil) {
        const GLenum point = GlHasStencil(depthStencil->Desc().Format) ? GL_DEPTH_STENCIL_ATTACHMENT
                                                                       : GL_DEPTH_ATTACHMENT;
        glNamedFramebufferRenderbuffer(m_writeFramebuffer, point, GL_RENDERBUFFER, m_depthRenderbuffer);
        // The combined clear also serves a format without stencil, where the stencil part has no
        // effect.
        glClearNamedFramebufferfi(m_writeFramebuffer, GL_DEPTH_STENCIL, 0, 1.0f, 0);
        glNamedFramebufferRenderbuffer(m_writeFramebuffer, point, GL_RENDERBUFFER, 0);
    }
    glEnable(GL_SCISSOR_TEST);
    return glGetError() == GL_NO_ERROR;
}

// Attaches the device's first render target and its depth surface to m_drawFramebuffer, touching
// only what differs from the last call. ApplyStates, Clear and the depth bias read the members set
// here, so this must come first. It fails without a colour target; a missing depth surface is
// allowed.
bool COpenGlRenderer::BindTargets(const DeviceState& state) {
    Attachment colour, depth;
    const auto* target = static_cast<const CSurface*>(state.renderTargets[0]);
    const auto* depthSurface = static_cast<const CSurface*>(state.depthStencil);
    if (!target || !Resolve(*target, colour) || (depthSurface && !Resolve(*depthSurface, depth))) {
        return false;
    }
    if (!(colour == m_drawColour)) {
        Attach(m_drawFramebuffer, GL_COLOR_ATTACHMENT0, colour);
        m_drawColour = colour;
    }
    if (!(depth == m_drawDepth)) {
        // Both depth and stencil are detached before the new surface goes in. Going from a
        // depth-stencil format to a depth-only one would otherwise replace the depth image and
        // leave the old stencil image attached beside it.
        Attach(m_drawFramebuffer, GL_DEPTH_STENCIL_ATTACHMENT, Attachment{});
        if (depth.name) {
            Attach(m_drawFramebuffer, GlHasStencil(depth.format) ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                   depth);
        }
        m_drawDepth = depth;
    }
    m_hasDepth = depth.name != 0;
    m_hasStencil = m_hasDepth && GlHasStencil(depth.format);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_drawFramebuffer);
    return true;
}

void COpenGlRenderer::Clear(const DeviceState& state, DWORD count, const D3DRECT* rects, DWORD flags,
                            D3DCOLOR colour, float z, DWORD stencil) {
    if (!m_context->MakeCurrent() || !BindTargets(state)) {
        return;
    }
    // The clear changes the scissor box and write masks behind the back of ApplyStates, so the
    // remembered state cannot be relied on by the next draw.
    Invalidate();
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        mask |= GL_COLOR_BUFFER_BIT;
        // glClear obeys the write masks, so each buffer's mask is opened before its bit is used. A
        // draw that had switched off colour or depth writes would otherwise block the clear.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        float rgba[4];
        ColourOf(colour, rgba);
        glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
    }
    if ((flags & D3DCLEAR_ZBUFFER) && m_hasDepth) {
        mask |= GL_DEPTH_BUFFER_BIT;
        glDepthMask(GL_TRUE);
        glClearDepth(z);
    }
    if ((flags & D3DCLEAR_STENCIL) && m_hasStencil) {
        mask |= GL_STENCIL_BUFFER_BIT;
        glStencilMask(0xFF);
        glClearStencil(GLint(stencil & 0xFF));
    }
    const D3DVIEWPORT9& view = state.viewport;
    // Without rectangles the whole viewport is cleared, not the whole target: the scissor box
    // limits glClear, the viewport setting does not.
    if (count == 0) {
        glScissor(GLint(view.X), GLint(view.Y), GLsizei(view.Width), GLsizei(view.Height));
        glClear(mask);
        return;
    }
    for (DWORD i = 0; i < count; ++i) {
        const int32_t left = std::max<int32_t>(rects[i].x1, int32_t(view.X));
        const int32_t top = std::max<int32_t>(rects[i].y1, int32_t(view.Y));
        const int32_t right = std::min<int32_t>(rects[i].x2, int32_t(view.X + view.Width));
        const int32_t bottom = std::min<int32_t>(rects[i].y2, int32_t(view.Y + view.Height));
        // Each rectangle is cut to the viewport. With a viewport from 0 to 640, x from -10 to 700
        // becomes 0 to 640. One that lies wholly outside has right at or below left and is
        // skipped, as glScissor rejects a negative size.
        if (left < right && top < bottom) {
            glScissor(left, top, right - left, bottom - top);
            glClear(mask);
        }
    }
}

// Translates the device's render states to OpenGL, or returns at once when nothing it depends on
// has changed. The snapshot holds more than render states: the target's size sets the viewport of
// pretransformed draws and the depth format sets the bias, so a change of target alone must also
// count.
void COpenGlRenderer::ApplyStates(const DeviceState& state, bool pretransformed) {
    const auto& rs = state.renderStates;
    const D3DVIEWPORT9& view = state.viewport;
    Applied now{true,         rs,          view, pretransformed, m_hasDepth, m_hasStencil, m_drawDepth.format,
                m_drawColour.width, m_drawColour.height};
    if (m_applied.valid && std::memcmp(&now.viewport, &m_applied.viewport, sizeof(view)) == 0 &&
        now.renderStates == m_applied.renderStates && now.pretransformed == m_applied.pretransformed &&
        now.hasDepth == m_applied.hasDepth && now.hasStencil == m_applied.hasStencil &&
        now.depthFormat == m_applied.depthFormat && now.width == m_applied.width && now.height == m_applied.height) {
        return;
    }
    m_applied = now;
    glScissor(GLint(view.X), GLint(view.Y), GLsizei(view.Width), GLsizei(view.Height));
    if (pretransformed) {
        // Pretransformed vertices are already in target pixels, so the GL viewport covers the
        // whole target with the full depth range. The scissor box set above still confines the
        // drawing to the device's viewport.
        glViewport(0, 0, GLsizei(m_drawColour.width), GLsizei(m_drawColour.height));
        glDepthRangef(0.0f, 1.0f);
    } else {
        glViewport(GLint(view.X), GLint(view.Y), GLsizei(view.Width), GLsizei(view.Height));
        glDepthRangef(view.MinZ, view.MaxZ);
    }
    if (rs[D3DRS_ZENABLE] && m_hasDepth) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GlCompare(rs[D3DRS_ZFUNC]));
        glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    } else {
        // Switching the depth test off also stops depth writes in OpenGL, so the depth mask needs
        // no change here.
        glDisable(GL_DEPTH_TEST);
    }
    if (rs[D3DRS_STENCILENABLE] && m_hasStencil) {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GlCompare(rs[D3DRS_STENCILFUNC]), GLint(rs[D3DRS_STENCILREF]), rs[D3DRS_STENCILMASK]);
        glStencilOp(GlStencilOp(rs[D3DRS_STENCILFAIL]), GlStencilOp(rs[D3DRS_STENCILZFAIL]),
                    GlStencilOp(rs[D3DRS_STENCILPASS]));
        glStencilMask(rs[D3DRS_STENCILWRITEMASK]);
    } else {
        glDisable(GL_STENCIL_TEST);
    }
    // With y kept downwards a triangle clockwise on screen is counter-clockwise to OpenGL.
    if (rs[D3DRS_CULLMODE] == D3DCULL_CW || rs[D3DRS_CULLMODE] == D3DCULL_CCW) {
        glEnable(GL_CULL_FACE);
        // Culling counter-clockwise triangles on screen removes those that OpenGL sees as
        // clockwise. These are its back faces, because Setup made counter-clockwise the front.
        glCullFace(rs[D3DRS_CULLMODE] == D3DCULL_CCW ? GL_BACK : GL_FRONT);
    } else {
        glDisable(GL_CULL_FACE);
    }
    if (rs[D3DRS_ALPHABLENDENABLE]) {
        glEnable(GL_BLEND);
        glBlendFunc(GlBlend(rs[D3DRS_SRCBLEND]), GlBlend(rs[D3DRS_DESTBLEND]));
    } else {
        glDisable(GL_BLEND);
    }
    const DWORD write = rs[D3DRS_COLORWRITEENABLE];
    glColorMask((write & D3DCOLORWRITEENABLE_RED) != 0, (write & D3DCOLORWRITEENABLE_GREEN) != 0,
                (write & D3DCOLORWRITEENABLE_BLUE) != 0, (write & D3DCOLORWRITEENABLE_ALPHA) != 0);
    glPolygonMode(GL_FRONT_AND_BACK, rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                                     : rs[D3DRS_FILLMODE] == D3DFILL_POINT   ? GL_POINT
                                                                             : GL_FILL);
    ApplyDepthBias(state);
}

// Polygon offset has a separate switch for filled, line and point modes. The three are set
// together so that the bias holds whatever fill mode is chosen.
void COpenGlRenderer::ApplyDepthBias(const DeviceState& state) {
    const float bias = FloatState(state.renderStates[D3DRS_DEPTHBIAS]);
    const float slope = FloatState(state.renderStates[D3DRS_SLOPESCALEDEPTHBIAS]);
    if ((bias == 0.0f && slope == 0.0f) || !m_hasDepth) {
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_POLYGON_OFFSET_LINE);
        glDisable(GL_POLYGON_OFFSET_POINT);
        return;
    }
    // The device's bias is in depth values, OpenGL's in steps of the buffer's resolution.
    const D3DFORMAT format = m_drawDepth.format;
    // The factor is the largest depth value the buffer can hold. For 16 bits it is 65535, so a
    // bias of 0.0001 becomes about 6.55 steps. The shift is done in 64 bits because 32-bit depth
    // would overflow a smaller type.
    const int bits = format == D3DFMT_D16 || format == D3DFMT_D16_LOCKABLE ? 16 : format == D3DFMT_D32 ? 32 : 24;
    glPolygonOffset(slope, float(double(bias) * double((uint64_t(1) << bits) - 1)));
    glEnable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_POLYGON_OFFSET_LINE);
    glEnable(GL_POLYGON_OFFSET_POINT);
}

// Puts a stage's texture and sampler settings on the unit of the same number and returns the
// texture kind for the program key. Without a usable image it returns early and leaves the unit as
// it was; the key then tells the program that there is no texture.
uint8_t COpenGlRenderer::BindStage(const DeviceState& state, uint32_t stage) {
    const CTextureLevels* levels = nullptr;
    bool cube = false;
    const GlImage* image = state.textures[stage] ? TextureImage(state.textures[stage], levels, cube) : nullptr;
    if (!image) {
        return FixedFunctionKey::kNoTexture;
    }
    const auto& sampler = state.samplerStates[stage];
    // The level count takes part in the comparison because it affects the minification filter: the
    // same sampler states give another filter for a texture with a single level.
    const bool mipmapped = levels->LevelCount() > 1;
    const uint8_t kind = cube ? FixedFunctionKey::kCubeTexture : FixedFunctionKey::kTexture2D;
    AppliedStage& applied = m_appliedStages[stage];
    if (applied.valid && applied.texture == image->name && applied.sampler == sampler &&
        applied.mipmapped == mipmapped) {
        return kind;
    }
    applied = AppliedStage{image->name, sampler, mipmapped, true};
    glBindTextureUnit(stage, image->name);
    const GLuint name = m_samplers[stage];
    glSamplerParameteri(name, GL_TEXTURE_WRAP_S, GLint(GlAddress(sampler[D3DSAMP_ADDRESSU])));
    glSamplerParameteri(name, GL_TEXTURE_WRAP_T, GLint(GlAddress(sampler[D3DSAMP_ADDRESSV])));
    glSamplerParameteri(name, GL_TEXTURE_WRAP_R, GLint(GlAddress(sampler[D3DSAMP_ADDRESSW])));
    glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER, GLint(GlMagFilter(sampler[D3DSAMP_MAGFILTER])));
    glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER,
                        GLint(GlMinFilter(sampler[D3DSAMP_MINFILTER], sampler[D3DSAMP_MIPFILTER], mipmapped)));
    float border[4];
    ColourOf(sampler[D3DSAMP_BORDERCOLOR], border);
    glSamplerParameterfv(name, GL_TEXTURE_BORDER_COLOR, border);
    return kind;
}

// Removes the fixed-function vertex programs that were paired with one pixel shader. Keys made
// without a pixel shader are shorter by the size of the id, so the length test keeps them from
// being misread.
void COpenGlRenderer::ForgetPixelPrograms(uint32_t pixelId) {
    const size_t keyBytes = sizeof(FixedFunctionKey);
    std::erase_if(m_programs, [&](const auto& entry) {
        const std::string& bytes = entry.first;
        uint32_t id = 0;
        if (bytes.size() != keyBytes + sizeof(id)) {
            return false;
        }
        // The id sits at an arbitrary place inside a string, so it is copied out and not read
        // through a cast pointer.
        std::memcpy(&id, bytes.data() + keyBytes, sizeof(id));
        if (id == pixelId) {
            glDeleteProgram(entry.second.name);
        }
        return id == pixelId;
    });
}

// Looks a program up by the key's bytes, with the pixel shader's id appended if there is one, and
// builds it on a miss. Null means that the link failed. The entry stays with name 0, so the
// failure is not compiled again for each draw.
Program* COpenGlRenderer::ProgramFor(const FixedFunctionKey& key, uint32_t pixelId,
                                     const PixelShaderCode* pixelCode) {
    std::string bytes = key.Bytes();
    if (pixelCode) {
        bytes.append(reinterpret_cast<const char*>(&pixelId), sizeof(pixelId));
    }
    const auto found = m_programs.find(bytes);
    if (found != m_programs.end()) {
        ++m_stats.programHits;
        return found->second.name ? &found->second : nullptr;
    }
    ++m_stats.programsBuilt;
    Program& program = m_programs[bytes];
    program.name =
        GlLinkProgram(VertexSource(key), pixelCode ? PixelShaderGlsl(*pixelCode, key) : FragmentSource(key));
    if (!program.name) {
        if (!m_warnedProgram) {
            std::fprintf(stderr, "OpenGL device: a fixed-function program did not link\n");
            m_warnedProgram = true;
        }
        return nullptr;
    }
    const GLuint p = program.name;
    const auto at = [p](const char* name) { return glGetUniformLocation(p, name); };
    program.worldView = at("uWorldView");
    program.projection = at("uProjection");
    program.normalMatrix = at("uNormalMatrix");
    program.pixel = at("uPixel");
    program.fog = at("uFog");
    program.fogColour = at("uFogColour");
    program.textureFactor = at("uTextureFactor");
    program.alphaRef = at("uAlphaRef");
    program.materialDiffuse = at("uMaterialDiffuse");
    program.materialAmbient = at("uMaterialAmbient");
    program.materialEmissive = at("uMaterialEmissive");
    program.ambient = at("uAmbient");
    program.lightDiffuse = at("uLightDiffuse");
    program.lightAmbient = at("uLightAmbient");
    program.lightPosition = at("uLightPosition");
    program.lightDirection = at("uLightDirection");
    program.lightAttenuation = at("uLightAttenuation");
    program.lightSpot = at("uLightSpot");
    program.pointSize = at("uPointSize");
    program.pixelConstants = at("pc");
    program.pointScale = at("uPointScale");
    for (uint32_t stage = 0; stage < kStages; ++stage) {
        const std::string sampler = "uTexture" + std::to_string(stage);
        // Sampler uniforms are kept by the program object, so tying each one to its unit once at
        // build time is enough. The call names the program and does not need it to be current.
        glProgramUniform1i(p, at(sampler.c_str()), GLint(stage));
        const std::string matrix = "uTextureMatrix" + std::to_string(stage);
        program.textureMatrix[stage] = at(matrix.c_str());
    }
    return &program;
}

// Loads the device values that the key says this program reads. Values a variant does not need,
// such as matrices for pretransformed vertices, are not computed.
void COpenGlRenderer::SetUniforms(const DeviceState& state, Program& program, const FixedFunctionKey& key) {
    const auto& rs = state.renderStates;
    if (m_appliedProgram != program.name) {
        glUseProgram(program.name);
        m_appliedProgram = program.name;
    }
    if (key.pretransformed) {
        // The same uniform has two meanings: the target's size for pretransformed vertices, and
        // the reciprocal of the viewport's size otherwise. A viewport 640 wide gives 0.0015625.
        glUniform4f(program.pixel, float(m_drawColour.width), float(m_drawColour.height), 0.0f, 0.0f);
    } else {
        glUniform4f(program.pixel, 1.0f / float(state.viewport.Width), 1.0f / float(state.viewport.Height), 0.0f,
                    0.0f);
        const D3DMATRIX view = TransformOf(state, D3DTS_VIEW);
        const D3DMATRIX worldView = Multiply(TransformOf(state, D3DTS_WORLD), view);
        const D3DMATRIX projection = TransformOf(state, D3DTS_PROJECTION);
        // The device's matrices are stored by rows for row vectors. Read by columns, as GL_FALSE
        // has it, the same memory is the transpose, which is what column vectors in GLSL need.
        glUniformMatrix4fv(program.worldView, 1, GL_FALSE, &worldView.m[0][0]);
        glUniformMatrix4fv(program.projection, 1, GL_FALSE, &projection.m[0][0]);
        // A program that does not use the normal matrix has location -1, which saves working out
        // the inverse.
        if (program.normalMatrix >= 0) {
            float normal[9];
            NormalMatrix(worldView, normal);
            // NormalMatrix writes rows first and means them for column vectors, so this upload
            // must transpose, unlike the others.
            glUniformMatrix3fv(program.normalMatrix, 1, GL_TRUE, normal);
        }
        if (key.lighting) {
            const D3DMATERIAL9& material = state.material;
            glUniform4fv(program.materialDiffuse, 1, &material.Diffuse.r);
            glUniform4fv(program.materialAmbient, 1, &material.Ambient.r);
            glUniform4fv(program.materialEmissive, 1, &material.Emissive.r);
            float ambient[4];
            ColourOf(rs[D3DRS_AMBIENT], ambient);
            glUniform4fv(program.ambient, 1, ambient);
            EyeLights lights;
            MakeEyeLights(state, view, lights);
            const auto count = GLsizei(lights.count);
            // Uniform values persist in each program, so the last lights are remembered per
            // program and sent again only when they differ. The byte comparison works because
            // MakeEyeLights zeroes the unused slots. With no active light nothing is sent and the
            // record stays.
            if (count > 0 && !(program.lightsSet && std::memcmp(&lights, &program.lights, sizeof(lights)) == 0)) {
                program.lights = lights;
                program.lightsSet = true;
                glUniform4fv(program.lightDiffuse, count, lights.diffuse[0]);
                glUniform4fv(program.lightAmbient, count, lights.ambient[0]);
                glUniform3fv(program.lightPosition, count, lights.position[0]);
                glUniform3fv(program.lightDirection, count, lights.direction[0]);
                glUniform4fv(program.lightAttenuation, count, lights.attenuation[0]);
                glUniform3fv(program.lightSpot, count, lights.spot[0]);
            }
        }
    }
    if (key.vertexFog || key.tableFog) {
        glUniform4f(program.fog, FloatState(rs[D3DRS_FOGSTART]), FloatState(rs[D3DRS_FOGEND]),
                    FloatState(rs[D3DRS_FOGDENSITY]), 0.0f);
        float fogColour[4];
        ColourOf(rs[D3DRS_FOGCOLOR], fogColour);
        glUniform4fv(program.fogColour, 1, fogColour);
    }
    float factor[4];
    ColourOf(rs[D3DRS_TEXTUREFACTOR], factor);
    glUniform4fv(program.textureFactor, 1, factor);
    // Only the low byte of the reference counts: 0x1C0 is passed on as 0xC0, or 192.
    glUniform1i(program.alphaRef, GLint(rs[D3DRS_ALPHAREF] & 0xFF));
    SetCoordUniforms(state, program, key);
}

void COpenGlRenderer::SetCoordUniforms(const DeviceState& state, const Program& program, const FixedFunctionKey& key) {
    for (uint32_t stage = 0; stage < key.stageCount; ++stage) {
        if (key.stages[stage].transformCount) {
            const D3DMATRIX matrix = TransformOf(state, D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + stage));
            glUniformMatrix4fv(program.textureMatrix[stage], 1, GL_FALSE, &matrix.m[0][0]);
        }
    }
    if (key.points) {
        const auto& rs = state.renderStates;
        // The upper limit is held to what the renderer supports, and the lower one to the upper,
        // so the range cannot be inverted. A minimum of 50 with a maximum of 20 gives 20 for both
        // if kMaxPointSize is no smaller.
        const float largest = std::min(FloatState(rs[D3DRS_POINTSIZE_MAX]), kMaxPointSize);
        const float smallest = std::min(FloatState(rs[D3DRS_POINTSIZE_MIN]), largest);
        glUniform4f(program.pointSize, FloatState(rs[D3DRS_POINTSIZE]), smallest, largest,
                    float(state.viewport.Height));
        glUniform3f(program.pointScale, FloatState(rs[D3DRS_POINTSCALE_A]), FloatState(rs[D3DRS_POINTSCALE_B]),
                    FloatState(rs[D3DRS_POINTSCALE_C]));
    }
}

// Gives each stream used by the layout a buffer, either a lasting copy of the device's buffer or
// space in the ring, and returns the byte offset of the indices. The first pass sizes the ring
// data, so that room is secured before anything is copied.
int64_t COpenGlRenderer::BindVertices(const DrawCall& draw) {
    const VertexLayout& layout = draw.layout;
    // Which streams come from the renderer's copy of their buffer, and the bytes the rest need in the ring.
    bool copied[kMaxVertexStreams] = {};
    // The spare 64 bytes, and 16 more for each stream, cover the gaps that alignment can add. The
    // sum may exceed what is used but must not fall below it, since the copying below has no check
    // of its own.
    size_t needed = 64;
    for (uint32_t index = 0; index <= layout.lastStream; ++index) {
        const DrawStream& stream = draw.streams[index];
        if (layout.streamBytes[index] == 0) {
            continue;
        }
        if (stream.bufferId != 0) {
            GlBuffer& buffer = m_buffers[stream.bufferId];
            if (!buffer.valid || buffer.generation != stream.bufferGeneration) {
                // A copy that is not valid comes through here even if the generation has not
                // moved. While a buffer is being streamed, each draw from it therefore raises the
                // count further, and only Present brings it down.
                ++buffer.recentChanges;
                buffer.valid = false;
                // A buffer changed again and again in a frame is streamed; one that holds still is copied once.
                if (buffer.recentChanges <= 2) {
                    if (!buffer.name) {
                        glCreateBuffers(1, &buffer.name);
                    }
                    glNamedBufferData(buffer.name, GLsizeiptr(stream.buffer->size()), stream.buffer->data(),
                                      GL_STATIC_DRAW);
                    buffer.generation = stream.bufferGeneration;
                    buffer.valid = true;
                }
            }
            // A valid copy needs no ring space. The stream's place in the buffer is given by
            // bufferOffset, where ring data starts at its own offset.
            if (buffer.valid) {
                copied[index] = true;
                glVertexArrayVertexBuffer(m_vertexArray, index, buffer.name, GLintptr(stream.bufferOffset),
                                          GLsizei(stream.stride));
                continue;
            }
        }
        needed += stream.bytes + 16;
    }
    // For an indexed draw vertexCount is the number of indices: 36 of them at 16 bits take 72
    // bytes.
    const size_t indexBytes = draw.indices ? size_t(draw.vertexCount) * (draw.index32 ? 4 : 2) : 0;
    needed += indexBytes;
    GLuint ring = m_streamBuffer;
    uint8_t* base = m_stream;
    std::vector<uint8_t> own;
    size_t used = m_streamUsed;
    if (needed > kStreamBytes) {
        // Larger than the whole ring: a buffer of its own, freed once drawn.
        own.resize(needed);
        base = own.data();
        used = 0;
    } else if (m_streamUsed + needed > kStreamBytes) {
        // The ring is full: let the queued draws finish before it is written again.
        glFinish();
        m_streamUsed = used = 0;
    }
    const auto place = [&](const void* data, size_t bytes, size_t alignment) {
        // Rounds up to the next multiple of the alignment: with 5 bytes used and an alignment of
        // 16, the data starts at 16.
        const size_t offset = (used + alignment - 1) / alignment * alignment;
        std::memcpy(base + offset, data, bytes);
        used = offset + bytes;
        return offset;
    };
    size_t offsets[kMaxVertexStreams] = {};
    for (uint32_t index = 0; index <= layout.lastStream; ++index) {
        if (layout.streamBytes[index] != 0 && !copied[index]) {
            offsets[index] = place(draw.streams[index].data, draw.streams[index].bytes, 16);
        }
    }
    const int64_t indexOffset = draw.indices ? int64_t(place(draw.indices, indexBytes, 4)) : 0;
    if (!own.empty()) {
        glCreateBuffers(1, &ring);
        glNamedBufferData(ring, GLsizeiptr(used), own.data(), GL_STREAM_DRAW);
    } else {
        m_streamUsed = used;
    }
    for (uint32_t index = 0; index <= layout.lastStream; ++index) {
        if (layout.streamBytes[index] != 0 && !copied[index]) {
            glVertexArrayVertexBuffer(m_vertexArray, index, ring, GLintptr(offsets[index]),
                                      GLsizei(draw.streams[index].stride));
        }
    }
    glVertexArrayElementBuffer(m_vertexArray, ring);
    if (ring != m_streamBuffer) {
        // Deleted now, freed by the driver once the draw that uses it is done.
        glDeleteBuffers(1, &ring);
    }
    return indexOffset;
}

// The steps depend on one another: the states need the bound targets, the key needs the texture
// kinds, and the program needs the key. Vertices are placed after the program is settled, so a
// draw given up for a failed link uses no ring space.
void COpenGlRenderer::Draw(const DeviceState& state, const DrawCall& draw) {
    const VertexLayout& layout = draw.layout;
    if (!layout.position.Present() || !m_context->MakeCurrent() || !BindTargets(state)) {
        return;
    }
    ApplyStates(state, layout.pretransformed);
    // A pixel shader samples its stages whatever their operations say.
    const PixelShaderCode* pixelCode = PixelCode(state);
    const uint32_t shaderStages = pixelCode ? pixelCode->stageCount : 0;
    uint8_t kinds[kStages] = {};
    for (uint32_t stage = 0; stage < kStages; ++stage) {
        // Without a pixel shader the first disabled stage ends the chain, even if later stages
        // have textures. With one, its stage count decides: a count of 2 binds stages 0 and 1.
        // Stages beyond the end keep kind 0 in the key.
        if (pixelCode ? stage >= shaderStages : state.stageStates[stage][D3DTSS_COLOROP] == D3DTOP_DISABLE) {
            break;
        }
        kinds[stage] = BindStage(state, stage);
    }
    const FixedFunctionKey key = MakeKey(state, layout, kinds, draw.type, shaderStages);
    // Pretransformed vertices bypass a vertex shader even when one is set, and go through the
    // fixed-function program.
    const bool shaderDraw = state.vertexShader && !layout.pretransformed;
    // Only the fixed-function programs of point lists size their points.
    const bool programPointSize = key.points && !shaderDraw;
    if (programPointSize != m_programPointSize) {
        if (programPointSize) {
            glEnable(GL_PROGRAM_POINT_SIZE);
        } else {
            glDisable(GL_PROGRAM_POINT_SIZE);
        }
        m_programPointSize = programPointSize;
    }
    if (shaderDraw) {
        if (!UseVertexShader(state, layout, key, pixelCode)) {
            return;
        }
    } else {
        const uint32_t pixelId =
            pixelCode ? static_cast<const CShader<IDirect3DPixelShader9>*>(state.pixelShader)->ObjectId() : 0;
        Program* program = ProgramFor(key, pixelId, pixelCode);
        if (!program) {
            return;
        }
        SetUniforms(state, *program, key);
        if (pixelCode) {
            glUniform4fv(program->pixelConstants, GLsizei(kPixelShaderConstants), state.pixelShaderConstants.data());
        }
        // Formats stay in the vertex array between draws, so an equal layout needs no new calls. A
        // draw through UseVertexShader rewrites them and clears m_layoutValid, which forces this
        // step on the next fixed-function draw.
        if (!m_layoutValid || !(m_appliedLayout == layout)) {
            SetAttributes(layout);
        }
    }
    const int64_t indexOffset = BindVertices(draw);
    const GLenum mode = GlPrimitive(draw.type);
    if (draw.indices) {
        // The pointer argument is really a byte offset into the bound element buffer, as returned
        // by BindVertices. The bias is added to each index after it is read.
        glDrawElementsBaseVertex(mode, GLsizei(draw.vertexCount), draw.index32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                 reinterpret_cast<const void*>(static_cast<uintptr_t>(indexOffset)), draw.indexBias);
    } else {
        glDrawArrays(mode, 0, GLsizei(draw.vertexCount));
    }
    ++m_stats.draws;
}

// Describes a layout in the fixed order of locations that the fixed-function vertex programs use:
// position, normal, diffuse, specular, the texture sets, then point size. Texture set 2 is thus
// location 6. Absent attributes are switched off, because the array still holds the previous
// layout's settings.
void COpenGlRenderer::SetAttributes(const VertexLayout& layout) {
    m_appliedLayout = layout;
    m_layoutValid = true;
    const VertexAttribute* attributes[4 + kMaxTexCoordSets] = {&layout.position, &layout.normal, &layout.diffuse,
                                                               &layout.specular};
    for (uint32_t set = 0; set < kMaxTexCoordSets; ++set) {
        attributes[4 + set] = &layout.texCoords[set];
    }
    for (GLuint location = 0; location < 4 + kMaxTexCoordSets; ++location) {
        const VertexAttribute& attribute = *attributes[location];
        if (!attribute.Present()) {
            glDisableVertexArrayAttrib(m_vertexArray, location);
            continue;
        }
        GLint size = 0;
        GLenum type = 0;
        GLboolean normalised = GL_FALSE;
        GlAttributeFormat(attribute.type, size, type, normalised);
        glVertexArrayAttribFormat(m_vertexArray, location, size, type, normalised, GLuint(attribute.offset));
        // Only the stream number is tied to the location here. The buffer behind it changes from
        // draw to draw and is attached by BindVertices.
        glVertexArrayAttribBinding(m_vertexArray, location, attribute.stream);
        glEnableVertexArrayAttrib(m_vertexArray, location);
    }
    constexpr GLuint kPointSizeLocation = 4 + kMaxTexCoordSets;
    if (layout.pointSize.Present()) {
        glVertexArrayAttribFormat(m_vertexArray, kPointSizeLocation, 1, GL_FLOAT, GL_FALSE,
                                  GLuint(layout.pointSize.offset));
        glVertexArrayAttribBinding(m_vertexArray, kPointSizeLocation, layout.pointSize.stream);
        glEnableVertexArrayAttrib(m_vertexArray, kPointSizeLocation);
    } else {
        glDisableVertexArrayAttrib(m_vertexArray, kPointSizeLocation);
    }
    // Inputs only vertex shaders read.
    for (GLuint location = kPointSizeLocation + 1; location < kShaderInputs; ++location) {
        glDisableVertexArrayAttrib(m_vertexArray, location);
    }
}

void COpenGlRenderer::Present() {
    if (!m_context->MakeCurrent()) {
        return;
    }
    Attachment back;
    Resolve(*m_backBuffer, back);
    // Start made both buffers with the same format and size, so the front attachment differs from
    // the back one in its name alone.
    Attachment front = back;
    front.name = m_frontRenderbuffer;
    const RECT whole{0, 0, int32_t(back.width), int32_t(back.height)};
    // Source and destination rectangles are equal, so nearest filtering copies pixel for pixel.
    Blit(back, whole, front, whole, GL_NEAREST);
    m_context->Show(m_frontFramebuffer, back.width, back.height);
    // A presented frame is finished, so that frames cannot queue up without
    // bound and the ring can be written from its start again.
    glFinish();
    m_streamUsed = 0;
    // Halving lets a buffer that has settled return to being copied. A count of 6 falls to 3 and
    // then to 1 over two frames; the next stale draw makes it 2, which BindVertices still accepts
    // for a copy.
    for (auto& [id, buffer] : m_buffers) {
        buffer.recentChanges /= 2;
    }
}

// Reads the front buffer, so the result is the last presented frame and not drawing still in
// progress. The caller must size the vector beforehand: 640 by 480 needs 1228800 bytes. Row 0 is
// already the device's top row, so nothing is flipped.
bool COpenGlRenderer::ReadFrame(std::vector<uint8_t>& rgba) {
    const D3DSURFACE_DESC& desc = m_backBuffer->Desc();
    if (!m_context->MakeCurrent() || rgba.size() < size_t(desc.Width) * desc.Height * 4) {
        return false;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_frontFramebuffer);
    glReadPixels(0, 0, GLsizei(desc.Width), GLsizei(desc.Height), GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return glGetError() == GL_NO_ERROR;
}

// Draws into the window when SDL can give it a GL context, and otherwise uses an EGL context that
// takes no window. Null tells the caller that there is no context or that Setup failed; in the
// second case the half-made renderer is destroyed on return.
std::unique_ptr<IRenderer> CreateOpenGlRenderer(SDL_Window* window) {
    std::unique_ptr<CGlContext> context;
    if (CSdlGlContext::Drawable(window)) {
        context = CSdlGlContext::Create(window);
    } else {
        context = CEglContext::Create();
    }
    if (!context) {
        return nullptr;
    }
    auto renderer = std::make_unique<COpenGlRenderer>(std::move(context));
    if (!renderer->Setup()) {
        return nullptr;
    }
    return renderer;
}

// The list is the same for each context, with the DXT formats in it whether or not Setup found
// driver support for compressed textures.
std::vector<D3DFORMAT> OpenGlTextureFormats() {
    return {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4,
            D3DFMT_L8,       D3DFMT_V8U8,     D3DFMT_DXT1,   D3DFMT_DXT2,     D3DFMT_DXT3,     D3DFMT_DXT4,
            D3DFMT_DXT5};
}

// Each of these also appears among the texture formats above.
std::vector<D3DFORMAT> OpenGlTargetFormats() { return {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}; }

}  // namespace D3D9
