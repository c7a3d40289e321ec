/*
 * Checks line, sphere and atomic queries on an atomic's triangles, both by plain testing of the
 * triangles and through a collision tree built on the geometry. A test makes a geometry, hands it
 * to On for an atomic with its own frame, and passes queries to Query, which runs them with
 * Collect as the callback and returns the recorded hits. The tree belongs to the geometry, so
 * building it after On changes how later queries on that same atomic run. The last test takes the
 * plain path as the reference for the tree on random triangles.
 */
#include "CollisionEngine.h"

#include "render/core/RwFrame.h"
#include "render/world/collision/RpCollisionBuild.h"
#include "render/world/collision/RpCollisionQuery.h"
#include "render/world/objects/RpAtomic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

using CollisionTest::CollisionFixture;

// For a line, distance is the fraction of the segment travelled from its start to the hit. For a
// sphere it is the signed height of the centre over the triangle's plane, divided by the radius: a
// centre 0.25 above with radius 10 gives 0.025, one 0.25 below gives -0.025.
struct Hit {
    int32_t index;
    float distance;
    RwV3d normal;
};

struct Hits {
    std::vector<Hit> all;
    size_t stopAfter = 0;  // 0: never stop
};

// The hit is stored before the limit is tested, so the one that reaches the limit is kept. With
// stopAfter 2 the first call returns the query and goes on, the second returns null and leaves two
// hits.
RpIntersection* Collect(RpIntersection* query, RpCollisionTriangle* triangle, float distance, void* data) {
    auto* hits = static_cast<Hits*>(data);
    hits->all.push_back({triangle->index, distance, triangle->normal});
    return hits->stopAfter && hits->all.size() >= hits->stopAfter ? nullptr : query;
}

RpIntersection Line(RwV3d start, RwV3d end) {
    RpIntersection query{};
    query.type = rpINTERSECTLINE;
    query.t.line = {start, end};
    return query;
}

RpIntersection Sphere(RwV3d center, float radius) {
    RpIntersection query{};
    query.type = rpINTERSECTSPHERE;
    query.t.sphere = {center, radius};
    return query;
}

// The triangle facing +z around the origin, at height z.
std::vector<RwV3d> Flat(float z) {
    // The corner order sets the facing: the edges (2, 0, 0) and (1, 2, 0) from the first corner
    // have the cross product (0, 0, 4), which points to +z. Swapping two corners would turn the
    // triangle's back to the lines coming down from above.
    return {{-1, -1, z}, {1, -1, z}, {0, 1, z}};
}

class CollisionQuery : public CollisionFixture {
protected:
    void TearDown() override {
        // The atomics go before the base teardown, while whatever the base fixture set up still
        // stands.
        for (RpAtomic* atomic : atomics)
            RpAtomicDestroy(atomic);
        CollisionFixture::TearDown();
    }

    // The atomic stays owned by the fixture: TearDown destroys it, so a test must not destroy it
    // as well.
    RpAtomic* On(RpGeometry* geometry, RwV3d at = {0, 0, 0}) {
        RpAtomic* atomic = AtomicCreate();
        AtomicSetGeometry(atomic, geometry, 0);
        RwFrame* frame = RwFrameCreate();
        RwFrameTranslate(frame, &at, 0);
        RpAtomicSetFrame(atomic, frame);
        atomics.push_back(atomic);
        return atomic;
    }

    // The query comes by value because the engine wants a pointer to a mutable one; this way a
    // test can pass a temporary or reuse a const query. The call must return the atomic even when
    // Collect ended the query early.
    static Hits Query(RpAtomic* atomic, RpIntersection query, size_t stopAfter = 0) {
        Hits hits;
        hits.stopAfter = stopAfter;
        EXPECT_EQ(RpCollisionAtomicForAllIntersections(atomic, &query, Collect, &hits), atomic);
        return hits;
    }

    std::vector<RpAtomic*> atomics;
};

