// Tubes and skins of the asset tool: the skinned Puppet and its split variant
// read back with weights, bones and split data that fit, and descriptions the
// tool cannot skin are refused with the line named.
#include "render/core/RpGeometry.h"
#include "render/core/RpMeshHeader.h"
#include "render/core/RwChunk.h"
#include "render/core/RwMemory.h"
#include "render/core/RwStream.h"
#include "render/world/anim/RpSkin.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"
#include "render/world/objects/RpClumpStream.h"
#include "support/TempDir.h"
#include "tools/assetc/AssetEngine.h"
#include "tools/assetc/ModelBuilder.h"
#include "tools/assetc/ModelDescription.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// Takes a description through the whole tool and back: parse, write to bytes, read a clump from
// those bytes. The EXPECT checks record a failure but let the function run on, so a broken model
// comes back as a null clump, which the callers have to test. A clump that is returned belongs to
// the caller.
RpClump* ReadModel(const fs::path& source) {
    QNTools::CModelDescription model;
    std::string error;
    EXPECT_TRUE(QNTools::ParseModelDescription(QNTest::ReadFile(fs::path(QN_TEST_MODEL_SOURCES) / source), model,
                                               error))
        << error;
    const std::string bytes = QNTools::WriteModel(model, error);
    EXPECT_FALSE(bytes.empty()) << error;
    // The stream reads straight from the string's buffer, so the string has to outlive the stream.
    // The cast drops const because RwMemory holds a plain pointer; the stream is opened for
    // reading.
    RwMemory memory = {reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data())), uint32_t(bytes.size())};
    RwStream* stream = RwStreamOpen(RwStreamKindMemory, RwStreamAccessRead, &memory);
    uint32_t length = 0;
    RpClump* clump =
        RwStreamFindChunk(stream, RpChunkClump, &length, nullptr) ? RpClumpStreamRead(stream, length) : nullptr;
    RwStreamClose(stream, nullptr);
    return clump;
}

// Gives null for a clump without atomics, since the callback then never runs.
RpAtomic* FirstAtomic(RpClump* clump) {
    RpAtomic* found = nullptr;
    RpClumpForAllAtomics(
        clump, [](RpAtomic* atomic, void* data) -> RpAtomic* {
            *static_cast<RpAtomic**>(data) = atomic;
            // Returning null ends the walk, which keeps the first atomic from being overwritten by
            // a later one.
            return nullptr;
        },
        &found);
    return found;
}

// Starts an engine for each test; when it fails to start, the ASSERT in SetUp keeps the test body
// from running. The engine is a member, so it outlives the body, and clumps have to be destroyed
// before the body ends.
class SkinStep : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(engine.Started()); }
    QNTools::CAssetEngine engine;
};

TEST_F(SkinStep, ThePuppetsBodyIsSkinnedToItsTwelveBones) {
    RpClump* clump = ReadModel("Puppet.txt");
    ASSERT_NE(clump, nullptr);
    RpAtomic* atomic = FirstAtomic(clump);
    ASSERT_NE(atomic, nullptr);
    EXPECT_EQ(RpSkinAtomicGetType(atomic), 1);
    const RpSkin* skin = RpSkinGeometryGetSkin(atomic->geometry);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->numVertices, 1092);
    EXPECT_EQ(skin->numBones, 12);
    EXPECT_EQ(skin->maxWeights, 4);
    // The unsplit skin carries no split data, so its mesh count is 0 although the geometry has
    // meshes.
    EXPECT_EQ(skin->numMeshes, 0);
    int widest = 0;
    for (int32_t v = 0; v < skin->numVertices; ++v) {
        // Weights lie four to a vertex, so those of vertex 10 start at float 40.
        const float* w = skin->vertexBoneWeights + v * 4;
        EXPECT_NEAR(w[0] + w[1] + w[2] + w[3], 1.0f, 1e-5f) << v;
        // The weights come heaviest first, with unused slots of weight 0 at the end.
        EXPECT_TRUE(w[0] >= w[1] && w[1] >= w[2] && w[2] >= w[3]) << v;
        int count = 0;
        for (int k = 0; k < 4; ++k)
            count += w[k] > 0;
        widest = std::max(widest, count);
    }
    // Vertices bound to a single bone (1, 0, 0, 0) would pass the sum and order checks too; this
    // proves that some vertex really blends four bones.
    EXPECT_EQ(widest, 4);
    // Bone 6 (the right upper arm) starts at (-0.2, 0.6, 0) from the pelvis.
    EXPECT_NEAR(skin->inverseMatrices[6].pos.x, 0.2f, 1e-6f);
    // The inverse matrix holds the bone's start negated, so 0.6 comes back as -0.6.
    EXPECT_NEAR(skin->inverseMatrices[6].pos.y, -0.6f, 1e-6f);
    RpClumpDestroy(clump);
}

