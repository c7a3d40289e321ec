// The tank record on the recording back end: data flags and layouts, locks
// and the update flags they gather, and what a render does with them.
#include "PTankEngine.h"

#include "render/core/RpGeometry.h"
#include "render/core/RwEngineAccessors.h"
#include "render/core/d3d9/RwD3D9RenderState.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpMaterial.h"
#include "render/world/ptank/RpPTank.h"
#include "render/world/ptank/RpPTankD3D9.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace PTankTest;

// The name becomes the last part of the test's name, so it has to be unique among the rows and
// hold just letters, digits or underscores.
struct FlagCase {
    const char* name;
    uint32_t asked;
    uint32_t adjusted;
};

class PTankFlags : public testing::TestWithParam<FlagCase> {};

// The adjusted flags are compared whole, so a bit that is wrongly added shows up as well as one
// that is missing.
TEST_P(PTankFlags, AdjustingGivesTheFlagsATankIsMadeWith) {
    EXPECT_EQ(RpPTankAdjustDataFlags(GetParam().asked), GetParam().adjusted);
}

// Position is bit 0x1 and the array layout 0x10000000. Asking for 0x2 gives 0x2 | 0x1 | 0x10000000
// = 0x10000003. With the matrix bit 0x8, the asked 0x2F loses 0x1, 0x4 and 0x20 and keeps 0xA,
// plus the layout. The layout bit is added just where neither layout was asked for.
INSTANTIATE_TEST_SUITE_P(
    Rows, PTankFlags,
    testing::Values(FlagCase{"ColourOnlyGetsAPositionAndTheArrayLayout", 0x2, 0x10000003},
                    FlagCase{"TheMatrixDropsPositionSizeAndRotation", 0x8 | 0x1 | 0x4 | 0x20 | 0x2, 0x1000000A},
                    FlagCase{"TheStructureLayoutStays", 0x20000004, 0x20000005},
                    FlagCase{"TheArrayLayoutStays", 0x10000001, 0x10000001},
                    FlagCase{"ConstantsAndCentrePassThrough", 0x01140000, 0x11140001}),
    [](const testing::TestParamInfo<FlagCase>& info) { return std::string(info.param.name); });

// The recording device logs its calls instead of drawing, so these tests count draws and read the
// tank's memory rather than pixels.
class PTank : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(engine.Start(D3D9::BackEnd::Recording, 64, 48)); }
    void TearDown() override {
        for (RpAtomic* atomic : atomics)
            RpAtomicDestroy(atomic);
    }
    // A null answer is passed on and not stored, so callers must check it before use.
    RpAtomic* Tank(int32_t count, uint32_t flags, uint32_t platformFlags = 0) {
        RpAtomic* atomic = RpPTankAtomicCreate(count, flags, platformFlags);
        if (atomic)
            atomics.push_back(atomic);
        return atomic;
    }
    // Sums indexed and plain draws, so the tests don't depend on which kind a tank issues. Compare
    // two readings, since the log also holds earlier calls.
    int64_t DrawCalls() {
        return int64_t(engine.Device().Log().CountOf(D3D9::Call::DrawIndexedPrimitive) +
                       engine.Device().Log().CountOf(D3D9::Call::DrawPrimitive));
    }

    PTankEngine engine;
    std::vector<RpAtomic*> atomics;
};

