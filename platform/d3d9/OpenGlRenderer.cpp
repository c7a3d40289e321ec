#include "platform/d3d9/OpenGlRenderer.h"

#include "platform/d3d9/EglContext.h"
#include "platform/d3d9/GlMapping.h"
#include "platform/d3d9/Surface.h"
#include "platform/d3d9/Texture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace D3D9 {

namespace {

// Pre-transformed vertices are in pixels with centres on integers and y down;
// OpenGL's centres lie on halves. Adding a half maps device pixel (x, y) onto
// framebuffer pixel (x, y), so row 0 of the framebuffer is the top row.
constexpr const char* kVertexShader = R"(#version 450 core
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec4 aColour;
layout(location = 2) in vec2 aTexCoord;
uniform vec2 uTargetSize;
out vec4 vColour;
flat out vec4 vFlatColour;
out vec2 vTexCoord;
void main() {
    float w = aPosition.w != 0.0 ? 1.0 / aPosition.w : 1.0;
    vec2 pixel = aPosition.xy + vec2(0.5);
    vec2 ndc = pixel / uTargetSize * 2.0 - 1.0;
    gl_Position = vec4(ndc * w, aPosition.z * w, w);
    vColour = aColour;
    vFlatColour = aColour;
    vTexCoord = aTexCoord;
}
)";

// Texture stage 0 of the fixed function: DISABLE, SELECTARG1, SELECTARG2 and
// MODULATE over TEXTURE, DIFFUSE (CURRENT is the diffuse colour at stage 0)
// and TFACTOR, then the alpha test on the 8-bit alpha. An operation that reads
// the texture of a stage without one passes the diffuse colour on, as devices
// do, so untextured draws show their vertex colours and alpha.
constexpr const char* kFragmentShader = R"(#version 450 core
in vec4 vColour;
flat in vec4 vFlatColour;
in vec2 vTexCoord;
uniform sampler2D uTexture;
uniform int uHasTexture;
uniform int uFlat;
uniform ivec3 uColourOp;
uniform ivec3 uAlphaOp;
uniform vec4 uTextureFactor;
uniform int uAlphaFunc;
uniform int uAlphaRef;
out vec4 fragColour;
vec4 Arg(int arg, vec4 diffuse, vec4 texel) {
    int which = arg & 15;
    vec4 value = which == 2 ? texel : (which == 3 ? uTextureFactor : diffuse);
    if ((arg & 32) != 0) value = vec4(value.a);
    if ((arg & 16) != 0) value = vec4(1.0) - value;
    return value;
}
bool ReadsTexture(ivec3 op) {
    bool first = (op.y & 15) == 2 && op.x != 3;
    bool second = (op.z & 15) == 2 && op.x != 2;
    return first || second;
}
vec4 Op(ivec3 op, vec4 diffuse, vec4 texel) {
    if (uHasTexture == 0 && ReadsTexture(op)) return diffuse;
    vec4 a = Arg(op.y, diffuse, texel);
    vec4 b = Arg(op.z, diffuse, texel);
    if (op.x == 2) return a;
    if (op.x == 3) return b;
    if (op.x == 4) return a * b;
    return diffuse;
}
bool Passes(int func, int alpha, int ref) {
    if (func == 1) return false;
    if (func == 2) return alpha < ref;
    if (func == 3) return alpha == ref;
    if (func == 4) return alpha <= ref;
    if (func == 5) return alpha > ref;
    if (func == 6) return alpha != ref;
    if (func == 7) return alpha >= ref;
    return true;
}
void main() {
    vec4 diffuse = uFlat != 0 ? vFlatColour : vColour;
    vec4 texel = uHasTexture != 0 ? texture(uTexture, vTexCoord) : vec4(1.0);
    vec4 colour = diffuse;
    if (uColourOp.x != 1) {
        colour.rgb = Op(uColourOp, diffuse, texel).rgb;
        colour.a = Op(uAlphaOp, diffuse, texel).a;
    }
    if (uAlphaFunc != 0 && !Passes(uAlphaFunc, int(colour.a * 255.0 + 0.5), uAlphaRef)) discard;
    fragColour = colour;
}
)";

