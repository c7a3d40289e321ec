/*
 * Checks the life cycle of atomics, lights, materials and clumps: defaults, reference counts,
 * bounding spheres, list walks, rendering, cloning and engine stop. A small plugin registered on
 * each kind counts constructions and destructions in g_alive, which is how the tests see that an
 * object really went away. The same plugin stores a number in atomics and clumps that shows
 * whether a clone copied the extension data. The fixture clears the counts and starts an engine
 * with these plugins attached before each test.
 */
#include "TestEngine.h"

#include "render/core/RpGeometry.h"
#include "render/core/RpMaterialList.h"
#include "render/core/RwCamera.h"
#include "render/core/RwError.h"
#include "render/core/RwFrame.h"
#include "render/core/RwTexture.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpAtomicPlugins.h"
#include "render/world/objects/RpClump.h"
#include "render/world/objects/RpLight.h"
#include "render/world/objects/RpMaterial.h"
#include "render/world/objects/RpObjectModules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace {

using WorldTest::TakeError;

constexpr uint32_t TestPluginId = 0x7F0;

// Constructions minus destructions of each kind, counted by an extension
// that also holds a value its copy callback copies.
std::map<char, int> g_alive;
// Byte offset of the test's four bytes inside an atomic, set at each attach; a negative value
// means registration failed.
int32_t g_atomicOffset = -1;
int32_t g_clumpOffset = -1;

// The kind is a template argument because the callback receives nothing that tells one kind of
// object from another; each instance is a separate function with its own counter.
template <char Kind>
void* Construct(void* object, int32_t offset, int32_t) {
    ++g_alive[Kind];
    *reinterpret_cast<int32_t*>(static_cast<char*>(object) + offset) = 0;
    return object;
}

template <char Kind>
void* Destruct(void* object, int32_t, int32_t) {
    --g_alive[Kind];
    return object;
}

// Registered for atomics and clumps; lights and materials get no copy callback.
void* Copy(void* destination, const void* source, int32_t offset, int32_t) {
    *reinterpret_cast<int32_t*>(static_cast<char*>(destination) + offset) =
        *reinterpret_cast<const int32_t*>(static_cast<const char*>(source) + offset);
    return destination;
}

// Returns a reference into the object itself, valid while the object lives, so tests can both read
// and set the value.
int32_t& Extension(void* object, int32_t offset) {
    return *reinterpret_cast<int32_t*>(static_cast<char*>(object) + offset);
}

// Runs between init and open through the engine's Start. The two offsets are kept because tests
// need them later; for lights and materials the sign alone is checked.
RwBool AttachWithCounters() {
    g_atomicOffset = RpAtomicRegisterPlugin(4, TestPluginId, Construct<'a'>, Destruct<'a'>, Copy);
    g_clumpOffset = ClumpRegisterPlugin(4, TestPluginId, Construct<'c'>, Destruct<'c'>, Copy);
    return RpObjectModulesAttach() && g_atomicOffset >= 0 && g_clumpOffset >= 0 &&
           LightRegisterPlugin(4, TestPluginId, Construct<'l'>, Destruct<'l'>, nullptr) >= 0 &&
           MaterialRegisterPlugin(4, TestPluginId, Construct<'m'>, Destruct<'m'>, nullptr) >= 0;
}

class WorldObjects : public testing::Test {
protected:
    void SetUp() override {
        // Clearing drops the keys as well, so the whole-map comparisons below list just the kinds
        // the test has touched.
        g_alive.clear();
        ASSERT_TRUE(engine.Start(AttachWithCounters));
    }

    // A geometry whose morph targets have the given spheres.
    static RpGeometry* Geometry(const std::vector<RwSphere>& spheres) {
        // A new geometry already has one morph target, so only the spheres beyond the first need
        // targets added.
        RpGeometry* geometry = RpGeometryCreate(0, 0, 0);
        if (spheres.size() > 1)
            RpGeometryAddMorphTargets(geometry, int32_t(spheres.size()) - 1);
        for (size_t i = 0; i < spheres.size(); ++i)
            geometry->morphTarget[i].boundingSphere = spheres[i];
        return geometry;
    }

