// The fixed-function effect pipeline on the recording back end: the order of
// effect calls around a draw, one commit per mesh, the material parameters,
// the player colour and its unsafe indices, the forced-effect callback, the
// skinned pipeline and the effect manager's choice of callbacks.
#include "EffectPipelineEngine.h"

#include "render/core/RpGeometry.h"
#include "render/core/RwMatrix.h"
#include "render/core/RwPipeline.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9InstanceData.h"
#include "render/ext/DisplayServices.h"
#include "render/ext/EffectPipelineFFP.h"
#include "render/ext/Effects.h"
#include "render/ext/PlayerColorTables.h"
#include "render/world/anim/RpSkin.h"
#include "render/world/hanim/RpHAnim.h"
#include "render/world/matfx/RpMatFX.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpMaterial.h"

#include <cstring>

namespace {

using namespace D3D9;
using QNRw::CEffect;
using QNRw::CEffectPipelineFFP;
using RenderExtTest::CRecordingEffect;

// One parameter for each semantic these tests look at. The semantic after the colon, not the name,
// is what ties a parameter to per-mesh data.
constexpr const char* AllParameters =
    "texture Base : Diffuse0; texture Dual : Diffuse1; float4x4 UV : "
    "TextureTransform0; int Player : PlayerColor;";

// Reads back the integer of a SetInt event. The recorder stored its bits in a float slot, so they
// are copied and not converted. The event must hold at least one value.
int32_t IntOf(const CRecordingEffect::SEvent& event) {
    int32_t value = 0;
    std::memcpy(&value, event.values.data(), sizeof value);
    return value;
}

// Adds a fixed-function pipeline object to the running engine. A test usually makes an atomic with
// Atomic, calls Render, and then reads the recorder's events together with the device log.
class EffectPipelineFFP : public RenderExtTest::EffectPipelineEngine {
protected:
    void SetUp() override {
        // The assertions sit in SetUp because a fatal failure here keeps the test body from
        // running with a null pipeline.
        ASSERT_TRUE(Start());
        pipeline = std::make_unique<CEffectPipelineFFP>();
        ASSERT_NE(pipeline->GetAtomicPipeline(), nullptr);
        ASSERT_NE(pipeline->GetSkinnedPipeline(), nullptr);
    }
    // Runs before the base destructor, so the pipelines go while the engine is still up.
    void TearDown() override { pipeline.reset(); }

    // An atomic of `meshes` textured quads drawn by pipeline A with an effect of
    // the declarations.
    RpAtomic* Atomic(const std::string& declarations, int meshes, CRecordingEffect** recorder,
                     std::vector<RpMaterial*>* materialsOut = nullptr) {
        // Each quad gets a material of its own, because triangles that share a material would end
        // up in one mesh.
        std::vector<RpMaterial*> materials;
        for (int i = 0; i < meshes; ++i)
            materials.push_back(MakeMaterial(MakeTexture()));
        if (materialsOut)
            *materialsOut = materials;
        RpAtomic* atomic = MakeAtomic(MakeGeometry(materials), pipeline->GetAtomicPipeline());
        // The pipeline finds the effect through this map entry when it draws the atomic.
        atomicEffects[atomic] = MakeEffect(declarations, recorder);
        return atomic;
    }

