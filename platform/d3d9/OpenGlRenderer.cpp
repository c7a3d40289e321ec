/*
 * Draws the device's calls with OpenGL into offscreen buffers. Draw binds the targets, applies
 * states, binds textures, finds or builds the program for the resulting key, and then sets
 * uniforms and vertices; later steps use what earlier ones settled, so the order matters. Copies
 * of device objects are made on first use, kept by object id and refreshed when their source's
 * generation has moved on. State already set is remembered and not sent again, so code that
 * changes it outside Draw has to call Invalidate. Targets keep row 0 as the top row, which spares
 * read-backs a flip.
 */
#include "platform/d3d9/OpenGlRenderer.h"

#include "platform/d3d9/DxtDecoder.h"
#include "platform/d3d9/EglContext.h"
#include "platform/d3d9/FixedFunction.h"
#include "platform/d3d9/GlMapping.h"
#include "platform/d3d9/GlTransforms.h"
#include "platform/d3d9/Surface.h"
#include "platform/d3d9/SwapChain.h"
#include "platform/d3d9/Texture.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

namespace D3D9 {

namespace {

// Bytes of the ring that carries streamed vertices and indices.
constexpr size_t kStreamBytes = 16u << 20;
// Has to match the eight texture kinds that MakeKey reads.
constexpr uint32_t kStages = 8;

// A texture or renderbuffer the renderer made for a device object.
struct GlImage {
    GLuint name = 0;
    GLenum target = 0;
    // Generation of the contents last uploaded. The start value makes the first comparison in
    // TextureImage find a difference, so a new image is filled at once.
    uint64_t generation = ~0ull;
    // Size in the device's own format, for BytesHeld; the driver may use more or less.
    uint64_t bytes = 0;
    // Set for textures of D3DPOOL_MANAGED, which EvictManaged may delete because they can be
    // uploaded again from memory.
    bool managed = false;
};

// The renderer's copy of a vertex buffer; buffers that keep changing are streamed instead.
struct GlBuffer {
    GLuint name = 0;
    uint32_t generation = 0;
    bool valid = false;
    // How often draws have lately found no up-to-date copy. BindVertices streams the buffer once
    // this passes 2, and Present halves it.
    uint32_t recentChanges = 0;
};

// One level (and cube face) of an image as a framebuffer attachment.
struct Attachment {
    // Name 0 stands for nothing attached: Attach then empties the attachment point.
    GLuint name = 0;
    bool renderbuffer = false;
    GLint level = 0;
    // The cube face, or -1 for an image without faces.
    GLint layer = -1;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    uint32_t width = 0;
    uint32_t height = 0;

