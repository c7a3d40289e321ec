// Skinned atomics on the recording back end: the deformers against a
// reference, the choice between shader and processor skinning by the caps,
// the vertex layout, the palette cache and the atomics that draw nothing.
#include "PuppetSkin.h"
#include "SkinD3D9Engine.h"

#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/core/d3d9/RwD3D9InstanceData.h"
#include "render/core/d3d9/RwD3D9Shaders.h"
#include "render/world/anim/RpSkinD3D9.h"
#include "render/world/anim/RpSkinDeform.h"
#include "render/world/anim/RpSkinPalette.h"
#include "render/world/hanim/RpHAnimKeyBuilder.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"
#include "render/world/objects/RpLight.h"
#include "render/world/sectors/RpWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace D3D9;
using SkinTest::SkinD3D9Engine;

// The puppet on its frames with its hierarchy attached, one skinned atomic on the root.
struct SPuppet {
    // The clump holds the atomic and the frames, so the destructor names neither of them.
    RpClump* clump = nullptr;
    RpAtomic* atomic = nullptr;
    RpHAnimHierarchy* hierarchy = nullptr;
    // Made apart from the clump and therefore destroyed on its own.
    RtAnimAnimation* wave = nullptr;

    // Builds the rig in dependency order: the hierarchy is found on the root frame and attached,
    // the atomic gets its geometry and frame before it joins the clump, and the animation is set
    // last on the hierarchy's interpolator. No pose is computed here; that is left to Pose.
    SPuppet() {
        const std::vector<RwFrame*> frames = Puppet::MakeFrames();
        clump = RpClumpCreate();
        RpClumpSetFrame(clump, frames[0]);
        hierarchy = RpHAnimFrameGetHierarchy(frames[0]);
        RpHAnimHierarchyAttach(hierarchy);
        RpMaterial* material = MaterialCreate();
        RpGeometry* geometry = Puppet::SkinnedBody(material, material);
        // Drops the reference from creation; the geometry keeps its own. The geometry is released
        // the same way once the atomic has it.
        RpMaterialDestroy(material);
        atomic = AtomicCreate();
        AtomicSetGeometry(atomic, geometry, 0);
        RpGeometryDestroy(geometry);
        RpAtomicSetFrame(atomic, frames[0]);
        RpClumpAddAtomic(clump, atomic);
        RpSkinAtomicSetHAnimHierarchy(atomic, hierarchy);
        // Setting a type gives the atomic the skin pipeline, which its render callback then draws
        // through.
        RpSkinAtomicSetType(atomic, 1);
        wave = RpHAnimBuildStdAnimation(Puppet::WaveKeys(), Puppet::WaveDuration);
        RtAnimInterpolatorSetCurrentAnim(hierarchy->currentAnim, wave);
    }
    ~SPuppet() {
        // The clump goes first, because the interpolator of its hierarchy was given this
        // animation.
        RpClumpDestroy(clump);
        RtAnimAnimationDestroy(wave);
    }
    // Sets the time before updating the matrices, since the matrices are computed from the
    // interpolated keys. Tests that read the matrix array or compare vertices need this call
    // first.
    void Pose(float time) {
        RtAnimInterpolatorSetCurrentTime(hierarchy->currentAnim, time);
        RpHAnimHierarchyUpdateMatrices(hierarchy);
    }
    RpSkin* Skin() const { return RpSkinGeometryGetSkin(atomic->geometry); }
    // Gives null while the geometry has no instance entry, so the tests render once before they
    // read the layout.
    RwD3D9InstanceData* Data() const {
        return atomic->geometry->repEntry ? RwD3D9EntryInstanceData(atomic->geometry->repEntry) : nullptr;
    }
};

// v * m for row vectors in double; `point` adds the translation.
void Transform(const double m[4][3], const RwV3d& v, bool point, double out[3]) {
    // Rows 0 to 2 are the axes and row 3 is the translation. Normals are passed with point false,
    // so moving a bone does not change them.
    for (int c = 0; c < 3; ++c)
        out[c] = v.x * m[0][c] + v.y * m[1][c] + v.z * m[2][c] + (point ? m[3][c] : 0.0);
}

