/*
 * Writes vertex shader assembly for a set of features, assembles it and creates the device shader.
 * RwD3D9ShaderSupportOpen must run first, because it picks the profile and the constant limit from
 * the device caps. For each shader, Allocate hands out constant registers, then ShaderText emits
 * the instructions in a fixed order: declarations, position and normal, fog, lighting, texture
 * coordinates. Later steps read temporary registers that earlier ones left behind, so the order of
 * the steps and the register names are part of the design. The support state and its text buffer
 * are shared by successive calls.
 */
#include "render/core/d3d9/RwD3D9ShaderSupport.h"

#include "platform/devices/d3dx9/ShaderAssembler.h"
#include "render/core/d3d9/RwD3D9DeviceCaches.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9DriverState.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

using namespace D3D9;

namespace {

ShaderSupportState g_support;

// Indexed by a component count from 0 to 4. The same string serves as write mask and source
// swizzle: a short swizzle such as "xy" repeats its last letter, but only the masked components
// are written.
const char* const Masks[] = {"", "x", "xy", "xyz", "xyzw"};
const char Components[] = "xyzw";
const char* const Replicated[] = {"xxx", "yyy", "zzz", "www"};

// Rounds up to groups of four, because one register holds four reciprocal radii: 0 lights need 0
// groups, 4 need 1 and 5 need 2.
uint32_t Groups(uint32_t lights) { return (lights + 3) / 4; }

bool EffectIn(uint32_t effect, std::initializer_list<uint32_t> effects) {
    for (uint32_t e : effects) {
        if (effect == e)
            return true;
    }
    return false;
}

// Must agree with the same test on the drawing side: when it holds, the shader gets no fog
// register and none is loaded. Missing caps count as no W-based fog.
bool WFog() {
    const D3DCAPS9* caps = RwD3D9GetCaps();
    return caps && (caps->RasterCaps & D3DPRASTERCAPS_WFOG);
}

// Appends formatted lines to a text that grows as needed, so a long shader
// never writes past its buffer.
class TextWriter {
public:
    explicit TextWriter(std::string& text) : m_text(text) {}

    [[gnu::format(printf, 2, 3)]] void Line(const char* format, ...) {
        char line[160];
        va_list arguments;
        va_start(arguments, format);
        const int length = std::vsnprintf(line, sizeof(line), format, arguments);
        va_end(arguments);
        // vsnprintf returns the length the full line would have had, so a 200 character line is
        // cut to the 159 that fit. A negative result adds only the line break.
        if (length > 0)
            m_text.append(line, std::min<size_t>(size_t(length), sizeof(line) - 1));
        m_text += '\n';
    }

private:
    std::string& m_text;
};

// Registers of one shader, from the allocation of step 3.
struct Registers {
    uint32_t pointStart = 0;
    uint32_t spotStart = 0;
};

// Lays out the constants from c0 up: four for the transform, c4 for ambient, then directional,
// point and spot lights, then the optional registers. The order and sizes must match what
// RwD3D9ShaderLightConstants writes. With 1 directional and 5 point lights, the point lights start
// at c7 and take 2 + 10 registers, so the spot lights would start at c19.
Registers Allocate(const RwD3D9ShaderFeatures& f, RwD3D9ShaderSlots& slots) {
    Registers r;
    uint32_t next = 5 + 2 * f.DirectionalLights();
    r.pointStart = next;
    // One register of reciprocal radii per group, then position and colour for each light.
    next += Groups(f.PointLights()) + 2 * f.PointLights();
    r.spotStart = next;
    // Each spot light takes position, direction, cone and colour.
    next += Groups(f.SpotLights()) + 4 * f.SpotLights();
    if (f.MaterialColour())
        slots.materialColour = uint8_t(next++);
    if (f.FogMode() != 0 && !WFog())
        slots.fog = uint8_t(next++);
    if (f.Morphing())
        slots.morph = uint8_t(next++);
    // `next` does not advance here, since the bone matrices are open-ended and run upward from
    // this register. That is why the effect constants of a skinned shader go to the other end: 4
    // of them with a limit of 256 start at c252.
    if (f.Bones() > 0)
        slots.bones = uint8_t(next);
    const uint32_t count = g_support.effectCounts[f.Effect()];
    if (count != 0) {
        if (f.Bones() > 0) {
            // Computed in 8 bits: the effect registers sit at the top of the file.
            slots.effect = uint8_t(g_support.maxConstants - count);
        } else {
            slots.effect = uint8_t(next);
            next += count;
        }
    }
    return r;
}

// Writes one shader's text; the features are known to have one.
class ShaderText {
public:
    // The object keeps references to its arguments, so they must outlive Write.
    ShaderText(const RwD3D9ShaderFeatures& f, const RwD3D9ShaderSlots& slots, const Registers& registers,
               std::string& text)
        : f(f), s(slots), reg(registers), out(text) {
        const uint32_t effect = f.Effect();
        lights = f.DirectionalLights() + f.PointLights() + f.SpotLights();
        // False also when the vertex has a normal that neither a light nor the effect reads; the
        // normal is then neither declared nor transformed.
        litNormals = f.HasNormal() && (lights > 0 || EffectIn(effect, {1, 2, 3, 8, 9, 10, 11}));
        tangentSpace = litNormals && (effect == 8 || effect == 9);
        vs11 = g_support.profile == RwD3D9ShaderProfileVs11;
    }

