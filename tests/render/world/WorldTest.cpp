// Worlds on hand-built sector trees: membership, ties, cameras collecting the
// leaves in their frustum, the render-frame stamp, destruction and the world
// plug-in's module order.
#include "TestEngine.h"

#include "render/core/RpLightServices.h"
#include "render/core/RpMaterialList.h"
#include "render/core/RpMeshHeader.h"
#include "render/core/RpWorldObjectServices.h"
#include "render/core/RwCamera.h"
#include "render/core/RwEngine.h"
#include "render/core/RwError.h"
#include "render/core/RwFrame.h"
#include "render/core/RwMemory.h"
#include "render/core/RwResources.h"
#include "render/core/RwStream.h"
#include "render/world/PluginAttach.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"
#include "render/world/objects/RpLight.h"
#include "render/world/objects/RpMaterial.h"
#include "render/world/objects/RpPluginDataChunks.h"
#include "render/world/objects/RpObjectModules.h"
#include "render/world/sectors/RpWorld.h"
#include "render/world/sectors/RpWorldExtensions.h"
#include "render/world/sectors/RpWorldModules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using WorldTest::TakeError;

// Leaves room for the farthest view used here, from z = -60 to leaves around the origin.
constexpr float Far = 100.0f;

// A render callback is a plain function and cannot reach the fixture, so the count is global and
// SetUp clears it for each test.
int g_draws = 0;

RpAtomic* CountDraw(RpAtomic* atomic) {
    ++g_draws;
    return atomic;
}

// Serves both ends of a tie, the list of leaves in an atomic or light and the list of members in a
// leaf. Both are rings that end at their own head link.
int CountTies(const RwLinkList& ties) {
    int count = 0;
    for (const RwLLLink* link = ties.link.next; link != &ties.link; link = link->next)
        ++count;
    return count;
}

RwBBox Cube(float half) {
    return RwBBox{{half, half, half}, {-half, -half, -half}};
}

// Two leaves split at 0 on the axis of `type`, each `half` out on the others.
RpWorldSector* Split(int32_t type, float half, float leftValue = 0.0f, float rightValue = 0.0f) {
    RwBBox left = Cube(half);
    RwBBox right = Cube(half);
    // Picks the one face of each box that touches the plane. Split(RpSectorTypePlaneX, 10) gives a
    // left box with x from -10 to 0 and a right one from 0 to 10, both still -10 to 10 in y and z.
    // A type other than X or Y is taken as Z.
    float* leftTop = type == RpSectorTypePlaneX ? &left.sup.x : type == RpSectorTypePlaneY ? &left.sup.y : &left.sup.z;
    float* rightBottom =
        type == RpSectorTypePlaneX ? &right.inf.x : type == RpSectorTypePlaneY ? &right.inf.y : &right.inf.z;
    *leftTop = 0.0f;
    *rightBottom = 0.0f;
    return RpPlaneSectorCreate(type, 0.0f, RpWorldSectorCreateLeaf(&left, 0, 0, 0),
                               RpWorldSectorCreateLeaf(&right, 0, 0, 0), leftValue, rightValue);
}

// Valid for plane sectors alone: the cast reads plane fields, which a leaf does not have.
RpWorldSector* LeftOf(RpWorldSector* plane) {
    return reinterpret_cast<RpPlaneSector*>(plane)->leftSubTree;
}
RpWorldSector* RightOf(RpWorldSector* plane) {
    return reinterpret_cast<RpPlaneSector*>(plane)->rightSubTree;
}

// Starts an engine with the world plug-in and one world 20 wide for each test. The camera appears
// at the first Look, so that a test can put its own sector tree in place beforehand. Atomics and
// lights belong to the test that makes them.
class Worlds : public testing::Test {
protected:
    void SetUp() override {
        engine.arenaSize = 1 << 12;
        ASSERT_TRUE(engine.Start(RpWorldPluginAttach));
        const RwBBox box = Cube(10);
        world = RpWorldCreate(&box);
        ASSERT_NE(world, nullptr);
        g_draws = 0;
    }

    void TearDown() override {
        if (camera) {
            RpWorldRemoveCamera(world, camera);
            // The frame is fetched while the camera still exists, and destroyed after it.
            RwFrame* frame = RwCameraGetFrame(camera);
            RwCameraDestroy(camera);
            RwFrameDestroy(frame);
        }
        // There is no null check on `world`, so a test that destroys the world itself must put
        // another in its place.
        WorldDestroy(world);
    }