    WorldTest::TestEngine engine;
};

TEST_F(WorldObjects, NewObjectsHaveTheirDefaults) {
    RpAtomic* atomic = AtomicCreate();
    ASSERT_NE(atomic, nullptr);
    EXPECT_EQ(atomic->object.object.type, 1);
    EXPECT_EQ(atomic->object.object.flags, 0x05);
    EXPECT_EQ(atomic->object.object.privateFlags, 0x01);
    EXPECT_EQ(atomic->interpolator.morph.flags, 0x03);
    EXPECT_EQ(atomic->interpolator.morph.time, 1.0f);
    EXPECT_EQ(atomic->interpolator.morph.recipTime, 1.0f);
    EXPECT_EQ(atomic->renderCallBack, RpAtomicDefaultRender);
    // The test's plugin is the first on atomics, so its data begins right behind the plain record.
    EXPECT_EQ(RpAtomicGetPluginOffset(TestPluginId), int32_t(sizeof(RpAtomic)));

    RpLight* light = LightCreate(rpLIGHTPOINT);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->object.object.type, 3);
    EXPECT_EQ(light->object.object.subType, rpLIGHTPOINT);
    EXPECT_EQ(light->object.object.flags, 0x03);
    EXPECT_EQ(light->color.alpha, 1.0f);
    // A new light is one behind the engine's light frame, so it does not look already visited. The
    // cast makes the comparison wrap as the 16-bit field does: 0 - 1 becomes 65535.
    EXPECT_EQ(light->lightFrame, uint16_t(g_rwEngineInstance->lightFrame - 1));

    RpMaterial* material = MaterialCreate();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->color.red, 255);
    EXPECT_EQ(material->color.alpha, 255);
    EXPECT_EQ(material->surfaceProps.diffuse, 1.0f);
    EXPECT_EQ(material->refCount, 1);

    RpClump* clump = RpClumpCreate();
    ASSERT_NE(clump, nullptr);
    EXPECT_EQ(clump->object.type, 2);
    EXPECT_EQ(clump->callback(clump, nullptr), clump);

    // The extra parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ((g_alive == std::map<char, int>{{'a', 1}, {'l', 1}, {'m', 1}, {'c', 1}}), true);
    RpAtomicDestroy(atomic);
    LightDestroy(light);
    RpMaterialDestroy(material);
    RpClumpDestroy(clump);
    // Kinds whose objects are gone stay in the map with the value 0, so they must be listed here.
    EXPECT_EQ((g_alive == std::map<char, int>{{'a', 0}, {'l', 0}, {'m', 0}, {'c', 0}}), true);
}

TEST_F(WorldObjects, AMaterialLivesUntilItsLastReferenceAndHoldsItsTexture) {
    RpMaterial* material = MaterialCreate();
    RwTexture* texture = RwTextureCreate(nullptr);
    ASSERT_NE(texture, nullptr);
    MaterialSetTexture(material, texture);
    // One reference is the test's own and one is the material's.
    EXPECT_EQ(texture->refCount, 2);
    // Stands for two further owners. The first two destroys just lower the count from 3 to 1 and
    // still answer true; the third frees the material and gives back its texture reference.
    material->refCount = 3;
    EXPECT_TRUE(RpMaterialDestroy(material));
    EXPECT_TRUE(RpMaterialDestroy(material));
    EXPECT_EQ(g_alive['m'], 1);
    EXPECT_EQ(material->refCount, 1);
    EXPECT_TRUE(RpMaterialDestroy(material));
    EXPECT_EQ(g_alive['m'], 0);
    EXPECT_EQ(texture->refCount, 1);
    RwTextureDestroy(texture);
}