    void Write() {
        Version();
        Declarations();
        PositionAndNormal();
        Fog();
        Renormalise();
        if (tangentSpace)
            TangentSpace();
        else
            Colour();
        TexCoords();
    }

private:
    void Version() {
        out.Line("%s", g_support.profile == RwD3D9ShaderProfileVs11   ? "vs_1_1"
                       : g_support.profile == RwD3D9ShaderProfileVs20 ? "vs_2_0"
                                                                       : "vs_2_x");
    }

    // Declares only the inputs that later steps read, at fixed registers. Texture set u goes to v5
    // + u, so eight sets would end at v12, just below the tangent at v13.
    void Declarations() {
        const uint32_t bones = f.Bones(), sets = f.TexCoordSets(), effect = f.Effect();
        out.Line("dcl_position0 v0");
        // A single bone has full weight, so the weights are declared from two bones on.
        if (bones >= 2)
            out.Line("dcl_blendweight0 v1");
        if (bones >= 1)
            out.Line("dcl_blendindices0 v2");
        if (f.Prelit())
            out.Line("dcl_color0 v4");
        if (litNormals)
            out.Line("dcl_normal0 v3");
        if (tangentSpace)
            out.Line("dcl_tangent0 v13");
        if (EffectIn(effect, {1, 2, 3, 5, 6, 10, 11})) {
            if (sets >= 1)
                out.Line("dcl_texcoord0 v5");
        } else if (effect == 4 || effect == 7) {
            if (sets >= 2)
                out.Line("dcl_texcoord1 v6");
        } else {
            for (uint32_t u = 0; u < sets; ++u)
                out.Line("dcl_texcoord%u v%u", u, 5 + u);
        }
        if (f.Morphing()) {
            out.Line("dcl_position1 v14");
            if (litNormals)
                out.Line("dcl_normal1 v15");
        }
    }

    // Writes oPos and leaves `P` and `N` naming the registers that hold the final position and
    // normal, which the later steps read. With neither morphing nor bones these remain the inputs
    // v0 and v3.
    void PositionAndNormal() {
        const uint32_t bones = f.Bones();
        if (!f.Morphing() && bones == 0) {
            out.Line("m4x4 oPos.xyzw, v0, c[0]");
            return;
        }
        if (f.Morphing()) {
            const int m = s.morph;
            // Skinning writes r3 and r5 one component at a time, so its source must be a different
            // register. The morphed values therefore go to r2 and r4 when bones follow, and
            // straight to r3 and r5 otherwise.
            const char* p = bones ? "r2" : "r3";
            const char* n = bones ? "r4" : "r5";
            out.Line("mul %s, v0, c[%d].x", p, m);
            out.Line("mad %s, v14, c[%d].y, %s", p, m, p);
            if (litNormals) {
                out.Line("mul %s, v3, c[%d].x", n, m);
                out.Line("mad %s, v15, c[%d].y, %s", n, m, n);
            }
            P = p;
            N = n;
        }
        if (bones == 1)
            OneBone();
        else if (bones > 1 && litNormals)
            BlendedMatrices();
        else if (bones > 1)
            BlendedPositions();
        P = "r3";
        if (litNormals)
            N = "r5";
        // m4x3 writes only xyz, while the transform below and the dp4 in Fog read w as well.
        out.Line("mov r3.w, v0.w");
        out.Line("m4x4 oPos.xyzw, r3, c[0]");
    }