void ToDouble(const RwMatrix& m, double out[4][3]) {
    // The row order right, up, at, pos is what Transform and Multiply expect.
    const RwV3d* rows[4] = {&m.right, &m.up, &m.at, &m.pos};
    for (int r = 0; r < 4; ++r)
        out[r][0] = rows[r]->x, out[r][1] = rows[r]->y, out[r][2] = rows[r]->z;
}

void Multiply(const double a[4][3], const double b[4][3], double out[4][3]) {
    // The missing fourth column is taken as 0, 0, 0, 1, so b's translation is added to the last
    // row and to no other.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c] + (r == 3 ? b[3][c] : 0.0);
}

// The reference: every bone's S x H x W^-1 in double, each vertex the sum over its weights.
std::vector<double> Reference(const SPuppet& puppet) {
    const RpSkin* skin = puppet.Skin();
    RwMatrix inverseWorld{};
    // The bone matrices lead to world space, and this brings the result back into the space of the
    // atomic's frame, where the deformers also write. The inversion itself is done in single
    // precision; the products after it are in double.
    RwMatrixInvert(&inverseWorld, RwFrameGetWorldMatrix(RpAtomicGetFrame(puppet.atomic)));
    double world[4][3];
    ToDouble(inverseWorld, world);
    std::vector<std::array<std::array<double, 3>, 4>> bones(size_t(skin->numBones));
    for (int32_t b = 0; b < skin->numBones; ++b) {
        double s[4][3], h[4][3], sh[4][3], m[4][3];
        ToDouble(skin->inverseMatrices[b], s);
        ToDouble(puppet.hierarchy->pMatrixArray[b], h);
        // With row vectors the leftmost matrix acts first: the inverse bind matrix, then the posed
        // bone, then the inverse world matrix.
        Multiply(s, h, sh);
        Multiply(sh, world, m);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                bones[size_t(b)][size_t(r)][size_t(c)] = m[r][c];
    }
    const RpMorphTarget& target = puppet.atomic->geometry->morphTarget[0];
    std::vector<double> out;
    for (int32_t v = 0; v < skin->numVertices; ++v) {
        const float* w = skin->vertexBoneWeights + v * 4;
        double p[3] = {0, 0, 0}, n[3] = {0, 0, 0};
        for (int k = 0; k < 4; ++k) {
            // The rule for which weight slots contribute. Slot 0 counts for every vertex, a first
            // weight of 1 or more ends the list, and a zero in slot 2 also drops slot 3. Weights
            // of 0.6, 0.4, 0, 0 use two slots. It relies on the weights being in descending order.
            const bool counts = k == 0 || (w[0] < 1.0f && (k == 1 || (w[2] > 0 && (k == 2 || w[3] > 0))));
            if (!counts)
                continue;
            // Slot k's bone is byte k of the packed index word: in 0x00030201, slot 1 is bone 2.
            double m[4][3];
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 3; ++c)
                    m[r][c] = bones[(skin->vertexBoneIndices[v] >> (8 * k)) & 0xFF][size_t(r)][size_t(c)];
            // A full first weight is used as exactly 1, so a stored 1.5 would not stretch the
            // vertex.
            const double weight = w[0] < 1.0f ? w[k] : 1.0;
            double tp[3], tn[3];
            Transform(m, target.verts[v], true, tp);
            Transform(m, target.normals[v], false, tn);
            for (int c = 0; c < 3; ++c)
                p[c] += weight * tp[c], n[c] += weight * tn[c];
        }
        // Six values a vertex, position then normal, matching the 24-byte stride given to the
        // deformers. The blended normal is not brought back to unit length.
        out.insert(out.end(), {p[0], p[1], p[2], n[0], n[1], n[2]});
    }
    return out;
}

// Starts a device on the recording back end and reads results from its call log or from the
// instance data. Puppets are locals of the test bodies, so they are destroyed before the engine,
// which is a member.
class SkinD3D9 : public testing::Test {
protected:
    void Start(const AdapterProfile& profile = StartingProfile()) {
        ASSERT_TRUE(engine.Start(BackEnd::Recording, 64, 48, profile));
    }