TEST_F(CollisionQuery, ALineMissingTheTreesBoxCallsNothing) {
    RpGeometry* geometry = Geometry(Flat(0));
    ASSERT_TRUE(RpCollisionGeometryBuildData(geometry));
    RpAtomic* atomic = On(geometry);
    // The first line runs past the box at x = 5, the second stops at z = 0.5 above the plane. The
    // third passes through, which shows that the tree does not simply hide the triangle.
    EXPECT_TRUE(Query(atomic, Line({5, 5, 5}, {5, 5, -5})).all.empty());
    EXPECT_TRUE(Query(atomic, Line({0, 0, 5}, {0, 0, 0.5f})).all.empty());
    EXPECT_EQ(Query(atomic, Line({0, 0, 5}, {0, 0, -5})).all.size(), 1u);
}

TEST_F(CollisionQuery, ATriangleSeenFromItsBackIsNotHitButTheReversedLineHitsIt) {
    RpAtomic* atomic = On(Geometry(Flat(0)));
    EXPECT_TRUE(Query(atomic, Line({0, 0, -5}, {0, 0, 5})).all.empty());
    const Hits hits = Query(atomic, Line({0, 0, 5}, {0, 0, -5}));
    ASSERT_EQ(hits.all.size(), 1u);
    // The segment runs from z = 5 to z = -5 and meets the plane after 5 of its 10 units, hence
    // 0.5.
    EXPECT_NEAR(hits.all[0].distance, 0.5f, 1e-6f);
    EXPECT_NEAR(hits.all[0].normal.z, 1.0f, 1e-3f);
}

TEST_F(CollisionQuery, HitsOnAnEdgeOrAtTheSegmentsEndsCount) {
    RpGeometry* geometry = Geometry(Flat(0));
    RpAtomic* atomic = On(geometry);
    // Through the edge from (-1, -1) to (1, -1); ending on the plane; starting on it.
    EXPECT_EQ(Query(atomic, Line({0, -1, 1}, {0, -1, -1})).all.size(), 1u);
    const Hits end = Query(atomic, Line({0, 0, 1}, {0, 0, 0}));
    ASSERT_EQ(end.all.size(), 1u);
    EXPECT_NEAR(end.all[0].distance, 1.0f, 2e-5f);
    const Hits start = Query(atomic, Line({0, 0, 0}, {0, 0, -1}));
    ASSERT_EQ(start.all.size(), 1u);
    EXPECT_NEAR(start.all[0].distance, 0.0f, 2e-5f);
    // The slack that lets edge hits count must stay small: 0.01 outside the edge at y = -1 is
    // already a miss.
    EXPECT_TRUE(Query(atomic, Line({0, -1.01f, 1}, {0, -1.01f, -1})).all.empty());
    // The same through the tree.
    ASSERT_TRUE(RpCollisionGeometryBuildData(geometry));
    EXPECT_EQ(Query(atomic, Line({0, 0, 1}, {0, 0, 0})).all.size(), 1u);
    EXPECT_EQ(Query(atomic, Line({0, -1, 1}, {0, -1, -1})).all.size(), 1u);
}

TEST_F(CollisionQuery, ACallbackAnsweringNullEndsTheQuery) {
    std::vector<RwV3d> corners;
    for (float z : {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f})
        for (const RwV3d& corner : Flat(z))
            corners.push_back(corner);
    // Three corners go in per height, so a triangle's index equals its height: index 0 lies at z =
    // 0 and index 5 at z = 5.
    RpGeometry* geometry = Geometry(corners);
    RpAtomic* atomic = On(geometry);
    EXPECT_EQ(Query(atomic, Line({0, 0, 9}, {0, 0, -9})).all.size(), 6u);
    EXPECT_EQ(Query(atomic, Line({0, 0, 9}, {0, 0, -9}), 1).all.size(), 1u);
    EXPECT_EQ(Query(atomic, Sphere({0, 0, 2.5f}, 10), 2).all.size(), 2u);
    ASSERT_TRUE(RpCollisionGeometryBuildData(geometry, 1));
    // Coming down from z = 9, the line meets the triangle at z = 5 first. Stopping after one hit
    // therefore shows the order in which the tree is walked.
    const Hits first = Query(atomic, Line({0, 0, 9}, {0, 0, -9}), 1);
    ASSERT_EQ(first.all.size(), 1u);
    EXPECT_EQ(first.all[0].index, 5);  // the nearest leaf comes first
    EXPECT_EQ(Query(atomic, Sphere({0, 0, 2.5f}, 10), 2).all.size(), 2u);
}