    // A matrix takes three consecutive registers. v2.x is added unscaled, so the vertex must
    // already hold a register offset: with the bones at c20 and v2.x = 6, the matrix is read from
    // c26 to c28. TangentSpace reuses the a0.x set here.
    void OneBone() {
        const int b = s.bones;
        out.Line(vs11 ? "mov a0.x, v2.x" : "mova a0.x, v2.x");
        out.Line("m4x3 r3.xyz, %s, c[a0.x + %d]", P, b);
        if (litNormals)
            out.Line("m3x3 r5.xyz, %s, c[a0.x + %d]", N, b);
    }

    // Sums the weighted matrix rows in r8 to r10 and transforms once with the result, so position
    // and normal share one blended matrix. TangentSpace reads the same rows for the tangent, so
    // nothing in between may overwrite them.
    void BlendedMatrices() {
        const uint32_t k = f.Bones();
        const int b = s.bones;
        if (!vs11)
            out.Line("mova a0.%s, v2", Masks[k]);
        for (uint32_t j = 0; j < k; ++j) {
            const char c = Components[j];
            // vs_1_1 has only a0.x, so the index is reloaded for each bone. The later profiles
            // load the indices together and pick one by component.
            if (vs11) {
                out.Line("mov a0.x, v2.%c", c);
                if (j == 0) {
                    out.Line("mul r8, v1.%c, c[a0.x + %d]", c, b);
                    out.Line("mul r9, v1.%c, c[a0.x + %d]", c, b + 1);
                    out.Line("mul r10, v1.%c, c[a0.x + %d]", c, b + 2);
                } else {
                    out.Line("mad r8, v1.%c, c[a0.x + %d], r8", c, b);
                    out.Line("mad r9, v1.%c, c[a0.x + %d], r9", c, b + 1);
                    out.Line("mad r10, v1.%c, c[a0.x + %d], r10", c, b + 2);
                }
            } else if (j == 0) {
                out.Line("mul r8, v1.%c, c[a0.%c + %d]", c, c, b);
                out.Line("mul r9, v1.%c, c[a0.%c + %d]", c, c, b + 1);
                out.Line("mul r10, v1.%c, c[a0.%c + %d]", c, c, b + 2);
            } else {
                out.Line("mad r8, v1.%c, c[a0.%c + %d], r8", c, c, b);
                out.Line("mad r9, v1.%c, c[a0.%c + %d], r9", c, c, b + 1);
                out.Line("mad r10, v1.%c, c[a0.%c + %d], r10", c, c, b + 2);
            }
        }
        out.Line("m4x3 r3.xyz, %s, r8", P);
        out.Line("m3x3 r5.xyz, %s, r8", N);
    }

    // Used when no normal is needed: transforms the position by each bone and sums the weighted
    // results in r3. r5 is free as scratch here because it would otherwise hold the normal.
    void BlendedPositions() {
        const uint32_t k = f.Bones();
        const int b = s.bones;
        if (!vs11)
            out.Line("mova a0.%s, v2", Masks[k]);
        for (uint32_t j = 0; j < k; ++j) {
            const char c = Components[j];
            if (vs11) {
                out.Line("mov a0.x, v2.%c", c);
                out.Line("m4x3 r5.xyz, %s, c[a0.x + %d]", P, b);
            } else {
                out.Line("m4x3 r5.xyz, %s, c[a0.%c + %d]", P, c, b);
            }
            if (j == 0)
                out.Line("mul r3.xyz, v1.%c, r5.xyz", c);
            else
                out.Line("mad r3.xyz, v1.%c, r5.xyz, r3.xyz", c);
        }
    }