    // One frame with the atomics drawn; the draw calls they made.
    uint64_t Render(std::initializer_list<RpAtomic*> atomics) {
        engine.BeginFrame();
        // Cleared after the frame has begun, so that calls made by the frame's own setup are not
        // counted.
        engine.Device().Log().Clear();
        // The callback is called directly rather than through a world, so no world lights take
        // part. Returning the atomic itself is how it reports success, even when nothing is drawn.
        for (RpAtomic* atomic : atomics)
            EXPECT_EQ(atomic->renderCallBack(atomic), atomic);
        // Counted before the frame ends, for the same reason as the clear above.
        const uint64_t draws = engine.Device().Log().CountOf(Call::DrawIndexedPrimitive) +
                               engine.Device().Log().CountOf(Call::DrawPrimitive);
        engine.EndFrame();
        return draws;
    }

    // The element of the declaration with the usage, or one with Stream 0xFF.
    static D3DVERTEXELEMENT9 Element(const RwD3D9InstanceData* data, BYTE usage) {
        // Room for the 64 elements Direct3D 9 allows and the end marker.
        D3DVERTEXELEMENT9 elements[65];
        UINT count = 65;
        data->vertexDeclaration->GetDeclaration(elements, &count);
        // The end marker has stream 0xFF, the same value the fallback below returns, so callers
        // can test the stream alone.
        for (UINT i = 0; i < count && elements[i].Stream != 0xFF; ++i)
            if (elements[i].Usage == usage)
                return elements[i];
        return {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0};
    }

    // A profile with shader versions 1.1 and the given number of vertex constants. It also
    // replaces the declaration types, so by default none of the optional vertex formats is
    // offered.
    static AdapterProfile Shaders(DWORD constants, DWORD declTypes = 0) {
        AdapterProfile profile = StartingProfile();
        profile.caps.VertexShaderVersion = 0xFFFE0101;
        profile.caps.PixelShaderVersion = 0xFFFF0101;
        profile.caps.MaxVertexShaderConst = constants;
        profile.caps.DeclTypes = declTypes;
        return profile;
    }

    // Not started by the constructor: a test either calls Start with the profile it needs or
    // brings engines of its own.
    SkinD3D9Engine engine;
};

TEST_F(SkinD3D9, PlainSSEAndAReferenceAgreeOnEveryPuppetVertex) {
    Start();
    SPuppet puppet;
    const RpSkin* skin = puppet.Skin();
    // Four weights make the deformers handle every slot, so this has to hold for the comparison to
    // be a full one.
    ASSERT_EQ(skin->maxWeights, 4);
    // Sixteen floats a bone for as many as 256 bones, the most that a byte index can address.
    std::vector<float> plainPalette(256 * 16), ssePalette(256 * 16);
    std::vector<float> plain(size_t(skin->numVertices) * 6), sse(plain.size());
    const RpMorphTarget& target = puppet.atomic->geometry->morphTarget[0];
    for (float time : {0.0f, 0.4f, 1.0f, 1.7f}) {
        SCOPED_TRACE(time);
        // The pose comes before the palettes and the reference, since all three read the
        // hierarchy's matrices.
        puppet.Pose(time);
        const RwMatrix* world = RwFrameGetWorldMatrix(RpAtomicGetFrame(puppet.atomic));
        // Each deformer gets a palette written in its own kind; the two buffers are not
        // interchangeable.
        RpSkinWritePalette(plainPalette.data(), RpSkinPaletteKind::Plain, world, skin, puppet.hierarchy);
        RpSkinWritePalette(ssePalette.data(), RpSkinPaletteKind::Sse, world, skin, puppet.hierarchy);
        RpSkinDeformPlain(skin, plainPalette.data(), target.verts, target.normals, plain.data(), 24);
        RpSkinDeformSSE(skin, ssePalette.data(), target.verts, target.normals, sse.data(), 24);
        const std::vector<double> reference = Reference(puppet);
        int off = 0;
        for (size_t i = 0; i < reference.size(); ++i)
            if (std::abs(plain[i] - reference[i]) > 1e-5 || std::abs(sse[i] - reference[i]) > 1e-5) {
                // Prints the first three mismatches but counts them all, so a wholly wrong
                // deformer does not flood the output.
                if (off++ < 3)
                    ADD_FAILURE() << "value " << i << ": plain " << plain[i] << ", SSE " << sse[i] << ", reference "
                                  << reference[i];
            }
        EXPECT_EQ(off, 0);
    }
    // The wave moves the right arm.
    EXPECT_NE(plain[size_t(7 * Puppet::Rings * Puppet::Columns) * 6], 0.0f);
}