    // A camera at `eye` looking along +z, or down when `down`, in the world.
    void Look(RwV3d eye, bool down = false) {
        if (!camera) {
            camera = RwCameraCreate();
            RwCameraSetFrame(camera, RwFrameCreate());
            RwCameraSetFarClipPlane(camera, Far);
            RpWorldAddCamera(world, camera);
        }
        RwFrame* frame = RwCameraGetFrame(camera);
        const RwV3d right{1, 0, 0};
        // Replace with an angle of 0 still clears the old turn and position, so a Look does not
        // depend on the ones before it.
        RwFrameRotate(frame, &right, down ? 90.0f : 0.0f, RwCombineReplace);
        RwFrameTranslate(frame, &eye, RwCombinePostConcat);
        // The sync is what makes the camera collect its leaves again, so Visible() is up to date
        // right after Look without a frame being rendered.
        RwFrameSyncDirty();
    }

    // Copies the leaves in the order they were collected. It needs a camera, so Look has to come
    // first. `count` is the number in use, while `space` is how many the list can hold.
    std::vector<RpWorldSector*> Visible() const {
        const RpCameraWorldExt* ext = RpCameraWorld(camera);
        return std::vector<RpWorldSector*>(ext->frustumSectors, ext->frustumSectors + ext->count);
    }

    // One frame as a camera update brackets it: the stamp advances, the world
    // is current while the visible sectors are drawn.
    void RenderFrame() {
        RwCameraBeginUpdate(camera);
        g_rwEngineInstance->currentCamera = camera;
        // The current world has to be set after the update begins and before RpWorldRender. Ending
        // the update clears it again, which the last line checks, while the current camera is
        // cleared by hand.
        g_rwEngineInstance->currentWorld = world;
        RpWorldRender(world);
        RwCameraEndUpdate(camera);
        g_rwEngineInstance->currentCamera = nullptr;
        EXPECT_EQ(g_rwEngineInstance->currentWorld, nullptr);
    }

    RpAtomic* AtomicAt(RwV3d position, float radius) {
        RpAtomic* atomic = AtomicCreate();
        atomic->boundingSphere = RwSphere{{0, 0, 0}, radius};
        // The atomic has no geometry to take a sphere from, so the one set above must stand.
        // Clearing these flags leaves nothing that marks it as out of date.
        atomic->interpolator.morph.flags = 0;
        RwFrame* frame = RwFrameCreate();
        RwFrameTranslate(frame, &position, RwCombineReplace);
        RpAtomicSetFrame(atomic, frame);
        atomic->renderCallBack = CountDraw;
        return atomic;
    }

    // Counterpart of AtomicAt: the frame was made for this atomic alone, so it is looked up first
    // and destroyed once the atomic has let go of it.
    static void DestroyAtomic(RpAtomic* atomic) {
        RwFrame* frame = RpAtomicGetFrame(atomic);
        RpAtomicDestroy(atomic);
        RwFrameDestroy(frame);
    }

    WorldTest::TestEngine engine;
    RpWorld* world = nullptr;
    RwCamera* camera = nullptr;
};

