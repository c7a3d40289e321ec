// The vertex-shader effect pipeline on the recording back end: the vertex
// declaration and contents, the transforms, the player colour, bone palettes
// of split and unsplit skins with their limits, and the forced callback.
#include "EffectPipelineEngine.h"

#include "render/core/RpGeometry.h"
#include "render/core/RwFrame.h"
#include "render/core/RwMatrix.h"
#include "render/core/RwPipeline.h"
#include "render/core/d3d9/RwD3D9Converters.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9InstanceData.h"
#include "render/core/d3d9/RwD3D9InstanceFlags.h"
#include "render/ext/EffectPipelineVS.h"
#include "render/ext/Effects.h"
#include "render/ext/PlayerColorTables.h"
#include "render/world/anim/RpSkin.h"
#include "render/world/hanim/RpHAnim.h"
#include "render/world/matfx/RpMatFX.h"
#include "render/world/objects/RpAtomic.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using namespace D3D9;
using QNRw::CEffect;
using QNRw::CEffectPipelineVS;
using RenderExtTest::CRecordingEffect;

// pos is written directly, so RwMatrixUpdate has to follow: RwMatrixSetIdentity marks the matrix
// as an identity, and code that goes by that mark would skip the translation.
RwMatrix Translation(float x, float y, float z) {
    RwMatrix m;
    RwMatrixSetIdentity(&m);
    m.pos = {x, y, z};
    RwMatrixUpdate(&m);
    return m;
}

// Starts the recording engine and builds a pipeline directly, without the effect manager. A test
// makes a geometry, optionally gives it a skin, wraps it in an atomic with a recording effect,
// renders, and then reads the effect's calls, the draw count or the instanced vertex bytes.
class EffectPipelineVS : public RenderExtTest::EffectPipelineEngine {
protected:
    // Profile() is virtual and called from SetUp, not from a constructor, so a derived fixture can
    // change the device caps before the engine starts and the pipeline is built.
    void SetUp() override { StartWith(Profile()); }
    virtual AdapterProfile Profile() { return StartingProfile(); }
    void TearDown() override {
        for (RpHAnimHierarchy* hierarchy : hierarchies)
            RpHAnimHierarchyDestroy(hierarchy);
        pipeline.reset();
    }

    // The engine has to run before the pipeline is made. A failed ASSERT here leaves just this
    // helper, but as it is the last step of SetUp, googletest then skips the test body.
    void StartWith(const AdapterProfile& profile) {
        ASSERT_TRUE(Start(profile));
        pipeline = std::make_unique<CEffectPipelineVS>();
        ASSERT_NE(pipeline->GetAtomicPipeline(), nullptr);
    }

    // The effect is tied to the atomic through the atomicEffects map, and recorder receives the
    // object whose calls the test checks afterwards.
    RpAtomic* Atomic(RpGeometry* geometry, const std::string& declarations, CRecordingEffect** recorder) {
        RpAtomic* atomic = MakeAtomic(geometry, pipeline->GetAtomicPipeline());
        atomicEffects[atomic] = MakeEffect(declarations, recorder);
        return atomic;
    }

    // One material per mesh and four vertices per quad: Quads(2) gives two draws and vertices 0-3
    // and 4-7, so vertex 5 lies in the second mesh.
    RpGeometry* Quads(int meshes, int32_t sets = 1) {
        std::vector<RpMaterial*> materials;
        for (int i = 0; i < meshes; ++i)
            materials.push_back(MakeMaterial(MakeTexture()));
        return MakeGeometry(materials, sets);
    }

    // Every vertex weighted fully to bone v / 4 (one bone a quad).
    RpSkin* SkinOf(RpGeometry* geometry, int32_t bones) {
        const int32_t vertices = geometry->numVertices;
        // Four weights per vertex but one packed index word, with a byte for each influence. With
        // just the first weight set, the low byte alone selects the bone.
        std::vector<float> weights(size_t(vertices) * 4, 0.0f);
        std::vector<uint32_t> indices(size_t(vertices), 0u);
        for (int32_t v = 0; v < vertices; ++v) {
            weights[size_t(v) * 4] = 1.0f;
            // The clamp keeps the index valid when there are more quads than bones. With two quads
            // and three bones, vertices 0-3 get bone 0, vertices 4-7 get bone 1, and bone 2 stays
            // unused.
            indices[size_t(v)] = uint32_t(std::min(v / 4, bones - 1));
        }
        std::vector<RwMatrix> inverses(size_t(bones), Translation(-1, 0, 0));
        RpSkin* skin = RpSkinCreate(vertices, bones, 0, 0, weights.data(), indices.data(), inverses.data());
        RpSkinGeometrySetSkin(geometry, skin);
        return skin;
    }