// A device profile with what must follow from it: the palette size reported, whether the vertex
// shader does the skinning, and whether all vertex data sits in one stream.
struct SCapsCase {
    const char* name;
    AdapterProfile profile;
    int32_t paletteBones;
    bool shader;
    bool oneStream;
};

class SkinCaps : public SkinD3D9, public testing::WithParamInterface<SCapsCase> {};

TEST_P(SkinCaps, DecideShaderOrProcessorSkinningAndTheStreams) {
    Start(GetParam().profile);
    EXPECT_EQ(RpSkinD3D9GetCaps().paletteBones, GetParam().paletteBones);
    SPuppet puppet;
    puppet.Pose(0.5f);
    // Comes before the checks below because the first draw creates the instance data and settles
    // the choice of shader.
    EXPECT_EQ(Render({puppet.atomic}), 1u);
    const RwD3D9InstanceData* data = puppet.Data();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(puppet.Skin()->useVertexShader != 0, GetParam().shader);
    // A zero stride marks the second stream as unused.
    EXPECT_EQ(data->streams[1].stride == 0, GetParam().oneStream);
    // Blend indices are of use to the shader alone, so processor skinning leaves them out of the
    // declaration.
    EXPECT_EQ(Element(data, D3DDECLUSAGE_BLENDINDICES).Stream != 0xFF, GetParam().shader);
}

// Has the same shader versions and 256 constants as the case that passes, so the cleared transform
// and lighting bit is what turns the palette off.
AdapterProfile WithoutHardwareTnL() {
    AdapterProfile profile = StartingProfile();
    profile.caps.DevCaps &= ~DWORD(D3DDEVCAPS_HWTRANSFORMANDLIGHT);
    profile.caps.VertexShaderVersion = 0xFFFE0101;
    profile.caps.PixelShaderVersion = 0xFFFF0101;
    profile.caps.MaxVertexShaderConst = 256;
    return profile;
}

AdapterProfile WithShaders(DWORD constants) {
    AdapterProfile profile = StartingProfile();
    profile.caps.VertexShaderVersion = 0xFFFE0101;
    profile.caps.PixelShaderVersion = 0xFFFF0101;
    profile.caps.MaxVertexShaderConst = constants;
    return profile;
}

// The sizes fit three registers a bone after twelve others: (36 - 12) / 3 = 8 and (256 - 12) / 3 =
// 81, rounded down. Eight is too few for the puppet's twelve bones, so that case falls back to the
// processor although shaders are present.
INSTANTIATE_TEST_SUITE_P(
    Skin, SkinCaps,
    testing::Values(SCapsCase{"NoHardwareTnL", WithoutHardwareTnL(), 0, false, true},
                    SCapsCase{"NoShaders", StartingProfile(), 0, false, false},
                    SCapsCase{"PaletteAboveThePaletteBones", WithShaders(36), 8, false, false},
                    SCapsCase{"TwoHundredFiftySixConstants", WithShaders(256), 81, true, true}),
    [](const testing::TestParamInfo<SCapsCase>& info) { return std::string(info.param.name); });