// Checks a tank straight after creation, before a lock or a render has touched its flags.
TEST_F(PTank, ANewTankHasTheDefaultsAndTheEngineBlendStates) {
    RpAtomic* atomic = Tank(10, rpPTANKDFLAGCOLOR);
    ASSERT_NE(atomic, nullptr);
    RpPTankData* data = RpPTankAtomicGetData(atomic);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->maxParticles, 10);
    EXPECT_EQ(data->inUse, 0);
    // All bits are set, so the first render instances everything whatever was locked before.
    EXPECT_EQ(data->updateFlags, 0xFFFFFFFFu);
    EXPECT_EQ(data->pendingFlags, 0u);
    const RpPTankProperties* properties = RpPTankAtomicGetProperties(atomic);
    EXPECT_EQ(properties, &data->tank.properties);
    // One array was asked for, the colour; the second is the position, which adjusting the flags
    // adds.
    EXPECT_EQ(properties->numArrays, 2);
    EXPECT_EQ(properties->dataFlags, 0x10000003u);
    EXPECT_EQ(properties->size[0], 1.0f);
    EXPECT_EQ(properties->size[1], 1.0f);
    EXPECT_EQ(properties->color.alpha, 255);
    EXPECT_EQ(properties->color.red, 0);
    EXPECT_EQ(properties->texCoords[1].v, 1.0f);
    EXPECT_EQ(properties->texCoords[3].u, 1.0f);
    EXPECT_EQ(properties->matrix.flags & 0x20003u, 0x20003u);
    // The blend mode is compared with the engine's current state and not with a constant, because
    // the tank takes it over when it is made.
    uint32_t source = 0;
    RwEngineGetRenderState(rwRENDERSTATESRCBLEND, &source);
    EXPECT_EQ(uint32_t(properties->srcBlend), source);
    // The tank's own material, without a texture, on an empty geometry.
    ASSERT_NE(atomic->geometry, nullptr);
    ASSERT_EQ(atomic->geometry->matList.numMaterials, 1);
    EXPECT_EQ(atomic->geometry->matList.materials[0]->texture, nullptr);
    EXPECT_EQ(atomic->renderCallBack, PTankAtomicRender);
    EXPECT_EQ(RpPTankAtomicGetData(nullptr), nullptr);
}

// The matrix replaces position, size and rotation, so asking for all four leaves one array. Code
// that locks the dropped ones must expect a 0 answer.
TEST_F(PTank, TheMatrixTankHasNoPositionSizeOrRotationArray) {
    RpAtomic* atomic = Tank(4, rpPTANKDFLAGMATRIX | rpPTANKDFLAGPOSITION | rpPTANKDFLAGSIZE | rpPTANKDFLAG2DROTATE);
    ASSERT_NE(atomic, nullptr);
    RpPTankArrayLock lock{};
    for (uint32_t flag : {rpPTANKDFLAGPOSITION, rpPTANKDFLAGSIZE, rpPTANKDFLAG2DROTATE}) {
        EXPECT_EQ(RpPTankAtomicLock(atomic, &lock, flag, rpPTANKLOCKREAD), 0) << flag;
        // A refused lock gives null data and a zero stride, which callers such as an optional
        // array fill can test for.
        EXPECT_EQ(lock.data, nullptr);
        EXPECT_EQ(lock.stride, 0);
    }
    EXPECT_EQ(RpPTankAtomicLock(atomic, &lock, rpPTANKDFLAGMATRIX, rpPTANKLOCKREAD), 1);
    // Four rows of four 32-bit values make 64 bytes.
    EXPECT_EQ(lock.stride, 64);
}

TEST_F(PTank, TheArrayLayoutAnswersEachElementSizeFromOneAlignedBlock) {
    // The nine array bits without the matrix, which would drop three of the others and leave fewer
    // to check.
    const uint32_t all = 0x1FF & ~rpPTANKDFLAGMATRIX;
    RpAtomic* atomic = Tank(5, all);
    ASSERT_NE(atomic, nullptr);
    EXPECT_EQ(RpPTankAtomicGetProperties(atomic)->numArrays, 8);
    EXPECT_EQ(RpPTankAtomicGetProperties(atomic)->recordStride, 0);
    // The rows stand in the order of the arrays in memory, which is not the order of their bits:
    // 0x10 follows 0x1, and 0x2 comes after 0x4. Reordering them breaks the running address below.
    const struct {
        uint32_t flag;
        int32_t size;
    } arrays[] = {{0x1, 12}, {0x10, 12}, {0x4, 8}, {0x2, 4}, {0x40, 16}, {0x20, 4}, {0x80, 16}, {0x100, 32}};
    RpPTankArrayLock first{};
    ASSERT_EQ(RpPTankAtomicLock(atomic, &first, 0x1, rpPTANKLOCKREAD), 1);
    // The alignment holds for the start of the block; the second array starts at byte 60, which is
    // no multiple of 16.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first.data) % 16, 0u);
    uint8_t* expected = first.data;
    for (const auto& array : arrays) {
        RpPTankArrayLock lock{};
        ASSERT_EQ(RpPTankAtomicLock(atomic, &lock, array.flag, rpPTANKLOCKREAD), 1) << array.flag;
        EXPECT_EQ(lock.stride, array.size) << array.flag;
        EXPECT_EQ(lock.data, expected) << "arrays one after the other in table order";
        // Arrays follow each other without padding. For five particles they start at bytes 0, 60,
        // 120, 160, 180, 260, 280 and 360.
        expected += 5 * array.size;
    }
}

