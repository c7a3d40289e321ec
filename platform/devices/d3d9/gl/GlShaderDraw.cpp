// The OpenGL renderer's drawing through device shaders: a vertex shader's
// GLSL translation feeds the fixed-function pixel stages or a pixel shader's
// translation, as the fixed-function vertex programs do.
#include "platform/devices/d3d9/gl/GlProgram.h"
#include "platform/devices/d3d9/gl/GlRenderer.h"
#include "platform/devices/d3d9/recording/Shader.h"
#include "platform/devices/d3d9/shader/PixelShaderGlsl.h"
#include "platform/devices/d3d9/shader/ShaderGlsl.h"
#include "platform/devices/d3d9/recording/VertexDeclaration.h"

#include <algorithm>
#include <bit>
#include <cstdio>

namespace D3D9 {

namespace {

// The attribute that feeds a declared input: from the vertex declaration,
// or for a vertex format from the fixed-function layout.
VertexAttribute InputAttribute(const DeviceState& state, const VertexLayout& layout,
                               const ShaderDeclaration& declaration) {
    // A declaration set on the device decides alone. Its elements are searched for usage and usage
    // index together, so an input for TEXCOORD 1 does not match an element for TEXCOORD 0. The
    // layout's fields serve only when no declaration is set.
    if (state.declaration) {
        for (const D3DVERTEXELEMENT9& element :
             static_cast<const CVertexDeclaration*>(state.declaration)->Elements()) {
            if (element.Usage == declaration.usage && element.UsageIndex == declaration.usageIndex) {
                return VertexAttribute{element.Offset, uint8_t(element.Stream), element.Type};
            }
        }
        // An input that the declaration lacks yields an empty attribute and does not fall back on
        // the layout.
        return VertexAttribute{};
    }
    const uint32_t index = declaration.usageIndex;
    switch (declaration.usage) {
    case D3DDECLUSAGE_POSITION: return index == 0 ? layout.position : VertexAttribute{};
    case D3DDECLUSAGE_NORMAL: return index == 0 ? layout.normal : VertexAttribute{};
    // Colour 0 is the diffuse and colour 1 the specular value of a vertex format. A higher index
    // has no counterpart there and comes back empty.
    case D3DDECLUSAGE_COLOR: return index == 0 ? layout.diffuse : index == 1 ? layout.specular : VertexAttribute{};
    case D3DDECLUSAGE_TEXCOORD: return index < kMaxTexCoordSets ? layout.texCoords[index] : VertexAttribute{};
    case D3DDECLUSAGE_PSIZE: return index == 0 ? layout.pointSize : VertexAttribute{};
    default: return VertexAttribute{};
    }
}

void SetInputs(GLuint vertexArray, const DeviceState& state, const VertexLayout& layout,
               const VertexShaderCode& code) {
    // The vertex array keeps what an earlier shader or SetAttributes enabled, so the shader inputs
    // are switched off first. A location left on would go on fetching from a stream that this draw
    // may not bind.
    for (GLuint location = 0; location < kShaderInputs; ++location) {
        glDisableVertexArrayAttrib(vertexArray, location);
    }
    for (const ShaderDeclaration& declaration : code.declarations) {
        const VertexAttribute attribute = InputAttribute(state, layout, declaration);
        if (!attribute.Present()) {
            continue;
        }
        GLint size = 0;
        GLenum type = 0;
        GLboolean normalised = GL_FALSE;
        GlAttributeFormat(attribute.type, size, type, normalised);
        glVertexArrayAttribFormat(vertexArray, declaration.input, size, type, normalised, GLuint(attribute.offset));
        // The binding index is the stream number itself. BindVertices attaches buffers under the
        // same numbers, so formats and buffers can be set in either order.
        glVertexArrayAttribBinding(vertexArray, declaration.input, attribute.stream);
        glEnableVertexArrayAttrib(vertexArray, declaration.input);
    }
}

}  // namespace

// One id is compared with both the vertex and the pixel part of each program key, so a program
// goes as soon as either of its shaders does. The GL context must be current, because programs are
// deleted here.
void GlShaderPrograms::Forget(uint32_t shaderId) {
    code.erase(shaderId);
    pixelCode.erase(shaderId);
    std::erase_if(programs, [shaderId](const auto& entry) {
        const bool uses = std::get<0>(entry.first) == shaderId || std::get<1>(entry.first) == shaderId;
        if (uses) {
            glDeleteProgram(entry.second.name);
        }
        return uses;
    });
}

void GlShaderPrograms::DeleteAll() {
    for (auto& [key, program] : programs) {
        glDeleteProgram(program.name);
    }
    programs.clear();
    code.clear();
    pixelCode.clear();
}

// Decodes a pixel shader on its first use and afterwards finds it by object id. Null means that
// the fixed-function stages do the pixel work. The pointer leads into a std::map, so later
// insertions leave it valid and only erasing the entry ends it.
const PixelShaderCode* COpenGlRenderer::PixelCode(const DeviceState& state) {
    if (!state.pixelShader) {
        return nullptr;
    }
    const auto* shader = static_cast<const CShader<IDirect3DPixelShader9>*>(state.pixelShader);
    auto found = m_shaderPrograms.pixelCode.find(shader->ObjectId());
    if (found == m_shaderPrograms.pixelCode.end()) {
        PixelShaderCode code;
        std::string error;
        // The device checked the stream when it made the shader.
        DecodePixelShader(shader->Tokens().data(), shader->Tokens().size(), code, error);
        found = m_shaderPrograms.pixelCode.emplace(shader->ObjectId(), std::move(code)).first;
    }
    return &found->second;
}

// Finds or builds the program for this pair of shaders and key, makes it current and loads its
// uniforms and vertex inputs. The key comes by value because two of its fields are rewritten for
// shader use. False means the program did not link and nothing may be drawn with it.
bool COpenGlRenderer::UseVertexShader(const DeviceState& state, const VertexLayout& layout, FixedFunctionKey key,
                                      const PixelShaderCode* pixelCode) {
    const auto* shader = static_cast<const CShader<IDirect3DVertexShader9>*>(state.vertexShader);
    const uint32_t id = shader->ObjectId();
    auto found = m_shaderPrograms.code.find(id);
    if (found == m_shaderPrograms.code.end()) {
        VertexShaderCode code;
        // The device checked the stream when it made the shader.
        DecodeVertexShader(shader->Tokens().data(), shader->Tokens().size(), code);
        found = m_shaderPrograms.code.emplace(id, std::move(code)).first;
    }
    const VertexShaderCode& code = found->second;
    // The shader's fog output is the fog factor, unless table fog takes its place.
    const auto& rs = state.renderStates;
    key.pretransformed = 0;
    // Both fields must be settled before the key's bytes are taken below, since the same key
    // drives the cache lookup and the GLSL generation. With fog enabled and no table fog the
    // vertex fog becomes linear, whatever mode the caller's key held.
    key.vertexFog = rs[D3DRS_FOGENABLE] && key.tableFog == D3DFOG_NONE ? uint8_t(D3DFOG_LINEAR) : uint8_t(D3DFOG_NONE);
    const uint32_t pixelId =
        pixelCode ? static_cast<const CShader<IDirect3DPixelShader9>*>(state.pixelShader)->ObjectId() : 0;
    const auto programKey = std::make_tuple(id, pixelId, key.Bytes());
    auto program = m_shaderPrograms.programs.find(programKey);
    if (program == m_shaderPrograms.programs.end()) {
        ++m_stats.programsBuilt;
        GlShaderProgram made;
        made.name = GlLinkProgram(VertexShaderGlsl(code, key),
                                  pixelCode ? PixelShaderGlsl(*pixelCode, key) : FragmentSource(key));
        if (made.name) {
            const GLuint p = made.name;
            // A uniform that the linked program does not use gives location -1, which glUniform
            // calls ignore, so the uploads below need no test for each name.
            const auto at = [p](const char* name) { return glGetUniformLocation(p, name); };
            made.constants = at("c");
            made.pixel = at("uPixel");
            made.fog = at("uFog");
            made.fogColour = at("uFogColour");
            made.textureFactor = at("uTextureFactor");
            made.alphaRef = at("uAlphaRef");
            made.pixelConstants = at("pc");
            for (uint32_t stage = 0; stage < kStages; ++stage) {
                const std::string sampler = "uTexture" + std::to_string(stage);
                glProgramUniform1i(p, at(sampler.c_str()), GLint(stage));
            }
        } else if (!m_warnedProgram) {
            std::fprintf(stderr, "OpenGL device: a vertex-shader program did not link\n");
            m_warnedProgram = true;
        }
        // A failed link is stored as well, with name 0. Later draws with the same key then return
        // false at once instead of compiling again.
        program = m_shaderPrograms.programs.emplace(programKey, made).first;
    } else {
        ++m_stats.programHits;
    }
    const GlShaderProgram& p = program->second;
    if (!p.name) {
        return false;
    }
    glUseProgram(p.name);
    m_appliedProgram = p.name;
    // The whole constant array is sent on each use, as nothing here records which constants
    // changed since the last draw.
    glUniform4fv(p.constants, GLsizei(kShaderConstants), state.vertexShaderConstants.data());
    glUniform4f(p.pixel, 1.0f / float(state.viewport.Width), 1.0f / float(state.viewport.Height), 0.0f, 0.0f);
    glUniform4f(p.fog, std::bit_cast<float>(rs[D3DRS_FOGSTART]), std::bit_cast<float>(rs[D3DRS_FOGEND]),
                std::bit_cast<float>(rs[D3DRS_FOGDENSITY]), 0.0f);
    float colour[4];
    ColourOf(rs[D3DRS_FOGCOLOR], colour);
    glUniform4fv(p.fogColour, 1, colour);
    ColourOf(rs[D3DRS_TEXTUREFACTOR], colour);
    glUniform4fv(p.textureFactor, 1, colour);
    glUniform1i(p.alphaRef, GLint(rs[D3DRS_ALPHAREF] & 0xFF));
    // Without a pixel shader the fragment stage comes from FragmentSource and the device's pixel
    // constants are not sent.
    if (pixelCode) {
        glUniform4fv(p.pixelConstants, GLsizei(kPixelShaderConstants), state.pixelShaderConstants.data());
    }
    SetInputs(m_vertexArray, state, layout, code);
    // The fixed-function attributes must be set afresh after these.
    m_layoutValid = false;
    return true;
}

}  // namespace D3D9
