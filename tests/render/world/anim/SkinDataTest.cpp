/*
 * Checks the data a skin holds, without drawing: weights put in order, the widest vertex, the list
 * of used bones, the copied arrays, and the type and hierarchy set on an atomic. Skins are created
 * straight from small arrays. Some of the work happens on creation and some when the skin is set
 * on a geometry, and the tests tell the two apart. A skin given to a geometry is left to it, while
 * one that stays loose is destroyed by its test.
 */
#include "SkinEngine.h"

#include "render/core/RwPipeline.h"

#include <array>
#include <vector>

namespace {

using SkinTest::SkinEngine;

// Slot 0 goes into the lowest byte: Bones(1, 2, 3, 0) is 0x00030201.
uint32_t Bones(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return uint32_t(a) | uint32_t(b) << 8 | uint32_t(c) << 16 | uint32_t(d) << 24;
}

// One vertex before and after sorting. The bones must move together with their weights.
struct SortCase {
    const char* name;
    std::array<float, 4> weights;
    uint32_t bones;
    std::array<float, 4> sortedWeights;
    uint32_t sortedBones;
};

class SkinSort : public SkinEngine, public testing::WithParamInterface<SortCase> {};

TEST_P(SkinSort, SettingTheSkinOnAGeometryOrdersEachVertexsWeights) {
    const SortCase& c = GetParam();
    RpSkin* skin = RpSkinCreate(1, 4, 0, 0, c.weights.data(), &c.bones, nullptr);
    ASSERT_NE(skin, nullptr);
    // The sorting happens here, not on creation, and in the skin's own arrays, which are read back
    // below.
    RpSkinGeometrySetSkin(Geometry(3), skin);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(skin->vertexBoneWeights[k], c.sortedWeights[size_t(k)]) << k;
    EXPECT_EQ(skin->vertexBoneIndices[0], c.sortedBones);
}

// In ZeroFirst the two empty slots keep bones 4 and 6 in their order. In the last case a first
// weight of 1 ends the work at once, so the 0.5 in slot 2 stays where it is.
INSTANTIATE_TEST_SUITE_P(
    Skin, SkinSort,
    testing::Values(SortCase{"Unordered", {0.2f, 0.7f, 0.1f, 0}, Bones(1, 2, 3, 0), {0.7f, 0.2f, 0.1f, 0},
                             Bones(2, 1, 3, 0)},
                    SortCase{"ZeroFirst", {0, 0.25f, 0, 0.75f}, Bones(4, 5, 6, 7), {0.75f, 0.25f, 0, 0},
                             Bones(7, 5, 4, 6)},
                    SortCase{"FullFirstWeightStays", {1.0f, 0, 0.5f, 0}, Bones(1, 2, 3, 0), {1.0f, 0, 0.5f, 0},
                             Bones(1, 2, 3, 0)}),
    [](const testing::TestParamInfo<SortCase>& info) { return std::string(info.param.name); });

TEST_F(SkinEngine, MaximumWeightsCountTheWidestVertex) {
    const std::vector<float> single = {1, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(RpSkinComputeMaxWeights(single.data(), 2), 1);
    const std::vector<float> three = {1, 0, 0, 0, 0.5f, 0.3f, 0.2f, 0, 0.5f, 0.5f, 0, 0};
    EXPECT_EQ(RpSkinComputeMaxWeights(three.data(), 3), 3);
    // A maximum of 0 asks for it to be computed from the weights; the second vertex, with three,
    // decides.
    RpSkin* skin = RpSkinCreate(3, 3, 0, 0, three.data(), nullptr, nullptr);
    EXPECT_EQ(skin->maxWeights, 3);
    RpSkinDestroy(skin);
}

TEST_F(SkinEngine, UsedBonesAreSortedOnceOnAGeometryAndComputedFromWeightedSlots) {
    const uint8_t used[3] = {5, 2, 9};
    RpSkin* given = RpSkinCreate(0, 10, 3, 1, nullptr, nullptr, nullptr);
    // The list is filled in after creation, so setting the skin is what sorts it.
    std::copy(used, used + 3, given->usedBones);
    RpGeometry* geometry = Geometry(3);
    RpSkinGeometrySetSkin(geometry, given);
    EXPECT_EQ(std::vector<uint8_t>(given->usedBones, given->usedBones + 3), (std::vector<uint8_t>{2, 5, 9}));

    // With a maximum of two weights, vertex 0 adds bones 7 and 3, and vertex 1 adds nothing new.
    // Bone 8 has no weight, and bone 6 sits in slot 2 despite its 0.3. The result keeps the order
    // of first use, as this skin is never set on a geometry.
    const std::vector<float> weights = {0.5f, 0.5f, 0, 0, 1, 0, 0.3f, 0};
    const uint32_t indices[2] = {Bones(7, 3, 1, 1), Bones(3, 8, 6, 0)};
    RpSkin* computed = RpSkinCreate(2, 10, 0, 2, weights.data(), indices, nullptr);
    // Slots past the maximum weights are not looked at.
    EXPECT_EQ(std::vector<uint8_t>(computed->usedBones, computed->usedBones + computed->numUsedBones),
              (std::vector<uint8_t>{7, 3}));
    RpSkinDestroy(computed);
}

TEST_F(SkinEngine, TheArrayBlockHoldsCopiesAndZerosWhereNothingWasGiven) {
    RwMatrix matrices[2] = {};
    matrices[1].pos = {1, 2, 3};
    RpSkin* skin = RpSkinCreate(5, 2, 2, 4, nullptr, nullptr, matrices);
    ASSERT_NE(skin, nullptr);
    // Aligned SSE loads need 16-byte addresses.
    EXPECT_EQ(uintptr_t(skin->inverseMatrices) % 16, 0u);
    EXPECT_EQ(skin->inverseMatrices[1].pos.z, 3.0f);
    for (int v = 0; v < 5; ++v)
        EXPECT_EQ(skin->vertexBoneIndices[v], 0u);
    // The last of 5 * 4 weights.
    EXPECT_EQ(skin->vertexBoneWeights[19], 0.0f);
    // Bone indices are bytes, so 257 bones are refused.
    EXPECT_EQ(RpSkinCreate(5, 257, 0, 4, nullptr, nullptr, nullptr), nullptr);
    RpSkinDestroy(skin);
}

TEST_F(SkinEngine, EveryTypeGivesTheOneSkinPipelineAndTypeOne) {
    RpGeometry* geometry = Geometry(3);
    RpSkinGeometrySetSkin(geometry, RpSkinCreate(3, 1, 0, 1, nullptr, nullptr, nullptr));
    for (int32_t type : {1, 2, 3}) {
        RpAtomic* atomic = On(geometry);
        ASSERT_EQ(RpSkinAtomicSetType(atomic, type), atomic);
        ASSERT_NE(atomic->pipeline, nullptr);
        EXPECT_EQ(atomic->pipeline->pluginId, RpSkinPluginId);
        EXPECT_EQ(RpSkinAtomicGetType(atomic), 1) << type;
    }
    // An atomic that was never given a type reports 0.
    EXPECT_EQ(RpSkinAtomicGetType(On(Geometry(3))), 0);
}

TEST_F(SkinEngine, ACopiedAtomicSharesTheHierarchyPointer) {
    RpAtomic* atomic = On(Geometry(3));
    // A made-up address: the test compares it and does not follow it.
    auto* hierarchy = reinterpret_cast<RpHAnimHierarchy*>(uintptr_t(0x1000));
    RpSkinAtomicSetHAnimHierarchy(atomic, hierarchy);
    RpAtomic* copy = AtomicClone(atomic);
    atomics.push_back(copy);
    EXPECT_EQ(RpSkinAtomicGetHAnimHierarchy(copy), hierarchy);
    // Cleared before the fixture destroys the atomics, so no invented pointer is left in them.
    RpSkinAtomicSetHAnimHierarchy(atomic, nullptr);
    RpSkinAtomicSetHAnimHierarchy(copy, nullptr);
}

}  // namespace