// In this layout a particle's elements lie together in one record, so a lock points at the element
// in the first record and its stride leads to the same element of the next one.
TEST_F(PTank, TheStructureLayoutAnswersTheRecordStrideForEveryArray) {
    RpAtomic* atomic =
        Tank(7, rpPTANKDFLAGSTRUCTURE | rpPTANKDFLAGCOLOR | rpPTANKDFLAGSIZE | rpPTANKDFLAGVTX2TEXCOORDS);
    ASSERT_NE(atomic, nullptr);
    const RpPTankProperties* properties = RpPTankAtomicGetProperties(atomic);
    // Position, size, colour and two texture coordinates. The position was not asked for, but
    // counts as one of the four arrays.
    EXPECT_EQ(properties->recordStride, 12 + 8 + 4 + 16);
    EXPECT_EQ(properties->numArrays, 4);
    RpPTankArrayLock position{};
    RpPTankArrayLock size{};
    RpPTankArrayLock colour{};
    RpPTankArrayLock coordinates{};
    ASSERT_EQ(RpPTankAtomicLock(atomic, &position, 0x1, rpPTANKLOCKREAD), 1);
    ASSERT_EQ(RpPTankAtomicLock(atomic, &size, 0x4, rpPTANKLOCKREAD), 1);
    ASSERT_EQ(RpPTankAtomicLock(atomic, &colour, 0x2, rpPTANKLOCKREAD), 1);
    ASSERT_EQ(RpPTankAtomicLock(atomic, &coordinates, 0x80, rpPTANKLOCKREAD), 1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(position.data) % 16, 0u);
    for (const RpPTankArrayLock* lock : {&position, &size, &colour, &coordinates})
        EXPECT_EQ(lock->stride, 40);
    // The offsets add up the elements before: the size after 12 bytes, the colour after 12 + 8 =
    // 20, the coordinates after 20 + 4 = 24.
    EXPECT_EQ(size.data - position.data, 12);
    EXPECT_EQ(colour.data - position.data, 20);
    EXPECT_EQ(coordinates.data - position.data, 24);
}

// Write locks gather bits in pendingFlags, and unlocking merges them into updateFlags. A reader
// thus causes no new instancing.
TEST_F(PTank, AReadLockLeavesThePendingFlagsAndAWriteLockAddsItsBitAndTheLockFlags) {
    RpAtomic* atomic = Tank(3, rpPTANKDFLAGCOLOR);
    ASSERT_NE(atomic, nullptr);
    RpPTankData* data = RpPTankAtomicGetData(atomic);
    RpPTankArrayLock lock{};
    ASSERT_EQ(RpPTankAtomicLock(atomic, &lock, rpPTANKDFLAGCOLOR, rpPTANKLOCKREAD), 1);
    EXPECT_EQ(data->pendingFlags, 0u);
    ASSERT_EQ(RpPTankAtomicLock(atomic, &lock, rpPTANKDFLAGCOLOR, rpPTANKLOCKWRITE), 1);
    // 0x2 is the colour's bit, and 0x40000000 comes with the write lock.
    EXPECT_EQ(data->pendingFlags, 0x40000002u);
    // A lock of an array the tank lacks, or of two bits at once, gathers nothing.
    EXPECT_EQ(RpPTankAtomicLock(atomic, &lock, rpPTANKDFLAGNORMAL, rpPTANKLOCKWRITE), 0);
    EXPECT_EQ(RpPTankAtomicLock(atomic, &lock, 0x3, rpPTANKLOCKWRITE), 0);
    EXPECT_EQ(data->pendingFlags, 0x40000002u);
    // A bit left from before shows that unlocking adds to the update flags and doesn't replace
    // them: 0x10 | 0x40000002 = 0x40000012.
    data->updateFlags = 0x10;
    EXPECT_EQ(RpPTankAtomicUnlock(atomic), atomic);
    EXPECT_EQ(data->updateFlags, 0x40000012u);
    EXPECT_EQ(data->pendingFlags, 0u);
}

