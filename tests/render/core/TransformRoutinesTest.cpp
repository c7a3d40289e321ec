/*
 * Checks the routines that transform points and vectors by a matrix, and how the engine picks
 * among them. The first tests run each set in Sets directly and compare its results with known
 * values and with the portable set. The later ones replace CPUID by FakeCPUID, which answers from
 * g_processor, and check the detected features, the chosen set and the floating-point modes set on
 * finishing the start. Detected features are cached, so g_processor must be filled before
 * RwCPUSetCPUIDFunction is called. Control words belong to the running thread, so tests that
 * change them put them back.
 */
#include "render/core/RwCPU.h"
#include "render/core/RwFPU.h"
#include "render/core/RwMatrix.h"
#include "render/core/RwSSETransforms.h"
#include "render/core/d3d9/RwD3D9FinishStart.h"

#include "FakeDriver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <xmmintrin.h>
#include <random>

namespace {

// A routine set under test.
struct RoutineSet {
    const char* name;
    RwVectorRoutines routines;
};

// SetName finds a routine set here by its pointers, so the set names in ChoiceCases must match
// these.
const RoutineSet Sets[] = {
    {"Portable",
     {RwVectorDefaultTransformPoint, RwVectorDefaultTransformPoints, RwVectorDefaultTransformVector,
      RwVectorDefaultTransformVectors}},
    {"SetA", {RwSSETransformPoint, RwSSETransformPoints, RwSSETransformVector, RwSSETransformVectors}},
    {"SetB", {RwSSE2TransformPoint, RwSSE2TransformPoints, RwSSE2TransformVector, RwSSE2TransformVectors}},
};

// A matrix at a chosen distance from a 16-byte boundary.
struct PlacedMatrix {
    // The 16 spare bytes allow an offset of up to 16. A second call of At on the same object
    // overwrites the matrix placed before it.
    alignas(16) unsigned char bytes[sizeof(RwMatrix) + 16];
    RwMatrix* At(size_t misalignment, const RwMatrix& value) {
        auto* m = reinterpret_cast<RwMatrix*>(bytes + misalignment);
        std::memcpy(static_cast<void*>(m), &value, sizeof(value));
        return m;
    }
};

// Translation by (10, 20, 30) with garbage in every non-coordinate word.
RwMatrix Translation() {
    // Read as floats, these extra words are NaNs and infinities. A routine that loads four floats
    // at once and lets the fourth reach a coordinate would spoil the result visibly.
    RwMatrix m = {{1, 0, 0}, 0xFFFFFFFF, {0, 1, 0}, 0x7FC00001, {0, 0, 1}, 0xFF800000, {10, 20, 30}, 0x7F800000};
    return m;
}

class TransformRoutines : public testing::TestWithParam<RoutineSet> {};

TEST_P(TransformRoutines, TranslateAPointAndLeaveAVector) {
    const RwVectorRoutines& r = GetParam().routines;
    PlacedMatrix storage;
    // These are all the places a matrix with 4-byte alignment can have within 16 bytes. A load
    // that demands 16-byte alignment would fault at every offset but 0.
    for (size_t misalignment : {0, 4, 8, 12}) {
        const RwMatrix* m = storage.At(misalignment, Translation());
        const RwV3d in = {1, 2, 3};
        RwV3d out = {};
        EXPECT_EQ(r.point(&out, &in, m), &out);
        EXPECT_EQ(out.x, 11.0f);
        EXPECT_EQ(out.y, 22.0f);
        EXPECT_EQ(out.z, 33.0f);
        // A vector takes no translation, so it stays (1, 2, 3) where the point became (11, 22,
        // 33).
        r.vector(&out, &in, m);
        EXPECT_EQ(out.x, 1.0f);
        EXPECT_EQ(out.y, 2.0f);
        EXPECT_EQ(out.z, 3.0f);
        RwV3d inPlace[2] = {{1, 2, 3}, {1, 2, 3}};
        r.point(&inPlace[0], &inPlace[0], m);
        r.points(&inPlace[1], &inPlace[1], 1, m);
        for (const RwV3d& v : inPlace) {
            EXPECT_EQ(v.x, 11.0f);
            EXPECT_EQ(v.y, 22.0f);
            EXPECT_EQ(v.z, 33.0f);
        }
    }
}

TEST_P(TransformRoutines, ArraysInPlaceMatchSeparateOutputAndSingleCalls) {
    const RwVectorRoutines& r = GetParam().routines;
    // The fixed seed gives the same matrix and inputs on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-100.0f, 100.0f);
    RwMatrix matrix = {{value(random), value(random), value(random)}, 3, {value(random), value(random), value(random)},
                       0, {value(random), value(random), value(random)}, 0, {value(random), value(random), value(random)},
                       0};
    PlacedMatrix storage;
    const RwMatrix* m = storage.At(4, matrix);
    // Nine is odd, so a routine that works in pairs or fours also has to handle a remainder.
    RwV3d in[9];
    for (RwV3d& v : in)
        v = {value(random), value(random), value(random)};
    for (bool points : {true, false}) {
        RwV3d separate[9];
        RwV3d inPlace[9];
        std::memcpy(inPlace, in, sizeof(in));
        (points ? r.points : r.vectors)(separate, in, 9, m);
        (points ? r.points : r.vectors)(inPlace, inPlace, 9, m);
        EXPECT_EQ(std::memcmp(separate, inPlace, sizeof(in)), 0);
        for (int i = 0; i < 9; ++i) {
            RwV3d one;
            (points ? r.point : r.vector)(&one, &in[i], m);
            // Within one set, array and single calls must agree to the last bit. Against the
            // portable set a tolerance is needed, since another order of additions rounds
            // differently: sums can reach about 30100, where neighbouring floats are about 0.002
            // apart.
            EXPECT_EQ(std::memcmp(&one, &separate[i], sizeof(one)), 0);
            RwV3d portable;
            (points ? RwVectorDefaultTransformPoint : RwVectorDefaultTransformVector)(&portable, &in[i], m);
            EXPECT_NEAR(one.x, portable.x, 0.05f);
            EXPECT_NEAR(one.y, portable.y, 0.05f);
            EXPECT_NEAR(one.z, portable.z, 0.05f);
        }
    }
}

TEST_P(TransformRoutines, ACountOfZeroWritesNothing) {
    const RwVectorRoutines& r = GetParam().routines;
    const RwMatrix m = Translation();
    RwV3d out = {5, 5, 5};
    const RwV3d in = {1, 2, 3};
    r.points(&out, &in, 0, &m);
    r.vectors(&out, &in, 0, &m);
    EXPECT_EQ(out.x, 5.0f);
}

INSTANTIATE_TEST_SUITE_P(All, TransformRoutines, testing::ValuesIn(Sets),
                         [](const auto& info) { return std::string(info.param.name); });

// CPUID answers for the processor under test.
struct FakeProcessor {
    uint32_t leaf1Edx;
    uint32_t largestExtendedLeaf;
    uint32_t extendedEdx;
};

FakeProcessor g_processor;
int g_cpuidCalls = 0;

RwCPUIDResult FakeCPUID(uint32_t leaf) {
    // Counting the calls lets a test see whether the features were read again or came from the
    // cache.
    ++g_cpuidCalls;
    if (leaf == 1)
        return {0, 0, 0, g_processor.leaf1Edx};
    if (leaf == 0x80000000u)
        return {g_processor.largestExtendedLeaf, 0, 0, 0};
    if (leaf == 0x80000001u)
        return {0, 0, 0, g_processor.extendedEdx};
    return {};
}

// Bits in EDX: the first three belong to leaf 1, the 3DNow bit to leaf 0x80000001.
constexpr uint32_t MMX = 1u << 23;
constexpr uint32_t SSE = 1u << 25;
constexpr uint32_t SSE2 = 1u << 26;
constexpr uint32_t Ext3DNow = 1u << 31;

struct ChoiceCase {
    const char* name;
    FakeProcessor processor;
    RwCPUFeatures features;
    const char* set;
};

// SSE2 leads to SetB only without 3DNow; with both, SetA is chosen. The SSE2 bit alone also counts
// as SSE. In the last row the largest extended leaf is 0x80000000, below the one that reports
// 3DNow, so that bit is ignored although it is set.
const ChoiceCase ChoiceCases[] = {
    {"SSE2And3DNow", {MMX | SSE | SSE2, 0x80000001u, Ext3DNow}, {true, true, true, true}, "SetA"},
    {"SSE2Without3DNow", {MMX | SSE | SSE2, 0x80000008u, 0}, {true, true, true, false}, "SetB"},
    {"SSEOnly", {SSE, 0x80000001u, 0}, {false, true, false, false}, "SetA"},
    {"OnlyTheSSE2Bit", {SSE2, 0, 0}, {false, true, true, false}, "SetB"},
    {"NoSSE", {MMX, 0x80000001u, Ext3DNow}, {true, false, false, true}, "Portable"},
    {"NoExtendedLeaf", {SSE, 0x80000000u, Ext3DNow}, {false, true, false, false}, "SetA"},
};

const char* SetName(const RwVectorRoutines& routines) {
    for (const RoutineSet& set : Sets) {
        if (std::memcmp(&set.routines, &routines, sizeof(routines)) == 0)
            return set.name;
    }
    return "unknown";
}

class ProcessorChoice : public testing::TestWithParam<ChoiceCase>, public RenderTest::EngineFixture {
protected:
    void SetUp() override {
        g_processor = GetParam().processor;
        RwCPUSetCPUIDFunction(FakeCPUID);
        // Read before the test changes any mode, so that TearDown can load both words back even if
        // the test stops at a failed assertion.
        m_controlWord = RwFPUGetControlWord();
        m_sseWord = RwSSEGetControlWord();
    }
    void TearDown() override {
        RwCPUSetCPUIDFunction(nullptr);
        asm volatile("fldcw %0" : : "m"(m_controlWord));
        _mm_setcsr(m_sseWord);
    }

private:
    uint16_t m_controlWord = 0;
    uint32_t m_sseWord = 0;
};

TEST_P(ProcessorChoice, FeaturesComeFromCPUID) {
    const RwCPUFeatures expected = GetParam().features;
    const RwCPUFeatures features = RwCPUReadFeatures();
    EXPECT_EQ(features.mmx, expected.mmx);
    EXPECT_EQ(features.sse, expected.sse);
    EXPECT_EQ(features.sse2, expected.sse2);
    EXPECT_EQ(features.has3DNow, expected.has3DNow);
    EXPECT_STREQ(SetName(RwD3D9TransformRoutinesFor(features)), GetParam().set);
}

TEST_P(ProcessorChoice, FinishStartSetsTheModeAndInstallsTheSet) {
    ASSERT_TRUE(StartEngine());
    const uint16_t controlWord = RwFPUGetControlWord();
    // Flush-to-zero is masked out so that the expected words below do not depend on how the thread
    // started.
    const uint32_t sseWord = RwSSEGetControlWord() & ~RwSSEFlushToZero;
    RwMatrixSetMultiplyRoutine([](RwMatrix* out, const RwMatrix* a, const RwMatrix*) { *out = *a; });
    EXPECT_EQ(RwD3D9FinishStart(), 1);
    EXPECT_STREQ(SetName(RwVectorGetTransformRoutines()), GetParam().set);
    EXPECT_EQ(RwMatrixGetMultiplyRoutine(), RwMatrixDefaultMultiply);
    // Clearing 0x300 selects single precision on the x87 unit, and 0x3F masks its six exceptions:
    // 0x37F becomes 0x7F.
    EXPECT_EQ(RwFPUGetControlWord(), uint16_t((controlWord & ~0x300) | 0x3F));
    const bool sse = GetParam().features.sse;
    // Without SSE the flush bit must not be set, as the fake processor claims to have no such
    // register.
    EXPECT_EQ(RwSSEGetControlWord(), sseWord | (sse ? RwSSEFlushToZero : 0));
    RwD3D9RestoreFloatingPoint();
    EXPECT_EQ(RwFPUGetControlWord(), controlWord);
    EXPECT_EQ(RwSSEGetControlWord(), sseWord);
}

INSTANTIATE_TEST_SUITE_P(All, ProcessorChoice, testing::ValuesIn(ChoiceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Processor, FeaturesAreReadOnceAndAgainAfterANewCPUID) {
    g_processor = {SSE, 0x80000000u, 0};
    RwCPUSetCPUIDFunction(FakeCPUID);
    g_cpuidCalls = 0;
    EXPECT_TRUE(RwCPUHasSSE());
    // The first question may take several CPUID calls. The 400 questions in the loop must add
    // none.
    const int afterFirst = g_cpuidCalls;
    EXPECT_GT(afterFirst, 0);
    for (int i = 0; i < 100; ++i) {
        EXPECT_TRUE(RwCPUHasSSE());
        EXPECT_FALSE(RwCPUHasSSE2());
        EXPECT_FALSE(RwCPUHasMMX());
        EXPECT_FALSE(RwCPUHas3DNow());
    }
    EXPECT_EQ(g_cpuidCalls, afterFirst);
    // A processor that answers differently is read again.
    g_processor = {MMX, 0x80000000u, 0};
    // Setting the function drops the cached features even though it is the same function as
    // before.
    RwCPUSetCPUIDFunction(FakeCPUID);
    EXPECT_FALSE(RwCPUHasSSE());
    EXPECT_TRUE(RwCPUHasMMX());
    // Null brings back the processor's own CPUID, so SSE2, which the fake denied, is present
    // again.
    RwCPUSetCPUIDFunction(nullptr);
    EXPECT_TRUE(RwCPUHasSSE2());
}

TEST(Processor, TheFlagsRegisterTestPassesOnThisProcessor) {
    // Any x86_64 processor has CPUID and SSE2.
    EXPECT_TRUE(RwCPUHasSSE());
    EXPECT_TRUE(RwCPUHasSSE2());
}

TEST(FloatingPoint, ForcingSinglePrecisionDoesNotSave) {
    const uint16_t original = RwFPUGetControlWord();
    RwFPUSetSinglePrecision();
    const uint16_t single = RwFPUGetControlWord();
    EXPECT_EQ(single & 0x300, 0);
    EXPECT_EQ(single & 0x3F, 0x3F);
    // Goes back to the original word by hand; otherwise the mode would already be single and the
    // next check would pass even if forcing did nothing.
    asm volatile("fldcw %0" : : "m"(original));
    RwFPUForceSinglePrecision();
    EXPECT_EQ(RwFPUGetControlWord(), single);
    // Also leaves the thread in the mode it had at the start, for the tests that follow.
    RwFPURestoreControlWord();
    EXPECT_EQ(RwFPUGetControlWord(), original);
}

}  // namespace
