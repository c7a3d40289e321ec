// The vertex-shader cache: hits by the last entry and by search, eviction of
// the least recently used entry, null shaders kept, no allocation on lookups.
#include "DriverFixture.h"

#include "render/core/d3d9/RwD3D9Shaders.h"

#include <cstring>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocation hooks (its headers are not always installed).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc)(const volatile void*, size_t),
                                                         void (*free)(const volatile void*));
#endif

namespace {

using namespace D3D9;
using RenderTest::DriverFixture;

// Counts heap allocations of the whole process while `counting` is set.
struct AllocationCount {
    static inline bool counting = false;
    static inline int64_t allocations = 0;
    static bool Install() {
#if defined(__SANITIZE_ADDRESS__)
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(
                                          [](const volatile void*, size_t) {
                                              if (counting)
                                                  ++allocations;
                                          },
                                          [](const volatile void*) {}) != 0;
        return installed;
#else
        return false;
#endif
    }
};

class ShaderCache : public DriverFixture {
protected:
    void SetUp() override {
        profile.caps.VertexShaderVersion = D3DVS_VERSION(2, 0);
        profile.caps.MaxVertexShaderConst = 256;
        ASSERT_TRUE(OpenAndStart());
        RwD3D9ShaderSupportOpen();
        Log().Clear();
    }
    void TearDown() override { RwD3D9ShaderCacheClear(); }