// A render with no particles must not consume the update flags, or the first frame with particles
// would miss the changes they stand for.
TEST_F(PTank, NoParticlesInUseDrawsNothingAndKeepsTheUpdateFlags) {
    RpAtomic* atomic = Tank(8, 0);
    ASSERT_NE(atomic, nullptr);
    RpPTankData* data = RpPTankAtomicGetData(atomic);
    engine.BeginFrame();
    const int64_t before = DrawCalls();
    EXPECT_EQ(atomic->renderCallBack(atomic), atomic);
    EXPECT_EQ(DrawCalls(), before);
    EXPECT_EQ(data->updateFlags, 0xFFFFFFFFu);
    data->inUse = 1;
    EXPECT_EQ(atomic->renderCallBack(atomic), atomic);
    EXPECT_EQ(DrawCalls(), before + 1);
    EXPECT_EQ(data->updateFlags, 0u) << "handed to the instance step and cleared";
    engine.EndFrame();
}

// Records the calls of a custom table.
struct Calls {
    // The count of calls and the arguments of the latest one; renderAnswer is an input, the value
    // CountRender gives back.
    int instance = 0;
    uint32_t instanceFlags = 0;
    int render = 0;
    int saved = 0;
    int32_t inUse = 0;
    RwBool renderAnswer = 1;
};
// Global because the callbacks are plain functions with no argument to carry it. A test that reads
// it has to reset it first.
Calls g_calls;

RwBool CountInstance(RpAtomic*, RpPTankTankData*, int32_t inUse, uint32_t flags) {
    ++g_calls.instance;
    g_calls.instanceFlags = flags;
    g_calls.inUse = inUse;
    return 1;
}
RwBool CountRender(RpAtomic*, RpPTankTankData*, int32_t) {
    ++g_calls.render;
    return g_calls.renderAnswer;
}
// Stands in for the atomic's former render callback, and returns the atomic as such a callback
// does.
RpAtomic* CountSaved(RpAtomic* atomic) {
    ++g_calls.saved;
    return atomic;
}
RwBool FailCreate(RpAtomic*, RpPTankTankData*, int32_t, uint32_t, uint32_t) {
    return 0;
}

// The callback instances, calls the platform's render step and goes on to the saved render when
// that step answers nonzero. An answer of 0 ends the render there.
TEST_F(PTank, TheRenderCallbackRunsTheSavedOneOnlyWhenThePlatformAnswersOne) {
    // The slots used here are create (second), instance (third) and render (fourth); a null slot
    // is a step the table leaves out.
    const RpPTankCallBacks table = {nullptr, nullptr, CountInstance, CountRender};
    RpAtomic* atomic = RpPTankAtomicCreateCustom(6, 0x10000001, 0, &table);
    ASSERT_NE(atomic, nullptr);
    atomics.push_back(atomic);
    RpPTankData* data = RpPTankAtomicGetData(atomic);
    // Replaced after creation, so the saved render is counted and draws nothing.
    data->savedRender = CountSaved;
    g_calls = Calls{};
    data->inUse = 4;
    // A single known bit, to see that the instance step gets the flags unchanged.
    data->updateFlags = 0x2000;
    atomic->renderCallBack(atomic);
    EXPECT_EQ(g_calls.instance, 1);
    EXPECT_EQ(g_calls.instanceFlags, 0x2000u);
    EXPECT_EQ(g_calls.render, 1);
    EXPECT_EQ(g_calls.saved, 1);
    g_calls.renderAnswer = 0;
    atomic->renderCallBack(atomic);
    EXPECT_EQ(g_calls.render, 2);
    EXPECT_EQ(g_calls.saved, 1);
    // More in use than the arrays hold draws only what they hold.
    data->inUse = 1000;
    atomic->renderCallBack(atomic);
    // The instance step recorded 4 before; the 6 shows that it ran again and that 1000 was cut to
    // the tank's maximum.
    EXPECT_EQ(g_calls.inUse, 6);
}

// When the create step answers 0, the caller gets null, and there is no atomic to register for
// TearDown.
TEST_F(PTank, AFailedCreateCallbackGivesNullAndLeavesNothingBehind) {
    const RpPTankCallBacks table = {nullptr, FailCreate, nullptr, nullptr};
    EXPECT_EQ(RpPTankAtomicCreateCustom(6, 0x10000001, 0, &table), nullptr);
}