// A sector's mesh set travels in its extension, its meshes naming the world's materials.
TEST_F(Worlds, ASectorCarriesItsMeshSetInItsExtension) {
    RpWorldSector* sector = nullptr;
    // The callback passes the leaf out through `data`. A new world has a single leaf, so there is
    // no question of which one it is.
    RpWorldForAllWorldSectors(
        world, [](RpWorldSector* leaf, void* data) { return *static_cast<RpWorldSector**>(data) = leaf; }, &sector);
    ASSERT_NE(sector, nullptr);
    RpMaterial* material = MaterialCreate();
    // The read at the end has to find this same material again through the world's list, so the
    // mesh's material must be in that list before writing.
    ASSERT_EQ(RpMaterialListAdd(&world->matList, material), 0);
    RpMaterialDestroy(material);
    // The indices below go up to 2, so the leaf has to claim three vertices while the mesh is
    // written and read. The count returns to 0 at the end because the leaf was made without
    // vertices.
    sector->numVertices = 3;
    RpMeshHeader* header = RpMeshHeaderAllocate(RpMeshHeaderBlockSize(1, 3));
    *header = RpMeshHeader{0, 1, 1, 3, 0};
    RpMesh* mesh = RpMeshHeaderGetMeshes(header);
    // Header, meshes and indices share one block. With a single mesh the indices begin right
    // behind it, at mesh + 1.
    auto* indices = reinterpret_cast<uint16_t*>(mesh + 1);
    // Descending indices make the first one 2, so a block that was merely zeroed could not pass
    // for the one read back.
    indices[0] = 2, indices[1] = 1, indices[2] = 0;
    *mesh = RpMesh{indices, 3, material};
    // A new leaf already has a mesh header, which has to be freed before its pointer is
    // overwritten.
    RpMeshHeaderFree(sector->mesh);
    sector->mesh = header;

    RwStream* out = RwStreamOpen(RwStreamKindMemory, RwStreamAccessWrite, nullptr);
    ASSERT_NE(RwPluginRegistryWriteDataChunks(RpWorldSectorGetRegistry(), out, sector), nullptr);
    RwMemory written = {nullptr, 0};
    // Closing a written memory stream hands its buffer over in `written`. The test then owns it
    // and frees it once the reading stream is closed.
    RwStreamClose(out, &written);
    RpMeshHeaderFree(sector->mesh);
    // With the old mesh gone, whatever the leaf holds afterwards must have come from the stream.
    sector->mesh = nullptr;

    RwStream* in = RwStreamOpen(RwStreamKindMemory, RwStreamAccessRead, &written);
    EXPECT_NE(RpRegistryReadDataChunks(RpWorldSectorGetRegistry(), in, sector), nullptr);
    RwStreamClose(in, nullptr);
    RwFree(written.start);
    ASSERT_NE(sector->mesh, nullptr);
    ASSERT_EQ(sector->mesh->numMeshes, 1);
    const RpMesh* read = RpMeshHeaderGetMeshes(sector->mesh);
    // Compares pointers: the mesh must refer to the very material in the world's list, not to an
    // equal copy.
    EXPECT_EQ(read->material, material);
    ASSERT_EQ(read->numIndices, 3u);
    EXPECT_EQ(read->indices[0], 2);
    sector->numVertices = 0;
}

TEST_F(Worlds, ANewWorldHasOneLeafAndItsDefaults) {
    EXPECT_EQ(world->type, RpObjectTypeWorld);
    EXPECT_EQ(world->renderOrder, rpWORLDRENDERBACK2FRONT);
    ASSERT_NE(world->rootSector, nullptr);
    EXPECT_EQ(world->rootSector->type, RpSectorTypeLeaf);
    EXPECT_EQ(world->rootSector->boundingBox.sup.x, 10.0f);
    EXPECT_NE(world->rootSector->mesh, nullptr);
    EXPECT_EQ(RpWorldSectorGetWorld(world->rootSector), world);
    // With two worlds alive, a leaf's lookup has to give its own world, not merely the latest or
    // the sole one.
    const RwBBox other = Cube(1);
    RpWorld* second = RpWorldCreate(&other);
    EXPECT_EQ(RpWorldSectorGetWorld(second->rootSector), second);
    WorldDestroy(second);
    int leaves = 0;
    // The comma expression counts the leaf and then returns it, since a null result would end the
    // walk early.
    RpWorldForAllWorldSectors(
        world, [](RpWorldSector* sector, void* count) { return ++*static_cast<int*>(count), sector; }, &leaves);
    EXPECT_EQ(leaves, 1);
}

TEST_F(Worlds, AZeroBoxIsCollectedOnlyWhileTheOriginIsInsideAndAnEnclosingBoxAlways) {
    const RwBBox zero{{0, 0, 0}, {0, 0, 0}};
    // The root is itself the leaf here, so changing its box is enough. It has to happen before
    // Look, which does the collecting.
    world->rootSector->boundingBox = zero;
    Look({0, 0, -5});
    EXPECT_EQ(Visible().size(), 1u);
    Look({0, 0, 5});
    EXPECT_TRUE(Visible().empty());
    // The origin is 5 ahead of this eye but 6 to the side, which puts it outside the view.
    Look({6, 0, -5});
    EXPECT_TRUE(Visible().empty()) << "the origin is beyond a side plane";

    world->rootSector->boundingBox = Cube(50);
    // These eyes all lie inside the box of 50, so part of it is in view from each, even from z =
    // 40 with just 10 of it left ahead.
    for (RwV3d eye : {RwV3d{0, 0, 5}, RwV3d{6, 0, -5}, RwV3d{0, 40, 40}}) {
        Look(eye);
        EXPECT_EQ(Visible().size(), 1u) << eye.x << "," << eye.y << "," << eye.z;
    }
    // The box ends at z = 50, 10 behind this eye.
    Look({0, 0, 60});
    EXPECT_TRUE(Visible().empty()) << "the far plane has the whole box behind the camera";
}