TEST_F(SkinD3D9, TwoWeightsTakeFourByteWeightsAndShortIndicesAndAFullFirstWeightIsClamped) {
    // Shader model 2 keeps the normalised declaration types.
    AdapterProfile profile = Shaders(256, D3DDTCAPS_USHORT2N | D3DDTCAPS_UBYTE4N);
    profile.caps.VertexShaderVersion = 0xFFFE0200;
    profile.caps.PixelShaderVersion = 0xFFFF0200;
    Start(profile);
    SPuppet puppet;
    RpSkin* skin = puppet.Skin();
    // Lowered before the first draw, because the vertex layout is chosen when the geometry is
    // instanced.
    skin->maxWeights = 2;
    // A first weight above 1 with a second beside it: the draw must write 1 and 0 back into the
    // skin's own array, not just into the vertex buffer.
    skin->vertexBoneWeights[0] = 1.5f;
    skin->vertexBoneWeights[1] = 0.25f;
    EXPECT_EQ(Render({puppet.atomic}), 1u);
    EXPECT_EQ(skin->vertexBoneWeights[0], 1.0f);
    EXPECT_EQ(skin->vertexBoneWeights[1], 0.0f);
    const RwD3D9InstanceData* data = puppet.Data();
    const D3DVERTEXELEMENT9 weights = Element(data, D3DDECLUSAGE_BLENDWEIGHT);
    EXPECT_EQ(weights.Type, D3DDECLTYPE_USHORT2N);
    EXPECT_EQ(Element(data, D3DDECLUSAGE_BLENDINDICES).Type, D3DDECLTYPE_SHORT2);
    // The declaration element names the stream, and the stream's offset plus the element's offset
    // leads to the weights of vertex 0.
    const RwD3D9VertexStream& stream = data->streams[weights.Stream];
    void* bits = nullptr;
    // A size of zero locks the whole buffer.
    ASSERT_EQ(stream.vertexBuffer->Lock(0, 0, &bits, D3DLOCK_READONLY), D3D_OK);
    uint16_t stored[2];
    std::memcpy(stored, static_cast<uint8_t*>(bits) + stream.offset + weights.Offset, sizeof(stored));
    stream.vertexBuffer->Unlock();
    // The normalised format maps 1.0 to 65535, so the clamped pair 1, 0 is stored as 65535, 0.
    EXPECT_EQ(stored[0], 65535);
    EXPECT_EQ(stored[1], 0);
}

TEST_F(SkinD3D9, TwoAtomicsOnOneHierarchyAndFrameBuildThePaletteOnceAFrame) {
    Start();
    SPuppet puppet;
    RpAtomic* twin = AtomicClone(puppet.atomic);
    // The palette leads into the space of the atomic's frame, so the twin must be on the same
    // frame to be able to share it. The clone already has the hierarchy pointer.
    RpAtomicSetFrame(twin, RpAtomicGetFrame(puppet.atomic));
    RpClumpAddAtomic(puppet.clump, twin);
    puppet.Pose(0.25f);
    const uint32_t before = RpSkinPaletteBuildCount();
    EXPECT_EQ(Render({puppet.atomic, twin}), 2u);
    EXPECT_EQ(RpSkinPaletteBuildCount(), before + 1);
    // The pose has not changed, yet a new frame builds the palette again, so a palette is not
    // carried over from one frame to the next.
    Render({puppet.atomic, twin});
    EXPECT_EQ(RpSkinPaletteBuildCount(), before + 2);
}

TEST_F(SkinD3D9, AGeometryWithoutMeshesAndAHierarchyTooLargeDrawNothingAndSucceed) {
    Start();
    SPuppet puppet;
    // Three vertices and no triangles, so unlocking leaves no mesh to draw.
    RpGeometry* empty = RpGeometryCreate(3, 0, rpGEOMETRYPOSITIONS);
    RpGeometryUnlock(empty);
    RpSkinGeometrySetSkin(empty, RpSkinCreate(3, 1, 0, 1, nullptr, nullptr, nullptr));
    RpAtomic* meshless = AtomicCreate();
    AtomicSetGeometry(meshless, empty, 0);
    RpGeometryDestroy(empty);
    RpAtomicSetFrame(meshless, RpAtomicGetFrame(puppet.atomic));
    RpClumpAddAtomic(puppet.clump, meshless);
    // Uses the puppet's valid hierarchy, so that the lack of meshes is the one reason for drawing
    // nothing.
    RpSkinAtomicSetHAnimHierarchy(meshless, puppet.hierarchy);
    RpSkinAtomicSetType(meshless, 1);
    EXPECT_EQ(Render({meshless}), 0u);

    // One bone more than the 256 that byte indices can reach.
    RpHAnimHierarchy* huge = RpHAnimHierarchyCreate(257, nullptr, nullptr, 0, RpHAnimStdInterpKeySize);
    ASSERT_NE(huge, nullptr);
    RpSkinAtomicSetHAnimHierarchy(puppet.atomic, huge);
    EXPECT_EQ(Render({puppet.atomic}), 0u);
    // Detached before it is destroyed, so the atomic is not left with a pointer to freed memory.
    RpSkinAtomicSetHAnimHierarchy(puppet.atomic, nullptr);
    RpHAnimHierarchyDestroy(huge);
}