    // Gives every node the same (0, 2, 0) translation, attaches the hierarchy to the atomic's skin
    // and keeps it for TearDown to destroy. The loop condition also covers a hierarchy that has no
    // matrix array.
    RpHAnimHierarchy* Hierarchy(RpAtomic* atomic, int32_t nodes, int32_t flags) {
        RpHAnimHierarchy* hierarchy = RpHAnimHierarchyCreate(nodes, nullptr, nullptr, flags, 36);
        EXPECT_NE(hierarchy, nullptr);
        for (int32_t i = 0; i < nodes && hierarchy->pMatrixArray; ++i)
            hierarchy->pMatrixArray[i] = Translation(0, 2, 0);
        RpSkinAtomicSetHAnimHierarchy(atomic, hierarchy);
        hierarchies.push_back(hierarchy);
        return hierarchy;
    }

    // Looks at the geometry's entry alone. A geometry with more than one morph target is instanced
    // on the atomic instead, and gives null here.
    const RwD3D9InstanceData* Data(RpAtomic* atomic) {
        return atomic->geometry->repEntry ? RwD3D9EntryInstanceData(atomic->geometry->repEntry) : nullptr;
    }

    std::vector<D3DVERTEXELEMENT9> Declaration(RpAtomic* atomic) {
        // A Direct3D 9 declaration has at most 64 elements plus the end marker, hence 65. The
        // marker has stream 0xFF, which the callers that look at every element filter out.
        D3DVERTEXELEMENT9 elements[65];
        UINT count = 65;
        const RwD3D9InstanceData* data = Data(atomic);
        if (!data || !data->vertexDeclaration || FAILED(data->vertexDeclaration->GetDeclaration(elements, &count)))
            return {};
        return {elements, elements + count};
    }

    // The bytes of vertex `v`'s element of the usage.
    const uint8_t* Vertex(RpAtomic* atomic, BYTE usage, BYTE index, uint32_t v, BYTE* type) {
        const RwD3D9InstanceData* data = Data(atomic);
        for (const D3DVERTEXELEMENT9& element : Declaration(atomic)) {
            // The end marker has usage 0 and index 0, the same pair as POSITION 0, so it has to be
            // ruled out by its stream number.
            if (element.Stream == 0xFF || element.Usage != usage || element.UsageIndex != index)
                continue;
            void* base = nullptr;
            const RwD3D9VertexStream& stream = data->streams[0];
            // The lock starts at the stream's own offset, so base is vertex 0 of this geometry
            // even if the buffer is shared. With a stride of 52, vertex 1 then begins 52 bytes
            // further on.
            if (FAILED(stream.vertexBuffer->Lock(stream.offset, stream.stride * data->totalVertices, &base, 0)))
                return nullptr;
            stream.vertexBuffer->Unlock();  // the recording buffer keeps its bytes
            *type = element.Type;
            return static_cast<const uint8_t*>(base) + size_t(v) * stream.stride + element.Offset;
        }
        // No such element, or no instance data at all: type is left untouched, so callers check
        // the pointer before they use it.
        return nullptr;
    }

    std::unique_ptr<CEffectPipelineVS> pipeline;
    std::vector<RpHAnimHierarchy*> hierarchies;
};