struct OrderRow {
    const char* name;
    uint32_t renderOrder;
    float eyeY;
    // The lower leaf is the left one of the split, covering y from -10 to 0.
    bool lowerFirst;
};

class RenderOrder : public Worlds, public testing::WithParamInterface<OrderRow> {};

TEST_P(RenderOrder, PutsTheLeavesOfOneSideFirst) {
    const OrderRow& row = GetParam();
    RpWorldSector* tree = Split(RpSectorTypePlaneY, 10);
    ASSERT_NE(RpWorldSetSectorTree(world, tree), nullptr);
    // The order is applied while the leaves are collected, so it has to be set before Look.
    world->renderOrder = row.renderOrder;
    Look({0, row.eyeY, -20});
    const std::vector<RpWorldSector*> visible = Visible();
    ASSERT_EQ(visible.size(), 2u);
    EXPECT_EQ(visible[0], row.lowerFirst ? LeftOf(tree) : RightOf(tree));
}

// From y = 5 the lower leaf is the far one and comes first when going back to front. From y = -5
// it is the near one, and going front to back turns the first case round.
INSTANTIATE_TEST_SUITE_P(Table, RenderOrder,
                         testing::Values(OrderRow{"BackToFrontAbove", rpWORLDRENDERBACK2FRONT, 5, true},
                                         OrderRow{"BackToFrontBelow", rpWORLDRENDERBACK2FRONT, -5, false},
                                         OrderRow{"FrontToBackAbove", rpWORLDRENDERFRONT2BACK, 5, false}),
                         [](const testing::TestParamInfo<OrderRow>& info) { return info.param.name; });

TEST_F(Worlds, APlaneDifferenceOfMinusZeroCountsAsNegative) {
    // Only the left difference decides: the box's top stays short of the right value.
    RpWorldSector* tree = Split(RpSectorTypePlaneX, 1000, 0.0f, 5.0f);
    ASSERT_NE(RpWorldSetSectorTree(world, tree), nullptr);
    Look({0, 0, -20});
    for (float low : {-0.0f, 0.0f}) {
        // The box is written straight into the camera and collected without a sync, as a sync
        // would work out the box from the frustum again.
        camera->frustumBoundBox = RwBBox{{1, 1, 1}, {low, -1, -1}};
        RpWorldCameraCollectSectors(camera);
        const std::vector<RpWorldSector*> visible = Visible();
        ASSERT_EQ(visible.size(), 1u);
        // -0.0f and 0.0f compare equal, so the sign bit is needed to tell the two cases apart.
        EXPECT_EQ(visible[0], std::signbit(low) ? LeftOf(tree) : RightOf(tree)) << low;
    }
}