TEST_F(WorldObjects, SettingTheSameGeometryChangesNoCountAndANewOneMovesTheReference) {
    RpGeometry* first = Geometry({{{1, 2, 3}, 4}});
    RpGeometry* second = Geometry({{{0, 0, 0}, 9}});
    RpAtomic* atomic = AtomicCreate();
    AtomicSetGeometry(atomic, first, 0);
    EXPECT_EQ(first->refCount, 2);
    EXPECT_EQ(atomic->boundingSphere.radius, 4.0f);
    // Setting the geometry it already has must leave the count at 2. Releasing before taking a
    // reference would be dangerous if the atomic held the last one.
    AtomicSetGeometry(atomic, first, 0);
    EXPECT_EQ(first->refCount, 2);
    // The flag keeps the atomic's present sphere, so the radius stays 4 although the new geometry
    // has 9.
    AtomicSetGeometry(atomic, second, rpATOMICSAMEBOUNDINGSPHERE);
    EXPECT_EQ(first->refCount, 1);
    EXPECT_EQ(second->refCount, 2);
    EXPECT_EQ(atomic->boundingSphere.radius, 4.0f);
    RpAtomicDestroy(atomic);
    EXPECT_EQ(second->refCount, 1);
    RpGeometryDestroy(first);
    RpGeometryDestroy(second);
}

// 40000 atomics and the creator make 40001 references. A signed 16-bit count ends at 32767 and
// would show 40001 - 65536 = -25535, and the geometry could then be freed while still in use.
TEST_F(WorldObjects, AGeometryShownByMoreAtomicsThanA16BitCountHoldsLivesUntilTheLast) {
    RpGeometry* geometry = Geometry({{{1, 2, 3}, 4}});
    std::vector<RpAtomic*> atomics(40000);
    for (RpAtomic*& atomic : atomics) {
        atomic = AtomicCreate();
        AtomicSetGeometry(atomic, geometry, 0);
    }
    EXPECT_EQ(geometry->refCount, 40001);
    // The creator lets go first, so the atomics alone keep the geometry alive until the last of
    // them is destroyed.
    RpGeometryDestroy(geometry);
    for (RpAtomic* atomic : atomics)
        RpAtomicDestroy(atomic);
}

TEST_F(WorldObjects, AMaterialListedMoreOftenThanA16BitCountHoldsLivesUntilTheLastEntry) {
    RpMaterial* material = MaterialCreate();
    RpMaterialList list{nullptr, 0, 0};
    // Room for all entries is reserved up front, and each add then answers the index it filled.
    ASSERT_NE(RpMaterialListReserve(&list, 40000), nullptr);
    for (int i = 0; i < 40000; ++i)
        ASSERT_EQ(RpMaterialListAdd(&list, material), i);
    EXPECT_EQ(material->refCount, 40001);
    // From here the list's 40000 entries hold the material, and destroying the list releases them
    // one by one.
    RpMaterialDestroy(material);
    RpMaterialListDestroy(&list);
}

// The local sphere for a morph state over targets of radius 2 at x = 0 and
// radius 6 at x = 8.
struct MorphCase {
    const char* name;
    int16_t start;
    int16_t end;
    float position;
    float recipTime;
    float radius;
    float x;
};

class LocalSphere : public WorldObjects, public testing::WithParamInterface<MorphCase> {};

// The blend factor is position times reciprocal time, applied to radius and centre alike. Position
// 1 with 0.25 gives radius 2 + 0.25 * (6 - 2) = 3 and x = 0.25 * 8 = 2. If either index lies
// beyond the two targets, the sphere of target 0 is used, hence radius 2 at x = 0.
TEST_P(LocalSphere, FollowsTheInterpolator) {
    const MorphCase& c = GetParam();
    RpGeometry* geometry = Geometry({{{0, 0, 0}, 2}, {{8, 0, 0}, 6}});
    RpAtomic* atomic = AtomicCreate();
    AtomicSetGeometry(atomic, geometry, 0);
    atomic->interpolator.morph.startMorphTarget = c.start;
    atomic->interpolator.morph.endMorphTarget = c.end;
    atomic->interpolator.position = c.position;
    atomic->interpolator.morph.recipTime = c.recipTime;
    // Cleared so that the world-bound flag found afterwards must have been set by the update: a
    // new local sphere makes the stored world sphere stale.
    atomic->object.object.privateFlags = 0;
    AtomicUpdateBoundingSphere(atomic);
    EXPECT_FLOAT_EQ(atomic->boundingSphere.radius, c.radius);
    EXPECT_FLOAT_EQ(atomic->boundingSphere.center.x, c.x);
    EXPECT_EQ(atomic->interpolator.morph.flags & RpInterpolatorDirtySphere, 0);
    EXPECT_EQ(atomic->object.object.privateFlags & RpAtomicPrivateWorldBoundDirty, 1);
    RpAtomicDestroy(atomic);
    RpGeometryDestroy(geometry);
}

