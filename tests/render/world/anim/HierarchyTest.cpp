/*
 * Tests how a node hierarchy turns interpolated keys into matrices, and how it is tied to frames
 * and stored in a frame's extension. Make builds a hierarchy whose node i shifts by i + 1 along x,
 * so the x position of a matrix is the sum over the node and its ancestors and shows which parent
 * was used. Tests with frames give the frames their ids, set the hierarchy on the root frame,
 * attach it so that nodes find frames by id, and then update. The extension tests write a frame's
 * chunk to measure it, or build chunks by hand to read good and bad ones.
 */
#include "AnimEngine.h"
#include "Puppet.h"

#include "../ModelBytes.h"

#include "render/core/RwError.h"
#include "render/core/RwFrame.h"
#include "render/core/RwMemory.h"
#include "render/world/hanim/RpHAnimKeyBuilder.h"
#include "render/world/objects/RpClump.h"
#include "render/world/objects/RpPluginDataChunks.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using WorldTest::TakeError;
using WorldTest::Word;

// Node i's key: a translation of i + 1 along x and no rotation.
void SetShiftKeys(RpHAnimHierarchy* hierarchy) {
    // The keys are written straight into the interpolator's output, so no animation has to be set
    // or advanced before the matrices are updated.
    RtAnimInterpolator* interpolator = hierarchy->currentAnim;
    for (int32_t i = 0; i < hierarchy->numNodes; ++i) {
        auto* key = static_cast<RpHAnimInterpFrame*>(RtAnimInterpolatorGetInterpFrame(interpolator, i));
        key->q = RtQuat{{0, 0, 0}, 1};
        key->t = RwV3d{float(i + 1), 0, 0};
    }
}

class Hierarchy : public AnimTest::AnimEngine {
protected:
    RpHAnimHierarchy* Make(std::vector<int32_t> flags, int32_t hierarchyFlags = 0) {
        std::vector<int32_t> ids(flags.size());
        // Ids run from 10 upwards, so the frame tests give their root frame id 10 and its child id
        // 11.
        for (size_t i = 0; i < ids.size(); ++i)
            ids[i] = int32_t(10 + i);
        RpHAnimHierarchy* hierarchy = RpHAnimHierarchyCreate(int32_t(flags.size()), flags.data(), ids.data(),
                                                             hierarchyFlags, RpHAnimStdInterpKeySize);
        if (hierarchy)
            SetShiftKeys(hierarchy);
        return hierarchy;
    }
    static std::vector<float> Positions(const RpHAnimHierarchy* hierarchy) {
        std::vector<float> x;
        for (int32_t i = 0; i < hierarchy->numNodes; ++i)
            x.push_back(hierarchy->pMatrixArray[i].pos.x);
        return x;
    }
};

struct ShapeCase {
    const char* name;
    std::vector<int32_t> flags;
    // Exact float comparison works here because the sums are small whole numbers.
    std::vector<float> positions;  // x of every node's matrix; node i adds i + 1
};

class HierarchyShape : public Hierarchy, public testing::WithParamInterface<ShapeCase> {};

TEST_P(HierarchyShape, NodeFlagsChooseEachParent) {
    // No frame is set on this hierarchy, so the positions come from the keys alone.
    RpHAnimHierarchy* hierarchy = Make(GetParam().flags, rpHANIMHIERARCHYLOCALSPACEMATRICES);
    ASSERT_NE(hierarchy, nullptr);
    ASSERT_TRUE(RpHAnimHierarchyUpdateMatrices(hierarchy));
    EXPECT_EQ(Positions(hierarchy), GetParam().positions);
    RpHAnimHierarchyDestroy(hierarchy);
}

