// Paths: nodes with their normals and distances, sub-paths, closing, pruning,
// the compact form and flattening of curves.
#include "Toolkit2DFixture.h"

#include "render/world/toolkit2d/Rt2DPath.h"

#include <cmath>

namespace {

using Toolkit2DTest::Toolkit2D;

// Builds small paths whose geometry can be worked out by hand and checks the nodes that result.
// Points are appended through the head of a chain of sub-paths, and each append also settles the
// normal and running distance of the nodes it touches. Later tests turn paths into the compact
// form and back, prune them, make allocations fail and flatten curves into the toolkit's shared
// scratch path. The member path is destroyed in TearDown, so a test that makes a further path has
// to release it itself.
class Path2D : public Toolkit2D {
protected:
    void TearDown() override {
        Rt2DPathDestroy(path);
        Toolkit2D::TearDown();
    }
    // Fetches the array on every call, because an append may move it; don't hold the reference
    // across one. The index is not checked.
    const Rt2DPathNode& Node(const Rt2DPath* sub, int32_t i) { return Rt2DPathNodeArray(sub)[i]; }
    static void ExpectNormal(const Rt2DPathNode& node, float x, float y) {
        EXPECT_NEAR(node.normalX, x, 2e-3f);
        EXPECT_NEAR(node.normalY, y, 2e-3f);
    }