    // The dot product with c[3] repeats the w that the transform gave oPos, because output
    // registers cannot be read back.
    void Fog() {
        const uint32_t mode = f.FogMode();
        if (mode == 0)
            return;
        if (WFog()) {
            out.Line("dp4 oFog, %s, c[3]", P);
            return;
        }
        const int fog = s.fog;
        out.Line("dp4 r0.w, %s, c[3]", P);
        if (mode == 1) {
            out.Line("mad oFog, r0.w, c[%d].x, c[%d].y", fog, fog);
            return;
        }
        out.Line("mul r0.w, r0.w, c[%d].x", fog);
        if (mode == 3)
            out.Line("mul r0.w, r0.w, r0.w");
        out.Line("expp r0.w, r0.w");
        out.Line("rcp oFog, r0.w");
    }

    void Renormalise() {
        if (!litNormals || !f.Renormalise())
            return;
        // rsq of the squared length gives 1 / length. The result goes to r5 because `N` may still
        // name the read-only input v3.
        out.Line("dp3 r5.w, %s, %s", N, N);
        out.Line("rsq r5.w, r5.w");
        out.Line("mul r5.xyz, %s, r5.w", N);
        N = "r5";
    }

    // The accumulation line of one light: the last one writes the output
    // unless the material colour follows.
    void Accumulate(int colourRegister, uint32_t k) {
        ++lightsDone;
        if (lightsDone == lights && !f.MaterialColour())
            out.Line("mad oD0, c[%d], r6.%c, r11", colourRegister, Components[k]);
        else
            out.Line("mad r11.xyz, c[%d].xyz, r6.%s, r11.xyz", colourRegister, Replicated[k]);
    }

    // Sums ambient, prelit colour and lights in r11, then multiplies by the material colour if
    // there is one. The w of c4 is 0 for prelit geometry and 1 otherwise, so alpha is that of the
    // vertex or 1.
    void Colour() {
        const bool material = f.MaterialColour();
        // Without usable normals the lights are left out, even if the features count some.
        if (!litNormals || lights == 0) {
            if (!material) {
                out.Line(f.Prelit() ? "add oD0, v4, c[4]" : "mov oD0, c[4]");
            } else {
                out.Line(f.Prelit() ? "add r11, v4, c[4]" : "mov r11, c[4]");
                out.Line("mul oD0, r11, c[%d]", int(s.materialColour));
            }
            return;
        }
        out.Line(f.Prelit() ? "add r11, v4, c[4]" : "mov r11, c[4]");
        for (uint32_t first = 0; first < f.DirectionalLights(); first += 4)
            DirectionalGroup(first, std::min(4u, f.DirectionalLights() - first));
        uint32_t g = reg.pointStart;
        for (uint32_t first = 0; first < f.PointLights(); first += 4) {
            const uint32_t size = std::min(4u, f.PointLights() - first);
            PointGroup(int(g), size);
            // Steps over the radius register and the group's lights: a full group of point lights
            // takes 1 + 2 * 4 = 9 registers.
            g += 1 + 2 * size;
        }
        g = reg.spotStart;
        for (uint32_t first = 0; first < f.SpotLights(); first += 4) {
            const uint32_t size = std::min(4u, f.SpotLights() - first);
            SpotGroup(int(g), size);
            g += 1 + 4 * size;
        }
        if (material)
            out.Line("mul oD0, r11, c[%d]", int(s.materialColour));
    }

    // Handles up to four lights, one per component of r6. The light at index 2 has its direction
    // in c9 and its colour in c10.
    void DirectionalGroup(uint32_t first, uint32_t size) {
        for (uint32_t k = 0; k < size; ++k)
            out.Line("dp3 r6.%c, c[%d], %s", Components[k], int(5 + 2 * (first + k)), N);
        // The stored direction points away from the light, so a lit surface has a negative dot
        // product. It is negated and clamped at c[5].w, which the light constants set to 0.
        out.Line("max r6.%s, c[5].w, -r6.%s", Masks[size], Masks[size]);
        for (uint32_t k = 0; k < size; ++k)
            Accumulate(int(6 + 2 * (first + k)), k);
    }