// Tank data belongs to one atomic and is not carried over by a clone. Both getters answer null for
// the copy, so a caller can't assume that a cloned tank is one.
TEST_F(PTank, ACopiedAtomicHasNoTankAndDrawsNothing) {
    RpAtomic* atomic = Tank(4, 0);
    ASSERT_NE(atomic, nullptr);
    // The original has particles in use, so the missing draw below can't be put down to an empty
    // count.
    RpPTankAtomicGetData(atomic)->inUse = 4;
    RpAtomic* copy = AtomicClone(atomic);
    ASSERT_NE(copy, nullptr);
    atomics.push_back(copy);
    EXPECT_EQ(RpPTankAtomicGetData(copy), nullptr);
    EXPECT_EQ(RpPTankAtomicGetProperties(copy), nullptr);
    engine.BeginFrame();
    const int64_t before = DrawCalls();
    // The copy's callback has to cope with an atomic that has no tank and still return it.
    EXPECT_EQ(copy->renderCallBack(copy), copy);
    EXPECT_EQ(DrawCalls(), before);
    engine.EndFrame();
}

// A create callback that keeps the generic steps on a geometry of four vertices a slot.
RwBool GeometryCreate(RpAtomic* atomic, RpPTankTankData*, int32_t maxParticles, uint32_t dataFlags, uint32_t) {
    // Four vertices for each slot and no triangles: the test reads the positions and draws
    // nothing.
    RpGeometry* geometry = RpGeometryCreate(4 * maxParticles, 0, rpGEOMETRYPOSITIONS);
    if (!geometry)
        return 0;
    AtomicSetGeometry(atomic, geometry, 0);
    // Gives up the creator's reference; the atomic keeps the geometry, whose vertices are read
    // after the render.
    RpGeometryDestroy(geometry);
    // The instance step works through the functions chosen here from the data flags, so they must
    // be in place before the first render.
    PTankSelectInstanceCallBacks(&RpPTankAtomicGetData(atomic)->steps, dataFlags);
    return 1;
}

TEST_F(PTank, TheGenericStepsWriteTheGeometryAndHideTheSlotsBeyondTheParticlesInUse) {
    const RpPTankCallBacks table = {nullptr, GeometryCreate, PTankD3D9Instance, nullptr};
    RpAtomic* atomic = RpPTankAtomicCreateCustom(3, 0x10000001, 0, &table);
    ASSERT_NE(atomic, nullptr);
    atomics.push_back(atomic);
    RpPTankData* data = RpPTankAtomicGetData(atomic);
    // With no render step and no saved callback, the render does nothing but instance.
    data->savedRender = nullptr;
    RpPTankArrayLock positions{};
    ASSERT_TRUE(RpPTankAtomicLock(atomic, &positions, rpPTANKDFLAGPOSITION, rpPTANKLOCKWRITE));
    const RwV3d p{1, 2, 3};
    // Just the first of three slots is filled, and inUse is set to match.
    std::memcpy(positions.data, &p, sizeof(p));
    RpPTankAtomicUnlock(atomic);
    data->inUse = 1;
    // The bit must be set going into the render. A new tank starts with all of them, and unlocking
    // only adds more.
    ASSERT_NE(data->updateFlags & rpPTANKIFLAGACTNUMCHG, 0u);
    atomic->renderCallBack(atomic);
    const RwV3d* verts = atomic->geometry->morphTarget[0].verts;
    // Constant size 1 about (1, 2, 3) with the default billboard: right -x, up +y.
    EXPECT_EQ(verts[0].x, 1.5f);
    EXPECT_EQ(verts[0].y, 1.5f);
    EXPECT_EQ(verts[2].x, 0.5f);
    EXPECT_EQ(verts[2].y, 2.5f);
    // Slots 1 and 2 own vertices 4 to 11. Unused slots stay in the geometry and are moved far
    // away, so its vertex count needn't change with inUse.
    for (int32_t v = 4; v < 12; ++v) {
        EXPECT_EQ(verts[v].x, -666.0f) << v;
        EXPECT_EQ(verts[v].z, -666.0f) << v;
    }
}

}  // namespace