// Flag 2 saves the node's own parent, and flag 1 makes the next node return to the latest saved
// one; with neither, the next node hangs from this one. In PushThenPops node 1 is at 1 + 2 = 3,
// then node 2 starts from the root again and is at 0 + 3 = 3. In Puppet node 4 saves node 2 (x =
// 6), giving 6 + 5 = 11 and 11 + 6 = 17 for node 5. Its pop returns to node 2, so node 6 is at 6 +
// 7 = 13.
INSTANTIATE_TEST_SUITE_P(
    Shapes, HierarchyShape,
    testing::Values(ShapeCase{"FlatLeaves", {3, 3, 3}, {1, 2, 3}}, ShapeCase{"Chain", {0, 0, 0, 1}, {1, 3, 6, 10}},
                    ShapeCase{"PushThenPops", {2, 1, 1}, {1, 3, 3}},
                    ShapeCase{"Puppet",
                              {0, 2, 0, 3, 2, 1, 0, 1, 2, 1, 0, 1},
                              {1, 3, 6, 10, 11, 17, 13, 21, 10, 20, 12, 24}}),
    [](const testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

TEST_F(Hierarchy, NestingPastTheStackIsRefused) {
    std::vector<int32_t> deep(40, 2);
    EXPECT_EQ(Make(deep), nullptr);
    TakeError();
    // Each flag 2 without a matching 1 takes one more place on the stack. Thirty-one of them are
    // accepted here, while the bad extensions below include 33 that are refused.
    std::vector<int32_t> fits(31, 2);
    fits.push_back(1);
    RpHAnimHierarchy* hierarchy = Make(fits);
    ASSERT_NE(hierarchy, nullptr);
    RpHAnimHierarchyDestroy(hierarchy);
}

TEST_F(Hierarchy, IdsFindTheFirstNodeAndAbsentOnesMinusOne) {
    const int32_t flags[] = {0, 3, 1};
    // Nodes 1 and 2 share id 9, and the lower index is the one returned.
    const int32_t ids[] = {7, 9, 9};
    RpHAnimHierarchy* hierarchy = RpHAnimHierarchyCreate(3, flags, ids, 0, RpHAnimStdInterpKeySize);
    EXPECT_EQ(RpHAnimIDGetIndex(hierarchy, 9), 1);
    EXPECT_EQ(RpHAnimIDGetIndex(hierarchy, 7), 0);
    EXPECT_EQ(RpHAnimIDGetIndex(hierarchy, 8), -1);
    RpHAnimHierarchyDestroy(hierarchy);
}

TEST_F(Hierarchy, SubHierarchiesKnowTheirParentNode) {
    RpHAnimHierarchy* hierarchy = Make({0, 2, 0, 3, 2, 1, 0, 1, 2, 1, 0, 1});
    RpHAnimHierarchy* whole = RpHAnimHierarchyCreateSubHierarchy(hierarchy, 0, 0, -1);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->rootParentOffset, -1);
    EXPECT_EQ(whole->numNodes, 12);
    // Node 4 saves its parent and node 5 returns to it, so the branch is these two nodes and its
    // parent is node 2. The start at node 8 likewise takes nodes 8 and 9 under node 0, and node 3,
    // which does both itself, stands alone.
    RpHAnimHierarchy* leftArm = RpHAnimHierarchyCreateSubHierarchy(hierarchy, 4, 0, -1);
    ASSERT_NE(leftArm, nullptr);
    EXPECT_EQ(leftArm->rootParentOffset, 2);
    EXPECT_EQ(leftArm->numNodes, 2);
    // The node table is shared with the parent hierarchy, not copied.
    EXPECT_EQ(leftArm->pNodeInfo, hierarchy->pNodeInfo + 4);
    RpHAnimHierarchy* leftLeg = RpHAnimHierarchyCreateSubHierarchy(hierarchy, 8, 0, -1);
    EXPECT_EQ(leftLeg->rootParentOffset, 0);
    EXPECT_EQ(leftLeg->numNodes, 2);
    RpHAnimHierarchy* head = RpHAnimHierarchyCreateSubHierarchy(hierarchy, 3, 0, -1);
    EXPECT_EQ(head->numNodes, 1);
    // The sub-hierarchy chains onto its parent's matrices.
    RpHAnimHierarchyUpdateMatrices(hierarchy);
    // The arm has an interpolator of its own, whose nodes count from 0 again, so they shift by 1
    // and 2. The parent was updated first because the arm starts from node 2's matrix, at x = 6.
    SetShiftKeys(leftArm);
    ASSERT_TRUE(RpHAnimHierarchyUpdateMatrices(leftArm));
    // The arm's second node is the parent's node 5, and its result replaces the 17 computed there
    // before.
    EXPECT_EQ(hierarchy->pMatrixArray[5].pos.x, 6.0f + 1 + 2);
    // Sub-hierarchies go first because they point into the parent's nodes and matrices.
    for (RpHAnimHierarchy* sub : {whole, leftArm, leftLeg, head})
        RpHAnimHierarchyDestroy(sub);
    RpHAnimHierarchyDestroy(hierarchy);
}

TEST_F(Hierarchy, ModellingFlagWritesLocalMatricesAndMarksDirtyUnlessWorldToo) {
    for (int32_t flags : {rpHANIMHIERARCHYUPDATEMODELLINGMATRICES,
                          rpHANIMHIERARCHYUPDATEMODELLINGMATRICES | rpHANIMHIERARCHYUPDATELTMS}) {
        RwFrame* root = RwFrameCreate();
        RwFrame* child = RwFrameCreate();
        RwFrameAddChild(root, child);
        RpHAnimFrameSetID(root, 10);
        RpHAnimFrameSetID(child, 11);
        // Clears the marks left by building the tree, as the sync after the attach does again, so
        // that flags seen after the update come from the update.
        RwFrameSyncDirty();
        RpHAnimHierarchy* hierarchy = Make({0, 1}, flags);
        RpHAnimFrameSetHierarchy(root, hierarchy);
        RpHAnimHierarchyAttach(hierarchy);
        EXPECT_EQ(hierarchy->pNodeInfo[1].pFrame, child);
        RwFrameSyncDirty();
        ASSERT_TRUE(RpHAnimHierarchyUpdateMatrices(hierarchy));
        // The modelling matrix holds the node's own shift of 2, without the root's 1.
        EXPECT_EQ(child->modelling.pos.x, 2.0f);
        const bool world = flags & rpHANIMHIERARCHYUPDATELTMS;
        // With modelling matrices alone the world matrix is out of date, so the frame must be
        // marked for the next sync. When the update writes the world matrix too, there is nothing
        // left to recompute.
        EXPECT_EQ((child->object.privateFlags & RwFrameMatrixChanged) != 0, !world) << flags;
        if (world) {
            EXPECT_EQ(child->ltm.pos.x, 3.0f);
            EXPECT_TRUE(child->object.privateFlags & RwFrameObjectsChanged);
            EXPECT_TRUE(root->object.privateFlags & RwFrameHierarchyObjects);
        }
        // Both ways end at the same world position, 1 + 2 = 3.
        EXPECT_EQ(RwFrameGetWorldMatrix(child)->pos.x, 3.0f);
        RwFrameDestroyHierarchy(root);
    }
}

TEST_F(Hierarchy, TheFrameAboveIsReadWithoutSyncingTheTree) {
    RwFrame* above = RwFrameCreate();
    RwFrame* root = RwFrameCreate();
    RwFrameAddChild(above, root);
    const RwV3d shift = {100, 0, 0};
    // Leaves the tree dirty on purpose. The update must still see the shift, giving 100 + 2 = 102
    // for node 1, and the dirty flags must still be set afterwards.
    RwFrameTranslate(above, &shift, 0);
    RpHAnimHierarchy* hierarchy = Make({3, 3});
    RpHAnimFrameSetHierarchy(root, hierarchy);
    ASSERT_TRUE(RpHAnimHierarchyUpdateMatrices(hierarchy));
    EXPECT_EQ(hierarchy->pMatrixArray[1].pos.x, 102.0f);
    EXPECT_NE(RwFrameGetDirtyFlags(above), 0u);
    RwFrameDestroyHierarchy(above);
}

TEST_F(Hierarchy, LocalSpaceMatricesGetTheFrameAboveOnlyInTheWorldMatrices) {
    RwFrame* above = RwFrameCreate();
    RwFrame* root = RwFrameCreate();
    RwFrame* child = RwFrameCreate();
    RwFrameAddChild(above, root);
    RwFrameAddChild(root, child);
    const RwV3d shift = {100, 0, 0};
    RwFrameTranslate(above, &shift, 0);
    RwFrameSyncDirty();
    RpHAnimFrameSetID(root, 10);
    RpHAnimFrameSetID(child, 11);
    RpHAnimHierarchy* hierarchy = Make({0, 1}, rpHANIMHIERARCHYLOCALSPACEMATRICES | rpHANIMHIERARCHYUPDATELTMS);
    RpHAnimFrameSetHierarchy(root, hierarchy);
    RpHAnimHierarchyAttach(hierarchy);
    ASSERT_TRUE(RpHAnimHierarchyUpdateMatrices(hierarchy));
    // The array leaves out the frame above and holds 1 + 2 = 3, while the child's world matrix
    // adds the 100.
    EXPECT_EQ(hierarchy->pMatrixArray[1].pos.x, 3.0f);
    EXPECT_EQ(child->ltm.pos.x, 103.0f);
    RwFrameDestroyHierarchy(above);
}

TEST_F(Hierarchy, WithoutAMatrixArrayTheFramesGetTheMatrices) {
    RwFrame* root = RwFrameCreate();
    RwFrame* child = RwFrameCreate();
    RwFrameAddChild(root, child);
    RpHAnimFrameSetID(root, 10);
    RpHAnimFrameSetID(child, 11);
    RpHAnimHierarchy* hierarchy =
        Make({2, 1}, rpHANIMHIERARCHYNOMATRICES | rpHANIMHIERARCHYUPDATEMODELLINGMATRICES | rpHANIMHIERARCHYUPDATELTMS);
    ASSERT_NE(hierarchy, nullptr);
    // With no array to hold them, the chained matrices can be seen only in the frames: 1 + 2 = 3
    // for the child.
    EXPECT_EQ(hierarchy->pMatrixArray, nullptr);
    RpHAnimFrameSetHierarchy(root, hierarchy);
    RpHAnimHierarchyAttach(hierarchy);
    ASSERT_TRUE(RpHAnimHierarchyUpdateMatrices(hierarchy));
    EXPECT_EQ(child->ltm.pos.x, 3.0f);
    RwFrameDestroyHierarchy(root);
}

// The extension's bytes for a frame.
std::string Extension(RwFrame* frame) {
    return WorldTest::Written([frame](RwStream* stream) {
        return RwPluginRegistryWriteDataChunks(RwFrameGetRegistry(), stream, frame) != nullptr;
    });
}

TEST_F(Hierarchy, ExtensionSizesFollowIdAndHierarchy) {
    RwFrame* frame = RwFrameCreate();
    EXPECT_EQ(Extension(frame).size(), 12u);  // the empty extension chunk alone
    RpHAnimFrameSetID(frame, 5);
    // Extension header, sub-chunk header, then a body of three words: format, id and a node count
    // of 0.
    EXPECT_EQ(Extension(frame).size(), 12u + 12u + 12u);
    RpHAnimHierarchy* hierarchy = Make({0, 1});
    RpHAnimFrameSetHierarchy(frame, hierarchy);
    // A hierarchy adds two words to the body, its flags and key size, making 20 bytes, and then
    // three words for each node: 2 * 12 = 24.
    EXPECT_EQ(Extension(frame).size(), 12u + 12u + 20u + 24u);
    RpHAnimHierarchy* sub = RpHAnimHierarchyCreateSubHierarchy(hierarchy, 0, 0, -1);
    RwFrame* other = RwFrameCreate();
    RpHAnimFrameSetHierarchy(other, sub);
    // A frame with a sub-hierarchy writes no nodes, so the size is that of an id alone.
    EXPECT_EQ(Extension(other).size(), 12u + 12u + 12u);
    // Detached before the destroy so that the frame does not keep a pointer to a destroyed
    // hierarchy.
    RpHAnimFrameSetHierarchy(other, nullptr);
    RpHAnimHierarchyDestroy(sub);
    RwFrameDestroy(other);
    RwFrameDestroy(frame);
}

// A frame extension holding a hierarchy sub-chunk of the given body.
RwFrame* FrameFrom(const std::string& body) {
    const std::string bytes = WorldTest::Chunk(RwChunkExtension, WorldTest::Chunk(RpHAnimPluginId, body));
    RwFrame* frame = RwFrameCreate();
    const bool read = WorldTest::ReadFrom<const RwPluginRegistry>(bytes, [frame](RwStream* stream) {
        return RpRegistryReadDataChunks(RwFrameGetRegistry(), stream, frame);
    }) != nullptr;
    // On success the caller owns the frame; on failure it is destroyed here, so a null result
    // leaves nothing to free.
    if (read)
        return frame;
    RwFrameDestroy(frame);
    return nullptr;
}

// The declared node count is separate from the flags given, so a body can claim more nodes than it
// holds: Body(3, 36, {0, 1}) declares three and stores two.
std::string Body(int32_t numNodes, int32_t keySize, const std::vector<int32_t>& nodeFlags, int32_t format = 0x100) {
    std::string body = Word(uint32_t(format)) + Word(42) + Word(uint32_t(numNodes));
    // A body without nodes ends after the count, as the writer's 12-byte form does.
    if (numNodes == 0)
        return body;
    body += Word(0x1000) + Word(uint32_t(keySize));
    for (size_t i = 0; i < nodeFlags.size(); ++i)
        body += Word(uint32_t(i + 1)) + Word(uint32_t(i)) + Word(uint32_t(nodeFlags[i]));
    return body;
}

TEST_F(Hierarchy, AReadHierarchyBelongsToItsFrame) {
    RwFrame* frame = FrameFrom(Body(2, 36, {0, 1}));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(RpHAnimFrameGetID(frame), 42);
    RpHAnimHierarchy* hierarchy = RpHAnimFrameGetHierarchy(frame);
    ASSERT_NE(hierarchy, nullptr);
    EXPECT_EQ(hierarchy->parentFrame, frame);
    EXPECT_EQ(hierarchy->numNodes, 2);
    EXPECT_EQ(hierarchy->pNodeInfo[1].nodeID, 2);
    EXPECT_EQ(hierarchy->currentAnim->maxInterpKeyFrameSize, 36);
    // The copy gets a hierarchy of its own.
    RwFrame* copies = RwFrameCloneHierarchy(frame);
    ASSERT_NE(copies, nullptr);
    RpHAnimHierarchy* copied = RpHAnimFrameGetHierarchy(copies);
    ASSERT_NE(copied, nullptr);
    // Sharing one hierarchy would tie the two frames together, yet each is destroyed on its own
    // below.
    EXPECT_NE(copied, hierarchy);
    EXPECT_EQ(copied->parentFrame, copies);
    RwFrameDestroy(copies);
    RwFrameDestroy(frame);
}

struct BadExtension {
    const char* name;
    std::string body;
};

class HierarchyBadExtension : public Hierarchy, public testing::WithParamInterface<BadExtension> {};

TEST_P(HierarchyBadExtension, FailsTheReadCleanly) {
    EXPECT_EQ(FrameFrom(GetParam().body), nullptr);
    TakeError();
}

// Apart from the fault in its name, a case keeps usable values, such as the key size of 36 that
// the good read accepts. CutShort has 8 bytes and ends before the node count.
INSTANTIATE_TEST_SUITE_P(
    Cases, HierarchyBadExtension,
    testing::Values(BadExtension{"WrongFormat", Body(0, 36, {}, 0x101)},
                    BadExtension{"MoreNodesThanBytes", Body(3, 36, {0, 1})},
                    BadExtension{"HugeNodeCount", Body(0x7FFFFFF, 36, {0, 1})},
                    BadExtension{"NegativeNodeCount", Body(-2, 36, {0, 1})},
                    BadExtension{"KeySizeTooSmall", Body(2, 20, {0, 1})},
                    BadExtension{"HugeKeySize", Body(2, 0x7FFFFFFF, {0, 1})},
                    BadExtension{"NestingPastTheStack", Body(33, 36, std::vector<int32_t>(33, 2))},
                    BadExtension{"CutShort", Word(0x100) + Word(1)}),
    [](const testing::TestParamInfo<BadExtension>& info) { return std::string(info.param.name); });

}  // namespace