    // The distance terms every local light starts with.
    void LocalLightStart(int position, char c) {
        out.Line("add r7.xyz, -c[%d].xyz, %s.xyz", position, P);
        out.Line("dp3 r1.%c, r7, r7", c);
        out.Line("rsq r1.%c, r1.%c", c, c);
        out.Line("dp3 r6.%c, %s, r7", c, N);
    }

    // Light fades linearly to zero at the radius: r8 becomes max(0, 1/d - 1/R), and multiplying by
    // the distance held in r6 gives the cosine times 1 - d/R. With R = 10 and d = 5 head on, r8 is
    // 0.2 - 0.1 = 0.1 and r6 is 5, so the factor is 0.5.
    void PointGroup(int g, uint32_t size) {
        const char* m = Masks[size];
        for (uint32_t k = 0; k < size; ++k)
            LocalLightStart(g + 1 + 2 * int(k), Components[k]);
        out.Line("max r8.%s, c[%d].%s, r1.%s", m, g, m, m);
        // The w of the first light's position is 0 and serves as the clamp constant.
        out.Line("max r6.%s, c[%d].wwww, -r6.%s", m, g + 1, m);
        out.Line("add r8.%s, -c[%d].%s, r8.%s", m, g, m, m);
        out.Line("mul r6.%s, r6.%s, r8.%s", m, m, m);
        for (uint32_t k = 0; k < size; ++k)
            Accumulate(g + 2 + 2 * int(k), k);
    }

    // Works as PointGroup does, with a cone factor in r9. For a group at c7 the radii are in c7,
    // the first light is in c8 to c11 and the second in c12 to c15.
    void SpotGroup(int g, uint32_t size) {
        const char* m = Masks[size];
        for (uint32_t k = 0; k < size; ++k) {
            const char c = Components[k];
            const int light = g + 4 * int(k);
            LocalLightStart(light + 1, c);
            // Normalises r7 for the cone test only, after r6 was taken from the full-length
            // vector.
            out.Line("mul r7.xyz, r7.xyz, r1.%c", c);
            out.Line("dp3 r7.w, r7, c[%d]", light + 2);
            // With cone constants x = 2 and y = -1, from a cosine of 0.5, the factor is 1 on the
            // axis, 0.5 at a cosine of 0.75 and 0 at the edge. Values beyond the edge are negative
            // and clamped below.
            out.Line("mad r9.%c, r7.w, c[%d].x, c[%d].y", c, light + 3, light + 3);
        }
        out.Line("max r8.%s, c[%d].%s, r1.%s", m, g, m, m);
        out.Line("max r9.%s, c[%d].wwww, r9.%s", m, g + 1, m);
        out.Line("max r6.%s, c[%d].wwww, -r6.%s", m, g + 1, m);
        out.Line("add r8.%s, -c[%d].%s, r8.%s", m, g, m, m);
        out.Line("mul r6.%s, r6.%s, r8.%s", m, m, m);
        out.Line("mul r6.%s, r6.%s, r9.%s", m, m, m);
        for (uint32_t k = 0; k < size; ++k)
            Accumulate(g + 4 + 4 * int(k), k);
    }

