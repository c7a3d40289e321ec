#pragma once

#include "platform/devices/d3d9/AdapterProfile.h"
#include "platform/devices/d3d9/gl/GlContext.h"
#include "platform/devices/d3d9/shader/FixedFunction.h"
#include "platform/devices/d3d9/gl/GlMapping.h"
#include "platform/devices/d3d9/gl/GlShaderPrograms.h"
#include "platform/devices/d3d9/gl/GlTransforms.h"
#include "platform/devices/d3d9/Renderer.h"

#include <array>
#include <memory>
#include <string>
#include <unordered_map>

// The OpenGL renderer's own declarations, shared by its drawing
// (OpenGlRenderer.cpp) and its surfaces and textures (GlRendererSurfaces.cpp).
namespace D3D9 {

class CTextureLevels;

// Bytes of the ring that carries streamed vertices and indices.
constexpr size_t kStreamBytes = 16u << 20;
constexpr uint32_t kStages = 8;

// A texture or renderbuffer the renderer made for a device object.
struct GlImage {
    GLuint name = 0;
    GLenum target = 0;
    uint64_t generation = ~0ull;
    uint64_t bytes = 0;
    bool managed = false;
};

// The renderer's copy of a vertex buffer; buffers that keep changing are streamed instead.
struct GlBuffer {
    GLuint name = 0;
    uint32_t generation = 0;
    bool valid = false;
    uint32_t recentChanges = 0;
};

// One level (and cube face) of an image as a framebuffer attachment.
struct Attachment {
    GLuint name = 0;
    bool renderbuffer = false;
    GLint level = 0;
    GLint layer = -1;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    uint32_t width = 0;
    uint32_t height = 0;

    bool operator==(const Attachment&) const = default;
};

struct Program {
    GLuint name = 0;
    GLint worldView, projection, normalMatrix, pixel, fog, fogColour, textureFactor, alphaRef;
    GLint materialDiffuse, materialAmbient, materialEmissive, ambient;
    GLint lightDiffuse, lightAmbient, lightPosition, lightDirection, lightAttenuation, lightSpot;
    GLint textureMatrix[8];
    GLint pointSize, pointScale;
    GLint pixelConstants = -1;
    // The lights last given to the program, which keeps them while they hold.
    bool lightsSet = false;
    EyeLights lights;
};

// A D3DCOLOR as four floats, red first.
void ColourOf(D3DCOLOR colour, float out[4]);
// Bytes of a surface's memory.
uint64_t SurfaceBytes(const CSurface& surface);

// Draws the device's calls with programs generated from its state; keeps
// copies of textures and vertex buffers by object number, and the surfaces
// it holds (targets) as textures and renderbuffers. Framebuffer rows run
// from the top, as the device's pixels do, so nothing is flipped on copies.
class COpenGlRenderer final : public IRenderer {
public:
    explicit COpenGlRenderer(std::unique_ptr<CGlContext> context) : m_context(std::move(context)) {}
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
    void MarkQuery(uint32_t queryId) override;
    bool QueryDone(uint32_t queryId, bool flush) override;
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
    // Drops the fixed-function vertex programs made with a pixel shader.
    void ForgetPixelPrograms(uint32_t pixelId);
    // The fixed-function vertex program of the key with its stages, or with the pixel shader `pixelId`.
    Program* ProgramFor(const FixedFunctionKey& key, uint32_t pixelId, const PixelShaderCode* pixelCode);
    void SetUniforms(const DeviceState& state, Program& program, const FixedFunctionKey& key);
    // Texture matrices and point sizes of the key's program.
    void SetCoordUniforms(const DeviceState& state, const Program& program, const FixedFunctionKey& key);
    void ApplyDepthBias(const DeviceState& state);
    // The decoded code of the state's pixel shader; null without one.
    const PixelShaderCode* PixelCode(const DeviceState& state);
    // Binds the program, constants and inputs of the state's vertex shader (with
    // the pixel shader's code when given); false when it cannot draw.
    bool UseVertexShader(const DeviceState& state, const VertexLayout& layout, FixedFunctionKey key,
                         const PixelShaderCode* pixelCode);
    // Points the vertex array at the draw's vertices and indices; answers the indices' offset.
    int64_t BindVertices(const DrawCall& draw);
    void SetAttributes(const VertexLayout& layout);
    GLuint UploadRect(const CSurface& source, const RECT& from);
    bool Blit(const Attachment& from, const RECT& fromRect, const Attachment& to, const RECT& toRect, GLenum filter);

    std::unique_ptr<CGlContext> m_context;
    // Compressed textures go up as blocks; false: decoded to 8-bit texels.
    bool m_s3tc = false;
    const CSurface* m_backBuffer = nullptr;
    const CSurface* m_autoDepth = nullptr;
    GLuint m_backRenderbuffer = 0;
    GLuint m_frontRenderbuffer = 0;
    GLuint m_depthRenderbuffer = 0;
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
    std::unordered_map<uint32_t, GlImage> m_images;
    std::unordered_map<uint32_t, GlBuffer> m_buffers;
    // By the key's bytes, followed by the pixel shader's number when there is one.
    std::unordered_map<std::string, Program> m_programs;
    // The fence of each issued query.
    std::unordered_map<uint32_t, GLsync> m_fences;
    GlShaderPrograms m_shaderPrograms;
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
        D3DFORMAT depthFormat = D3DFMT_UNKNOWN;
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
    GLuint m_appliedProgram = 0;
    bool m_programPointSize = false;
    // Forgets what was set, after work that changes it outside draws.
    void Invalidate() {
        m_applied.valid = false;
        m_layoutValid = false;
        for (AppliedStage& stage : m_appliedStages) {
            stage.valid = false;
        }
    }
};

}  // namespace D3D9