INSTANTIATE_TEST_SUITE_P(Table, LocalSphere,
                         testing::Values(MorphCase{"HalfWay", 0, 1, 0.5f, 1.0f, 4.0f, 4.0f},
                                         MorphCase{"QuarterByReciprocalTime", 0, 1, 1.0f, 0.25f, 3.0f, 2.0f},
                                         MorphCase{"Backwards", 1, 0, 0.5f, 1.0f, 4.0f, 4.0f},
                                         MorphCase{"OneTarget", 1, 1, 0.5f, 1.0f, 6.0f, 8.0f},
                                         MorphCase{"StartBeyondTheTargets", 5, 1, 0.5f, 1.0f, 2.0f, 0.0f},
                                         MorphCase{"EndBeyondTheTargets", 1, 7, 0.5f, 1.0f, 2.0f, 0.0f}),
                         [](const testing::TestParamInfo<MorphCase>& info) { return info.param.name; });

// The scale (1, 2, 1) has a longest axis of 2, so radius 3 becomes 6, while the centre's x of 1 is
// scaled by 1 and the move puts z at 10.
TEST_F(WorldObjects, TheWorldSphereScalesByTheLongestAxisAndIsRecomputedOnlyWhenFlagged) {
    RpGeometry* geometry = Geometry({{{1, 0, 0}, 3}});
    RpAtomic* atomic = AtomicCreate();
    AtomicSetGeometry(atomic, geometry, 0);
    RwFrame* frame = RwFrameCreate();
    RpAtomicSetFrame(atomic, frame);
    const RwV3d scale = {1, 2, 1};
    RwFrameScale(frame, &scale, RwCombineReplace);
    const RwV3d move = {0, 0, 10};
    RwFrameTranslate(frame, &move, RwCombinePostConcat);

    const RwSphere* sphere = RpAtomicGetWorldBoundingSphere(atomic);
    EXPECT_NEAR(sphere->radius, 6.0f, 6.0f * 0.01f);
    EXPECT_FLOAT_EQ(sphere->center.x, 1.0f);
    EXPECT_FLOAT_EQ(sphere->center.z, 10.0f);
    EXPECT_EQ(atomic->object.object.privateFlags & RpAtomicPrivateWorldBoundDirty, 0);

    // Once the hierarchy is synchronised and the sphere brought up to date,
    // nothing is flagged: the stored sphere stands.
    RwFrameSyncDirty();
    EXPECT_NEAR(RpAtomicGetWorldBoundingSphere(atomic)->radius, 6.0f, 0.06f);
    // Changes the local sphere without raising a flag. The answer must still be 6, which shows
    // that the stored world sphere was returned and not computed again.
    atomic->boundingSphere.radius = 100.0f;
    EXPECT_NEAR(RpAtomicGetWorldBoundingSphere(atomic)->radius, 6.0f, 0.06f);
    // A rotation keeps the radius.
    const RwV3d axis = {0, 0, 1};
    RwFrameRotate(frame, &axis, 90.0f, RwCombineReplace);
    // Replacing the matrix removes the earlier scale and move, and the changed frame forces a new
    // computation, so the local radius of 100 finally shows. The turn by 90 degrees about z takes
    // the centre from (1, 0, 0) to (0, 1, 0).
    EXPECT_FLOAT_EQ(RpAtomicGetWorldBoundingSphere(atomic)->radius, 100.0f);
    EXPECT_NEAR(RpAtomicGetWorldBoundingSphere(atomic)->center.y, 1.0f, 1e-5f);

    RpAtomicDestroy(atomic);
    RwFrameDestroy(frame);
    RpGeometryDestroy(geometry);
}

struct GreyCase {
    RwRGBAReal color;
    bool grey;
};

class LightColour : public WorldObjects, public testing::WithParamInterface<GreyCase> {};