TEST_F(EffectPipelineVS, TwoUVSetsGiveTwoCoordinatesAndTangentsFromTheSecond) {
    RpGeometry* geometry = Quads(1, 2);
    RpD3D9GeometrySetInstanceFlags(geometry, 0x10000);
    // Swapping u and v makes the two sets disagree about direction: a tangent built from set 0
    // would run along x, one built from set 1 along y. The last two checks tell them apart.
    for (int32_t v = 0; v < geometry->numVertices; ++v)  // set 1 runs u along y
        geometry->texCoords[1][v] = {geometry->texCoords[0][v].v, geometry->texCoords[0][v].u};
    CRecordingEffect* effect = nullptr;
    RpAtomic* atomic = Atomic(geometry, "float Unused;", &effect);
    Render({atomic});
    ASSERT_EQ(Draws(), 1u);
    std::vector<std::pair<BYTE, BYTE>> usages;
    for (const D3DVERTEXELEMENT9& element : Declaration(atomic))
        if (element.Stream != 0xFF)
            usages.push_back({element.Usage, element.UsageIndex});
    EXPECT_EQ(usages, (std::vector<std::pair<BYTE, BYTE>>{{D3DDECLUSAGE_POSITION, 0},
                                                          {D3DDECLUSAGE_NORMAL, 0},
                                                          {D3DDECLUSAGE_TEXCOORD, 0},
                                                          {D3DDECLUSAGE_TEXCOORD, 1},
                                                          {D3DDECLUSAGE_TANGENT, 0}}));
    // Position 12, normal 12, two coordinate pairs of 8 and the tangent 12 make 52 bytes, so
    // nothing is packed and no padding is added under the starting profile.
    EXPECT_EQ(Data(atomic)->streams[0].stride, 12u + 12u + 8u + 8u + 12u);
    BYTE type = 0;
    const uint8_t* tangent = Vertex(atomic, D3DDECLUSAGE_TANGENT, 0, 0, &type);
    ASSERT_NE(tangent, nullptr);
    RwV3d decoded{};
    RwD3D9DecodeVector(type, &decoded, tangent);
    // The tangent is decoded by its declared type, and y is compared without its sign, so the test
    // fixes the axis but not the handedness.
    EXPECT_NEAR(decoded.x, 0.0f, 1e-4f);
    EXPECT_NEAR(std::abs(decoded.y), 1.0f, 1e-4f) << "set 1's u runs along y";
}

// Adds the DEC3N declaration type to the caps before the engine starts, since the vertex layout
// depends on what the device reports.
class EffectPipelineVSDec3N : public EffectPipelineVS {
protected:
    AdapterProfile Profile() override {
        AdapterProfile profile = StartingProfile();
        profile.caps.DeclTypes |= D3DDTCAPS_DEC3N;
        return profile;
    }
};

TEST_F(EffectPipelineVSDec3N, PacksNormalsAndTangents) {
    RpGeometry* geometry = Quads(1, 1);
    RpD3D9GeometrySetInstanceFlags(geometry, 0x10000);
    CRecordingEffect* effect = nullptr;
    RpAtomic* atomic = Atomic(geometry, "float Unused;", &effect);
    Render({atomic});
    ASSERT_EQ(Draws(), 1u);
    std::vector<BYTE> types;
    for (const D3DVERTEXELEMENT9& element : Declaration(atomic))
        if (element.Usage == D3DDECLUSAGE_NORMAL || element.Usage == D3DDECLUSAGE_TANGENT)
            types.push_back(element.Type);
    EXPECT_EQ(types, (std::vector<BYTE>{D3DDECLTYPE_DEC3N, D3DDECLTYPE_DEC3N}));
    // DEC3N packs three components into 4 bytes, so the vertex takes 28 bytes. With float normals
    // and tangents it would take 12 + 12 + 8 + 12 = 44.
    EXPECT_EQ(Data(atomic)->streams[0].stride, 12u + 4u + 8u + 4u);
}

TEST_F(EffectPipelineVS, AWeightAboveOneBecomesTheFirstBoneAloneInTheSkin) {
    RpGeometry* geometry = Quads(1);
    RpSkin* skin = SkinOf(geometry, 2);
    // Each vertex has four weights, so adding 4 reaches the record of vertex 1. Its index word
    // 0x0100 names bone 0 in the low byte and bone 1 in the next.
    float* record = skin->vertexBoneWeights + 4;
    record[0] = 1.5f;
    record[1] = 0.2f;
    skin->vertexBoneIndices[1] = 0x0100;
    CRecordingEffect* effect = nullptr;
    RpAtomic* atomic = Atomic(geometry, "float Unused;", &effect);
    Render({atomic});
    // Rendering rewrites the skin's own weights, not just the vertex buffer: 1.5 becomes 1 and the
    // 0.2 of the second bone is dropped. Code that shares the skin sees the changed record.
    EXPECT_EQ(std::vector<float>(record, record + 4), (std::vector<float>{1, 0, 0, 0}));
    BYTE type = 0;
    const uint8_t* weights = Vertex(atomic, D3DDECLUSAGE_BLENDWEIGHT, 0, 1, &type);
    ASSERT_NE(weights, nullptr);
    EXPECT_EQ(type, D3DDECLTYPE_FLOAT4);
    float written[4];
    std::memcpy(written, weights, sizeof written);
    EXPECT_EQ(std::vector<float>(written, written + 4), (std::vector<float>{1, 0, 0, 0}));
}