TEST_F(CollisionQuery, ASphereHoldingASubtreeReportsItsTrianglesWithoutTests) {
    // The third triangle is degenerate: the exact test never hits it.
    std::vector<RwV3d> corners = Flat(0);
    for (const RwV3d& corner : Flat(0.5f))
        corners.push_back(corner);
    corners.insert(corners.end(), {{0, 0, 0.2f}, {0.1f, 0, 0.2f}, {0.2f, 0, 0.2f}});
    RpGeometry* geometry = Geometry(corners);
    RpAtomic* atomic = On(geometry);
    const RpIntersection around = Sphere({0, 0, 0.25f}, 10);
    EXPECT_EQ(Query(atomic, around).all.size(), 2u);
    ASSERT_TRUE(RpCollisionGeometryBuildData(geometry, 1));
    // The third triangle's corners lie on one line, so the plain path drops it. The tree reports
    // it too, because the sphere of radius 10 holds the whole box and the exact test is skipped.
    // Sorting by index makes the checks below independent of the tree's order.
    Hits hits = Query(atomic, around);
    ASSERT_EQ(hits.all.size(), 3u);
    std::sort(hits.all.begin(), hits.all.end(), [](const Hit& a, const Hit& b) { return a.index < b.index; });
    EXPECT_NEAR(hits.all[0].distance, 0.025f, 1e-4f);
    EXPECT_NEAR(hits.all[1].distance, -0.025f, 1e-4f);
    // A sphere that holds only part of the box tests its triangles.
    EXPECT_EQ(Query(atomic, Sphere({0, 0, 0.25f}, 0.5f)).all.size(), 2u);
}

TEST_F(CollisionQuery, TwoMorphTargetsAtHalfwayAreTestedBetweenThemAndTheTreeIsNotUsed) {
    RpGeometry* geometry = Geometry(Flat(0), 2);
    for (int i = 0; i < 3; ++i)
        geometry->morphTarget[1].verts[i].z = 2;
    // A tree whose box lies far away would hide every triangle.
    const RwBBox far = {{101, 101, 101}, {100, 100, 100}};
    ASSERT_TRUE(RpCollisionGeometrySetData(geometry, RpCollisionDataCreate(1, 0, &far, 0)));
    RpAtomic* atomic = On(geometry);
    // The corners are blended at position times recipTime, here 0.5, between z = 0 and z = 2,
    // which puts the triangle at z = 1. The line from z = 2 to z = 0 then hits halfway, and the
    // sphere at z = 1.5 with radius 1 lies 0.5 above it.
    atomic->interpolator.morph.startMorphTarget = 0;
    atomic->interpolator.morph.endMorphTarget = 1;
    atomic->interpolator.morph.recipTime = 1;
    atomic->interpolator.position = 0.5f;
    const Hits line = Query(atomic, Line({0, 0, 2}, {0, 0, 0}));
    ASSERT_EQ(line.all.size(), 1u);
    EXPECT_NEAR(line.all[0].distance, 0.5f, 1e-5f);
    const Hits sphere = Query(atomic, Sphere({0, 0, 1.5f}, 1));
    ASSERT_EQ(sphere.all.size(), 1u);
    EXPECT_NEAR(sphere.all[0].distance, 0.5f, 1e-3f);
}

TEST_F(CollisionQuery, QueriesOfTypesTwoAndFourCallNothing) {
    RpAtomic* atomic = On(Geometry(Flat(0)));
    for (uint32_t type : {0u, 2u, 4u, 6u}) {
        RpIntersection query = Sphere({0, 0, 0}, 10);
        // The type is overwritten after the sphere is filled in. Were one of these types taken for
        // a sphere, the radius of 10 would surely reach the triangle and the list would not be
        // empty.
        query.type = type;
        EXPECT_TRUE(Query(atomic, query).all.empty()) << type;
    }
}