    std::unique_ptr<CEffectPipelineFFP> pipeline;
};

TEST_F(EffectPipelineFFP, ASimpleObjectBeginsCommitsDrawsAndEndsInThatOrder) {
    CRecordingEffect* effect = nullptr;
    RpAtomic* atomic = Atomic("texture Base : Diffuse0;", 1, &effect);
    Render({atomic});
    ASSERT_EQ(Draws(), 1u);
    std::vector<std::string> calls;
    // Keeps only the framing calls, so parameter setters do not disturb the comparison. The suffix
    // shows on which side of the draw a call fell: only End may come after it.
    for (const CRecordingEffect::SEvent& event : effect->events)
        if (event.call == "Begin" || event.call == "BeginPass" || event.call == "CommitChanges" || event.call == "End")
            calls.push_back(event.call + (event.drawsBefore ? " after draw" : ""));
    EXPECT_EQ(calls, (std::vector<std::string>{"Begin", "BeginPass", "CommitChanges", "End after draw"}));
    EXPECT_EQ(QNRw::ForcedEffect, nullptr) << "the own-effect callback clears the current effect";
}

TEST_F(EffectPipelineFFP, ParametersCommitOncePerMeshBeforeItsDraw) {
    CRecordingEffect* effect = nullptr;
    RpAtomic* atomic = Atomic(AllParameters, 3, &effect);
    Render({atomic});
    ASSERT_EQ(Draws(), 3u);
    const auto commits = effect->Calls("CommitChanges");
    ASSERT_EQ(commits.size(), 3u);
    // Commit i must see exactly i earlier draws: 0, 1 and 2. Committing all three before the first
    // draw would give 0 each time and fail.
    for (uint64_t i = 0; i < 3; ++i)
        EXPECT_EQ(commits[i].drawsBefore, i);
}

TEST_F(EffectPipelineFFP, WithoutPerMeshParametersOnlyTheFirstMeshCommits) {
    CRecordingEffect* effect = nullptr;
    // The parameter has no semantic, so nothing changes from mesh to mesh and one commit serves
    // all three draws.
    RpAtomic* atomic = Atomic("float Unused;", 3, &effect);
    Render({atomic});
    EXPECT_EQ(Draws(), 3u);
    ASSERT_EQ(effect->Count("CommitChanges"), 1u);
    EXPECT_EQ(effect->Calls("CommitChanges")[0].drawsBefore, 0u);
    EXPECT_EQ(Device().Log().CountOf(Call::SetTexture), 3u) << "the material texture goes to stage 0 directly";
}

TEST_F(EffectPipelineFFP, DiffuseParametersTakeTheMaterialAndDualTextures) {
    CRecordingEffect* effect = nullptr;
    std::vector<RpMaterial*> materials;
    RpAtomic* atomic = Atomic(AllParameters, 2, &effect, &materials);
    RwTexture* dual = MakeTexture();
    // The first material has a dual texture and the second an effect kind without one, so a
    // texture left over from the first mesh would show up in the second.
    ASSERT_TRUE(RpMatFXMaterialSetEffectKind(materials[0], rpMATFXEFFECTDUAL));
    ASSERT_TRUE(RpMatFXMaterialSetDualTexture(materials[0], dual));
    ASSERT_TRUE(RpMatFXMaterialSetEffectKind(materials[1], rpMATFXEFFECTENVMAP));
    Render({atomic});
    const CEffect* owner = atomicEffects[atomic];
    std::vector<const void*> base;
    std::vector<const void*> second;
    for (const auto& event : effect->Calls("SetTexture")) {
        // Handles tell the two texture parameters apart, as both arrive through SetTexture.
        if (event.parameter == owner->GetHandle(CEffect::HandleDiffuse0))
            base.push_back(event.texture);
        if (event.parameter == owner->GetHandle(CEffect::HandleDiffuse1))
            second.push_back(event.texture);
    }
    ASSERT_EQ(base.size(), 2u);
    EXPECT_EQ(base[0], QNRw::GetTextureD3DTexture(materials[0]->texture));
    EXPECT_EQ(base[1], QNRw::GetTextureD3DTexture(materials[1]->texture));
    EXPECT_NE(base[0], nullptr);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0], QNRw::GetTextureD3DTexture(dual));
    EXPECT_NE(second[0], nullptr);
    EXPECT_EQ(second[1], nullptr) << "no dual texture outside kinds 4 and 6";
}