// A bone matrix takes three float4 registers, so the stored index is the palette slot times three,
// the first register of that bone. An unsplit skin uses the bone number as the slot; a split skin
// looks the slot up in remap.
TEST_F(EffectPipelineVS, BoneIndicesAreRemappedAndTimesThree) {
    RpGeometry* geometry = Quads(2);
    RpSkin* skin = SkinOf(geometry, 3);
    skin->vertexBoneIndices[5] = 0x00020100;  // bones 0, 1, 2 on the second quad's vertex
    CRecordingEffect* effect = nullptr;
    RpAtomic* atomic = Atomic(geometry, "float Unused;", &effect);
    Render({atomic});
    BYTE type = 0;
    const uint8_t* indices = Vertex(atomic, D3DDECLUSAGE_BLENDINDICES, 0, 5, &type);
    ASSERT_NE(indices, nullptr);
    EXPECT_EQ(type, D3DDECLTYPE_D3DCOLOR);
    // The index word is read from the low byte up: bones 0, 1, 2 and, in the unused top byte, 0.
    // Times three that is 0, 3, 6, 0.
    EXPECT_EQ(std::vector<int>(indices, indices + 4), (std::vector<int>{0, 3, 6, 0}));

    RpGeometry* split = Quads(2);
    RpSkin* splitSkin = SkinOf(split, 3);
    splitSkin->vertexBoneIndices[5] = 0x00020100;
    ASSERT_TRUE(RpSkinSetSplitData(splitSkin, 3, 2, 2));
    // The remap table belongs to the split data, so it is filled after RpSkinSetSplitData. Bones
    // 0, 1, 2, 0 become slots 2, 0, 1, 2 and then 6, 0, 3, 6; the unused fourth influence is
    // remapped too.
    splitSkin->remap[0] = 2;
    splitSkin->remap[1] = 0;
    splitSkin->remap[2] = 1;
    RpAtomic* splitAtomic = Atomic(split, "float Unused;", &effect);
    Render({splitAtomic});
    indices = Vertex(splitAtomic, D3DDECLUSAGE_BLENDINDICES, 0, 5, &type);
    ASSERT_NE(indices, nullptr);
    EXPECT_EQ(std::vector<int>(indices, indices + 4), (std::vector<int>{6, 0, 3, 6}));
}

TEST_F(EffectPipelineVS, TransformsArePassedFromTheAtomicsFrame) {
    CRecordingEffect* effect = nullptr;
    RpAtomic* atomic = Atomic(Quads(1),
                              "float4x4 W : World; float4x4 WV : WorldView; "
                              "float4x4 WVP : WorldViewProjection;",
                              &effect);
    const RwV3d shift{1, 2, 3};
    // The frame is moved after the atomic and its effect are made, so the values must come from
    // the frame at render time.
    RwFrameTranslate(RpAtomicGetFrame(atomic), &shift, 1);
    Render({atomic});
    ASSERT_EQ(Draws(), 1u);
    const auto sets = effect->Calls("SetMatrix");
    ASSERT_EQ(sets.size(), 3u);
    // World is declared first and set first. The matrix goes out row by row, with the frame's
    // position in the last row and 1 as its w.
    EXPECT_EQ(sets[0].values, (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}));
    // The three matrices share one commit, made after they have been set and before the draw.
    EXPECT_EQ(effect->Count("CommitChanges"), 1u);
}