    bool operator==(const Attachment&) const = default;
};

// A linked program and its uniform locations. After a failed build the name stays 0 and the
// locations are not filled in, so ProgramFor does not hand such an entry out. A location of -1,
// for a uniform the program does not use, does no harm: OpenGL ignores writes to it.
struct Program {
    GLuint name = 0;
    GLint worldView, projection, normalMatrix, pixel, fog, fogColour, textureFactor, alphaRef;
    GLint materialDiffuse, materialAmbient, materialEmissive, ambient;
    GLint lightDiffuse, lightAmbient, lightPosition, lightDirection, lightAttenuation, lightSpot;
    // The lights last given to the program, which keeps them while they hold.
    bool lightsSet = false;
    EyeLights lights;
};

// Unpacks alpha, red, green and blue from the high byte down to the low one: 0x80FF4000 gives red
// 1.0, green 0.251, blue 0.0 and alpha 0.502.
void ColourOf(D3DCOLOR colour, float out[4]) {
    out[0] = float((colour >> 16) & 0xFF) / 255.0f;
    out[1] = float((colour >> 8) & 0xFF) / 255.0f;
    out[2] = float(colour & 0xFF) / 255.0f;
    out[3] = float(colour >> 24) / 255.0f;
}

// Float render states are stored as the float's bits in a DWORD: 0x3F800000 means 1.0. A plain
// cast would turn it into a huge number.
float FloatState(DWORD value) { return std::bit_cast<float>(value); }

GLuint Compile(GLenum type, const std::string& source) {
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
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

// Both shaders are deleted whatever the outcome: a program keeps its attached shaders until it is
// deleted itself, and deleting name 0 is ignored, so a failed Compile needs no case of its own.
// The caller owns the program; 0 means that compiling or linking failed.
GLuint Link(const std::string& vertexSource, const std::string& fragmentSource) {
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
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    return program;
}

// How an element type feeds an attribute: components, type, normalised.
void AttributeFormat(uint8_t type, GLint& size, GLenum& glType, GLboolean& normalised) {
    normalised = GL_FALSE;
    switch (type) {
    case D3DDECLTYPE_FLOAT1: size = 1, glType = GL_FLOAT; break;
    case D3DDECLTYPE_FLOAT2: size = 2, glType = GL_FLOAT; break;
    case D3DDECLTYPE_FLOAT3: size = 3, glType = GL_FLOAT; break;
    // GL_BGRA in place of a component count tells OpenGL that the bytes lie as blue, green, red,
    // alpha, the memory order of a D3DCOLOR. It is accepted with normalised data alone.
    case D3DDECLTYPE_D3DCOLOR: size = GL_BGRA, glType = GL_UNSIGNED_BYTE, normalised = GL_TRUE; break;
    case D3DDECLTYPE_UBYTE4: size = 4, glType = GL_UNSIGNED_BYTE; break;
    case D3DDECLTYPE_SHORT2: size = 2, glType = GL_SHORT; break;
    case D3DDECLTYPE_SHORT4: size = 4, glType = GL_SHORT; break;
    case D3DDECLTYPE_UBYTE4N: size = 4, glType = GL_UNSIGNED_BYTE, normalised = GL_TRUE; break;
    case D3DDECLTYPE_SHORT2N: size = 2, glType = GL_SHORT, normalised = GL_TRUE; break;
    case D3DDECLTYPE_SHORT4N: size = 4, glType = GL_SHORT, normalised = GL_TRUE; break;
    case D3DDECLTYPE_USHORT2N: size = 2, glType = GL_UNSIGNED_SHORT, normalised = GL_TRUE; break;
    case D3DDECLTYPE_USHORT4N: size = 4, glType = GL_UNSIGNED_SHORT, normalised = GL_TRUE; break;
    case D3DDECLTYPE_UDEC3: size = 4, glType = GL_UNSIGNED_INT_2_10_10_10_REV; break;
    case D3DDECLTYPE_DEC3N: size = 4, glType = GL_INT_2_10_10_10_REV, normalised = GL_TRUE; break;
    case D3DDECLTYPE_FLOAT16_2: size = 2, glType = GL_HALF_FLOAT; break;
    case D3DDECLTYPE_FLOAT16_4: size = 4, glType = GL_HALF_FLOAT; break;
    default: size = 4, glType = GL_FLOAT; break;
    }
}

// Also the size given to OpenGL for compressed uploads, which are refused unless it is exact: a 64
// x 64 DXT1 level has 16 rows of blocks at 128 bytes, 2048 in all.
uint64_t SurfaceBytes(const CSurface& surface) {
    return uint64_t(surface.Pitch()) * FormatRows(surface.Format(), surface.Desc().Height);
}

// The methods that call OpenGL make the context current first and give up when that fails; Setup
// instead relies on a context that is current already. Start has to come before Present and
// ReadFrame, because both read through m_backBuffer without a null check.
class COpenGlRenderer final : public IRenderer {
public:
    explicit COpenGlRenderer(std::unique_ptr<CEglContext> context) : m_context(std::move(context)) {}
    ~COpenGlRenderer() override;

    bool Setup();
    bool Start(const CSurface& backBuffer, const CSurface* depthStencil) override;
    bool Holds(const CSurface& surface) const override;
    void Clear(const DeviceState& state, DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z,
               DWORD stencil) override;
    void Draw(const DeviceState& state, const DrawCall& draw) override;
    void Present() override;
    bool ReadFrame(std::vector<uint8_t>& rgba) override;
    bool ReadSurface(const CSurface& source, CSurface& dest) override;
    bool WriteSurface(const CSurface& source, const RECT& from, const CSurface& dest, const POINT& to) override;
    bool Stretch(const CSurface& source, const RECT& from, const CSurface& dest, const RECT& to,
                 D3DTEXTUREFILTERTYPE filter) override;
    bool Fill(const CSurface& surface, const RECT& rect, D3DCOLOR colour) override;
    void Forget(uint32_t objectId) override;
    void EvictManaged() override;
    uint64_t BytesHeld() const override;
    RendererStats Stats() const override { return m_stats; }

private:
    void DropTargets();
    GLuint MakeRenderbuffer(D3DFORMAT format, uint32_t width, uint32_t height);
    bool Resolve(const CSurface& surface, Attachment& out);
    GlImage* TextureImage(const IDirect3DBaseTexture9* texture, const CTextureLevels*& levels, bool& cube);
    void Upload(const CTextureLevels& levels, bool cube, GlImage& image);
    static void Attach(GLuint framebuffer, GLenum point, const Attachment& attachment);
    // Binds the draw framebuffer of the state's targets; false when they cannot be drawn into.
    bool BindTargets(const DeviceState& state);
    void ApplyStates(const DeviceState& state, bool pretransformed);
    uint8_t BindStage(const DeviceState& state, uint32_t stage);
    Program* ProgramFor(const FixedFunctionKey& key);
    void SetUniforms(const DeviceState& state, Program& program, const FixedFunctionKey& key);
    // Points the vertex array at the draw's vertices and indices; answers the indices' offset.
    int64_t BindVertices(const DrawCall& draw);
    void SetAttributes(const VertexLayout& layout);
    GLuint UploadRect(const CSurface& source, const RECT& from);
    bool Blit(const Attachment& from, const RECT& fromRect, const Attachment& to, const RECT& toRect, GLenum filter);

    std::unique_ptr<CEglContext> m_context;
    bool m_s3tc = false;
    // Not owned. Holds and Resolve recognise the two surfaces by address, and Present reads the
    // size from this one, so both have to live until the next Start replaces them.
    const CSurface* m_backBuffer = nullptr;
    const CSurface* m_autoDepth = nullptr;
    GLuint m_backRenderbuffer = 0;
    // Plays the part of the screen: Present copies the back buffer into it and ReadFrame reads it.
    GLuint m_frontRenderbuffer = 0;
    GLuint m_depthRenderbuffer = 0;
    // Keeps its attachments from draw to draw, and m_drawColour and m_drawDepth record which they
    // are. The read and write framebuffers get theirs for one operation and lose them afterwards.
    GLuint m_drawFramebuffer = 0;
    GLuint m_frontFramebuffer = 0;
    GLuint m_readFramebuffer = 0;
    GLuint m_writeFramebuffer = 0;
    Attachment m_drawColour;
    Attachment m_drawDepth;
    bool m_hasDepth = false;
    bool m_hasStencil = false;
    GLuint m_vertexArray = 0;
    // Written through a persistent mapping: changing a buffer through the
    // driver while queued draws read it would make the driver draw them first.
    GLuint m_streamBuffer = 0;
    uint8_t* m_stream = nullptr;
    size_t m_streamUsed = 0;
    GLuint m_samplers[kStages] = {};
    // Keyed by the device's object ids: textures, swap chains and surfaces of their own. m_buffers
    // uses ids of the same numbering, so Forget looks in both maps.
    std::unordered_map<uint32_t, GlImage> m_images;
    std::unordered_map<uint32_t, GlBuffer> m_buffers;
    // Keyed by the bytes of a FixedFunctionKey. Entries stay until the renderer ends, and pointers
    // to them stay valid when the map grows, which ProgramFor's result depends on.
    std::unordered_map<std::string, Program> m_programs;
    RendererStats m_stats;
    bool m_warnedProgram = false;
    // What the last draw left set, so that unchanged state is not sent again.
    struct Applied {
        bool valid = false;
        std::array<DWORD, D3D9_RENDERSTATE_COUNT> renderStates{};
        D3DVIEWPORT9 viewport;
        bool pretransformed = false;
        bool hasDepth = false;
        bool hasStencil = false;
        uint32_t width = 0;
        uint32_t height = 0;
    } m_applied;
    struct AppliedStage {
        GLuint texture = 0;
        std::array<DWORD, D3D9_SAMPLERSTATE_COUNT> sampler{};
        bool mipmapped = false;
        bool valid = false;
    } m_appliedStages[kStages];
    bool m_layoutValid = false;
    VertexLayout m_appliedLayout;
    // Left alone by Invalidate: SetUniforms is the one place that calls glUseProgram, so clears
    // and copies do not make this value stale.
    GLuint m_appliedProgram = 0;
    // Forgets what was set, after work that changes it outside draws.
    void Invalidate() {
        m_applied.valid = false;
        m_layoutValid = false;
        for (AppliedStage& stage : m_appliedStages) {
            stage.valid = false;
        }
    }
};

COpenGlRenderer::~COpenGlRenderer() {
    // OpenGL names mean something in their own context alone, so without it nothing is deleted.
    // m_context is a member and is destroyed after this body, so it is still there for the calls
    // below.
    if (!m_context->MakeCurrent()) {
        return;
    }
    for (auto& [id, image] : m_images) {
        // Textures and renderbuffers are numbered separately, so the target has to decide which
        // delete call fits the name.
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

bool COpenGlRenderer::Setup() {
    GLint extensions = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
    for (GLint i = 0; i < extensions; ++i) {
        // The S3TC formats are an extension, so their support has to be looked up; without it
        // Upload decodes the blocks itself.
        const auto* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
        m_s3tc = m_s3tc || (name && std::strcmp(name, "GL_EXT_texture_compression_s3tc") == 0);
    }
    glCreateVertexArrays(1, &m_vertexArray);
    glCreateBuffers(1, &m_streamBuffer);
    // Persistent lets the ring stay mapped while draws read it, and coherent makes written bytes
    // visible to later commands without a flush. Neither protects bytes that queued draws still
    // need, which is why a glFinish comes before each return to the ring's start.
    const GLbitfield flags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
    glNamedBufferStorage(m_streamBuffer, GLsizeiptr(kStreamBytes), nullptr, flags);
    m_stream = static_cast<uint8_t*>(glMapNamedBufferRange(m_streamBuffer, 0, GLsizeiptr(kStreamBytes), flags));
    if (!m_stream) {
        return false;
    }
    glCreateSamplers(kStages, m_samplers);
    for (uint32_t stage = 0; stage < kStages; ++stage) {
        // A bound sampler object takes the place of the texture's own filter and wrap settings, so
        // two stages can sample one texture differently. The samplers stay bound to their units,
        // and BindStage changes just their parameters.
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
    // With an alignment of 1 the step between rows comes from the row length alone. OpenGL's
    // default of 4 would read a row of 5 one-byte pixels as if it took 8 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    return glGetError() == GL_NO_ERROR;
}

void COpenGlRenderer::DropTargets() {
    const GLuint renderbuffers[3] = {m_backRenderbuffer, m_frontRenderbuffer, m_depthRenderbuffer};
    glDeleteRenderbuffers(3, renderbuffers);
    m_backRenderbuffer = m_frontRenderbuffer = m_depthRenderbuffer = 0;
    // OpenGL may give a deleted name out again. Forgetting the old attachments makes the next
    // BindTargets attach the new colour buffer even if it has the same number.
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

bool COpenGlRenderer::Start(const CSurface& backBuffer, const CSurface* depthStencil) {
    if (!m_context->MakeCurrent()) {
        return false;
    }
    // Start can run more than once, so the buffers of an earlier run go first. Images, vertex
    // copies and programs are kept.
    DropTargets();
    Invalidate();
    m_backBuffer = &backBuffer;
    m_autoDepth = depthStencil;
    const D3DSURFACE_DESC& desc = backBuffer.Desc();
    m_backRenderbuffer = MakeRenderbuffer(desc.Format, desc.Width, desc.Height);
    m_frontRenderbuffer = MakeRenderbuffer(desc.Format, desc.Width, desc.Height);
    if (depthStencil) {
        m_depthRenderbuffer = MakeRenderbuffer(depthStencil->Desc().Format, desc.Width, desc.Height);
    }
    // Buffers made before the failure stay in the members; the next Start or the destructor
    // deletes them through DropTargets.
    if (!m_backRenderbuffer || !m_frontRenderbuffer || (depthStencil && !m_depthRenderbuffer)) {
        return false;
    }
    glNamedFramebufferRenderbuffer(m_frontFramebuffer, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_frontRenderbuffer);
    if (glCheckNamedFramebufferStatus(m_frontFramebuffer, GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        return false;
    }
    // The buffers start cleared, so that every run reads the same pixels.
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // The scissor and the write masks limit these clears too, and an earlier draw may have left
    // them narrow. The Invalidate above makes the next draw set the masks again.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearNamedFramebufferfv(m_frontFramebuffer, GL_COLOR, 0, black);
    glNamedFramebufferRenderbuffer(m_writeFramebuffer, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_backRenderbuffer);
    glClearNamedFramebufferfv(m_writeFramebuffer, GL_COLOR, 0, black);
    glNamedFramebufferRenderbuffer(m_writeFramebuffer, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    if (depthStencil) {
        // A format with stencil needs the combined attachment point, so that the clear reaches
        // both parts. The same point is emptied afterwards.
        const GLenum point = GlHasStencil(depthStencil->Desc().Format) ? GL_DEPTH_STENCIL_ATTACHMENT
                                                                       : GL_DEPTH_ATTACHMENT;
        glNamedFramebufferRenderbuffer(m_writeFramebuffer, point, GL_RENDERBUFFER, m_depthRenderbuffer);
        glClearNamedFramebufferfi(m_writeFramebuffer, GL_DEPTH_STENCIL, 0, 1.0f, 0);
        glNamedFramebufferRenderbuffer(m_writeFramebuffer, point, GL_RENDERBUFFER, 0);
    }
    glEnable(GL_SCISSOR_TEST);
    return glGetError() == GL_NO_ERROR;
}

// Tells which surfaces have their pixels on the OpenGL side: the two of Start by address, and
// render targets and depth buffers of the default pool. The answer does not depend on an image
// having been made yet.
bool COpenGlRenderer::Holds(const CSurface& surface) const {
    const D3DSURFACE_DESC& desc = surface.Desc();
    return &surface == m_backBuffer || &surface == m_autoDepth ||
           ((desc.Usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) && desc.Pool == D3DPOOL_DEFAULT);
}

// Finds or makes the image of a texture and brings its contents up to date, so calling it before
// each use is enough to keep it current. levels and cube tell the caller what kind of texture it
// was. The answer is null for a null pointer, for a type other than the two below and for a format
// OpenGL is not given.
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
            // The lookup above has already inserted an empty entry. It is taken out again, so that
            // the map holds no image without a name.
            m_images.erase(id);
            return nullptr;
        }
        image.target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
        image.managed = pool == D3DPOOL_MANAGED;
        glCreateTextures(image.target, 1, &image.name);
        glTextureStorage2D(image.name, GLsizei(levels->LevelCount()), internal, GLsizei(desc.Width),
                           GLsizei(desc.Height));
        // Luminance is uploaded as a single red channel, and the swizzle spreads it over red,
        // green and blue with alpha 1. For opaque formats alpha reads as 1 whatever the unused
        // bits of the pixel hold.
        if (!target && format.luminance) {
            const GLint swizzle[] = {GL_RED, GL_RED, GL_RED, GL_ONE};
            glTextureParameteriv(image.name, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
        } else if (!target && format.opaque) {
            glTextureParameteri(image.name, GL_TEXTURE_SWIZZLE_A, GL_ONE);
        }
        for (UINT face = 0; face < (cube ? 6u : 1u); ++face) {
            for (UINT level = 0; level < levels->LevelCount(); ++level) {
                image.bytes += SurfaceBytes(*levels->Level(face, level));
            }
        }
        // New storage has undefined contents. A null data pointer makes glClearTexImage fill it
        // with zeros, and the format passed along has to be of the same kind, colour or depth, as
        // the storage.
        if (target) {
            // Targets start cleared, so that every run reads the same pixels.
            const bool depth = internal == GL_DEPTH24_STENCIL8 || internal == GL_DEPTH_COMPONENT16 ||
                               internal == GL_DEPTH_COMPONENT24 || internal == GL_DEPTH_COMPONENT32;
            const GLenum clearFormat = internal == GL_DEPTH24_STENCIL8 ? GL_DEPTH_STENCIL
                                       : depth                         ? GL_DEPTH_COMPONENT
                                                                       : GL_RGBA;
            const GLenum clearType = internal == GL_DEPTH24_STENCIL8 ? GL_UNSIGNED_INT_24_8 : GL_UNSIGNED_BYTE;
            for (UINT level = 0; level < levels->LevelCount(); ++level) {
                glClearTexImage(image.name, GLint(level), clearFormat, clearType, nullptr);
            }
            image.generation = 0;
        }
    }
    // The contents of a target come from drawing, so its memory copy is not uploaded over them
    // here. For other textures an equal generation means nothing has changed since the last
    // Upload.
    if (!target && image.generation != levels->Generation()) {
        Upload(*levels, cube, image);
    }
    return &image;
}

// Replaces every face and level, because one generation number covers the whole texture.
// Compressed levels go up as they are when the driver takes S3TC and are decoded to four bytes a
// pixel otherwise; plain formats are read straight from the surface's memory.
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
            // Row length counts pixels, not bytes: a pitch of 2048 at 2 bytes a pixel is 1024, so
            // padding at the end of a row is stepped over. The max avoids a division by zero when
            // the format gives no pixel size.
            GLint rowLength = GLint(surface->Pitch() / std::max(1u, format.bytes));
            if (format.compressed) {
                // The decoded rows have no padding, 16384 bytes for a 64 x 64 level, so the row
                // length below goes to 0, which means the width itself.
                decoded.resize(size_t(width) * height * 4);
                DecodeDxtLevel(surface->Desc().Format, surface->Bits(), surface->Pitch(), uint32_t(width),
                               uint32_t(height), decoded.data());
                pixels = decoded.data();
                pixelFormat = GL_BGRA;
                type = GL_UNSIGNED_INT_8_8_8_8_REV;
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
    // Pixel-store values belong to the context, and a leftover row length would skew the next
    // upload that expects packed rows.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    image.generation = levels.Generation();
}

// Finds where a surface's pixels live as an attachment: the buffers made in Start, a level or face
// of a texture's image, or a renderbuffer made here on first use. False means OpenGL does not hold
// the surface, which Stretch takes as the sign to upload it from memory instead. Width and height
// are those of the surface itself, so a smaller mip level reports its own size.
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
                // The surface does not say which level or face it is, so it is found by comparing
                // addresses.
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
    // Binding renderbuffer 0 empties the point whatever was attached before, a texture included,
    // so the empty Attachment goes this way too.
    if (attachment.renderbuffer || !attachment.name) {
        glNamedFramebufferRenderbuffer(framebuffer, point, GL_RENDERBUFFER, attachment.name);
    } else if (attachment.layer >= 0) {
        glNamedFramebufferTextureLayer(framebuffer, point, attachment.name, attachment.level, attachment.layer);
    } else {
        glNamedFramebufferTexture(framebuffer, point, attachment.name, attachment.level);
    }
}

bool COpenGlRenderer::BindTargets(const DeviceState& state) {
    Attachment colour, depth;
    const auto* target = static_cast<const CSurface*>(state.renderTargets[0]);
    const auto* depthSurface = static_cast<const CSurface*>(state.depthStencil);
    // A colour target is required, whereas no depth surface is fine and leaves depth as the empty
    // Attachment. A depth surface that cannot be resolved stops the draw.
    if (!target || !Resolve(*target, colour) || (depthSurface && !Resolve(*depthSurface, depth))) {
        return false;
    }
    if (!(colour == m_drawColour)) {
        Attach(m_drawFramebuffer, GL_COLOR_ATTACHMENT0, colour);
        m_drawColour = colour;
    }
    if (!(depth == m_drawDepth)) {
        // Both depth and stencil are detached first. Going from a combined format to one with
        // depth alone would otherwise leave the old buffer on the stencil point.
        Attach(m_drawFramebuffer, GL_DEPTH_STENCIL_ATTACHMENT, Attachment{});
        if (depth.name) {
            Attach(m_drawFramebuffer, GlHasStencil(depth.format) ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                   depth);
        }
        m_drawDepth = depth;
    }
    // Clear and ApplyStates read these two flags, so BindTargets has to run before them.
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
    // glClear obeys the write masks and the scissor, so both are set here for the clear. That
    // overwrites what ApplyStates last sent, and the next draw has to send it again.
    Invalidate();
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        mask |= GL_COLOR_BUFFER_BIT;
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        float rgba[4];
        ColourOf(colour, rgba);
        glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
    }
    // A flag for a buffer that is not attached is dropped, and the other buffers are still
    // cleared.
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
    if (count == 0) {
        glScissor(GLint(view.X), GLint(view.Y), GLsizei(view.Width), GLsizei(view.Height));
        glClear(mask);
        return;
    }
    // Each rectangle is cut down to the viewport. With a viewport of 200 x 200 at (100, 100), the
    // rectangle (50, 150) to (180, 400) becomes (100, 150) to (180, 300), a scissor of 80 x 150.
    // Rectangles that end up empty are skipped, since a negative size is an error in OpenGL.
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

void COpenGlRenderer::ApplyStates(const DeviceState& state, bool pretransformed) {
    const auto& rs = state.renderStates;
    const D3DVIEWPORT9& view = state.viewport;
    Applied now{true,       rs,           view, pretransformed, m_hasDepth, m_hasStencil, m_drawColour.width,
                m_drawColour.height};
    // All states are sent together or not at all. The comparison takes in the whole render-state
    // array, so a change that matters to the shader alone, such as the fog colour, also sends
    // everything again; that costs calls but changes no result. The target's size belongs here
    // because pre-transformed draws use it as their viewport.
    if (m_applied.valid && std::memcmp(&now.viewport, &m_applied.viewport, sizeof(view)) == 0 &&
        now.renderStates == m_applied.renderStates && now.pretransformed == m_applied.pretransformed &&
        now.hasDepth == m_applied.hasDepth && now.hasStencil == m_applied.hasStencil &&
        now.width == m_applied.width && now.height == m_applied.height) {
        return;
    }
    m_applied = now;
    glScissor(GLint(view.X), GLint(view.Y), GLsizei(view.Width), GLsizei(view.Height));
    // The shader maps pre-transformed positions onto the whole target, so the OpenGL viewport has
    // to cover it too. The scissor above still cuts the draw at the device's viewport. Their z is
    // final already, so MinZ and MaxZ are not applied.
    if (pretransformed) {
        glViewport(0, 0, GLsizei(m_drawColour.width), GLsizei(m_drawColour.height));
        glDepthRangef(0.0f, 1.0f);
    } else {
        glViewport(GLint(view.X), GLint(view.Y), GLsizei(view.Width), GLsizei(view.Height));
        glDepthRangef(view.MinZ, view.MaxZ);
    }
    // OpenGL writes no depth while the depth test is off, so the other branch can leave the depth
    // mask as it is.
    if (rs[D3DRS_ZENABLE] && m_hasDepth) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GlCompare(rs[D3DRS_ZFUNC]));
        glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    } else {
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
        // D3DCULL_CCW drops triangles that run counter-clockwise on screen; OpenGL sees those as
        // clockwise, which makes them back faces under the GL_CCW front face chosen in Setup.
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
}

uint8_t COpenGlRenderer::BindStage(const DeviceState& state, uint32_t stage) {
    const CTextureLevels* levels = nullptr;
    bool cube = false;
    // TextureImage has to run even when the binding turns out to be unchanged, because it also
    // uploads new contents. Without an image the unit keeps its old texture, which does no harm:
    // the key then says kNoTexture and the program has no sampler for the stage.
    const GlImage* image = state.textures[stage] ? TextureImage(state.textures[stage], levels, cube) : nullptr;
    if (!image) {
        return FixedFunctionKey::kNoTexture;
    }
    const auto& sampler = state.samplerStates[stage];
    const bool mipmapped = levels->LevelCount() > 1;
    const uint8_t kind = cube ? FixedFunctionKey::kCubeTexture : FixedFunctionKey::kTexture2D;
    AppliedStage& applied = m_appliedStages[stage];
    // The mipmapped flag takes part because the minifying filter depends on it as well as on the
    // sampler states. A texture name can be compared safely here since Forget and EvictManaged
    // call Invalidate before a deleted name can return.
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

Program* COpenGlRenderer::ProgramFor(const FixedFunctionKey& key) {
    const std::string bytes = key.Bytes();
    // A build that failed is found here too, with name 0, and answers null at once, so a bad key
    // is not compiled again on each draw.
    const auto found = m_programs.find(bytes);
    if (found != m_programs.end()) {
        ++m_stats.programHits;
        return found->second.name ? &found->second : nullptr;
    }
    ++m_stats.programsBuilt;
    Program& program = m_programs[bytes];
    program.name = Link(VertexSource(key), FragmentSource(key));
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
    for (uint32_t stage = 0; stage < kStages; ++stage) {
        const std::string sampler = "uTexture" + std::to_string(stage);
        // Sampler uniforms keep their value in the program, so setting them once is enough:
        // uTexture2 reads unit 2, the unit to which BindStage binds the texture of stage 2. Stages
        // without a sampler give location -1, which is ignored.
        glProgramUniform1i(p, at(sampler.c_str()), GLint(stage));
    }
    return &program;
}

void COpenGlRenderer::SetUniforms(const DeviceState& state, Program& program, const FixedFunctionKey& key) {
    const auto& rs = state.renderStates;
    // The glUniform calls below write to the program in use, so it has to be switched first.
    if (m_appliedProgram != program.name) {
        glUseProgram(program.name);
        m_appliedProgram = program.name;
    }
    // uPixel means different things to the two kinds of vertex shader: the target's size for
    // pre-transformed vertices, else 1 / viewport size. In a viewport 640 wide, 1 / 640 is half a
    // pixel, because clip space spans 2 units over the 640 pixels.
    if (key.pretransformed) {
        glUniform4f(program.pixel, float(m_drawColour.width), float(m_drawColour.height), 0.0f, 0.0f);
    } else {
        glUniform4f(program.pixel, 1.0f / float(state.viewport.Width), 1.0f / float(state.viewport.Height), 0.0f,
                    0.0f);
        const D3DMATRIX view = TransformOf(state, D3DTS_VIEW);
        const D3DMATRIX worldView = Multiply(TransformOf(state, D3DTS_WORLD), view);
        const D3DMATRIX projection = TransformOf(state, D3DTS_PROJECTION);
        // The device's matrices are stored by rows for row vectors. Sent without a transpose,
        // their rows become OpenGL's columns, so the shader's matrix times vector equals the
        // device's vector times matrix. The normal matrix is sent with a transpose: normal[0] to
        // normal[2] are its first row.
        glUniformMatrix4fv(program.worldView, 1, GL_FALSE, &worldView.m[0][0]);
        glUniformMatrix4fv(program.projection, 1, GL_FALSE, &projection.m[0][0]);
        if (key.lighting) {
            float normal[9];
            NormalMatrix(worldView, normal);
            glUniformMatrix3fv(program.normalMatrix, 1, GL_TRUE, normal);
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
            // Uniform values belong to a program, so the last lights are remembered in each
            // Program and not in the renderer. They are in eye space, which means a moved camera
            // counts as a change too.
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
    glUniform1i(program.alphaRef, GLint(rs[D3DRS_ALPHAREF] & 0xFF));
}

// Works in two passes. The first gives each used stream either the renderer's copy or a place in
// the ring and adds up the bytes needed; the second copies the streamed data and indices. The
// space has to be known before the first byte is written, because the ring may have to be started
// afresh.
int64_t COpenGlRenderer::BindVertices(const DrawCall& draw) {
    const VertexLayout& layout = draw.layout;
    // Which streams come from the renderer's copy of their buffer, and the bytes the rest need in the ring.
    bool copied[kMaxVertexStreams] = {};
    size_t needed = 64;
    for (uint32_t index = 0; index <= layout.lastStream; ++index) {
        const DrawStream& stream = draw.streams[index];
        if (layout.streamBytes[index] == 0) {
            continue;
        }
        if (stream.bufferId != 0) {
            GlBuffer& buffer = m_buffers[stream.bufferId];
            // The count rises on each draw that finds no current copy. For a buffer drawn after
            // each of two changes a frame, the first frame counts 1 and 2 and copies both times;
            // Present halves 2 to 1. The next frame counts 2, which copies, and 3, which streams,
            // and Present brings 3 back to 1. A buffer changed once a frame goes from 0 to 1 and
            // back, and is copied each time.
            if (!buffer.valid || buffer.generation != stream.bufferGeneration) {
                ++buffer.recentChanges;
                buffer.valid = false;
                // A buffer changed again and again in a frame is streamed; one that holds still is copied once.
                if (buffer.recentChanges <= 2) {
                    if (!buffer.name) {
                        glCreateBuffers(1, &buffer.name);
                    }
                    // The whole buffer is given new contents, whatever part the draw uses, so that
                    // later draws from other offsets find it valid too.
                    glNamedBufferData(buffer.name, GLsizeiptr(stream.buffer->size()), stream.buffer->data(),
                                      GL_STATIC_DRAW);
                    buffer.generation = stream.bufferGeneration;
                    buffer.valid = true;
                }
            }
            if (buffer.valid) {
                copied[index] = true;
                // The binding number is the stream number, the same that SetAttributes gives each
                // attribute. Offset and stride can differ from draw to draw, so this is set even
                // when the copy is unchanged.
                glVertexArrayVertexBuffer(m_vertexArray, index, buffer.name, GLintptr(stream.bufferOffset),
                                          GLsizei(stream.stride));
                continue;
            }
        }
        // The 16 covers the padding that place may add before a stream; the 64 at the start leaves
        // room for the padding of the indices.
        needed += stream.bytes + 16;
    }
    // For an indexed draw vertexCount is the number of indices: 300 indices of 16 bits take 600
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
        // Rounds up to the alignment: with 100 bytes used and an alignment of 16 the data goes to
        // 112.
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
    // A byte offset from the start of the element buffer, which is what the draw call expects in
    // its pointer argument.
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

void COpenGlRenderer::Draw(const DeviceState& state, const DrawCall& draw) {
    const VertexLayout& layout = draw.layout;
    // BindTargets comes before the rest because it sets m_drawColour, m_hasDepth and m_hasStencil,
    // which ApplyStates and SetUniforms read. A draw without a position or without usable targets
    // is dropped and not counted.
    if (!layout.position.Present() || !m_context->MakeCurrent() || !BindTargets(state)) {
        return;
    }
    ApplyStates(state, layout.pretransformed);
    uint8_t kinds[kStages] = {};
    for (uint32_t stage = 0; stage < kStages; ++stage) {
        // Stops at the disabled stage where MakeKey stops too. Kinds not filled in stay 0, which
        // is kNoTexture.
        if (state.stageStates[stage][D3DTSS_COLOROP] == D3DTOP_DISABLE) {
            break;
        }
        kinds[stage] = BindStage(state, stage);
    }
    // The key needs the kinds from BindStage, since the shader declares its samplers by them; a
    // texture that could not be made therefore turns into a stage without one.
    const FixedFunctionKey key = MakeKey(state, layout, kinds);
    Program* program = ProgramFor(key);
    if (!program) {
        return;
    }
    SetUniforms(state, *program, key);
    // The vertex array remembers its formats, so a run of draws with one layout sets them once.
    // Buffers are bound by BindVertices on each draw.
    if (!m_layoutValid || !(m_appliedLayout == layout)) {
        SetAttributes(layout);
    }
    const int64_t indexOffset = BindVertices(draw);
    const GLenum mode = GlPrimitive(draw.type);
    if (draw.indices) {
        glDrawElementsBaseVertex(mode, GLsizei(draw.vertexCount), draw.index32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                 reinterpret_cast<const void*>(static_cast<uintptr_t>(indexOffset)), draw.indexBias);
    } else {
        // Starts at vertex 0, so the streams' data and offsets must already point at the first
        // vertex of the draw.
        glDrawArrays(mode, 0, GLsizei(draw.vertexCount));
    }
    ++m_stats.draws;
}

void COpenGlRenderer::SetAttributes(const VertexLayout& layout) {
    m_appliedLayout = layout;
    m_layoutValid = true;
    // The order of this array is the order of the attribute locations in VertexSource; changing
    // one without the other would feed attributes the wrong data.
    const VertexAttribute* attributes[4 + kMaxTexCoordSets] = {&layout.position, &layout.normal, &layout.diffuse,
                                                               &layout.specular};
    for (uint32_t set = 0; set < kMaxTexCoordSets; ++set) {
        attributes[4 + set] = &layout.texCoords[set];
    }
    for (GLuint location = 0; location < 4 + kMaxTexCoordSets; ++location) {
        const VertexAttribute& attribute = *attributes[location];
        if (!attribute.Present()) {
            // The vertex array keeps its state between layouts, so an attribute this layout lacks
            // has to be switched off, or it would go on reading from the old stream.
            glDisableVertexArrayAttrib(m_vertexArray, location);
            continue;
        }
        GLint size = 0;
        GLenum type = 0;
        GLboolean normalised = GL_FALSE;
        AttributeFormat(attribute.type, size, type, normalised);
        glVertexArrayAttribFormat(m_vertexArray, location, size, type, normalised, GLuint(attribute.offset));
        glVertexArrayAttribBinding(m_vertexArray, location, attribute.stream);
        glEnableVertexArrayAttrib(m_vertexArray, location);
    }
}

void COpenGlRenderer::Present() {
    if (!m_context->MakeCurrent()) {
        return;
    }
    Attachment back;
    Resolve(*m_backBuffer, back);
    // The front buffer was made with the back buffer's format and size, so the description is
    // reused with the other name. The back buffer itself is left unchanged.
    Attachment front = back;
    front.name = m_frontRenderbuffer;
    const RECT whole{0, 0, int32_t(back.width), int32_t(back.height)};
    Blit(back, whole, front, whole, GL_NEAREST);
    // A presented frame is finished, so that frames cannot queue up without
    // bound and the ring can be written from its start again.
    glFinish();
    m_streamUsed = 0;
    for (auto& [id, buffer] : m_buffers) {
        buffer.recentChanges /= 2;
    }
}

bool COpenGlRenderer::Blit(const Attachment& from, const RECT& fromRect, const Attachment& to, const RECT& toRect,
                           GLenum filter) {
    Attach(m_readFramebuffer, GL_COLOR_ATTACHMENT0, from);
    Attach(m_writeFramebuffer, GL_COLOR_ATTACHMENT0, to);
    // Blits obey the scissor test, which Setup leaves on, and a viewport from the last draw would
    // cut the copy. The rectangle itself is not touched, so the remembered state stays true and no
    // Invalidate is needed.
    glDisable(GL_SCISSOR_TEST);
    glBlitNamedFramebuffer(m_readFramebuffer, m_writeFramebuffer, fromRect.left, fromRect.top, fromRect.right,
                           fromRect.bottom, toRect.left, toRect.top, toRect.right, toRect.bottom, GL_COLOR_BUFFER_BIT,
                           filter);
    glEnable(GL_SCISSOR_TEST);
    // Callers may delete the source right after this. Detaching first keeps the framebuffer from
    // holding on to a deleted image.
    Attach(m_readFramebuffer, GL_COLOR_ATTACHMENT0, Attachment{});
    Attach(m_writeFramebuffer, GL_COLOR_ATTACHMENT0, Attachment{});
    return glGetError() == GL_NO_ERROR;
}

bool COpenGlRenderer::ReadFrame(std::vector<uint8_t>& rgba) {
    const D3DSURFACE_DESC& desc = m_backBuffer->Desc();
    // The caller sizes the vector, and one that is too small is refused and not grown: 640 x 480
    // needs 1,228,800 bytes. The pixels are those of the last Present, not what has been drawn
    // since.
    if (!m_context->MakeCurrent() || rgba.size() < size_t(desc.Width) * desc.Height * 4) {
        return false;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_frontFramebuffer);
    glReadPixels(0, 0, GLsizei(desc.Width), GLsizei(desc.Height), GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return glGetError() == GL_NO_ERROR;
}

bool COpenGlRenderer::ReadSurface(const CSurface& source, CSurface& dest) {
    const D3DFORMAT format = dest.Desc().Format;
    GlTextureFormat layout;
    Attachment from;
    // There is no scaling here, so both sizes must be equal, and just three colour formats are
    // taken for the destination. OpenGL converts from the source's format to that of the
    // destination while reading.
    if (!m_context->MakeCurrent() || !Resolve(source, from) || GlHasStencil(format) ||
        dest.Desc().Width != from.width || dest.Desc().Height != from.height ||
        (format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8 && format != D3DFMT_R5G6B5) ||
        !GlFormatOf(format, layout)) {
        return false;
    }
    Attach(m_readFramebuffer, GL_COLOR_ATTACHMENT0, from);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFramebuffer);
    // Given in pixels, as for uploads: a pitch of 2048 at 2 bytes a pixel is 1024. It goes back to
    // 0 below, because ReadFrame expects packed rows.
    glPixelStorei(GL_PACK_ROW_LENGTH, GLint(dest.Pitch() / layout.bytes));
    glReadPixels(0, 0, GLsizei(from.width), GLsizei(from.height), layout.format, layout.type, dest.Bits());
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    Attach(m_readFramebuffer, GL_COLOR_ATTACHMENT0, Attachment{});
    return glGetError() == GL_NO_ERROR;
}

// Puts a rectangle of a surface's memory into a one-level texture that a framebuffer can take as
// the source of a blit. The caller has to delete it. The answer is 0 for compressed formats and
// for those that cannot be a target.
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
    glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(source.Pitch() / format.bytes));
    // The pointer is to the rectangle's first pixel and the row length is that of the whole
    // surface, so each row of the rectangle is found one pitch below the last.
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
    // The temporary texture holds nothing but the rectangle, so the copy starts at its origin: a
    // source from (10, 20) to (50, 60) is read as (0, 0) to (40, 40).
    const RECT size{0, 0, from.right - from.left, from.bottom - from.top};
    const Attachment origin{temporary, false, 0, -1, source.Desc().Format, uint32_t(size.right),
                            uint32_t(size.bottom)};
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
    // A source that OpenGL holds is read from its image, since its memory may lack what was drawn.
    // Any other is uploaded first, and the area is then moved to the origin of the temporary
    // texture.
    if (!Resolve(source, origin)) {
        temporary = UploadRect(source, from);
        if (!temporary) {
            return false;
        }
        origin = Attachment{temporary, false, 0, -1, source.Desc().Format, uint32_t(from.right - from.left),
                            uint32_t(from.bottom - from.top)};
        area = RECT{0, 0, from.right - from.left, from.bottom - from.top};
    }
    const bool copied = Blit(origin, area, target, to, filter == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    // The name is 0 when nothing was uploaded, and OpenGL ignores that.
    glDeleteTextures(1, &temporary);
    return copied;
}

bool COpenGlRenderer::Fill(const CSurface& surface, const RECT& rect, D3DCOLOR colour) {
    Attachment target;
    if (!m_context->MakeCurrent() || !Resolve(surface, target) || !GlTargetFormat(target.format)) {
        return false;
    }
    // The colour mask and the scissor below replace those of the last draw. The clear obeys both,
    // which is how it stays inside the rectangle and reaches all four channels.
    Invalidate();
    Attach(m_writeFramebuffer, GL_COLOR_ATTACHMENT0, target);
    float rgba[4];
    ColourOf(colour, rgba);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glScissor(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    glClearNamedFramebufferfv(m_writeFramebuffer, GL_COLOR, 0, rgba);
    Attach(m_writeFramebuffer, GL_COLOR_ATTACHMENT0, Attachment{});
    return glGetError() == GL_NO_ERROR;
}

void COpenGlRenderer::Forget(uint32_t objectId) {
    const auto image = m_images.find(objectId);
    const auto buffer = m_buffers.find(objectId);
    if ((image == m_images.end() && buffer == m_buffers.end()) || !m_context->MakeCurrent()) {
        return;
    }
    if (image != m_images.end()) {
        // A new texture could get the deleted name, and BindStage would then take it for the one
        // already bound and skip the binding.
        Invalidate();
        // Textures and renderbuffers are numbered separately, so this can also match an image of
        // the other kind. That is harmless: both records are cleared together with both
        // attachments, and the next BindTargets attaches what it needs.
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

void COpenGlRenderer::EvictManaged() {
    if (!m_context->MakeCurrent()) {
        return;
    }
    Invalidate();
    for (auto it = m_images.begin(); it != m_images.end();) {
        // The flag is set in TextureImage alone, so a managed image is a texture and
        // glDeleteTextures fits. When it is used again, TextureImage finds no entry, makes a new
        // image and uploads it from memory.
        if (it->second.managed) {
            glDeleteTextures(1, &it->second.name);
            it = m_images.erase(it);
        } else {
            ++it;
        }
    }
}

// Counts images and the buffers of Start; the ring and the copies of vertex buffers are left out.
// The back buffer counts twice because the front buffer has the same size: at 640 x 480 with 4
// bytes a pixel that is 2,457,600 bytes, plus the depth buffer if there is one.
uint64_t COpenGlRenderer::BytesHeld() const {
    uint64_t bytes = 0;
    for (const auto& [id, image] : m_images) {
        bytes += image.bytes;
    }
    if (m_backBuffer) {
        bytes += 2 * SurfaceBytes(*m_backBuffer) + (m_autoDepth ? SurfaceBytes(*m_autoDepth) : 0);
    }
    return bytes;
}

}  // namespace

std::unique_ptr<IRenderer> CreateOpenGlRenderer() {
    // Setup does not make the context current itself, so it has to be current once Create has
    // returned. A null answer means that there is no context or that Setup failed.
    std::unique_ptr<CEglContext> context = CEglContext::Create();
    if (!context) {
        return nullptr;
    }
    auto renderer = std::make_unique<COpenGlRenderer>(std::move(context));
    if (!renderer->Setup()) {
        return nullptr;
    }
    return renderer;
}

// The DXT formats are listed whether or not the driver supports them, because Upload can decode
// them. A format added here also needs an entry in GlFormatOf, or TextureImage answers null for
// it.
std::vector<D3DFORMAT> OpenGlTextureFormats() {
    return {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4,
            D3DFMT_L8,       D3DFMT_DXT1,     D3DFMT_DXT2,   D3DFMT_DXT3,     D3DFMT_DXT4,     D3DFMT_DXT5};
}

std::vector<D3DFORMAT> OpenGlTargetFormats() { return {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}; }

}  // namespace D3D9