    // Distinct words that all have a shader: prelit, up to 15 sets of each light kind, effect 0 or 5.
    static RwD3D9ShaderFeatures Word(uint32_t i) {
        RwD3D9ShaderFeatures f = RwD3D9ShaderFeatures::FromKey(0);
        f.bytes[0] = uint8_t(i & 0xFF);
        f.bytes[1] = uint8_t((i >> 8) & 0x1);
        f.bytes[2] = 0x10;
        return f;
    }
    static void SetFrame(uint16_t frame) { g_rwEngineInstance->renderFrame = frame; }
    uint64_t Creations() { return Log().CountOf(Call::CreateVertexShader); }
};

TEST_F(ShaderCache, TheSameWordGivesTheSameShaderOnce) {
    const RwD3D9ShaderFeatures a = Word(1), b = Word(2);
    RwD3D9ShaderSlots slots;
    IDirect3DVertexShader9* first = RwD3D9GetCachedVertexShader(&a, &slots);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(RwD3D9GetCachedVertexShader(&b, &slots), first);
    // Once through the search, once through the last entry.
    EXPECT_EQ(RwD3D9GetCachedVertexShader(&a, &slots), first);
    EXPECT_EQ(RwD3D9ShaderMaterialCallBack(nullptr, &a, &slots), first);
    EXPECT_EQ(Creations(), 2u);
    EXPECT_EQ(RwD3D9ShaderCacheCount(), 2u);
}

TEST_F(ShaderCache, TheSlotsComeBackWithTheShader) {
    RwD3D9ShaderFeatures word = RwD3D9ShaderFeatures::FromKey(0);
    word.bytes[2] = 0x80 | 0x01;  // material colour, morphing
    RwD3D9ShaderSlots made, found;
    RwD3D9GetCachedVertexShader(&word, &made);
    const RwD3D9ShaderFeatures other = Word(3);
    RwD3D9GetCachedVertexShader(&other, &found);
    RwD3D9GetCachedVertexShader(&word, &found);
    EXPECT_EQ(found.materialColour, 5);
    EXPECT_EQ(found.morph, 6);
    EXPECT_EQ(std::memcmp(&made, &found, sizeof(made)), 0);
}

TEST_F(ShaderCache, TheLeastRecentlyUsedEntryMakesRoom) {
    SetFrame(10);
    RwD3D9ShaderSlots slots;
    std::vector<IDirect3DVertexShader9*> shaders;
    for (uint32_t i = 0; i < 256; ++i) {
        const RwD3D9ShaderFeatures word = Word(i);
        shaders.push_back(RwD3D9GetCachedVertexShader(&word, &slots));
    }
    EXPECT_EQ(RwD3D9ShaderCacheCount(), 256u);
    // Word 0 is used again later; word 1 is then the oldest at the lowest position.
    SetFrame(11);
    const RwD3D9ShaderFeatures word0 = Word(0), word1 = Word(1), extra = Word(256);
    EXPECT_EQ(RwD3D9GetCachedVertexShader(&word0, &slots), shaders[0]);
    shaders[1]->AddRef();
    const uint64_t before = Creations();
    EXPECT_NE(RwD3D9GetCachedVertexShader(&extra, &slots), nullptr);
    EXPECT_EQ(RwD3D9ShaderCacheCount(), 256u);
    // The cache gave its reference back: ours is the last one.
    EXPECT_EQ(shaders[1]->Release(), 0u);
    EXPECT_EQ(RwD3D9GetCachedVertexShader(&word0, &slots), shaders[0]);
    EXPECT_EQ(Creations(), before + 1);
    RwD3D9GetCachedVertexShader(&word1, &slots);
    EXPECT_EQ(Creations(), before + 2);
}

TEST_F(ShaderCache, AFailedWordStaysCachedAsNull) {
    // Fifteen texture sets name inputs past v15: the text does not assemble.
    RwD3D9ShaderFeatures bad = RwD3D9ShaderFeatures::FromKey(0);
    bad.bytes[1] = 0xF0;
    RwD3D9ShaderSlots slots;
    EXPECT_EQ(RwD3D9GetCachedVertexShader(&bad, &slots), nullptr);
    const RwD3D9ShaderFeatures other = Word(4);
    RwD3D9GetCachedVertexShader(&other, &slots);
    EXPECT_EQ(RwD3D9GetCachedVertexShader(&bad, &slots), nullptr);
    EXPECT_EQ(RwD3D9ShaderCacheCount(), 2u);
    EXPECT_EQ(Creations(), 1u);
    // Bone counts without text are null too, with their slots.
    RwD3D9ShaderFeatures fiveBones = RwD3D9ShaderFeatures::FromKey(0);
    fiveBones.bytes[2] = 5 << 1;
    EXPECT_EQ(RwD3D9GetCachedVertexShader(&fiveBones, &slots), nullptr);
    EXPECT_EQ(slots.bones, 5);
}

TEST_F(ShaderCache, ClearReleasesEveryShader) {
    RwD3D9ShaderSlots slots;
    const RwD3D9ShaderFeatures word = Word(7);
    IDirect3DVertexShader9* shader = RwD3D9GetCachedVertexShader(&word, &slots);
    shader->AddRef();
    RwD3D9ShaderCacheClear();
    EXPECT_EQ(RwD3D9ShaderCacheCount(), 0u);
    EXPECT_EQ(shader->Release(), 0u);
}

TEST_F(ShaderCache, LookupsAllocateNothing) {
    if (!AllocationCount::Install())
        GTEST_SKIP() << "allocation hooks need AddressSanitizer";
    RwD3D9ShaderSlots slots;
    for (uint32_t i = 0; i < 40; ++i) {
        const RwD3D9ShaderFeatures word = Word(i);
        RwD3D9GetCachedVertexShader(&word, &slots);
    }
    AllocationCount::allocations = 0;
    AllocationCount::counting = true;
    for (uint32_t round = 0; round < 3; ++round) {
        for (uint32_t i = 0; i < 40; ++i) {
            const RwD3D9ShaderFeatures word = Word(i);
            RwD3D9GetCachedVertexShader(&word, &slots);
            RwD3D9GetCachedVertexShader(&word, &slots);
        }
    }
    AllocationCount::counting = false;
    EXPECT_EQ(AllocationCount::allocations, 0);
    // The hook does see allocations.
    AllocationCount::counting = true;
    delete new std::vector<int>(4);
    AllocationCount::counting = false;
    EXPECT_GT(AllocationCount::allocations, 0);
}

}  // namespace