// Bytes of the ring that carries each draw's vertices and indices.
constexpr size_t kStreamBytes = 16u << 20;

struct GlTexture {
    GLuint name = 0;
    uint64_t generation = ~0ull;
};

class COpenGlRenderer final : public IRenderer {
public:
    COpenGlRenderer(std::unique_ptr<CEglContext> context, D3DFORMAT backBufferFormat)
        : m_context(std::move(context)), m_backBufferFormat(backBufferFormat) {}
    ~COpenGlRenderer() override;

    bool Setup();
    bool Start(uint32_t width, uint32_t height, bool depthStencil) override;
    void Clear(const DeviceState& state, DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z,
               DWORD stencil) override;
    void Draw(const DeviceState& state, const DrawCall& draw) override;
    void Present() override;
    bool ReadFrame(std::vector<uint8_t>& rgba) override;
    bool ReadBackBuffer(CSurface& dest) override;
    void Forget(uint32_t objectId) override;

private:
    void DropTargets();
    void ScissorTo(const D3DVIEWPORT9& viewport);
    void ApplyStates(const DeviceState& state);
    bool BindTexture(const DeviceState& state);
    void Upload(const CTexture& texture, GlTexture& made);
    GLint Uniform(const char* name) const { return glGetUniformLocation(m_program, name); }
    // Copies bytes into the ring, which has room for them, and answers their offset.
    int64_t Stream(const void* data, size_t bytes, size_t alignment);

    std::unique_ptr<CEglContext> m_context;
    D3DFORMAT m_backBufferFormat;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    bool m_depthStencil = false;
    GLuint m_program = 0;
    GLuint m_vertexArray = 0;
    // Written through a persistent mapping: changing a buffer through the
    // driver while queued draws read it would make the driver draw them first.
    GLuint m_streamBuffer = 0;
    uint8_t* m_stream = nullptr;
    size_t m_streamUsed = 0;
    GLuint m_sampler = 0;
    GLuint m_backFramebuffer = 0;
    GLuint m_frontFramebuffer = 0;
    GLuint m_renderbuffers[3] = {};
    std::unordered_map<uint32_t, GlTexture> m_textures;
    struct Uniforms {
        GLint targetSize, hasTexture, flat, colourOp, alphaOp, textureFactor, alphaFunc, alphaRef;
    } m_uniforms{};
    bool m_warnedUntransformed = false;
};