TEST_P(LightColour, EqualRedGreenAndBlueMarkTheLightGrey) {
    RpLight* light = LightCreate(rpLIGHTDIRECTIONAL);
    // Starts from the opposite of the expected state, so both setting and clearing the flag are
    // really exercised.
    light->object.object.privateFlags = GetParam().grey ? 0 : RpLightPrivateGrey;
    RpLightSetColor(light, &GetParam().color);
    EXPECT_EQ((light->object.object.privateFlags & RpLightPrivateGrey) != 0, GetParam().grey);
    EXPECT_EQ(light->color.blue, GetParam().color.blue);
    LightDestroy(light);
}

// Alpha takes no part: the last row is grey with alpha 0.3, just as the first is with alpha 1.
INSTANTIATE_TEST_SUITE_P(Table, LightColour,
                         testing::Values(GreyCase{{0.5f, 0.5f, 0.5f, 1.0f}, true},
                                         GreyCase{{0.5f, 0.5f, 0.6f, 1.0f}, false},
                                         GreyCase{{0.4f, 0.5f, 0.5f, 0.0f}, false},
                                         GreyCase{{0.0f, 0.0f, 0.0f, 0.3f}, true}));

struct ConeCase {
    float stored;
    float angle;
};

class ConeAngle : public WorldObjects, public testing::WithParamInterface<ConeCase> {};

// The light stores the negated cosine: -0.5 gives the arc cosine of 0.5, which is pi / 3. Values
// outside -1 to 1 are clamped first, since the arc cosine is undefined there: -2 ends at angle 0
// and 3 at pi.
TEST_P(ConeAngle, IsTheArcCosineOfTheNegatedValueClamped) {
    RpLight* light = LightCreate(rpLIGHTSPOT);
    light->minusCosAngle = GetParam().stored;
    EXPECT_NEAR(RpLightGetConeAngle(light), GetParam().angle, 1e-6f);
    LightDestroy(light);
}

INSTANTIATE_TEST_SUITE_P(Table, ConeAngle,
                         testing::Values(ConeCase{-1.0f, 0.0f}, ConeCase{-2.0f, 0.0f}, ConeCase{0.0f, float(M_PI / 2)},
                                         ConeCase{-0.5f, float(M_PI / 3)}, ConeCase{1.0f, float(M_PI)},
                                         ConeCase{3.0f, float(M_PI)}));

// Unlinks the atomic while its clump pointer can still be read, then destroys it. The address it
// returns just tells the walk to go on; the walk must have fetched the next link before the call,
// because this one is gone.
RpAtomic* DestroyAndCount(RpAtomic* atomic, void* data) {
    ++*static_cast<int*>(data);
    RpClumpRemoveAtomic(atomic->clump, atomic);
    RpAtomicDestroy(atomic);
    return atomic;
}

TEST_F(WorldObjects, AForAllThatDestroysEachAtomicVisitsEachOnce) {
    RpClump* clump = RpClumpCreate();
    for (int i = 0; i < 5; ++i)
        RpClumpAddAtomic(clump, AtomicCreate());
    int visits = 0;
    EXPECT_EQ(RpClumpForAllAtomics(clump, DestroyAndCount, &visits), clump);
    EXPECT_EQ(visits, 5);
    EXPECT_TRUE(RwLinkListEmpty(&clump->atomicList));
    EXPECT_EQ(g_alive['a'], 0);
    RpClumpDestroy(clump);
}

TEST_F(WorldObjects, AForAllStopsWhenTheCallbackAnswersNullAndVisitsInListOrder) {
    RpClump* clump = RpClumpCreate();
    std::vector<RpAtomic*> added;
    for (int i = 0; i < 4; ++i) {
        added.push_back(AtomicCreate());
        RpClumpAddAtomic(clump, added.back());
    }
    std::vector<RpAtomic*> seen;
    RpClumpForAllAtomics(
        clump,
        [](RpAtomic* atomic, void* data) -> RpAtomic* {
            auto* list = static_cast<std::vector<RpAtomic*>*>(data);
            list->push_back(atomic);
            // Null at the third atomic ends the walk, so added[0], the last in list order, is not
            // seen.
            return list->size() == 3 ? nullptr : atomic;
        },
        &seen);
    // New members go to the head.
    EXPECT_EQ(seen, (std::vector<RpAtomic*>{added[3], added[2], added[1]}));
    RpClumpDestroy(clump);
}