TEST_F(SkinD3D9, ADescriptorLoweredByTheConstantBudgetSendsTheLightsOfTheReducedSet) {
    // The constants of the full descriptor, on a device with room to spare.
    uint32_t full = 0;
    {
        SkinD3D9Engine roomy;
        ASSERT_TRUE(roomy.Start(BackEnd::Recording, 64, 48, Shaders(256)));
        SPuppet puppet;
        RwD3D9ShaderFeatures d{};
        RpSkinD3D9BuildShaderDescriptor(puppet.atomic, 1, &d);
        d.bytes[0] = 4;
        // Puts 4 into bits 1 to 3 and keeps the other bits of the byte.
        d.bytes[2] = uint8_t((d.bytes[2] & ~0x0E) | (4 << 1));
        full = RwD3D9CountShaderConstants(&d);
    }
    // One register short of four lights beside the 12-bone palette.
    const DWORD constants = full + 36 - 1;
    // Under 48 constants the palette has fewer than twelve bones, for example (47 - 12) / 3 = 11.
    // The puppet would then be skinned on the processor and no descriptor would be lowered.
    if (constants < 48)
        GTEST_SKIP() << "the palette needs 48 registers, the shader " << full;
    SkinD3D9Engine tight;
    ASSERT_TRUE(tight.Start(BackEnd::Recording, 64, 48, Shaders(constants)));
    RpWorld* world = nullptr;
    std::vector<RwFrame*> frames;
    {
        // The puppet's scope ends before the frames and the world are destroyed, because its
        // lights still refer to them.
        SPuppet puppet;
        const RwBBox box{{20, 20, 20}, {-20, -20, -20}};
        world = RpWorldCreate(&box);
        for (int i = 0; i < 4; ++i) {
            RpLight* light = LightCreate(rpLIGHTDIRECTIONAL);
            const RwRGBAReal colour{0.3f, 0.3f, 0.3f, 1};
            RpLightSetColor(light, &colour);
            frames.push_back(RwFrameCreate());
            const RwV3d axis{0, 1, 0};
            // Directions at 0, 40, 80 and 120 degrees about y, so the four lights all differ.
            RwFrameRotate(frames.back(), &axis, 40.0f * float(i), RwCombineReplace);
            RwObjectSetFrame(&light->object, frames.back());
            light->object.object.flags = rpLIGHTLIGHTATOMICS;
            RpClumpAddLight(puppet.clump, light);
        }
        // The clump is added once it has its lights, so that they enter the world with it.
        RpWorldAddClump(world, puppet.clump);
        RpWorldAddCamera(world, tight.camera);
        puppet.Pose(0.5f);
        tight.BeginFrame();
        tight.Device().Log().Clear();
        // Rendered through the world rather than by the callback, since this is how the lights
        // reach the atomic.
        EXPECT_EQ(RpWorldRender(world), world);
        std::vector<uint32_t> lightUploads;
        // Keeps the uploads that begin at register 4 and notes their register counts.
        for (const CallEntry& entry : tight.Device().Log().Entries())
            if (entry.call == Call::SetVertexShaderConstantF && entry.args[0] == 4)
                lightUploads.push_back(entry.args[1]);
        tight.EndFrame();
        // The budget must cost a light, not the shader: falling back to the processor would fail
        // here.
        EXPECT_EQ(puppet.Skin()->useVertexShader, 1);
        // Ambient and three directional lights of two registers each, never the fourth.
        ASSERT_FALSE(lightUploads.empty());
        // One register and three times two make 7; with the fourth light it would be 9.
        for (uint32_t count : lightUploads)
            EXPECT_EQ(count, 7u);
        // The camera and the clump leave the world while all three still exist.
        RpWorldRemoveCamera(world, tight.camera);
        RpWorldRemoveClump(world, puppet.clump);
    }
    for (RwFrame* frame : frames)
        RwFrameDestroy(frame);
    WorldDestroy(world);
}

}  // namespace