TEST_F(EffectPipelineFFP, TheUVTransformOfKindFiveFillsTheTextureTransform) {
    CRecordingEffect* effect = nullptr;
    std::vector<RpMaterial*> materials;
    RpAtomic* atomic = Atomic(AllParameters, 2, &effect, &materials);
    RwMatrix uv;
    // Sets up a complete matrix first; the lines below replace only the three vectors the test is
    // about.
    RwMatrixSetIdentity(&uv);
    // The 9s are markers. Only x and y of each vector belong to a 2D texture transform, so no 9
    // may appear in the result.
    uv.right = {2.0f, 0.5f, 9.0f};
    uv.up = {-0.5f, 3.0f, 9.0f};
    uv.pos = {0.25f, 0.5f, 9.0f};
    ASSERT_TRUE(RpMatFXMaterialSetEffectKind(materials[0], rpMATFXEFFECTUVTRANSFORM));
    ASSERT_TRUE(RpMatFXMaterialSetUVTransformMatrices(materials[0], &uv, nullptr));
    Render({atomic});
    const auto sets = effect->Calls("SetMatrix");
    ASSERT_EQ(sets.size(), 2u);
    // Right, up and position fill the first two columns of rows 0, 1 and 2. The offset 0.25, 0.5
    // therefore sits in the third row, and all other elements are zero.
    EXPECT_EQ(sets[0].values, (std::vector<float>{2.0f, 0.5f, 0, 0, -0.5f, 3.0f, 0, 0, 0.25f, 0.5f, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(sets[1].values, (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}))
        << "a material without a UV transform gets the identity";
}

// One row of the player colour table: whether colour tables exist, the player index of the atomic,
// and whether the parameter is expected to be set.
struct PlayerColorCase {
    const char* name;
    bool tables;
    uint8_t player;
    bool set;
};

class EffectPipelineFFPPlayerColor : public EffectPipelineFFP, public testing::WithParamInterface<PlayerColorCase> {};

TEST_P(EffectPipelineFFPPlayerColor, IsSetOnlyForAKnownPlayerWithTables) {
    const PlayerColorCase& row = GetParam();
    // The tables are never passed to the pipeline; that the object exists is enough for it to find
    // them. It therefore has to live through Render.
    std::unique_ptr<ED::CPlayerColorTables> colors;
    if (row.tables) {
        colors = std::make_unique<ED::CPlayerColorTables>();
        // Gives player 3 a colour of its own, so that row proves a changed entry is used and not
        // the packed default.
        colors->SetColor(3, 0x80112233);
    }
    CRecordingEffect* effect = nullptr;
    RpAtomic* atomic = Atomic("int Player : PlayerColor;", 2, &effect);
    atomicPlayers[atomic] = row.player;
    Render({atomic});
    EXPECT_EQ(Draws(), 2u) << "the atomic is drawn either way";
    const auto sets = effect->Calls("SetInt");
    if (!row.set) {
        EXPECT_TRUE(sets.empty());
        // With no colour set, nothing differs between the two meshes and one commit is enough.
        EXPECT_EQ(effect->Count("CommitChanges"), 1u);
        return;
    }
    ASSERT_EQ(sets.size(), 2u);
    // Compared as unsigned, since 0x80112233 has its top bit set and would be negative as an int.
    EXPECT_EQ(uint32_t(IntOf(sets[0])),
              row.player == 3 ? 0x80112233u : ED::CPlayerColorTables::GetPackedTable()[row.player]);
    EXPECT_EQ(effect->Count("CommitChanges"), 2u);
}

// The rows sit on the edge of the valid range: 8 is the last index that sets a colour, 9 the first
// that does not, and 255 the largest a uint8_t can hold. The last row has a valid index but no
// tables.
INSTANTIATE_TEST_SUITE_P(Rows, EffectPipelineFFPPlayerColor,
                         testing::Values(PlayerColorCase{"Player3", true, 3, true},
                                         PlayerColorCase{"LastPlayer", true, 8, true},
                                         PlayerColorCase{"IndexNine", true, 9, false},
                                         PlayerColorCase{"Index255", true, 255, false},
                                         PlayerColorCase{"NoTables", false, 3, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EffectPipelineFFP, TheForcedCallbackDrawsOnlyWithACurrentEffect) {
    CRecordingEffect* own = nullptr;
    RpAtomic* atomic = Atomic("float Unused;", 1, &own);
    // Switches the callback for the pipeline as a whole; the atomic keeps its entry in
    // atomicEffects, which must now be ignored.
    pipeline->UseForcedEffect();
    Render({atomic});
    EXPECT_EQ(Draws(), 0u);
    EXPECT_TRUE(own->events.empty()) << "the atomic's own effect is not used";

    CRecordingEffect* forced = nullptr;
    CEffect* effect = MakeEffect("float Other;", &forced);
    // Makes the effect current for the draws up to the matching EndForcedEffect. The atomic is the
    // same one that was just skipped.
    ASSERT_TRUE(QNRw::BeginForcedEffect(effect));
    Render({atomic});
    QNRw::EndForcedEffect(effect);
    // Render clears the log, so this counts the draws of the last call alone.
    EXPECT_EQ(Draws(), 1u);
    EXPECT_EQ(forced->Count("CommitChanges"), 1u);
    EXPECT_TRUE(own->events.empty());

    pipeline->UseOwnEffects();
    Render({atomic});
    EXPECT_EQ(Draws(), 1u);
    EXPECT_EQ(own->Count("Begin"), 1u);
}

TEST_F(EffectPipelineFFP, AnAtomicWithoutAUsableEffectIsNotDrawn) {
    RpMaterial* material = MakeMaterial(MakeTexture());
    // No entry is made in atomicEffects, so the lookup answers null.
    RpAtomic* none = MakeAtomic(MakeGeometry({material}), pipeline->GetAtomicPipeline());
    Render({none});
    EXPECT_EQ(Draws(), 0u);

    // Init is never called on this effect, so it exists but has nothing to draw with.
    CEffect nop(nullptr);
    atomicEffects[none] = &nop;
    Render({none});
    EXPECT_EQ(Draws(), 0u);
    // The effect is a local, so the map must let go of its address before the test ends.
    atomicEffects.erase(none);
}

TEST_F(EffectPipelineFFP, TheSkinnedPipelineBlendsOnTheProcessorAndDrawsWithTheOwnEffect) {
    RpGeometry* geometry = MakeGeometry({MakeMaterial(MakeTexture()), MakeMaterial(MakeTexture())});
    const int32_t vertices = geometry->numVertices;
    // Four weights per vertex, of which only the first is set to 1, so each vertex follows a
    // single bone.
    std::vector<float> weights(size_t(vertices) * 4, 0.0f);
    std::vector<uint32_t> indices(size_t(vertices), 0);
    for (int32_t v = 0; v < vertices; ++v) {
        weights[size_t(v) * 4] = 1.0f;
        // The first quad, vertices 0 to 3, follows bone 0 and the second quad bone 1.
        indices[size_t(v)] = v < 4 ? 0 : 1;
    }
    // With identity inverse matrices, the hierarchy's matrices alone decide where the vertices go.
    RwMatrix inverses[2];
    RwMatrixSetIdentity(&inverses[0]);
    RwMatrixSetIdentity(&inverses[1]);
    RpSkinGeometrySetSkin(geometry, RpSkinCreate(vertices, 2, 0, 0, weights.data(), indices.data(), inverses));
    RpAtomic* atomic = MakeAtomic(geometry, pipeline->GetSkinnedPipeline());
    CRecordingEffect* effect = nullptr;
    atomicEffects[atomic] = MakeEffect("float Unused;", &effect);

    Render({atomic});
    EXPECT_EQ(Draws(), 0u) << "no hierarchy: not drawn";

    RpHAnimHierarchy* hierarchy = RpHAnimHierarchyCreate(2, nullptr, nullptr, rpHANIMHIERARCHYLOCALSPACEMATRICES, 36);
    ASSERT_NE(hierarchy, nullptr);
    RwMatrixSetIdentity(&hierarchy->pMatrixArray[0]);
    RwMatrixSetIdentity(&hierarchy->pMatrixArray[1]);
    hierarchy->pMatrixArray[1].pos = {0.0f, 2.0f, 0.0f};
    // The matrix may still be flagged as an identity after RwMatrixSetIdentity. Writing pos
    // directly does not change the flags, so the update is needed for the offset to count.
    RwMatrixUpdate(&hierarchy->pMatrixArray[1]);
    RpSkinAtomicSetHAnimHierarchy(atomic, hierarchy);
    Render({atomic});
    EXPECT_EQ(Draws(), 2u);
    EXPECT_EQ(effect->Count("Begin"), 1u);
    EXPECT_FALSE(RpSkinGeometryGetSkin(geometry)->useVertexShader) << "instanced for processor skinning";
    // The blended vertices are read back from the vertex buffer the geometry was instanced into.
    const RwD3D9InstanceData* data = RwD3D9EntryInstanceData(geometry->repEntry);
    const RwD3D9VertexStream& stream = data->streams[0];
    void* base = nullptr;
    ASSERT_EQ(stream.vertexBuffer->Lock(stream.offset, stream.stride * data->totalVertices, &base, 0), D3D_OK);
    float first[3];
    float moved[3];
    std::memcpy(first, static_cast<const uint8_t*>(base), sizeof first);
    // Four strides in is the first vertex of the second quad. It rests at (1, 0, 5), and bone 1
    // lifts it to (1, 2, 5).
    std::memcpy(moved, static_cast<const uint8_t*>(base) + 4 * stream.stride, sizeof moved);
    stream.vertexBuffer->Unlock();
    EXPECT_EQ(std::vector<float>(first, first + 3), (std::vector<float>{0, 0, 5})) << "bone 0 stays";
    EXPECT_EQ(std::vector<float>(moved, moved + 3), (std::vector<float>{1, 2, 5})) << "bone 1 moved up by 2";
    // Detached first, so that the atomic does not keep a pointer to the destroyed hierarchy.
    RpSkinAtomicSetHAnimHierarchy(atomic, nullptr);
    RpHAnimHierarchyDestroy(hierarchy);
}

TEST_F(EffectPipelineFFP, RebuildingKeepsTheOwnCallbackAndFreshPipelines) {
    CRecordingEffect* effect = nullptr;
    RpAtomic* atomic = Atomic("float Unused;", 1, &effect);
    // Selected before the build on purpose: if Build left the callback alone, the atomic would not
    // be drawn, as no effect is current.
    pipeline->UseForcedEffect();
    pipeline->Build();
    // Build makes new pipelines, so the pointer stored in the atomic has to be fetched again.
    atomic->pipeline = pipeline->GetAtomicPipeline();
    Render({atomic});
    EXPECT_EQ(Draws(), 1u) << "a build installs the own-effect callback";
}

TEST_F(EffectPipelineFFP, TheEffectManagerBuildsThePipelinesAndSwitchesTheActiveOne) {
    // The flag is global and matters while the manager is created. It is reset at once so that it
    // does not reach later tests.
    QNRw::SetForceFFP(true);
    std::unique_ptr<QNRw::IEffects> effects = QNRw::CreateEffects(RwD3D9GetDevice());
    QNRw::SetForceFFP(false);
    CEffectPipelineFFP* built = effects->GetPipelineFFP();
    ASSERT_NE(built, nullptr);
    ASSERT_NE(built->GetAtomicPipeline(), nullptr);
    ASSERT_NE(built->GetSkinnedPipeline(), nullptr);
    EXPECT_NE(built->GetAtomicPipeline(), built->GetSkinnedPipeline());

    CRecordingEffect* effect = nullptr;
    RpAtomic* atomic = Atomic("float Unused;", 1, &effect);
    // Replaces the fixture's own pipeline, so that the manager's callback switches act on this
    // atomic.
    atomic->pipeline = built->GetAtomicPipeline();
    effects->SelectForcedEffectCallbacks();
    Render({atomic});
    EXPECT_EQ(Draws(), 0u) << "forced callback, no current effect";
    effects->SelectDefaultCallbacks();
    Render({atomic});
    EXPECT_EQ(Draws(), 1u);
    // The manager is destroyed at the end of this test, before the fixture destroys the atomic, so
    // the atomic must not keep its pipeline.
    atomic->pipeline = nullptr;
}

}  // namespace