    // Replaces Colour for effects 8 and 9 when there are normals. It builds a basis from the
    // tangent in r4, the cross product in r2 and the normal in `N`, and expresses one light vector
    // in it. It also writes the texture coordinates, so TexCoords adds nothing for these effects.
    void TangentSpace() {
        const uint32_t bones = f.Bones();
        if (bones == 0)
            out.Line("mov r4, v13");
        else if (bones == 1)
            out.Line("m3x3 r4.xyz, v13, c[a0.x + %d]", int(s.bones));
        else
            out.Line("m3x3 r4.xyz, v13, r8");
        if (bones > 0 && f.Renormalise()) {
            out.Line("dp3 r4.w, r4, r4");
            out.Line("rsq r4.w, r4.w");
            out.Line("mul r4.xyz, r4, r4.w");
        }
        if (bones > 0)
            out.Line("slt r4.w, v13.w, v13.w");
        if (f.Morphing() || bones > 0)
            out.Line("mov %s.w, v3.w", N);
        // This pair of lines yields tangent x normal. The w terms cancel, since the same product
        // is added and subtracted.
        out.Line("mul r2, r4.zxyw, %s.yzxw", N);
        out.Line("mad r2, r4.yzxw, %s.zxyw, -r2", N);
        if (f.Renormalise()) {
            out.Line("dp3 r2.w, r2, r2");
            out.Line("rsq r2.w, r2.w");
            out.Line("mul r2.xyz, r2, r2.w");
        }
        if (f.Prelit())
            out.Line("mov oD0, v4");
        // Effect 8 passes the vector as a texture coordinate. Effect 9 passes it as a colour, and
        // moves to oD1 when oD0 is already taken by the prelit colour.
        const char* target = f.Effect() == 8 ? "oT2.xyz" : f.Prelit() ? "oD1.xyz" : "oD0.xyz";
        // One light is used: the first directional one, otherwise the first point light, otherwise
        // the first spot light.
        if (f.DirectionalLights() > 0)
            TangentDirectional(target);
        else if (f.PointLights() > 0 || f.SpotLights() > 0)
            TangentLocal(target, f.PointLights() == 0);
        if (f.Effect() == 9) {
            const int e = s.effect;
            out.Line("dp3 oT2.x, c[%d], r4", e);
            out.Line("dp3 oT2.y, c[%d], r2", e);
            out.Line("dp3 oT2.z, c[%d], %s", e, N);
            out.Line("dp3 oT3.x, c[%d], r4", e + 1);
            out.Line("dp3 oT3.y, c[%d], r2", e + 1);
            out.Line("dp3 oT3.z, c[%d], %s", e + 1, N);
        }
        // The last texture set goes to oT0 and the first to oT1: with two sets these are v6 and
        // v5, with one set both are v5.
        out.Line("mov oT0.xy, v%d", int(4 + f.TexCoordSets()));
        out.Line("mov oT1.xy, v5");
    }

    void TangentDirectional(const char* target) {
        out.Line("dp3 r1.x, c[5], r4");
        out.Line("dp3 r1.y, c[5], r2");
        out.Line("dp3 r1.z, c[5], %s", N);
        out.Line("dp3 r1.w, r1, r1");
        out.Line("rsq r1.w, r1.w");
        out.Line("mul r1.xyz, r1, r1.w");
        out.Line("mad %s, r1, c[5].w, c[5].w", target);
    }

    // The fixed registers c5 to c8 hold radius, position and, for a spot light, direction and
    // cone. That is true only because the caller comes here without directional lights, and with
    // `spot` set only without point lights.
    void TangentLocal(const char* target, bool spot) {
        out.Line("add r7.xyz, c[1 + 5].xyz, -%s.xyz", P);
        out.Line("dp3 r7.w, r7, r7");
        out.Line("rsq r7.w, r7.w");
        out.Line("mul r7.xyz, r7, r7.w");
        if (spot) {
            out.Line("dp3 r9.w, r7, c[2 + 5]");
            out.Line("mad r9.w, r9.w, c[3 + 5].x, c[3 + 5].y");
        }
        out.Line("rcp r7.w, r7.w");
        out.Line("mad r7.w, r7.w, c[5].x, c[5].y");
        out.Line("max r7.w, r7.w, c[5].w");
        if (spot)
            out.Line("max r9.w, r9.w, c[5].w");
        out.Line("dp3 r1.x, r7, r4");
        out.Line("dp3 r1.y, r7, r2");
        out.Line("dp3 r1.z, r7, %s", N);
        out.Line("dp3 r1.w, r1, r1");
        out.Line("rsq r1.w, r1.w");
        out.Line("mul r1.xyz, r1, r1.w");
        out.Line("mul r1.xyz, r1, r7.w");
        if (spot)
            out.Line("mul r1.xyz, r1, r9.w");
        out.Line("mad %s, r1, c[5].z, c[5].z", target);
    }

    void NormalOffsets(int e) {
        out.Line("dp3 r9.x, %s, c[%d]", N, e);
        out.Line("dp3 r9.y, %s, c[%d]", N, e + 1);
        out.Line("mov oT0.xy, v5");
        out.Line("add oT1.xy, r9.xy, v5.xy");
    }