TEST_F(EffectPipelineVS, ThePlayerColorIsFourFloatsAndUnsetPastTheLastPlayer) {
    // No call here hands the table to the pipeline. The colour is found at render time from the
    // player number in atomicPlayers, so it has to be set before Render.
    ED::CPlayerColorTables colors;
    colors.SetColor(4, 0xFF336699);
    CRecordingEffect* effect = nullptr;
    RpAtomic* atomic = Atomic(Quads(1), "float4 Player : PlayerColor;", &effect);
    atomicPlayers[atomic] = 4;
    Render({atomic});
    const auto sets = effect->Calls("SetVector");
    ASSERT_EQ(sets.size(), 1u);
    // The colour is packed as ARGB but passed as red, green, blue, alpha, each divided by 255:
    // 0x33 gives 0.2, 0x66 gives 0.4, 0x99 gives 0.6 and 0xFF gives 1.
    EXPECT_FLOAT_EQ(sets[0].values[0], 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(sets[0].values[1], 0x66 / 255.0f);
    EXPECT_FLOAT_EQ(sets[0].values[2], 0x99 / 255.0f);
    EXPECT_FLOAT_EQ(sets[0].values[3], 1.0f);

    atomicPlayers[atomic] = 9;
    // Without the clear, the SetVector of the first render would still be counted below.
    effect->events.clear();
    Render({atomic});
    EXPECT_EQ(effect->Count("SetVector"), 0u);
    // A player without a colour still draws; the parameter just keeps what it had. The count is 1
    // after two renders because Draws() covers the latest Render.
    EXPECT_EQ(Draws(), 1u);
}

TEST_F(EffectPipelineVS, KindFiveGivesTheUVPositionInTheThirdRow) {
    CRecordingEffect* effect = nullptr;
    RpMaterial* material = MakeMaterial(MakeTexture());
    RpGeometry* geometry = MakeGeometry({material});
    RwMatrix uv = Translation(0.25f, 0.5f, 0.0f);
    // The kind is set first so that the material has UV-transform data for the matrix to go into.
    // The null leaves the second transform unset.
    ASSERT_TRUE(RpMatFXMaterialSetEffectKind(material, rpMATFXEFFECTUVTRANSFORM));
    ASSERT_TRUE(RpMatFXMaterialSetUVTransformMatrices(material, &uv, nullptr));
    RpAtomic* atomic = Atomic(geometry, "float4x4 UV : TextureTransform0;", &effect);
    Render({atomic});
    const auto sets = effect->Calls("SetMatrix");
    ASSERT_EQ(sets.size(), 1u);
    // A two-component coordinate is extended with 1 in the third place, so the offset must sit in
    // the third row, floats 8 to 11, and not in the fourth as in a world matrix.
    EXPECT_EQ(std::vector<float>(sets[0].values.begin() + 8, sets[0].values.begin() + 12),
              (std::vector<float>{0.25f, 0.5f, 0, 0}));
    EXPECT_EQ(Device().Log().CountOf(Call::SetTexture), 0u) << "never binds the material texture itself";
}

TEST_F(EffectPipelineVS, TheForcedCallbackWithoutACurrentEffectDrawsNothing) {
    CRecordingEffect* effect = nullptr;
    RpAtomic* atomic = Atomic(Quads(2), "float Unused;", &effect);
    // The forced callback ignores the atomic's own effect. No current effect is set here, so the
    // atomic is skipped before a single call reaches the recorder, and UseOwnEffects brings both
    // meshes back.
    pipeline->UseForcedEffect();
    Render({atomic});
    EXPECT_EQ(Draws(), 0u);
    EXPECT_TRUE(effect->events.empty());
    pipeline->UseOwnEffects();
    Render({atomic});
    EXPECT_EQ(Draws(), 2u);
}

TEST_F(EffectPipelineVS, AnUnsplitPaletteHasOneEntryPerNode) {
    RpGeometry* geometry = Quads(2);
    SkinOf(geometry, 2);
    CRecordingEffect* effect = nullptr;
    RpAtomic* atomic = Atomic(geometry, "float4 Bones[174] : Bones;", &effect);
    // The geometry has a skin but the atomic has no hierarchy, so there are no node matrices to
    // build a palette from and neither mesh is drawn.
    Render({atomic});
    EXPECT_EQ(Draws(), 0u) << "no hierarchy";

    Hierarchy(atomic, 2, rpHANIMHIERARCHYLOCALSPACEMATRICES);
    Render({atomic});
    EXPECT_EQ(Draws(), 2u);
    const auto sets = effect->Calls("SetVectorArray");
    ASSERT_EQ(sets.size(), 1u);
    // Two nodes of three float4 rows each make 24 floats. Inverse and node combine to a
    // translation by (-1, 2, 0), and each row ends with its own component of it.
    ASSERT_EQ(sets[0].values.size(), 2u * 3 * 4);
    // inverse (-1, 0, 0) then the node (0, 2, 0): rows of x, y and z.
    EXPECT_EQ(std::vector<float>(sets[0].values.begin(), sets[0].values.begin() + 12),
              (std::vector<float>{1, 0, 0, -1, 0, 1, 0, 2, 0, 0, 1, 0}));
    EXPECT_EQ(effect->Count("CommitChanges"), 1u) << "one commit: nothing changes for the second mesh";
}

struct UnsplitCase {
    const char* name;
    int32_t nodes;
    uint64_t draws;
};

class EffectPipelineVSUnsplit : public EffectPipelineVS, public testing::WithParamInterface<UnsplitCase> {};

// The limit follows from the register count: 58 nodes times 3 fill the 174 vectors of Bones, while
// 59 would need 177. The hierarchy's node count decides, although the skin has just two bones.
TEST_P(EffectPipelineVSUnsplit, DrawsUpTo58Nodes) {
    RpGeometry* geometry = Quads(1);
    SkinOf(geometry, 2);
    CRecordingEffect* effect = nullptr;
    RpAtomic* atomic = Atomic(geometry, "float4 Bones[174] : Bones;", &effect);
    // The flags are 0 here and the unsplit path still draws. The split path refuses a hierarchy
    // without local-space matrices, as the last row of its table shows.
    Hierarchy(atomic, GetParam().nodes, 0);
    Render({atomic});
    EXPECT_EQ(Draws(), GetParam().draws);
}

INSTANTIATE_TEST_SUITE_P(Rows, EffectPipelineVSUnsplit,
                         testing::Values(UnsplitCase{"Nodes58", 58, 1}, UnsplitCase{"Nodes59", 59, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two meshes of a split skin: mesh 0 uses bone 0 (slot 0), mesh 1 bone 1 at
// `slot`.
struct SplitCase {
    const char* name;
    // Palette slot that bone 1 is remapped to. Slot 57 is the last that fits in 174 registers.
    uint8_t slot;
    int32_t nodes;
    int32_t hierarchyFlags;
    uint64_t draws;
    // Expected number of SetVectorArray calls, and of commits as well: a mesh whose palette fails
    // does neither.
    size_t palettes;
};

class EffectPipelineVSSplit : public EffectPipelineVS, public testing::WithParamInterface<SplitCase> {};

// Meshes are handled in order and the first failure ends the atomic, leaving earlier draws in
// place. Slots 58 and 200 lie past the palette, and with one node bone 1 is outside the hierarchy,
// so in these rows mesh 0 still draws. Missing local-space matrices stop it before mesh 0.
TEST_P(EffectPipelineVSSplit, StopsAtTheMeshWhosePaletteCannotBeWritten) {
    const SplitCase& row = GetParam();
    RpGeometry* geometry = Quads(2);
    RpSkin* skin = SkinOf(geometry, 2);
    ASSERT_TRUE(RpSkinSetSplitData(skin, 58, 2, 2));
    skin->remap[0] = 0;
    skin->remap[1] = row.slot;
    // A range gives a mesh's first run and its number of runs; a run gives the first bone and the
    // number of bones. Mesh 1 thus goes through run 1 to bone 1 alone.
    skin->meshRunRanges[0] = {0, 1};
    skin->meshRunRanges[1] = {1, 1};
    skin->runs[0] = {0, 1};
    skin->runs[1] = {1, 1};
    CRecordingEffect* effect = nullptr;
    RpAtomic* atomic = Atomic(geometry, "float4 Bones[174] : Bones;", &effect);
    Hierarchy(atomic, row.nodes, row.hierarchyFlags);
    Render({atomic});
    EXPECT_EQ(Draws(), row.draws);
    const auto palettes = effect->Calls("SetVectorArray");
    ASSERT_EQ(palettes.size(), row.palettes);
    if (row.palettes > 0)
        EXPECT_EQ(palettes[0].values.size(), 1u * 3 * 4);
    // The upload covers slot 0 up to the highest slot the mesh uses, not just its own bones. For
    // slot 57 that is 58 entries, or 696 floats, though mesh 1 has one bone.
    if (row.palettes == 2)
        EXPECT_EQ(palettes[1].values.size(), size_t(row.slot + 1) * 3 * 4);
    EXPECT_EQ(effect->Count("CommitChanges"), row.palettes) << "the split path commits every mesh";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, EffectPipelineVSSplit,
    testing::Values(SplitCase{"Slot57Draws", 57, 2, rpHANIMHIERARCHYLOCALSPACEMATRICES, 2, 2},
                    SplitCase{"Slot58Stops", 58, 2, rpHANIMHIERARCHYLOCALSPACEMATRICES, 1, 1},
                    SplitCase{"Slot200WritesNothing", 200, 2, rpHANIMHIERARCHYLOCALSPACEMATRICES, 1, 1},
                    SplitCase{"BoneOutsideTheHierarchy", 1, 1, rpHANIMHIERARCHYLOCALSPACEMATRICES, 1, 1},
                    SplitCase{"HierarchyWithoutLocalSpace", 1, 2, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EffectPipelineVS, ALockedGeometryIsInstancedAgain) {
    RpGeometry* geometry = Quads(1);
    CRecordingEffect* effect = nullptr;
    RpAtomic* atomic = Atomic(geometry, "float Unused;", &effect);
    Render({atomic});
    // The first render has already filled the vertex buffer. The lock records that the vertices
    // changed, and the next render uses that to write them again; without it the old x would stay
    // in the buffer.
    ASSERT_TRUE(RpGeometryLock(geometry, rpGEOMETRYLOCKVERTICES));
    geometry->morphTarget[0].verts[0].x = 7.0f;
    RpGeometryUnlock(geometry);
    Render({atomic});
    EXPECT_EQ(Draws(), 1u);
    // Rendering clears the mark once the data is rewritten, so an unchanged geometry is not
    // instanced again.
    EXPECT_EQ(geometry->lockedSinceLastInst, 0u);
    BYTE type = 0;
    const uint8_t* position = Vertex(atomic, D3DDECLUSAGE_POSITION, 0, 0, &type);
    ASSERT_NE(position, nullptr);
    float x = 0.0f;
    std::memcpy(&x, position, sizeof x);
    EXPECT_EQ(x, 7.0f);
}

TEST_F(EffectPipelineVS, AMorphingGeometryIsInstancedOnTheAtomic) {
    RpGeometry* geometry = Quads(1);
    // The call returns the index of the added target. The base shape is target 0, so a success is
    // at least 1.
    ASSERT_GE(RpGeometryAddMorphTargets(geometry, 1), 1);
    CRecordingEffect* effect = nullptr;
    RpAtomic* atomic = Atomic(geometry, "float Unused;", &effect);
    Render({atomic});
    EXPECT_EQ(Draws(), 1u);
    // Atomics that share a morphing geometry can each be at a different point of the morph, so the
    // vertices are kept per atomic and the geometry's entry stays empty.
    EXPECT_NE(atomic->repEntry, nullptr);
    EXPECT_EQ(geometry->repEntry, nullptr);
}

// Reports shader versions 1.1 and 256 constants, which meets the caps test for the vertex-shader
// pipeline, so CreateEffects does not fall back to fixed function.
class EffectPipelineVSShaders : public EffectPipelineVS {
protected:
    AdapterProfile Profile() override {
        AdapterProfile profile = StartingProfile();
        profile.caps.VertexShaderVersion = 0xFFFE0101;
        profile.caps.PixelShaderVersion = 0xFFFF0101;
        profile.caps.MaxVertexShaderConst = 256;
        return profile;
    }
};

TEST_F(EffectPipelineVSShaders, TheEffectManagerBuildsBothAndSwitchesTheVertexShaderOne) {
    std::unique_ptr<QNRw::IEffects> effects = QNRw::CreateEffects(RwD3D9GetDevice());
    ASSERT_FALSE(effects->UsesFixedFunction());
    CEffectPipelineVS* built = effects->GetPipelineVS();
    ASSERT_NE(built, nullptr);
    ASSERT_NE(effects->GetPipelineFFP(), nullptr) << "both are built";
    ASSERT_NE(built->GetAtomicPipeline(), nullptr);
    EXPECT_EQ(built->GetSkinnedPipeline(), built->GetAtomicPipeline());

    CRecordingEffect* effect = nullptr;
    RpAtomic* atomic = Atomic(Quads(1), "float Unused;", &effect);
    // Atomic() installed the fixture's own pipeline. It is replaced because the callback switches
    // below act on the one that the effect manager built.
    atomic->pipeline = built->GetAtomicPipeline();
    effects->SelectForcedEffectCallbacks();
    Render({atomic});
    EXPECT_EQ(Draws(), 0u) << "forced callback, no current effect";
    effects->SelectDefaultCallbacks();
    Render({atomic});
    EXPECT_EQ(Draws(), 1u);
    // The effect manager is destroyed at the end of this body, before the fixture cleans up the
    // atomic, so the atomic must let go of the manager's pipeline first.
    atomic->pipeline = nullptr;
}

}  // namespace