TEST_F(Worlds, AnAtomicInTwoVisibleLeavesIsDrawnOnceAFrame) {
    RpWorldSector* tree = Split(RpSectorTypePlaneX, 10);
    ASSERT_NE(RpWorldSetSectorTree(world, tree), nullptr);
    // A sphere of radius 1 at the plane reaches into both leaves, which makes two ties.
    RpAtomic* atomic = AtomicAt({0, 0, 0}, 1);
    RpWorldAddAtomic(world, atomic);
    Look({0, 0, -20});
    EXPECT_EQ(Visible().size(), 2u);
    EXPECT_EQ(CountTies(atomic->llWorldSectorsInAtomic), 2);
    EXPECT_EQ(CountTies(LeftOf(tree)->collAtomicsInWorldSector), 1);
    RenderFrame();
    // Both leaves offer the atomic, but the frame stamp it gets from the first keeps the second
    // from drawing it. The next frame has a new stamp, so it is drawn once more.
    EXPECT_EQ(g_draws, 1);
    RenderFrame();
    EXPECT_EQ(g_draws, 2);
    // Off to the left side only: one tie, still drawn.
    const RwV3d left{-5, 0, 0};
    // At x = -5 the sphere spans -6 to -4, clear of the right leaf. There is no sync here: the
    // frame's own update has to renew the ties.
    RwFrameTranslate(RpAtomicGetFrame(atomic), &left, RwCombineReplace);
    RenderFrame();
    EXPECT_EQ(g_draws, 3);
    EXPECT_EQ(CountTies(atomic->llWorldSectorsInAtomic), 1);
    EXPECT_EQ(CountTies(RightOf(tree)->collAtomicsInWorldSector), 0);
    // Not flagged for rendering: offered, not drawn.
    atomic->object.object.flags &= uint8_t(~rpATOMICRENDER);
    RenderFrame();
    EXPECT_EQ(g_draws, 3);
    // The atomic is destroyed without being removed from the world first, and its ties must still
    // disappear from the leaf.
    DestroyAtomic(atomic);
    EXPECT_EQ(CountTies(LeftOf(tree)->collAtomicsInWorldSector), 0);
}

TEST_F(Worlds, AnAtomicOutsideTheFrustumIsNotDrawn) {
    // The sphere ends at z = -7.5, 2.5 behind the eye at -5, while the world's one leaf around it
    // is still visible.
    RpAtomic* atomic = AtomicAt({0, 0, -8}, 0.5f);
    RpWorldAddAtomic(world, atomic);
    Look({0, 0, -5});
    RenderFrame();
    EXPECT_EQ(g_draws, 0);
    // The stamp records that the atomic was dealt with in this frame, not that it was drawn, so an
    // atomic outside the view gets it too.
    EXPECT_EQ(atomic->renderFrame, g_rwEngineInstance->renderFrame);
    DestroyAtomic(atomic);
}

TEST_F(Worlds, RemovingAnAtomicLeavesNoTiesAndNoResourceEntry) {
    RpAtomic* atomic = AtomicAt({0, 0, 0}, 1);
    RpWorldAddAtomic(world, atomic);
    // Adding an atomic does not need a camera to tie it; a sync of the frames does that.
    RwFrameSyncDirty();
    EXPECT_EQ(CountTies(atomic->llWorldSectorsInAtomic), 1);
    // The entry is given the address of the atomic's own pointer, so that freeing the entry can
    // clear it. The null check after the removal relies on this.
    atomic->repEntry = RwResourcesAllocateEntry(atomic, &atomic->repEntry, 16, nullptr);
    ASSERT_NE(atomic->repEntry, nullptr);
    EXPECT_EQ(RpWorldRemoveAtomic(world, atomic), world);
    EXPECT_TRUE(RwLinkListEmpty(&atomic->llWorldSectorsInAtomic));
    EXPECT_TRUE(RwLinkListEmpty(&world->rootSector->collAtomicsInWorldSector));
    EXPECT_EQ(atomic->repEntry, nullptr);
    EXPECT_EQ(RpAtomicGetWorld(atomic), nullptr);
    DestroyAtomic(atomic);
}

TEST_F(Worlds, GlobalLightsGetNoTiesAndAPointLightIsTiedAtItsSync) {
    RpWorldSector* tree = Split(RpSectorTypePlaneX, 10);
    ASSERT_NE(RpWorldSetSectorTree(world, tree), nullptr);
    RpLight* sun = LightCreate(rpLIGHTDIRECTIONAL);
    RpLight* lamp = LightCreate(rpLIGHTPOINT);
    lamp->radius = 2;
    RwFrame* sunFrame = RwFrameCreate();
    RwFrame* lampFrame = RwFrameCreate();
    RwObjectSetFrame(&sun->object, sunFrame);
    RwObjectSetFrame(&lamp->object, lampFrame);
    // Cleans the new frames before the lights join. The ties after the next sync can then come
    // about only if joining the world marks the light's frame again.
    RwFrameSyncDirty();
    WorldAddLight(world, sun);
    WorldAddLight(world, lamp);
    EXPECT_EQ(world->directionalLightList.link.next, &sun->inWorld);
    EXPECT_EQ(world->lightList.link.next, &lamp->inWorld);
    EXPECT_TRUE(RwLinkListEmpty(&lamp->tieList)) << "tied only at its sync";
    RwFrameSyncDirty();
    EXPECT_TRUE(RwLinkListEmpty(&sun->tieList));
    // A radius of 2 around the origin crosses the plane at x = 0, so the lamp is tied to both
    // leaves.
    EXPECT_EQ(CountTies(lamp->tieList), 2);
    EXPECT_EQ(CountTies(LeftOf(tree)->lightsInWorldSector), 1);

    // A light that dies in the world leaves its list and its leaves.
    LightDestroy(lamp);
    EXPECT_TRUE(RwLinkListEmpty(&world->lightList));
    EXPECT_TRUE(RwLinkListEmpty(&LeftOf(tree)->lightsInWorldSector));
    WorldRemoveLight(world, sun);
    EXPECT_TRUE(RwLinkListEmpty(&world->directionalLightList));
    LightDestroy(sun);
    // The frames outlive both lights, since destroying a light does not take its frame along.
    RwFrameDestroy(sunFrame);
    RwFrameDestroy(lampFrame);
}

