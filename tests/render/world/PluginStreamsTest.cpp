/*
 * Checks that stream callbacks can be set on a world object's plug-in registry only under an id
 * registered there. The same test runs for atomics, clumps, lights and materials through a table
 * of their functions. SetUp picks the kind, the engine start registers a small plug-in for it, and
 * the test then sets callbacks and looks them up in the registry entry. A second suite covers two
 * further callbacks that only the atomic part of the table exercises.
 */
#include "TestEngine.h"

#include "render/core/RwPlugin.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpAtomicPlugins.h"
#include "render/world/objects/RpClump.h"
#include "render/world/objects/RpLight.h"
#include "render/world/objects/RpMaterial.h"
#include "render/world/objects/RpObjectModules.h"
#include "render/world/objects/RpPluginStreams.h"

#include <gtest/gtest.h>

namespace {

// AttachKind registers the first id with the kind under test. The second is left unregistered, to
// provoke the -1 answers.
constexpr uint32_t Registered = 0x7F1;
constexpr uint32_t Unknown = 0x7F2;

RwStream* Read(RwStream* stream, int32_t, void*, int32_t, int32_t) {
    return stream;
}
RwStream* Write(RwStream* stream, int32_t, const void*, int32_t, int32_t) {
    return stream;
}
int32_t Size(const void*, int32_t, int32_t) {
    return 0;
}
RwBool Always(void*, int32_t, int32_t) {
    return 1;
}
RwBool Rights(void*, int32_t, int32_t, uint32_t) {
    return 1;
}

// One kind of world object: its registration, registry and stream setter.
struct StreamKind {
    const char* name;
    int32_t (*registerPlugin)(int32_t, uint32_t, RwPluginObjectConstructor, RwPluginObjectDestructor,
                              RwPluginObjectCopy);
    const RwPluginRegistry* (*registry)();
    int32_t (*setStreams)(uint32_t, RwPluginDataChunkReadCallBack, RwPluginDataChunkWriteCallBack,
                          RwPluginDataChunkGetSizeCallBack);
};

// The engine start takes a plain function without arguments, so the kind goes in and the offset
// comes out through these globals.
const StreamKind* g_kind = nullptr;
int32_t g_offset = -1;

RwBool AttachKind() {
    // Registers 8 bytes before the object modules attach, so this plug-in is first in its
    // registry. A negative offset means the registration failed, and makes the start fail too.
    g_offset = g_kind->registerPlugin(8, Registered, nullptr, nullptr, nullptr);
    return RpObjectModulesAttach() && g_offset >= 0;
}

// Walks the registry's linked list and returns null when no entry has the id.
const RwPluginRegistryEntry* Entry(const RwPluginRegistry* registry, uint32_t id) {
    for (const RwPluginRegistryEntry* entry = registry->first; entry; entry = entry->next)
        if (entry->pluginID == id)
            return entry;
    return nullptr;
}

class PluginStreams : public testing::TestWithParam<StreamKind> {
protected:
    void SetUp() override {
        // Must be set before the start, which calls AttachKind and reads it.
        g_kind = &GetParam();
        ASSERT_TRUE(engine.Start(AttachKind));
    }
    WorldTest::TestEngine engine;
};

TEST_P(PluginStreams, ARegisteredIdTakesItsCallbacksAndAnUnknownOneAnswersMinusOne) {
    const StreamKind& kind = GetParam();
    // As the first plug-in registered, its data begins right where the base object ends.
    EXPECT_EQ(g_offset, kind.registry()->baseSize);
    // Success is reported as the plug-in's offset, the same value that registration gave, and -1
    // stands for an id the registry does not hold.
    EXPECT_EQ(kind.setStreams(Registered, Read, Write, Size), g_offset);
    EXPECT_EQ(kind.setStreams(Unknown, Read, Write, Size), -1);
    const RwPluginRegistryEntry* entry = Entry(kind.registry(), Registered);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->readCB, Read);
    EXPECT_EQ(entry->writeCB, Write);
    EXPECT_EQ(entry->getSizeCB, Size);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PluginStreams,
    testing::Values(StreamKind{"Atomic", RpAtomicRegisterPlugin, AtomicGetRegistry, AtomicSetStreamCallbacks},
                    StreamKind{"Clump", ClumpRegisterPlugin, ClumpGetRegistry, ClumpSetStreamCallbacks},
                    StreamKind{"Light", LightRegisterPlugin, LightGetRegistry, LightSetStreamCallbacks},
                    StreamKind{"Material", MaterialRegisterPlugin, MaterialGetRegistry, MaterialSetStreamCallbacks}),
    [](const testing::TestParamInfo<StreamKind>& info) { return info.param.name; });

// A suite of its own, so that its test is instantiated for atomics alone. The tests of
// PluginStreams are not repeated under it.
class AtomicStreams : public PluginStreams {};

TEST_P(AtomicStreams, AlwaysAndRightsCallbacksNeedARegisteredId) {
    EXPECT_EQ(AtomicSetStreamAlwaysCallBack(Registered, Always), g_offset);
    EXPECT_EQ(AtomicSetStreamRightsCallBack(Registered, Rights), g_offset);
    EXPECT_EQ(AtomicSetStreamAlwaysCallBack(Unknown, Always), -1);
    EXPECT_EQ(AtomicSetStreamRightsCallBack(Unknown, Rights), -1);
    // Asking for the offset of an unregistered id gives the same -1 as the setters.
    EXPECT_EQ(RpAtomicGetPluginOffset(Unknown), -1);
    const RwPluginRegistryEntry* entry = Entry(AtomicGetRegistry(), Registered);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->alwaysCB, Always);
    EXPECT_EQ(entry->rightsCB, Rights);
}

INSTANTIATE_TEST_SUITE_P(Atomic, AtomicStreams,
                         testing::Values(StreamKind{"Atomic", RpAtomicRegisterPlugin, AtomicGetRegistry,
                                                    AtomicSetStreamCallbacks}),
                         [](const testing::TestParamInfo<StreamKind>& info) { return info.param.name; });

}  // namespace