    // The reflected view vector in r7, the eye position in `eye`.
    void Reflection(int eye) {
        out.Line("add r7.xyz, c[%d].xyz, -%s.xyz", eye, P);
        out.Line("dp3 r7.w, r7, r7");
        out.Line("rsq r7.w, r7.w");
        out.Line("mul r7.xyz, r7, r7.w");
        out.Line("dp3 r7.w, r7, %s", N);
        out.Line("add r7.w, r7.w, r7.w");
        out.Line("mad r7, r7.w, %s, -r7", N);
    }

    // The highest offset from `e` in each case has to stay below the effect's entry in the count
    // table of RwD3D9ShaderSupportOpen.
    void TexCoords() {
        const uint32_t sets = f.TexCoordSets();
        const int e = s.effect;
        switch (f.Effect()) {
        case 1: NormalOffsets(e); break;
        case 2:
            if (sets == 0) {
                out.Line("dp4 oT0.x, %s, c[%d]", N, e);
                out.Line("dp4 oT0.y, %s, c[%d]", N, e + 1);
            } else {
                out.Line("mov oT0.xy, v5");
                out.Line("dp4 oT1.x, %s, c[%d]", N, e);
                out.Line("dp4 oT1.y, %s, c[%d]", N, e + 1);
            }
            break;
        case 3:
            out.Line("dp4 oT2.x, %s, c[%d]", N, e + 2);
            out.Line("dp4 oT2.y, %s, c[%d]", N, e + 3);
            NormalOffsets(e);
            break;
        case 4: out.Line("mov oT0.xy, v6"); break;
        case 5:
            out.Line("mov oT0.xy, v5");
            out.Line("mov oT1.xy, v5");
            break;
        case 6:
        case 7: {
            const int v = f.Effect() == 6 ? 5 : 6;
            out.Line("dp4 oT0.x, v%d, c[%d]", v, e);
            out.Line("dp4 oT0.y, v%d, c[%d]", v, e + 1);
            break;
        }
        case 8:
        case 9: break;
        case 10:
            Reflection(e);
            if (sets == 0) {
                out.Line("dp3 oT0.x, r7, c[%d]", e + 1);
                out.Line("dp3 oT0.y, r7, c[%d]", e + 2);
                out.Line("dp3 oT0.z, r7, c[%d]", e + 3);
            } else {
                out.Line("mov oT0.xy, v5");
                out.Line("dp3 oT1.x, r7, c[%d]", e + 1);
                out.Line("dp3 oT1.y, r7, c[%d]", e + 2);
                out.Line("dp3 oT1.z, r7, c[%d]", e + 3);
            }
            break;
        case 11:
            NormalOffsets(e);
            // NormalOffsets uses the first two effect registers, so the eye position is the third
            // and the rows for r7 follow it, six in total.
            Reflection(e + 2);
            out.Line("dp3 oT2.x, r7, c[%d]", e + 3);
            out.Line("dp3 oT2.y, r7, c[%d]", e + 4);
            out.Line("dp3 oT2.z, r7, c[%d]", e + 5);
            break;
        default:
            for (uint32_t u = 0; u < sets; ++u)
                out.Line("mov oT%u.xy, v%u", u, 5 + u);
            break;
        }
    }

    const RwD3D9ShaderFeatures& f;
    const RwD3D9ShaderSlots& s;
    const Registers& reg;
    TextWriter out;
    // `lights` is the total over the three kinds, which Accumulate compares with `lightsDone` to
    // find the last one.
    uint32_t lights = 0;
    uint32_t lightsDone = 0;
    bool litNormals = false;
    bool tangentSpace = false;
    bool vs11 = false;
    const char* P = "v0";
    const char* N = "v3";
};

}  // namespace

ShaderSupportState& RwD3D9ShaderSupport() { return g_support; }