TEST_F(WorldObjects, DestroyingAClumpDestroysItsMembersAndAMemberDestroyedAloneLeavesIt) {
    RpClump* clump = RpClumpCreate();
    RwFrame* root = RwFrameCreate();
    RpClumpSetFrame(clump, root);
    RpAtomic* kept = AtomicCreate();
    RpAtomicSetFrame(kept, root);
    RpClumpAddAtomic(clump, kept);
    RpAtomic* alone = AtomicCreate();
    RpClumpAddAtomic(clump, alone);
    RpLight* light = LightCreate(rpLIGHTPOINT);
    RpClumpAddLight(clump, light);
    RpLight* lone = LightCreate(rpLIGHTAMBIENT);
    RpClumpAddLight(clump, lone);
    RwCamera* camera = RwCameraCreate();
    ASSERT_NE(camera, nullptr);
    RpClumpAddCamera(clump, camera);

    // Destroyed without being removed first: the destroy has to unlink a member from its clump, or
    // the walks below would meet freed memory.
    RpAtomicDestroy(alone);
    LightDestroy(lone);
    int lights = 0;
    // The comma expression counts the member and then returns it, since a null answer would end
    // the walk early.
    RpClumpForAllLights(
        clump, [](RpLight* member, void* data) { return ++*static_cast<int*>(data), member; }, &lights);
    EXPECT_EQ(lights, 1);
    int cameras = 0;
    RpClumpForAllCameras(
        clump, [](RwCamera* member, void* data) { return ++*static_cast<int*>(data), member; }, &cameras);
    EXPECT_EQ(cameras, 1);

    // Takes the remaining atomic, light and camera with it, and the frame hierarchy too, so the
    // test frees nothing after this.
    EXPECT_TRUE(RpClumpDestroy(clump));
    EXPECT_EQ((g_alive == std::map<char, int>{{'a', 0}, {'l', 0}, {'c', 0}}), true);
}

// Counts its calls in the test extension; fails for subtype 9.
RpAtomic* RecordRender(RpAtomic* atomic) {
    // The constructor callback set this number to 0, so it holds the calls made for this atomic
    // alone.
    Extension(atomic, g_atomicOffset) += 1;
    return atomic->object.object.subType == 9 ? nullptr : atomic;
}

TEST_F(WorldObjects, ClumpRenderDrawsTheRenderableAtomicsAndReportsAFailureAfterAll) {
    RpClump* clump = RpClumpCreate();
    RpAtomic* atomics[3];
    for (RpAtomic*& atomic : atomics) {
        atomic = AtomicCreate();
        atomic->renderCallBack = RecordRender;
        RpClumpAddAtomic(clump, atomic);
    }
    // Overwrites the flags with the collision bit alone, which drops the render bit, so this
    // atomic is skipped and its counter stays 0.
    atomics[1]->object.object.flags = rpATOMICCOLLISIONTEST;
    EXPECT_EQ(RpClumpRender(clump), clump);
    EXPECT_EQ(Extension(atomics[0], g_atomicOffset), 1);
    EXPECT_EQ(Extension(atomics[1], g_atomicOffset), 0);
    atomics[2]->object.object.subType = 9;  // its callback fails; the one after it still draws
    EXPECT_EQ(RpClumpRender(clump), nullptr);
    // Members are added at the head, so the failing atomics[2] is drawn first and atomics[0] last;
    // a count of 2 proves the walk did not stop at the failure.
    EXPECT_EQ(Extension(atomics[0], g_atomicOffset), 2);
    RpClumpDestroy(clump);
}