TEST_F(CollisionQuery, QueriesWorkInTheAtomicsSpaceAndAnAtomicQueryUsesItsSphere) {
    RpAtomic* atomic = On(Geometry(Flat(0)), {10, 0, 0});
    EXPECT_TRUE(Query(atomic, Line({0, 0, 5}, {0, 0, -5})).all.empty());
    EXPECT_EQ(Query(atomic, Line({10, 0, 5}, {10, 0, -5})).all.size(), 1u);
    RpGeometry* small = Geometry(Flat(0));
    // The query sphere is this bounding sphere moved by the other atomic's frame: centre (10, 0,
    // 0.5), radius 1. In the space of the first atomic, which stands at x = 10, that is a centre
    // 0.5 above the triangle, so the distance is 0.5 / 1.
    small->morphTarget[0].boundingSphere = {{0, 0, 0}, 1};
    RpAtomic* other = On(small, {10, 0, 0.5f});
    RpIntersection query{};
    query.type = rpINTERSECTATOMIC;
    query.t.atomic = other;
    const Hits hits = Query(atomic, query);
    ASSERT_EQ(hits.all.size(), 1u);
    EXPECT_NEAR(hits.all[0].distance, 0.5f, 1e-3f);
}

// A field of small triangles at random places and heights.
std::vector<RwV3d> Field(std::mt19937& random, int32_t triangles) {
    std::uniform_real_distribution<float> place(-20, 20);
    std::uniform_real_distribution<float> size(-1.5f, 1.5f);
    std::vector<RwV3d> corners;
    for (int32_t i = 0; i < triangles; ++i) {
        // Dividing z by 4 squeezes the field to heights between -5 and 5, so the triangles lie
        // denser and random queries meet more of them. The corners then stray up to 1.5 from this
        // place along each axis.
        const RwV3d at = {place(random), place(random), place(random) / 4};
        for (int c = 0; c < 3; ++c)
            corners.push_back({at.x + size(random), at.y + size(random), at.z + size(random)});
    }
    return corners;
}

// The two paths may report hits in different orders; sorted by index, the lists can be compared
// pair by pair.
std::vector<Hit> Sorted(std::vector<Hit> hits) {
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.index < b.index; });
    return hits;
}

TEST_F(CollisionQuery, TheTreeAndEveryTriangleAgreeOnAThousandLinesAndSpheres) {
    // The fixed seed repeats the same field and queries from run to run of one build, so the
    // "line" or "sphere" number in a failure message can be found again.
    std::mt19937 random(140);
    const std::vector<RwV3d> corners = Field(random, 600);
    RpAtomic* plain = On(Geometry(corners));
    RpGeometry* treed = Geometry(corners);
    ASSERT_TRUE(RpCollisionGeometryBuildData(treed));
    RpAtomic* withTree = On(treed);
    std::uniform_real_distribution<float> place(-30, 30);
    std::uniform_real_distribution<float> radius(0.1f, 12);
    size_t lineHits = 0;
    size_t sphereHits = 0;
    for (int i = 0; i < 1000; ++i) {
        const RpIntersection line = Line({place(random), place(random), place(random)},
                                         {place(random), place(random), place(random)});
        const std::vector<Hit> a = Sorted(Query(plain, line).all);
        const std::vector<Hit> b = Sorted(Query(withTree, line).all);
        // The sizes must be asserted before the loop, which indexes b with a's count.
        ASSERT_EQ(a.size(), b.size()) << "line " << i;
        for (size_t k = 0; k < a.size(); ++k) {
            EXPECT_EQ(a[k].index, b[k].index);
            // Line distances must be equal to the last bit. Sphere distances get a tolerance
            // further down, since the tree may report a triangle in a subtree held by the sphere
            // without running the exact test.
            EXPECT_EQ(a[k].distance, b[k].distance);
        }
        lineHits += a.size();
        const RpIntersection sphere = Sphere({place(random), place(random), place(random) / 4}, radius(random));
        const std::vector<Hit> c = Sorted(Query(plain, sphere).all);
        const std::vector<Hit> d = Sorted(Query(withTree, sphere).all);
        ASSERT_EQ(c.size(), d.size()) << "sphere " << i;
        for (size_t k = 0; k < c.size(); ++k) {
            EXPECT_EQ(c[k].index, d[k].index);
            EXPECT_NEAR(c[k].distance, d[k].distance, 1e-4f);
        }
        sphereHits += c.size();
    }
    // Without these floors the test would also pass if both paths found nothing and empty lists
    // were compared a thousand times.
    EXPECT_GT(lineHits, 20u);
    EXPECT_GT(sphereHits, 1000u);
}

}  // namespace