GLuint Compile(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
        std::fprintf(stderr, "OpenGL shader: %s\n", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

COpenGlRenderer::~COpenGlRenderer() {
    if (!m_context->MakeCurrent()) {
        return;
    }
    for (auto& [id, texture] : m_textures) {
        glDeleteTextures(1, &texture.name);
    }
    DropTargets();
    glDeleteSamplers(1, &m_sampler);
    glUnmapNamedBuffer(m_streamBuffer);
    glDeleteBuffers(1, &m_streamBuffer);
    glDeleteVertexArrays(1, &m_vertexArray);
    glDeleteProgram(m_program);
}

bool COpenGlRenderer::Setup() {
    GLuint vertex = Compile(GL_VERTEX_SHADER, kVertexShader);
    GLuint fragment = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
    if (!vertex || !fragment) {
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        return false;
    }
    m_program = glCreateProgram();
    glAttachShader(m_program, vertex);
    glAttachShader(m_program, fragment);
    glLinkProgram(m_program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = 0;
    glGetProgramiv(m_program, GL_LINK_STATUS, &linked);
    if (!linked) {
        return false;
    }
    m_uniforms = {Uniform("uTargetSize"), Uniform("uHasTexture"), Uniform("uFlat"),     Uniform("uColourOp"),
                  Uniform("uAlphaOp"),    Uniform("uTextureFactor"), Uniform("uAlphaFunc"), Uniform("uAlphaRef")};
    glUseProgram(m_program);
    glUniform1i(Uniform("uTexture"), 0);
    glCreateVertexArrays(1, &m_vertexArray);
    glCreateBuffers(1, &m_streamBuffer);
    const GLbitfield flags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
    glNamedBufferStorage(m_streamBuffer, GLsizeiptr(kStreamBytes), nullptr, flags);
    m_stream = static_cast<uint8_t*>(glMapNamedBufferRange(m_streamBuffer, 0, GLsizeiptr(kStreamBytes), flags));
    if (!m_stream) {
        return false;
    }
    glCreateSamplers(1, &m_sampler);
    glBindVertexArray(m_vertexArray);
    glVertexArrayElementBuffer(m_vertexArray, m_streamBuffer);
    glVertexArrayAttribBinding(m_vertexArray, 0, 0);
    glVertexArrayAttribBinding(m_vertexArray, 1, 0);
    glVertexArrayAttribBinding(m_vertexArray, 2, 0);
    glBindSampler(0, m_sampler);
    // Device conventions: depth 0..1, the first vertex colours a flat primitive.
    glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    glFrontFace(GL_CCW);
    glEnable(GL_SCISSOR_TEST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    return glGetError() == GL_NO_ERROR;
}

void COpenGlRenderer::DropTargets() {
    glDeleteFramebuffers(1, &m_backFramebuffer);
    glDeleteFramebuffers(1, &m_frontFramebuffer);
    glDeleteRenderbuffers(3, m_renderbuffers);
    m_backFramebuffer = m_frontFramebuffer = 0;
    m_renderbuffers[0] = m_renderbuffers[1] = m_renderbuffers[2] = 0;
}

bool COpenGlRenderer::Start(uint32_t width, uint32_t height, bool depthStencil) {
    if (!m_context->MakeCurrent()) {
        return false;
    }
    DropTargets();
    m_width = width;
    m_height = height;
    m_depthStencil = depthStencil;
    const GLenum colourFormat = m_backBufferFormat == D3DFMT_A8R8G8B8 ? GL_RGBA8
                                : m_backBufferFormat == D3DFMT_R5G6B5 ? GL_RGB565
                                                                      : GL_RGB8;
    glCreateRenderbuffers(3, m_renderbuffers);
    glNamedRenderbufferStorage(m_renderbuffers[0], colourFormat, GLsizei(width), GLsizei(height));
    glNamedRenderbufferStorage(m_renderbuffers[1], colourFormat, GLsizei(width), GLsizei(height));
    glNamedRenderbufferStorage(m_renderbuffers[2], GL_DEPTH24_STENCIL8, GLsizei(width), GLsizei(height));
    glCreateFramebuffers(1, &m_backFramebuffer);
    glCreateFramebuffers(1, &m_frontFramebuffer);
    glNamedFramebufferRenderbuffer(m_backFramebuffer, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_renderbuffers[0]);
    if (depthStencil) {
        glNamedFramebufferRenderbuffer(m_backFramebuffer, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                       m_renderbuffers[2]);
    }
    glNamedFramebufferRenderbuffer(m_frontFramebuffer, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_renderbuffers[1]);
    if (glCheckNamedFramebufferStatus(m_backFramebuffer, GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE ||
        glCheckNamedFramebufferStatus(m_frontFramebuffer, GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        return false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m_backFramebuffer);
    glViewport(0, 0, GLsizei(width), GLsizei(height));
    glUseProgram(m_program);
    glUniform2f(m_uniforms.targetSize, float(width), float(height));
    return true;
}

void COpenGlRenderer::ScissorTo(const D3DVIEWPORT9& viewport) {
    glScissor(GLint(viewport.X), GLint(viewport.Y), GLsizei(viewport.Width), GLsizei(viewport.Height));
}

void COpenGlRenderer::Clear(const DeviceState& state, DWORD count, const D3DRECT* rects, DWORD flags,
                            D3DCOLOR colour, float z, DWORD stencil) {
    if (!m_context->MakeCurrent()) {
        return;
    }
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        mask |= GL_COLOR_BUFFER_BIT;
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(float((colour >> 16) & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                     float(colour & 0xFF) / 255.0f, float(colour >> 24) / 255.0f);
    }
    if ((flags & D3DCLEAR_ZBUFFER) && m_depthStencil) {
        mask |= GL_DEPTH_BUFFER_BIT;
        glDepthMask(GL_TRUE);
        glClearDepth(z);
    }
    if ((flags & D3DCLEAR_STENCIL) && m_depthStencil) {
        mask |= GL_STENCIL_BUFFER_BIT;
        glStencilMask(0xFF);
        glClearStencil(GLint(stencil & 0xFF));
    }
    const D3DVIEWPORT9& view = state.viewport;
    if (count == 0) {
        ScissorTo(view);
        glClear(mask);
        return;
    }
    for (DWORD i = 0; i < count; ++i) {
        const int32_t left = std::max<int32_t>(rects[i].x1, int32_t(view.X));
        const int32_t top = std::max<int32_t>(rects[i].y1, int32_t(view.Y));
        const int32_t right = std::min<int32_t>(rects[i].x2, int32_t(view.X + view.Width));
        const int32_t bottom = std::min<int32_t>(rects[i].y2, int32_t(view.Y + view.Height));
        if (left < right && top < bottom) {
            glScissor(left, top, right - left, bottom - top);
            glClear(mask);
        }
    }
}

void COpenGlRenderer::ApplyStates(const DeviceState& state) {
    const auto& rs = state.renderStates;
    ScissorTo(state.viewport);
    if (rs[D3DRS_ZENABLE] && m_depthStencil) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GlCompare(rs[D3DRS_ZFUNC]));
        glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    if (rs[D3DRS_STENCILENABLE] && m_depthStencil) {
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
    const auto& stage = state.stageStates[0];
    glUniform1i(m_uniforms.flat, rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? 1 : 0);
    glUniform3i(m_uniforms.colourOp, GLint(stage[D3DTSS_COLOROP]), GLint(stage[D3DTSS_COLORARG1]),
                GLint(stage[D3DTSS_COLORARG2]));
    glUniform3i(m_uniforms.alphaOp, GLint(stage[D3DTSS_ALPHAOP]), GLint(stage[D3DTSS_ALPHAARG1]),
                GLint(stage[D3DTSS_ALPHAARG2]));
    const DWORD factor = rs[D3DRS_TEXTUREFACTOR];
    glUniform4f(m_uniforms.textureFactor, float((factor >> 16) & 0xFF) / 255.0f, float((factor >> 8) & 0xFF) / 255.0f,
                float(factor & 0xFF) / 255.0f, float(factor >> 24) / 255.0f);
    glUniform1i(m_uniforms.alphaFunc, rs[D3DRS_ALPHATESTENABLE] ? GLint(rs[D3DRS_ALPHAFUNC]) : 0);
    glUniform1i(m_uniforms.alphaRef, GLint(rs[D3DRS_ALPHAREF] & 0xFF));
}

void COpenGlRenderer::Upload(const CTexture& texture, GlTexture& made) {
    const CSurface* top = texture.Levels().Level(0, 0);
    GlTextureFormat format;
    GlFormatOf(top->Desc().Format, format);
    if (!made.name) {
        glCreateTextures(GL_TEXTURE_2D, 1, &made.name);
        glTextureStorage2D(made.name, GLsizei(texture.Levels().LevelCount()), format.internal,
                           GLsizei(top->Desc().Width), GLsizei(top->Desc().Height));
        if (format.luminance) {
            const GLint swizzle[] = {GL_RED, GL_RED, GL_RED, GL_ONE};
            glTextureParameteriv(made.name, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
        } else if (format.opaque) {
            glTextureParameteri(made.name, GL_TEXTURE_SWIZZLE_A, GL_ONE);
        }
    }
    for (UINT level = 0; level < texture.Levels().LevelCount(); ++level) {
        const CSurface* surface = texture.Levels().Level(0, level);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(surface->Pitch() / format.bytes));
        glTextureSubImage2D(made.name, GLint(level), 0, 0, GLsizei(surface->Desc().Width),
                            GLsizei(surface->Desc().Height), format.format, format.type, surface->Bits());
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    made.generation = texture.Levels().Generation();
}

bool COpenGlRenderer::BindTexture(const DeviceState& state) {
    const auto* texture = dynamic_cast<const CTexture*>(state.textures[0]);
    GlTextureFormat format;
    if (!texture || !GlFormatOf(texture->Levels().Level(0, 0)->Desc().Format, format)) {
        return false;
    }
    GlTexture& made = m_textures[texture->ObjectId()];
    if (made.generation != texture->Levels().Generation()) {
        Upload(*texture, made);
    }
    glBindTextureUnit(0, made.name);
    const auto& sampler = state.samplerStates[0];
    const bool mipmapped = texture->Levels().LevelCount() > 1;
    glSamplerParameteri(m_sampler, GL_TEXTURE_WRAP_S, GLint(GlAddress(sampler[D3DSAMP_ADDRESSU])));
    glSamplerParameteri(m_sampler, GL_TEXTURE_WRAP_T, GLint(GlAddress(sampler[D3DSAMP_ADDRESSV])));
    glSamplerParameteri(m_sampler, GL_TEXTURE_MAG_FILTER, GLint(GlMagFilter(sampler[D3DSAMP_MAGFILTER])));
    glSamplerParameteri(m_sampler, GL_TEXTURE_MIN_FILTER,
                        GLint(GlMinFilter(sampler[D3DSAMP_MINFILTER], sampler[D3DSAMP_MIPFILTER], mipmapped)));
    const DWORD border = sampler[D3DSAMP_BORDERCOLOR];
    const float borderColour[4] = {float((border >> 16) & 0xFF) / 255.0f, float((border >> 8) & 0xFF) / 255.0f,
                                   float(border & 0xFF) / 255.0f, float(border >> 24) / 255.0f};
    glSamplerParameterfv(m_sampler, GL_TEXTURE_BORDER_COLOR, borderColour);
    return true;
}

void COpenGlRenderer::Draw(const DeviceState& state, const DrawCall& draw) {
    const VertexLayout& layout = draw.layout;
    if (!layout.pretransformed || layout.position < 0) {
        if (!m_warnedUntransformed) {
            std::fprintf(stderr, "OpenGL device: only pre-transformed vertices are drawn so far\n");
            m_warnedUntransformed = true;
        }
        return;
    }
    if (!m_context->MakeCurrent()) {
        return;
    }
    ApplyStates(state);
    glUniform1i(m_uniforms.hasTexture, BindTexture(state) ? 1 : 0);

    const size_t bytes = size_t(draw.rangeVertices - 1) * draw.stride + layout.size;
    const size_t indexBytes = draw.indices ? size_t(draw.vertexCount) * (draw.index32 ? 4 : 2) : 0;
    const size_t needed = bytes + indexBytes + 32;
    GLuint buffer = m_streamBuffer;
    int64_t vertexOffset = 0;
    int64_t indexOffset = 0;
    if (needed > kStreamBytes) {
        // Larger than the whole ring: a buffer of its own, freed once drawn.
        glCreateBuffers(1, &buffer);
        glNamedBufferData(buffer, GLsizeiptr(needed), nullptr, GL_STREAM_DRAW);
        glNamedBufferSubData(buffer, 0, GLsizeiptr(bytes), draw.vertices);
        indexOffset = int64_t((bytes + 3) / 4 * 4);
        if (draw.indices) {
            glNamedBufferSubData(buffer, GLintptr(indexOffset), GLsizeiptr(indexBytes), draw.indices);
        }
    } else {
        if (m_streamUsed + needed > kStreamBytes) {
            // The ring is full: let the queued draws finish before it is written again.
            glFinish();
            m_streamUsed = 0;
        }
        vertexOffset = Stream(draw.vertices, bytes, 16);
        indexOffset = draw.indices ? Stream(draw.indices, indexBytes, 4) : 0;
    }
    glVertexArrayElementBuffer(m_vertexArray, buffer);
    glVertexArrayVertexBuffer(m_vertexArray, 0, buffer, GLintptr(vertexOffset), GLsizei(draw.stride));
    glVertexArrayAttribFormat(m_vertexArray, 0, 4, GL_FLOAT, GL_FALSE, GLuint(layout.position));
    glEnableVertexArrayAttrib(m_vertexArray, 0);
    if (layout.diffuse >= 0) {
        glVertexArrayAttribFormat(m_vertexArray, 1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, GLuint(layout.diffuse));
        glEnableVertexArrayAttrib(m_vertexArray, 1);
    } else {
        glDisableVertexArrayAttrib(m_vertexArray, 1);
        glVertexAttrib4f(1, 1.0f, 1.0f, 1.0f, 1.0f);
    }
    if (layout.texCoord0 >= 0) {
        glVertexArrayAttribFormat(m_vertexArray, 2, 2, GL_FLOAT, GL_FALSE, GLuint(layout.texCoord0));
        glEnableVertexArrayAttrib(m_vertexArray, 2);
    } else {
        glDisableVertexArrayAttrib(m_vertexArray, 2);
        glVertexAttrib2f(2, 0.0f, 0.0f);
    }
    const GLenum mode = GlPrimitive(draw.type);
    if (draw.indices) {
        glDrawElementsBaseVertex(mode, GLsizei(draw.vertexCount), draw.index32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                 reinterpret_cast<const void*>(static_cast<uintptr_t>(indexOffset)), draw.indexBias);
    } else {
        glDrawArrays(mode, 0, GLsizei(draw.vertexCount));
    }
    if (buffer != m_streamBuffer) {
        glDeleteBuffers(1, &buffer);
    }
}

int64_t COpenGlRenderer::Stream(const void* data, size_t bytes, size_t alignment) {
    const size_t offset = (m_streamUsed + alignment - 1) / alignment * alignment;
    std::memcpy(m_stream + offset, data, bytes);
    m_streamUsed = offset + bytes;
    return int64_t(offset);
}

void COpenGlRenderer::Present() {
    if (!m_context->MakeCurrent()) {
        return;
    }
    glDisable(GL_SCISSOR_TEST);
    glBlitNamedFramebuffer(m_backFramebuffer, m_frontFramebuffer, 0, 0, GLint(m_width), GLint(m_height), 0, 0,
                           GLint(m_width), GLint(m_height), GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glEnable(GL_SCISSOR_TEST);
    // A presented frame is finished, so that frames cannot queue up without
    // bound and the ring can be written from its start again.
    glFinish();
    m_streamUsed = 0;
}

bool COpenGlRenderer::ReadFrame(std::vector<uint8_t>& rgba) {
    if (!m_context->MakeCurrent() || rgba.size() < size_t(m_width) * m_height * 4) {
        return false;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_frontFramebuffer);
    glReadPixels(0, 0, GLsizei(m_width), GLsizei(m_height), GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_backFramebuffer);
    return glGetError() == GL_NO_ERROR;
}

bool COpenGlRenderer::ReadBackBuffer(CSurface& dest) {
    const D3DFORMAT format = dest.Desc().Format;
    GlTextureFormat layout;
    if (!m_context->MakeCurrent() || dest.Desc().Width != m_width || dest.Desc().Height != m_height ||
        (format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8 && format != D3DFMT_R5G6B5) ||
        !GlFormatOf(format, layout)) {
        return false;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_backFramebuffer);
    glPixelStorei(GL_PACK_ROW_LENGTH, GLint(dest.Pitch() / layout.bytes));
    glReadPixels(0, 0, GLsizei(m_width), GLsizei(m_height), layout.format, layout.type, dest.Bits());
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    return glGetError() == GL_NO_ERROR;
}

void COpenGlRenderer::Forget(uint32_t objectId) {
    const auto found = m_textures.find(objectId);
    if (found != m_textures.end()) {
        if (m_context->MakeCurrent()) {
            glDeleteTextures(1, &found->second.name);
        }
        m_textures.erase(found);
    }
}

}  // namespace

std::unique_ptr<IRenderer> CreateOpenGlRenderer(D3DFORMAT backBufferFormat) {
    std::unique_ptr<CEglContext> context = CEglContext::Create();
    if (!context) {
        return nullptr;
    }
    auto renderer = std::make_unique<COpenGlRenderer>(std::move(context), backBufferFormat);
    if (!renderer->Setup()) {
        return nullptr;
    }
    return renderer;
}

std::vector<D3DFORMAT> OpenGlTextureFormats() {
    return {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5,
            D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_L8};
}

}  // namespace D3D9