// Holds a source clump for the clone tests. Each test calls Build itself, and TearDown destroys
// what is left while the engine is still running, so a test that destroys the clump must set the
// pointer to null.
class ClumpClone : public WorldObjects {
protected:
    // A root with one child; an atomic on each, the child's first.
    void Build() {
        clump = RpClumpCreate();
        root = RwFrameCreate();
        child = RwFrameCreate();
        RwFrameAddChild(root, child);
        RpClumpSetFrame(clump, root);
        geometry = Geometry({{{0, 0, 0}, 1}});
        // The root's atomic is added last and so comes first in the list. The geometry ends with
        // three references, one for the fixture and one for each atomic.
        for (RwFrame* frame : {child, root}) {
            RpAtomic* atomic = AtomicCreate();
            AtomicSetGeometry(atomic, geometry, 0);
            RpAtomicSetFrame(atomic, frame);
            Extension(atomic, g_atomicOffset) = frame == root ? 11 : 22;
            RpClumpAddAtomic(clump, atomic);
        }
        // A function of its own rather than the default one, so finding it in the copy shows that
        // the callback was carried over.
        clump->callback = [](RpClump* c, void*) { return c; };
        Extension(clump, g_clumpOffset) = 77;
    }

    void TearDown() override {
        if (clump)
            RpClumpDestroy(clump);
        if (geometry)
            RpGeometryDestroy(geometry);
    }

    // Gathers the atomics in list order, which lets tests pair a source with its copy by index.
    static std::vector<RpAtomic*> Atomics(RpClump* c) {
        std::vector<RpAtomic*> list;
        RpClumpForAllAtomics(
            c, [](RpAtomic* a, void* data) { return static_cast<std::vector<RpAtomic*>*>(data)->push_back(a), a; },
            &list);
        return list;
    }

    RpClump* clump = nullptr;
    RwFrame* root = nullptr;
    RwFrame* child = nullptr;
    RpGeometry* geometry = nullptr;
};

TEST_F(ClumpClone, CopiesTheHierarchyTheAtomicsOnItTheCallbackAndTheExtensions) {
    Build();
    RpClump* copy = RpClumpClone(clump);
    ASSERT_NE(copy, nullptr);
    RwFrame* rootCopy = RpClumpGetFrame(copy);
    ASSERT_NE(rootCopy, nullptr);
    EXPECT_NE(rootCopy, root);
    ASSERT_NE(rootCopy->child, nullptr);
    EXPECT_NE(rootCopy->child, child);
    EXPECT_EQ(root->root, root);  // the source's roots are restored
    EXPECT_EQ(child->root, root);
    EXPECT_EQ(copy->callback, clump->callback);
    EXPECT_EQ(Extension(copy, g_clumpOffset), 77);

    // Source and copy are compared index by index, so the clone must also keep the order of the
    // list.
    const std::vector<RpAtomic*> sources = Atomics(clump);
    const std::vector<RpAtomic*> copies = Atomics(copy);
    ASSERT_EQ(copies.size(), 2u);
    for (size_t i = 0; i < copies.size(); ++i) {
        EXPECT_EQ(Extension(copies[i], g_atomicOffset), Extension(sources[i], g_atomicOffset));
        EXPECT_EQ(copies[i]->clump, copy);
        EXPECT_EQ(copies[i]->geometry, geometry);
        EXPECT_EQ(copies[i]->object.object.privateFlags & RpAtomicPrivateWorldBoundDirty, 1);
    }
    EXPECT_EQ(RpAtomicGetFrame(copies[0]), rootCopy);
    EXPECT_EQ(RpAtomicGetFrame(copies[1]), rootCopy->child);
    // One reference from the fixture, two from the source atomics and two from the copies; the
    // copies share the geometry instead of duplicating it.
    EXPECT_EQ(geometry->refCount, 5);
    RpClumpDestroy(copy);
    EXPECT_EQ(geometry->refCount, 3);
}

// Where the atomic that cannot be placed in the copy hangs.
enum class Misplaced { NoFrame, OtherHierarchy, ClumpWithoutFrame };

class ClumpCloneFailure : public ClumpClone, public testing::WithParamInterface<Misplaced> {};