TEST_F(Worlds, ClumpsJoinAndLeaveWithTheirMembers) {
    RpClump* clump = RpClumpCreate();
    RwFrame* root = RwFrameCreate();
    RpClumpSetFrame(clump, root);
    RpAtomic* atomic = AtomicCreate();
    RpAtomicSetFrame(atomic, root);
    RpClumpAddAtomic(clump, atomic);
    RpLight* light = LightCreate(rpLIGHTAMBIENT);
    RpClumpAddLight(clump, light);

    // Taking out a clump that was not added must fail with null and leave an error behind, with
    // the world unchanged.
    EXPECT_EQ(RpWorldRemoveClump(world, clump), nullptr);
    const WorldTest::PendingError error = TakeError();
    EXPECT_EQ(error.pluginID, RpWorldErrorModule);
    EXPECT_EQ(error.code, RpWorldErrClumpNotInWorld);

    // Adding the clump alone has to bring in its atomic and light, so the lookups below ask each
    // member for its world.
    EXPECT_EQ(RpWorldAddClump(world, clump), world);
    EXPECT_EQ(world->numClumpsInWorld, 1u);
    EXPECT_EQ(RpClumpGetWorld(clump), world);
    EXPECT_EQ(RpAtomicGetWorld(atomic), world);
    EXPECT_EQ(RpLightGetWorld(light), world);
    RwFrameSyncDirty();
    EXPECT_EQ(CountTies(atomic->llWorldSectorsInAtomic), 1);
    int clumps = 0;
    RpWorldForAllClumps(world, [](RpClump* c, void* n) { return ++*static_cast<int*>(n), c; }, &clumps);
    EXPECT_EQ(clumps, 1);

    // Removal detaches the members but destroys nothing, so the same clump can be added again
    // further down.
    EXPECT_EQ(RpWorldRemoveClump(world, clump), world);
    EXPECT_EQ(world->numClumpsInWorld, 0u);
    EXPECT_EQ(RpAtomicGetWorld(atomic), nullptr);
    EXPECT_EQ(RpLightGetWorld(light), nullptr);
    EXPECT_TRUE(RwLinkListEmpty(&atomic->llWorldSectorsInAtomic));
    EXPECT_TRUE(RwLinkListEmpty(&world->directionalLightList));

    // A clump destroyed in a world leaves it first.
    RpWorldAddClump(world, clump);
    RpClumpDestroy(clump);
    EXPECT_TRUE(RwLinkListEmpty(&world->clumpList));
    EXPECT_EQ(world->numClumpsInWorld, 0u);
}

TEST_F(Worlds, AClonedClumpJoinsTheWorldOfItsSource) {
    RpClump* clump = RpClumpCreate();
    RpClumpSetFrame(clump, RwFrameCreate());
    RpAtomic* atomic = AtomicCreate();
    RpAtomicSetFrame(atomic, RpClumpGetFrame(clump));
    RpClumpAddAtomic(clump, atomic);
    RpWorldAddClump(world, clump);
    RpClump* copy = RpClumpClone(clump);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(RpClumpGetWorld(copy), world);
    EXPECT_EQ(world->numClumpsInWorld, 2u);
    int inWorld = 0;
    // Adds 1 for each atomic of the copy that is in a world. This shows that the cloned atomic
    // joined too, not just the clump that holds it.
    RpClumpForAllAtomics(
        copy,
        [](RpAtomic* a, void* n) {
            *static_cast<int*>(n) += RpAtomicGetWorld(a) != nullptr;
            return a;
        },
        &inWorld);
    EXPECT_EQ(inWorld, 1);
    RpClumpDestroy(copy);
    RpClumpDestroy(clump);
}