// Clears the cache first, because cached shaders and slots depend on the profile and limits chosen
// here.
void RwD3D9ShaderSupportOpen() {
    RwD3D9ShaderCacheClear();
    for (uint32_t& count : g_support.effectCounts)
        count = 0;
    // Constants per effect, which Allocate reserves. They must match the registers that TexCoords
    // and TangentSpace read: effect 10, for example, uses one eye position and three rows.
    const uint32_t counts[12] = {0, 2, 2, 4, 0, 0, 2, 2, 0, 2, 4, 6};
    for (uint32_t effect = 0; effect < 12; ++effect)
        g_support.effectCounts[effect] = counts[effect];
    g_support.profile = RwD3D9ShaderProfileNone;
    g_support.text.reserve(4096);
    D3DCAPS9& caps = RwD3D9State().caps;
    // The low 16 bits hold major and minor version, so a vs_2_0 device gives 0x200.
    const uint32_t version = caps.VertexShaderVersion & 0xFFFF;
    if (version >= 0x300) {
        g_support.profile = RwD3D9ShaderProfileVs2x;
    } else if (version >= 0x200) {
        g_support.profile =
            caps.VS20Caps.DynamicFlowControlDepth >= 1 ? RwD3D9ShaderProfileVs2x : RwD3D9ShaderProfileVs20;
    } else if (version >= 0x100) {
        g_support.profile = RwD3D9ShaderProfileVs11;
        // The instancing code must not choose normalised types these devices lack.
        caps.DeclTypes &= ~DWORD(D3DDTCAPS_UBYTE4N | D3DDTCAPS_SHORT2N | D3DDTCAPS_SHORT4N | D3DDTCAPS_USHORT2N |
                                 D3DDTCAPS_USHORT4N);
    } else {
        // The profile stays at none here, which makes RwD3D9WriteVertexShaderText return false.
        return;
    }
    // Register numbers are kept in bytes, so the usable range must end at c255.
    g_support.maxConstants = std::min<uint32_t>(caps.MaxVertexShaderConst, 256);
}

RwD3D9ShaderProfile RwD3D9GetShaderProfile() { return g_support.profile; }

uint32_t RwD3D9GetShaderMaxConstants() { return g_support.maxConstants; }

// Counts the registers apart from the bone matrices. Fog is counted even with W-based fog, where
// Allocate reserves none, so the result can be one too high but leaves room. One directional and 5
// point lights with a material colour give 5 + 2 + 2 + 10 + 1 = 20.
uint32_t RwD3D9CountShaderConstants(const RwD3D9ShaderFeatures* features) {
    const RwD3D9ShaderFeatures& f = *features;
    const uint32_t p = f.PointLights(), s = f.SpotLights();
    return 5 + 2 * f.DirectionalLights() + Groups(p) + 2 * p + Groups(s) + 4 * s + (f.MaterialColour() ? 1 : 0) +
           (f.FogMode() != 0 ? 1 : 0) + g_support.effectCounts[f.Effect()] + (f.Morphing() ? 1 : 0);
}

bool RwD3D9WriteVertexShaderText(const RwD3D9ShaderFeatures* features, RwD3D9ShaderSlots* slots,
                                 std::string& text) {
    *slots = RwD3D9ShaderSlots{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, {0xFF, 0xFF, 0xFF}};
    text.clear();
    const Registers registers = Allocate(*features, *slots);
    // No profile, or bone counts that have no text (masks exist for one to four).
    if (g_support.profile == RwD3D9ShaderProfileNone || features->Bones() > 4)
        return false;
    ShaderText(*features, *slots, registers, text).Write();
    return true;
}

IDirect3DVertexShader9* RwD3D9GenerateVertexShader(const RwD3D9ShaderFeatures* features, RwD3D9ShaderSlots* slots) {
    std::string& text = g_support.text;
    if (!RwD3D9WriteVertexShaderText(features, slots, text))
        return nullptr;
    D3DX9::ID3DXBuffer* code = nullptr;
    const HRESULT result = D3DX9::D3DXAssembleShader(text.data(), UINT(text.size()), nullptr, nullptr,
                                                     D3DX9::D3DXSHADER_SKIPVALIDATION, &code, nullptr);
    IDirect3DVertexShader9* shader = nullptr;
    if (SUCCEEDED(result) && code) {
        if (!RwD3D9CreateVertexShader(static_cast<const uint32_t*>(code->GetBufferPointer()), &shader))
            shader = nullptr;
    }
    // The code pointer belongs to this buffer, so it is released only after the shader has been
    // created.
    if (code)
        code->Release();
    return shader;
}