TEST_F(SkinStep, TheSplitVariantGivesEveryMeshRunsOfItsOwnBones) {
    RpClump* clump = ReadModel("Puppet_Split.txt");
    ASSERT_NE(clump, nullptr);
    RpAtomic* atomic = FirstAtomic(clump);
    const RpSkin* skin = RpSkinGeometryGetSkin(atomic->geometry);
    ASSERT_NE(skin, nullptr);
    const RpMeshHeader* header = atomic->geometry->mesh;
    ASSERT_EQ(skin->numMeshes, int32_t(header->numMeshes));
    EXPECT_EQ(skin->boneLimit, skin->numUsedBones);
    const RpMesh* meshes = RpMeshHeaderGetMeshes(header);
    for (uint16_t m = 0; m < header->numMeshes; ++m) {
        // Collects the bones this mesh's runs cover, to be compared below with the bones its
        // vertices use.
        std::set<int> uploaded;
        const RpSkinRange range = skin->meshRunRanges[m];
        // A mesh's range picks entries of the shared run list, and a run is a span of bones: a
        // range with first 2 and count 3 takes runs 2, 3 and 4.
        for (int r = range.first; r < range.first + range.count; ++r)
            for (int b = skin->runs[r].first; b < skin->runs[r].first + skin->runs[r].count; ++b) {
                uploaded.insert(b);
                EXPECT_LT(skin->remap[b], skin->boneLimit);
            }
        for (uint32_t i = 0; i < meshes[m].numIndices; ++i) {
            const uint32_t v = meshes[m].indices[i];
            // The four bone indices of a vertex are packed a byte each, lowest first, so slot 2 is
            // read with a shift of 16. Slots of weight 0 are passed over, as their bone has no
            // effect.
            for (int k = 0; k < 4; ++k)
                if (skin->vertexBoneWeights[v * 4 + uint32_t(k)] > 0)
                    EXPECT_TRUE(uploaded.count(int((skin->vertexBoneIndices[v] >> (8 * k)) & 0xFF))) << m;
        }
    }
    RpClumpDestroy(clump);
}

// A description and the exact message it must be refused with.
struct SBadSkin {
    const char* text;
    const char* error;
};

// Does not build on the SkinStep fixture: these cases stop in the parser, which is run here
// without starting an engine.
class BadSkinDescription : public testing::TestWithParam<SBadSkin> {};

TEST_P(BadSkinDescription, IsRefusedWithTheLineNamed) {
    QNTools::CModelDescription model;
    std::string error;
    EXPECT_FALSE(QNTools::ParseModelDescription(GetParam().text, model, error));
    EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    SkinStep, BadSkinDescription,
    testing::Values(
        SBadSkin{"frame Root bone 1 hierarchy\nframe Arm parent Root position 1 0 0 rotate 0 0 1 30 bone 2\n"
                 "material M\ngeometry G normals uvsets 1\ntube G M Arm 1 0 0 0.1\n",
                 "line 5: a tube's frame and the frames above it may not rotate"},
        SBadSkin{"frame Root bone 1 hierarchy\nmaterial M\ngeometry G\ntube G M Root 1 0 0 0.1\n",
                 "line 4: geometry \"G\" needs normals and one uv set for tubes"},
        SBadSkin{"frame Root bone 1\nframe Arm parent Root bone 2\ngeometry G\nskin G Arm\n",
                 "line 4: frame \"Arm\" carries no hierarchy"},
        SBadSkin{"frame Root bone 1 hierarchy\ngeometry G\nskin G Root weights 5\n",
                 "line 3: bad word \"weights\" (weights 1-4, split)"},
        SBadSkin{"frame Root bone 1 hierarchy\nmaterial M\ngeometry G normals uvsets 1\ntube G M Root 1 0 0 0\n",
                 "line 4: a tube needs its extent and a radius above 0"}));

}  // namespace