    // Stays null in a test that never sets it, and TearDown then passes null to Rt2DPathDestroy,
    // which accepts it and returns 0.
    Rt2DPath* path = nullptr;
};

// The right side of the direction (1, 0) is (0, -1). The moveto node has no direction of its own
// and takes the normal of the line that follows.
TEST_F(Path2D, ALineGivesBothEndsItsRightNormal) {
    ASSERT_NE(path = Rt2DPathCreate(), nullptr);
    ASSERT_EQ(Rt2DPathMoveto(path, 0, 0), path);
    ASSERT_EQ(Rt2DPathLineto(path, 1, 0), path);
    ASSERT_EQ(Rt2DPathNodeCount(path), 2);
    ExpectNormal(Node(path, 0), 0, -1);
    ExpectNormal(Node(path, 1), 0, -1);
    EXPECT_EQ(Node(path, 0).distance, 0.0f);
    EXPECT_NEAR(Node(path, 1).distance, 1.0f, 2e-3f);
    EXPECT_EQ(Node(path, 1).kind, Rt2DPathNodeLine);
}

TEST_F(Path2D, ATurnMitresTheJoint) {
    ASSERT_NE(path = Rt2DPathCreate(), nullptr);
    Rt2DPathMoveto(path, 0, 0);
    Rt2DPathLineto(path, 1, 0);
    ASSERT_EQ(Rt2DPathLineto(path, 1, 1), path);
    ExpectNormal(Node(path, 2), 1, 0);
    // The normals (0, -1) and (1, 0) meet as (1, -1), longer than 1, so that an edge offset by it
    // keeps its full distance from both segments.
    ExpectNormal(Node(path, 1), 1, -1);
    ExpectNormal(Node(path, 0), 0, -1);
    EXPECT_NEAR(Node(path, 2).distance, 2.0f, 4e-3f);
}

TEST_F(Path2D, AMovetoStartsASubPathOnlyAfterNodes) {
    ASSERT_NE(path = Rt2DPathCreate(), nullptr);
    ASSERT_EQ(Rt2DPathMoveto(path, 0, 0), path);
    EXPECT_EQ(path->next, nullptr) << "the empty first sub-path takes the moveto";
    Rt2DPathLineto(path, 1, 0);
    ASSERT_EQ(Rt2DPathMoveto(path, 5, 5), path);
    ASSERT_NE(path->next, nullptr);
    // The head's last names the sub-path that takes new nodes, which is how the Lineto below,
    // called on the head, lands in the second one.
    EXPECT_EQ(path->last, path->next);
    EXPECT_EQ(path->next->last, path->next);
    Rt2DPathLineto(path, 6, 5);
    EXPECT_EQ(Rt2DPathNodeCount(path), 2);
    EXPECT_EQ(Rt2DPathNodeCount(path->next), 2);
    EXPECT_EQ(Node(path->next, 0).kind, Rt2DPathNodeMoveto);
}

// The square ends at (0, 1), so closing adds a fifth node at the start point. Its closing side has
// the normal (-1, 0), which joins the first side's (0, -1) to (-1, -1) at both ends. The triangle
// already ends where it began and keeps four nodes.
TEST_F(Path2D, ClosingAddsANodeOnlyWhenTheEndsDiffer) {
    ASSERT_NE(path = Rt2DPathCreate(), nullptr);
    Rt2DPathMoveto(path, 0, 0);
    Rt2DPathLineto(path, 1, 0);
    Rt2DPathLineto(path, 1, 1);
    Rt2DPathLineto(path, 0, 1);
    ASSERT_EQ(Rt2DPathClose(path), path);
    ASSERT_EQ(Rt2DPathNodeCount(path), 5);
    EXPECT_EQ(path->closed, 1u);
    EXPECT_EQ(Node(path, 4).x, 0.0f);
    EXPECT_EQ(Node(path, 4).y, 0.0f);
    ExpectNormal(Node(path, 0), -1, -1);
    ExpectNormal(Node(path, 4), -1, -1);

    Rt2DPath* same = Rt2DPathCreate();
    ASSERT_NE(same, nullptr);
    Rt2DPathMoveto(same, 0, 0);
    Rt2DPathLineto(same, 1, 0);
    Rt2DPathLineto(same, 1, 1);
    Rt2DPathLineto(same, 0, 0);
    ASSERT_EQ(Rt2DPathClose(same), same);
    EXPECT_EQ(Rt2DPathNodeCount(same), 4);
    EXPECT_EQ(same->closed, 1u);
    EXPECT_EQ(Node(same, 0).normalX, Node(same, 3).normalX);
    EXPECT_EQ(Node(same, 0).normalY, Node(same, 3).normalY);
    // The first side's normal is (0, -1), with x = 0. Joined with the diagonal's (-0.71, 0.71) the
    // mitre's x is about -2.41.
    EXPECT_NE(Node(same, 0).normalX, 0.0f) << "mitred, not the first segment's normal";
    Rt2DPathDestroy(same);
}

TEST_F(Path2D, LinesCurvesAndClosesOnAnEmptySubPathAreRefused) {
    ASSERT_NE(path = Rt2DPathCreate(), nullptr);
    EXPECT_EQ(Rt2DPathLineto(path, 1, 0), nullptr);
    EXPECT_EQ(Rt2DPathCurveto(path, 1, 0, 1, 1, 0, 1), nullptr);
    EXPECT_EQ(Rt2DPathClose(path), nullptr);
    EXPECT_EQ(Rt2DPathNodeCount(path), 0);
    // The refused curve must not clear the flat flag, or the path would count as curved without
    // holding a curve.
    EXPECT_EQ(path->flat, 1u);
    EXPECT_EQ(path->closed, 0u);
}

// The control legs go up, right and down, one unit each, which gives the normals (1, 0), (0, -1)
// and (-1, 0). With the line before them the distance reaches 1 + 3 = 4.
TEST_F(Path2D, ACurveAddsThreeNodesJoinedAtItsStartOnly) {
    ASSERT_NE(path = Rt2DPathCreate(), nullptr);
    Rt2DPathMoveto(path, 0, 0);
    Rt2DPathLineto(path, 1, 0);
    ASSERT_EQ(Rt2DPathCurveto(path, 1, 1, 2, 1, 2, 0), path);
    ASSERT_EQ(Rt2DPathNodeCount(path), 5);
    EXPECT_EQ(path->flat, 0u);
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(Node(path, i).kind, Rt2DPathNodeCurve);
    ExpectNormal(Node(path, 1), 1, -1);  // mitred with the first control leg
    // The control points keep their own legs' normals, unmitred.
    ExpectNormal(Node(path, 2), 1, 0);
    ExpectNormal(Node(path, 3), 0, -1);
    ExpectNormal(Node(path, 4), -1, 0);
    EXPECT_NEAR(Node(path, 4).distance, 4.0f, 8e-3f) << "along the control polygon";
}

TEST_F(Path2D, AJointWithoutMitreKeepsItsNormal) {
    // A turn back by 180 degrees and a repeated point both make the mitre's divisor 0.
    ASSERT_NE(path = Rt2DPathCreate(), nullptr);
    Rt2DPathMoveto(path, 0, 0);
    Rt2DPathLineto(path, 1, 0);
    Rt2DPathLineto(path, 0, 0);
    // The two normals are opposite and cancel out, so the joint keeps that of the segment that
    // came in.
    ExpectNormal(Node(path, 1), 0, -1);
    ExpectNormal(Node(path, 2), 0, 1);
    Rt2DPathLineto(path, 0, 0);
    ExpectNormal(Node(path, 2), 0, 1);
    // A segment without length has no direction, so its end gets a zero normal, and the node
    // before it keeps what it had.
    ExpectNormal(Node(path, 3), 0, 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(std::isfinite(Node(path, i).normalX) && std::isfinite(Node(path, i).normalY)) << i;
}

// The result of pruning replaces the handle. Here it is nullptr, so lone is kept out of the member
// and is not destroyed again.
TEST_F(Path2D, PruningALoneMovetoLeavesNothing) {
    Rt2DPath* lone = Rt2DPathCreate();
    ASSERT_NE(lone, nullptr);
    Rt2DPathMoveto(lone, 0.6f, 0);
    EXPECT_EQ(Rt2DPathPrune(lone), nullptr);
}

TEST_F(Path2D, PruningDropsSingleNodeSubPathsAndKeepsTheHandleUsable) {
    ASSERT_NE(path = Rt2DPathCreate(), nullptr);
    Rt2DPathMoveto(path, 0.6f, 0);  // an advance width, as a glyph carries it
    Rt2DPathMoveto(path, 0, 0);
    Rt2DPathLineto(path, 1, 0);
    Rt2DPathMoveto(path, 3, 3);
    Rt2DPath* first = path->next;
    // The head itself has a single node and is dropped, so the second sub-path becomes the new
    // head and the old handle must be given up.
    path = Rt2DPathPrune(path);
    ASSERT_EQ(path, first);
    EXPECT_EQ(path->next, nullptr);
    EXPECT_EQ(path->last, path) << "no pointer to a pruned record stays";
    // Appending goes through last. Were it still set to the dropped third sub-path, this node
    // would not arrive in the remaining one.
    ASSERT_EQ(Rt2DPathLineto(path, 1, 1), path);
    EXPECT_EQ(Rt2DPathNodeCount(path), 3);
}

TEST_F(Path2D, TheCompactFormKeepsTheNodesAndRefusesEditing) {
    ASSERT_NE(path = Rt2DPathCreate(), nullptr);
    Rt2DPathMoveto(path, 0, 0);
    Rt2DPathLineto(path, 1, 0);
    Rt2DPathMoveto(path, 2, 0);
    Rt2DPathLineto(path, 3, 0);
    // A copy and not a reference, since the nodes may move when the form changes.
    const Rt2DPathNode before = Node(path->next, 1);
    ASSERT_EQ(Rt2DPathUnlock(path), path);
    // In the compact form count holds the number of nodes; -1 marks the editable form. Both calls
    // go through the whole chain, as the checks on next show.
    EXPECT_EQ(path->count, 2);
    EXPECT_EQ(path->next->count, 2);
    EXPECT_EQ(Rt2DPathLineto(path, 4, 0), nullptr);
    EXPECT_EQ(Rt2DPathMoveto(path, 4, 0), nullptr);
    EXPECT_EQ(Node(path->next, 1).distance, before.distance);
    ASSERT_EQ(Rt2DPathLock(path), path);
    EXPECT_EQ(path->count, -1);
    EXPECT_EQ(Rt2DPathNodeCount(path->next), 2);
    EXPECT_EQ(Node(path->next, 1).x, before.x);
    EXPECT_EQ(Rt2DPathLineto(path, 4, 0), path);

    Rt2DPath* empty = Rt2DPathCreate();
    ASSERT_EQ(Rt2DPathUnlock(empty), empty);
    EXPECT_EQ(empty->nodes.array, nullptr);
    EXPECT_EQ(empty->count, 0);
    EXPECT_EQ(Rt2DPathDestroy(empty), 1);
    EXPECT_EQ(Rt2DPathDestroy(nullptr), 0);
}

TEST_F(Path2D, AnAppendThatCannotGrowFailsAndKeepsTheNodes) {
    ASSERT_NE(path = Rt2DPathCreate(), nullptr);
    Rt2DPathMoveto(path, 0, 0);
    // The moveto and 18 lines make 19 nodes, one short of the first 20 entries.
    for (int i = 1; i < 19; ++i)
        ASSERT_EQ(Rt2DPathLineto(path, float(i), 0), path);
    ASSERT_EQ(Rt2DPathNodeCount(path), 19);
    // Three more nodes pass the first 20 entries: the curve needs the array to grow.
    WorldTest::Faults().failAt = WorldTest::Faults().attempts + 1;
    EXPECT_EQ(Rt2DPathCurveto(path, 19, 1, 20, 1, 21, 0), nullptr);
    EXPECT_EQ(Rt2DPathNodeCount(path), 19);
    EXPECT_EQ(path->flat, 1u);
    // The twentieth node fits without an allocation, which shows that the failed curve took up no
    // entry.
    ASSERT_EQ(Rt2DPathLineto(path, 19, 0), path);
    // Arms the very next allocation to fail; the node after the twentieth needs one. Setting 0
    // afterwards turns the failures off, so that later allocations go through.
    WorldTest::Faults().failAt = WorldTest::Faults().attempts + 1;
    EXPECT_EQ(Rt2DPathLineto(path, 20, 0), nullptr);
    WorldTest::Faults().failAt = 0;
    ASSERT_EQ(Rt2DPathNodeCount(path), 20);
    EXPECT_EQ(Node(path, 19).x, 19.0f);
    ExpectNormal(Node(path, 19), 0, -1);
}

// The control points lie on the chord from 0 to 3, so nothing has to be split and one line
// replaces the curve.
TEST_F(Path2D, AStraightCurveFlattensToOneLine) {
    ASSERT_NE(path = Rt2DPathCreate(), nullptr);
    Rt2DPathMoveto(path, 0, 0);
    Rt2DPathCurveto(path, 1, 0, 2, 0, 3, 0);
    Rt2DPath* flat = Rt2DPathGetScratch();
    ASSERT_EQ(Rt2DPathFlatten(flat, path), flat);
    ASSERT_EQ(Rt2DPathNodeCount(flat), 2);
    EXPECT_EQ(Node(flat, 0).kind, Rt2DPathNodeMoveto);
    EXPECT_EQ(Node(flat, 1).kind, Rt2DPathNodeLine);
    EXPECT_EQ(Node(flat, 1).x, 3.0f);
    EXPECT_NEAR(Node(flat, 1).distance, 3.0f, 6e-3f);
}

TEST_F(Path2D, ASharpCurveSplitsAtMostSevenTimesDeep) {
    // Huge beside half a pixel: every level splits, down to 128 pieces.
    ASSERT_NE(path = Rt2DPathCreate(), nullptr);
    Rt2DPathMoveto(path, 0, 0);
    Rt2DPathCurveto(path, 1000, 1000, -1000, 1000, 0, 0);
    Rt2DPath* flat = Rt2DPathGetScratch();
    ASSERT_EQ(Rt2DPathFlatten(flat, path), flat);
    // Seven levels of halving give 2^7 = 128 lines, and the moveto makes 129 nodes. The last one
    // must hit the curve's end point exactly.
    ASSERT_EQ(Rt2DPathNodeCount(flat), 129);
    EXPECT_EQ(Node(flat, 128).x, 0.0f);
    EXPECT_EQ(Node(flat, 128).y, 0.0f);
    EXPECT_EQ(flat->flat, 1u);
    // A gentle one at the same scale needs far fewer.
    Rt2DPath* gentle = Rt2DPathCreate();
    Rt2DPathMoveto(gentle, 0, 0);
    Rt2DPathCurveto(gentle, 0.1f, 0.01f, 0.2f, 0.01f, 0.3f, 0);
    // The scratch path is shared and handed out empty each time, so the counts of the sharp curve
    // had to be read before this call.
    flat = Rt2DPathGetScratch();
    ASSERT_EQ(Rt2DPathFlatten(flat, gentle), flat);
    EXPECT_GT(Rt2DPathNodeCount(flat), 2);
    EXPECT_LT(Rt2DPathNodeCount(flat), 40);
    Rt2DPathDestroy(gentle);
}

TEST_F(Path2D, AClosedCurvedSubPathFlattensClosed) {
    ASSERT_NE(path = Rt2DPathCreate(), nullptr);
    Rt2DPathMoveto(path, 0, 0);
    Rt2DPathCurveto(path, 0.2f, 0.2f, 0.4f, 0.2f, 0.6f, 0);
    Rt2DPathClose(path);
    Rt2DPath* flat = Rt2DPathGetScratch();
    ASSERT_EQ(Rt2DPathFlatten(flat, path), flat);
    EXPECT_EQ(flat->closed, 1u);
    // The number of pieces depends on the flattening, so the last node is found by the count.
    // Closing added a line back to the start, so it lies at (0, 0) and shares the first node's
    // normal.
    const int32_t n = Rt2DPathNodeCount(flat);
    EXPECT_EQ(Node(flat, n - 1).x, 0.0f);
    EXPECT_EQ(Node(flat, 0).normalX, Node(flat, n - 1).normalX);
    // The scratch path comes back empty.
    EXPECT_EQ(Rt2DPathNodeCount(Rt2DPathGetScratch()), 0);
    EXPECT_EQ(Rt2DPathGetScratch()->closed, 0u);
}

}  // namespace