// Each case leaves an atomic whose frame has no counterpart in the copied hierarchy. The clone
// must then undo its partial work: object counts, geometry references and the source frames' root
// pointers all have to be as they were.
TEST_P(ClumpCloneFailure, GivesNullAndTheErrorAndLeavesNoCopyBehind) {
    Build();
    RpAtomic* misplaced = AtomicCreate();
    RpClumpAddAtomic(clump, misplaced);
    RwFrame* other = nullptr;
    if (GetParam() == Misplaced::OtherHierarchy) {
        other = RwFrameCreate();
        RpAtomicSetFrame(misplaced, other);
    } else if (GetParam() == Misplaced::ClumpWithoutFrame) {
        RpAtomicSetFrame(misplaced, child);
        // The atomics keep their frames, but with no frame on the clump there is no hierarchy to
        // copy them into.
        RpClumpSetFrame(clump, nullptr);
    }
    const int atomicsBefore = g_alive['a'];
    const int clumpsBefore = g_alive['c'];
    // Drops any earlier error, so the one taken below belongs to the clone.
    TakeError();
    EXPECT_EQ(RpClumpClone(clump), nullptr);
    const WorldTest::PendingError error = TakeError();
    EXPECT_EQ(error.pluginID, 2u);
    EXPECT_EQ(error.code, 5u);
    EXPECT_EQ(g_alive['a'], atomicsBefore);
    EXPECT_EQ(g_alive['c'], clumpsBefore);
    // Still the fixture and the two built atomics; the misplaced one has no geometry, and any
    // copies made along the way have given theirs back.
    EXPECT_EQ(geometry->refCount, 3);
    EXPECT_EQ(root->root, root);
    EXPECT_EQ(child->root, root);
    // Hands the hierarchy back to the clump, so that destroying the clump frees the root and child
    // frames as well.
    if (GetParam() == Misplaced::ClumpWithoutFrame)
        RpClumpSetFrame(clump, root);
    RpClumpDestroy(clump);
    // Keeps TearDown from destroying the clump a second time.
    clump = nullptr;
    if (other)
        RwFrameDestroy(other);
}

INSTANTIATE_TEST_SUITE_P(Table, ClumpCloneFailure,
                         testing::Values(Misplaced::NoFrame, Misplaced::OtherHierarchy, Misplaced::ClumpWithoutFrame));

// The 128 atomics use up the free list's room, so the next one needs a new block, and that request
// is the one made to fail.
TEST_F(WorldObjects, CreatingFailsWithTheMemoryErrorWhenNoBlockCanBeAdded) {
    std::vector<RpAtomic*> atomics;
    for (int i = 0; i < 128; ++i)
        atomics.push_back(AtomicCreate());
    WorldTest::Faults().attempts = 0;
    WorldTest::Faults().failAt = 1;
    TakeError();
    EXPECT_EQ(AtomicCreate(), nullptr);
    EXPECT_EQ(TakeError().code, RwErrNoMemory);
    WorldTest::Faults().failAt = 0;
    // The failed create must not have run the constructor callback, or the count would be 129.
    EXPECT_EQ(g_alive['a'], 128);
    for (RpAtomic* atomic : atomics)
        RpAtomicDestroy(atomic);
}

TEST_F(WorldObjects, StoppingTheEngineDestroysWhatIsStillInUse) {
    EXPECT_EQ(RpObjectModuleStartCount(RpPluginIdMaterialModule), 1);
    EXPECT_EQ(RpObjectModuleStartCount(RpPluginIdAtomicModule), 1);
    EXPECT_EQ(RpObjectModuleStartCount(RpPluginIdLightModule), 1);
    RpClump* clump = RpClumpCreate();
    RpClumpAddAtomic(clump, AtomicCreate());
    // The results are dropped on purpose: no clump or test variable refers to this atomic or the
    // light, so the stop must find them among the module's own records.
    AtomicCreate();
    LightCreate(rpLIGHTPOINT);
    ASSERT_TRUE(RwEngineStop());
    EXPECT_EQ((g_alive == std::map<char, int>{{'a', 0}, {'l', 0}, {'c', 0}}), true);
    EXPECT_EQ(RpObjectModuleStartCount(RpPluginIdAtomicModule), 0);
    EXPECT_EQ(RpAtomicFreeList(), nullptr);
    // With its free list gone, creating answers null instead of using freed memory.
    EXPECT_EQ(AtomicCreate(), nullptr);
}

}  // namespace