TEST_F(Worlds, DestroyingAWorldLetsItsMembersGo) {
    RpClump* clump = RpClumpCreate();
    RpAtomic* loose = AtomicCreate();
    RpWorldAddClump(world, clump);
    RpWorldAddAtomic(world, loose);
    RwFrameSyncDirty();
    const RwBBox box = Cube(1);
    // Made before the old world goes, so that TearDown has a valid one to destroy.
    RpWorld* replacement = RpWorldCreate(&box);
    WorldDestroy(world);
    world = replacement;
    // The members outlive their world: their links back to it must be cleared, since destroying
    // them afterwards would otherwise reach into freed memory.
    EXPECT_EQ(RpClumpGetWorld(clump), nullptr);
    EXPECT_EQ(RpAtomicGetWorld(loose), nullptr);
    RpClumpDestroy(clump);
    RpAtomicDestroy(loose);
}

TEST_F(Worlds, TyingStopsWithAnErrorWhenNoTieCanBeHad) {
    RpWorldSector* tree = Split(RpSectorTypePlaneX, 10);
    ASSERT_NE(RpWorldSetSectorTree(world, tree), nullptr);
    // 128 atomics on both leaves fill the first block of 256 ties.
    std::vector<RpAtomic*> atomics;
    for (int i = 0; i < 128; ++i) {
        atomics.push_back(AtomicAt({0, 0, 0}, 1));
        RpWorldAddAtomic(world, atomics.back());
    }
    RwFrameSyncDirty();
    // Clears whatever error is pending, so that the one taken below comes from the failed tie.
    TakeError();
    RpAtomic* last = AtomicAt({0, 0, 0}, 1);
    RpWorldAddAtomic(world, last);
    // Makes the very next allocation fail. It is set after the atomic has been made and added,
    // since allocations there would use up the failure before any tying.
    WorldTest::Faults().failAt = WorldTest::Faults().attempts + 1;
    RwFrameSyncDirty();
    const WorldTest::PendingError error = TakeError();
    // Exactly one allocation was tried: tying gave up at the first failure and did not go on to
    // the second leaf.
    EXPECT_EQ(WorldTest::Faults().attempts, WorldTest::Faults().failAt);
    EXPECT_EQ(error.code, RwErrNoMemory);
    EXPECT_EQ(CountTies(last->llWorldSectorsInAtomic), 0);
    // With memory again, the next sync ties it.
    RwFrameMarkDirty(RpAtomicGetFrame(last));
    RwFrameSyncDirty();
    EXPECT_EQ(CountTies(last->llWorldSectorsInAtomic), 2);
    atomics.push_back(last);
    for (RpAtomic* atomic : atomics)
        DestroyAtomic(atomic);
}

TEST_F(Worlds, TheVisibleListGrowsByFiftyAndKeepsWhatItHasWhenGrowingFails) {
    // 60 leaves side by side along x, all in view of a camera far back.
    std::vector<RpWorldSector*> leaves;
    for (int i = 0; i < 60; ++i) {
        // Leaf i spans x from i - 30 to i - 29, so the row runs from -30 to 30, and a camera 60
        // away sees it whole.
        const RwBBox box{{float(i + 1) - 30, 1, 1}, {float(i) - 30, -1, -1}};
        leaves.push_back(RpWorldSectorCreateLeaf(&box, 0, 0, 0));
    }
    RpWorldSector* tree = leaves[0];
    // Builds a chain: what exists so far becomes the left side and the next leaf the right, split
    // where that leaf begins. For i = 1 the plane is at x = -29, between leaves 0 and 1.
    for (int i = 1; i < 60; ++i)
        tree = RpPlaneSectorCreate(RpSectorTypePlaneX, float(i) - 30, tree, leaves[size_t(i)], float(i) - 30,
                                   float(i) - 30);
    ASSERT_NE(RpWorldSetSectorTree(world, tree), nullptr);
    Look({0, 0, -60});
    EXPECT_EQ(Visible().size(), 60u);
    // The list grows in steps of 50, so 60 leaves take two steps and leave room for 100.
    EXPECT_EQ(RpCameraWorld(camera)->space, 100);

    // Collected again into a list that has to be made anew.
    RpCameraWorldExt* ext = RpCameraWorld(camera);
    RwFree(ext->frustumSectors);
    ext->frustumSectors = nullptr;
    // The space has to go to 0 along with the pointer, or the collector would write into a list
    // that is no longer there. The first growth then succeeds and the second one fails.
    ext->space = 0;
    TakeError();
    WorldTest::Faults().failAt = WorldTest::Faults().attempts + 2;  // the growth past 50
    RpWorldCameraCollectSectors(camera);
    // The first 50 leaves stay usable and the other 10 are left out, with the error as the sign of
    // it.
    EXPECT_EQ(ext->count, 50);
    EXPECT_EQ(TakeError().code, RwErrNoMemory);
}

// Uses an engine of its own instead of the fixture, because the test stops the engine itself and a
// fixture's TearDown would then destroy its world too late.
TEST(WorldPlugin, RegistersItsModulesInOrderAndInstallsItsServices) {
    WorldTest::TestEngine engine;
    ASSERT_TRUE(engine.Start(RpWorldPluginAttach));
    const uint32_t order[] = {RpPluginIdMaterialModule, 0x502, 0x503, RpPluginIdAtomicModule,
                              RpPluginIdLightModule,    0x50A, 0x507, 0x50B,
                              RpPluginIdWorldObjects};
    // Offsets into the engine grow as modules register, so going through the ids in the expected
    // order must not step back. Starting at 0 also catches a negative offset for a module that is
    // not registered.
    int32_t previous = 0;
    for (uint32_t id : order) {
        const int32_t offset = RwEngineGetPluginOffset(id);
        EXPECT_GE(offset, previous) << std::hex << id;
        previous = offset;
    }
    for (uint32_t id : {RpPluginIdMaterialModule, RpPluginIdAtomicModule, RpPluginIdLightModule})
        EXPECT_EQ(RpObjectModuleStartCount(id), 1) << std::hex << id;
    for (uint32_t id : {RpPluginIdWorldSectorModule, RpPluginIdWorldModule, RpPluginIdWorldLastModule})
        EXPECT_EQ(RpWorldModuleStartCount(id), 1) << std::hex << id;
    EXPECT_EQ(RpWorldObjectsStartCount(), 1);
    EXPECT_EQ(g_rwEngineInstance->renderFrame, 1);
    // The core layer reaches the world code through these tables, so they have to hold the world's
    // own functions and registry once the engine has started.
    EXPECT_EQ(RpLights().lightRegisterPlugin, &LightRegisterPlugin);
    EXPECT_EQ(RpWorldObjects().worldSectorRegistry, RpWorldSectorGetRegistry());

    // Stopping with a world and its members alive frees everything in order.
    const RwBBox box = Cube(5);
    RpWorld* world = RpWorldCreate(&box);
    RpClump* clump = RpClumpCreate();
    RpClumpSetFrame(clump, RwFrameCreate());
    RpAtomic* atomic = AtomicCreate();
    RpAtomicSetFrame(atomic, RpClumpGetFrame(clump));
    RpClumpAddAtomic(clump, atomic);
    RpLight* lamp = LightCreate(rpLIGHTPOINT);
    RwObjectSetFrame(&lamp->object, RpClumpGetFrame(clump));
    RpClumpAddLight(clump, lamp);
    RpWorldAddClump(world, clump);
    // The sync ties the atomic and the lamp to the leaf, so the stop has to cope with live ties as
    // well as live objects.
    RwFrameSyncDirty();
    ASSERT_TRUE(RwEngineStop());
    // Start counts back at 0 show that each of these modules was closed as often as it was opened.
    for (uint32_t id : {RpPluginIdWorldSectorModule, RpPluginIdWorldModule, RpPluginIdWorldLastModule})
        EXPECT_EQ(RpWorldModuleStartCount(id), 0) << std::hex << id;
    EXPECT_EQ(RpWorldObjectsStartCount(), 0);
}

}  // namespace
