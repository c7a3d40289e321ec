// The world module's driver part: the default pipelines it builds and frees,
// a failing open that leaves nothing behind, world-sector plugin registration,
// the pipeline extension of worlds and sectors, the sector-render dispatch,
// and the dynamic-geometry list across a device reset.
#include "../CountingMemory.h"
#include "../FakeDriver.h"
#include "../StandInServices.h"
#include "SectorWorld.h"

#include "platform/devices/d3d9/recording/CallLog.h"
#include "render/core/RpAtomicServices.h"
#include "render/core/RpGeometry.h"
#include "render/core/RwPipeline.h"
#include "render/core/RwResources.h"
#include "render/core/d3d9/RwD3D9AtomicAllInOne.h"
#include "render/core/RpMeshHeader.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/core/d3d9/RwD3D9InstanceData.h"
#include "render/core/d3d9/RwD3D9Instancing.h"
#include "render/core/d3d9/RwD3D9WorldDriver.h"
#include "render/core/d3d9/RwD3D9WorldSectorAllInOne.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace RenderTest;

// Blocks still allocated, as a count and not in bytes. Equal values before and after a step mean
// that it gave back as many blocks as it took.
int64_t Live() {
    return Counts().allocations - Counts().frees;
}

class WorldDriver : public testing::Test, public EngineFixture {
protected:
    // Free lists are switched off so that every block goes through the counting functions; a list
    // that holds on to freed blocks would upset the balance.
    void SetUp() override { ASSERT_TRUE(StartEngine(0, RwEngineNoFreeLists, CountingMemory())); }
    // The counters outlive the test, so the failure point is disarmed here however the test ended.
    void TearDown() override { Counts().failAt = 0; }
};

TEST_F(WorldDriver, OpenBuildsTheBackEndsPipelinesAndCloseFreesThem) {
    const int64_t before = Live();
    ASSERT_TRUE(WorldDriverOpen());
    // Pairs each pipeline the driver built with the engine's default of that kind; they must be
    // the same object, with a single node.
    const struct {
        RwPipeline* pipeline;
        RwPipeline* defaultPipeline;
        const char* node;
    } rows[] = {{RwD3D9AtomicPipeline(), *RwPipelineDefaultAtomic(), "nodeD3D9AtomicAllInOne.csl"},
                {RwD3D9WorldSectorPipeline(), *RwPipelineDefaultWorldSector(), "nodeD3D9WorldSectorAllInOne.csl"}};
    for (const auto& row : rows) {
        ASSERT_NE(row.pipeline, nullptr) << row.node;
        EXPECT_EQ(row.defaultPipeline, row.pipeline);
        EXPECT_EQ(row.pipeline->pluginId, RwD3D9PipelinePluginId);
        ASSERT_EQ(row.pipeline->numNodes, 1);
        EXPECT_STREQ(row.pipeline->nodes[0].definition->name, row.node);
    }
    WorldDriverClose();
    EXPECT_EQ(*RwPipelineDefaultAtomic(), nullptr);
    EXPECT_EQ(*RwPipelineDefaultWorldSector(), nullptr);
    EXPECT_EQ(RwD3D9AtomicPipeline(), nullptr);
    EXPECT_EQ(Live(), before);
}

// Fails the first allocation of the open, then the second, and so on until an open gets through.
// Every failed open must return what it had already taken and leave no pipeline pointer behind.
TEST_F(WorldDriver, AFailingOpenLeavesNothingAllocated) {
    const int64_t before = Live();
    int failures = 0;
    for (int64_t n = 1;; ++n) {
        // The attempts counter keeps running, so the target is relative to it: with 40 attempts so
        // far and n = 3, attempt 43 fails, the third one inside the open.
        Counts().failAt = Counts().attempts + n;
        const RwBool opened = WorldDriverOpen();
        // Disarmed at once, so that neither the close nor a later allocation runs into the failure
        // point.
        Counts().failAt = 0;
        if (opened) {
            WorldDriverClose();
            break;
        }
        ++failures;
        EXPECT_EQ(Live(), before) << "allocation " << n << " failed";
        EXPECT_EQ(*RwPipelineDefaultAtomic(), nullptr);
        EXPECT_EQ(*RwPipelineDefaultWorldSector(), nullptr);
        EXPECT_EQ(RwD3D9AtomicPipeline(), nullptr);
        EXPECT_EQ(RwD3D9WorldSectorPipeline(), nullptr);
        // Ends the loop if the open never succeeds.
        ASSERT_LT(n, 100);
    }
    // More than one failure shows that the open was also interrupted after part of its work was
    // done.
    EXPECT_GT(failures, 1);
    EXPECT_EQ(Live(), before);
}

TEST_F(WorldDriver, DefaultPipelineSettersTakeAPipelineAndNullRestoresTheOwn) {
    ASSERT_TRUE(WorldDriverOpen());
    RwPipeline* own = RwPipelineCreate();
    ASSERT_NE(own, nullptr);
    RpAtomicDefaultPipelineSet(own);
    RpWorldSectorDefaultPipelineSet(own);
    EXPECT_EQ(*RwPipelineDefaultAtomic(), own);
    EXPECT_EQ(*RwPipelineDefaultWorldSector(), own);
    RpAtomicDefaultPipelineSet(nullptr);
    RpWorldSectorDefaultPipelineSet(nullptr);
    EXPECT_EQ(*RwPipelineDefaultAtomic(), RwD3D9AtomicPipeline());
    EXPECT_EQ(*RwPipelineDefaultWorldSector(), RwD3D9WorldSectorPipeline());
    // Destroyed only after null has put the driver's pipelines back, so the defaults never point
    // at a freed pipeline.
    RwPipelineDestroy(own);
    WorldDriverClose();
}

// Worlds and sectors of the extension tests: a kind byte and an own pipeline.
struct Owner {
    uint8_t kind;
    RwPipeline* pipeline;
};

class PipelineExtension : public testing::Test, public EngineFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartEngine());
        RpWorldSectorService service{};
        // The service gets a bare pointer and casts it to Owner, so these tests may pass nothing
        // else as a world or sector. The lambda captures nothing, which lets it serve as a plain
        // function pointer.
        service.ownPipeline = [](const void* object) { return static_cast<const Owner*>(object)->pipeline; };
        RpSetWorldSectorService(&service);
    }
    // Unhooks the service, so later tests don't have their objects read as Owner.
    void TearDown() override { RpSetWorldSectorService(nullptr); }
};

struct SizeRow {
    const char* name;
    bool hasPipeline;
    uint32_t pluginId;
    int32_t size;
};

TEST_F(PipelineExtension, WrittenOnlyForAnOwnPipelineWithAPluginId) {
    // A plugin id of 0 counts as no pipeline worth writing: size 0. With id 2 the extension takes
    // 8 bytes, two 32-bit words.
    const SizeRow rows[] = {{"no own pipeline", false, 0, 0}, {"plugin id 0", true, 0, 0}, {"plugin id 2", true, 2, 8}};
    for (const SizeRow& row : rows) {
        RwPipeline pipeline{};
        pipeline.pluginId = row.pluginId;
        // Becomes the second word of the extension. Written in little-endian order after the id 2,
        // it gives 02 00 00 00 34 12 00 00.
        pipeline.reserved = 0x1234;
        Owner world{7, row.hasPipeline ? &pipeline : nullptr};
        Owner sector{255, world.pipeline};
        EXPECT_EQ(PipelineExtSize(&world, 0, 0), row.size) << row.name;
        EXPECT_EQ(SectorPipelineExtSize(&sector, 0, 0), row.size) << row.name;
        if (row.size == 0)
            continue;
        // Worlds and sectors share one format, so both writers must produce the same bytes.
        for (auto write : {PipelineExtWrite, SectorPipelineExtWrite}) {
            MemoryWriter writer;
            ASSERT_NE(write(writer.Stream(), 8, &world, 0, 0), nullptr);
            const std::vector<uint8_t> bytes = writer.Finish();
            EXPECT_EQ(bytes, (std::vector<uint8_t>{2, 0, 0, 0, 0x34, 0x12, 0, 0})) << row.name;
        }
    }
}

struct ReadRow {
    const char* name;
    std::vector<uint8_t> bytes;  // the sub-chunk's body, then a 0xEE marker
    // The length the reader is told, which may be more than the bytes present: ShortRead announces
    // 8 and supplies 3.
    int32_t length;
    bool ok;
    uint32_t pluginId;
    // Compared only when the length covers the second word, so the value in the four-byte row is
    // just a filler.
    uint32_t pluginData;
};

class PipelineExtensionRead : public PipelineExtension, public testing::WithParamInterface<ReadRow> {};

TEST_P(PipelineExtensionRead, ConsumesExactlyTheSubChunk) {
    const ReadRow& row = GetParam();
    // Each reader gets its own copy of the bytes and a fresh stream, so the second one starts at
    // the beginning again.
    for (auto read : {WorldPipelineExtRead, SectorPipelineExtRead}) {
        std::vector<uint8_t> bytes = row.bytes;
        MemoryReader reader(bytes);
        // No object is passed; the values read are fetched afterwards through
        // RpPipelineExtLastRead.
        RwStream* result = read(reader.Stream(), row.length, nullptr, 0, 0);
        ASSERT_EQ(result != nullptr, row.ok);
        if (!row.ok)
            continue;
        uint32_t id = 0;
        uint32_t data = 0;
        RpPipelineExtLastRead(&id, &data);
        EXPECT_EQ(id, row.pluginId);
        if (row.length >= 8) {
            EXPECT_EQ(data, row.pluginData);
        }
        // The next byte shows how much was consumed. In the twelve-byte row the reader must also
        // skip 1, 2, 3, 4 after the two words, or this would read 1 and not the marker.
        uint8_t marker = 0;
        ASSERT_EQ(RwStreamRead(reader.Stream(), &marker, 1), 1u);
        EXPECT_EQ(marker, 0xEE);  // in step with what follows
    }
}

// The last argument makes each row's name part of the test name, so names must be unique and use
// characters that GoogleTest accepts there, without spaces.
INSTANTIATE_TEST_SUITE_P(
    Rows, PipelineExtensionRead,
    testing::Values(ReadRow{"EightBytes", {2, 0, 0, 0, 9, 0, 0, 0, 0xEE}, 8, true, 2, 9},
                    ReadRow{"TwelveBytesAreSkippedInStep", {3, 0, 0, 0, 7, 0, 0, 0, 1, 2, 3, 4, 0xEE}, 12, true, 3, 7},
                    ReadRow{"FourBytesGiveTheIdOnly", {5, 0, 0, 0, 0xEE}, 4, true, 5, 0},
                    ReadRow{"ShortRead", {2, 0, 0}, 8, false, 0, 0}),
    [](const testing::TestParamInfo<ReadRow>& info) { return std::string(info.param.name); });

class SectorPlugins : public testing::Test, public EngineFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(RwEngineInit(nullptr, 0, 0));  // plugins register before the engine opens
        RpWorldObjectService service{};
        // The service points at the fixture's own registry, so TearDown has to remove it before
        // the fixture is destroyed.
        service.worldSectorRegistry = &registry;
        RpSetWorldObjectService(&service);
        InstallPluginStreamStandIn();
    }
    void TearDown() override {
        RpSetWorldObjectService(nullptr);
        RemoveStandInServices();
    }
    // The object itself takes 16 bytes, so plugin data can start at offset 16 at the earliest.
    RwPluginRegistry registry = RwPluginRegistryOf(16);
};

TEST_F(SectorPlugins, RegisterOnTheWorldSectorRegistry) {
    const int32_t offset = RpWorldSectorRegisterPlugin(8, 0x7F1, nullptr, nullptr, nullptr);
    EXPECT_GE(offset, 16);
    // Registering an id twice reserves no second block but answers the first offset.
    EXPECT_EQ(RpWorldSectorRegisterPlugin(8, 0x7F1, nullptr, nullptr, nullptr), offset);  // the same id again
    EXPECT_EQ(RpWorldSectorRegisterPluginStream(0x7F1, SectorPipelineExtRead, SectorPipelineExtWrite,
                                                SectorPipelineExtSize),
              offset);
    // Stream callbacks attach to a plugin that is already registered. 0x7F2 is not, so the answer
    // is -1.
    EXPECT_EQ(RpWorldSectorRegisterPluginStream(0x7F2, SectorPipelineExtRead, nullptr, nullptr), -1);
    // Without a service there is no registry to register on, which is also answered with -1.
    RpSetWorldObjectService(nullptr);
    EXPECT_EQ(RpWorldSectorRegisterPlugin(8, 0x7F3, nullptr, nullptr, nullptr), -1);
}

// A global, because the callback is a plain function pointer and can't capture a local variable.
RpWorldSector* g_dispatched = nullptr;

TEST(SectorRenderDispatch, CallsTheCurrentWorldsCallBack) {
    EngineFixture engine;
    ASSERT_TRUE(engine.StartEngine());
    RpWorldSectorService service{};
    service.worldInfo = [](const RpWorld*, RpWorldInfo* info) {
        *info = {0, [](RpWorldSector* sector) { return g_dispatched = sector; }};
        return true;
    };
    RpSetWorldSectorService(&service);
    FakeSector sector;
    // The dispatch looks the callback up through the engine's current world. With none set it
    // returns null and calls nothing, although the service is installed.
    EXPECT_EQ(WorldSectorRenderDispatch(AsSector(sector)), nullptr);  // no world is being rendered
    EXPECT_EQ(g_dispatched, nullptr);
    FakeWorldRecord world;
    g_rwEngineInstance->currentWorld = &world;
    // The callback returns its sector, so this checks that the dispatch passes the callback's
    // result back.
    EXPECT_EQ(WorldSectorRenderDispatch(AsSector(sector)), AsSector(sector));
    EXPECT_EQ(g_dispatched, AsSector(sector));
    // The world is a local of this test, so the engine must not keep pointing at it.
    g_rwEngineInstance->currentWorld = nullptr;
    RpSetWorldSectorService(nullptr);
}

// The dynamic-geometry list on the recording device with hardware transform:
// a morphing geometry's positions go to a dynamic stream.
struct FakeAtomic {
    uint8_t kind = 1;  // as the engine's atomics
    RpGeometry* geometry = nullptr;
    RwResEntry* entry = nullptr;
    RpInterpolator interpolator{0, 0, 1, 0.0f, 1.0f};
};

int g_restores = 0;

class DynamicGeometry : public GeometryFixture {
protected:
    // Holds what has to be in place before the engine starts: the light service, the game's
    // restore callback and the function that attaches the driver's plugins. The fixture's SetUp
    // comes too late for these.
    DynamicGeometry() {
        RpLightService lights{};
        // Answers offset 0 without registering anything; these tests draw no lights.
        lights.lightRegisterPlugin = [](int32_t, uint32_t, RwPluginObjectConstructor, RwPluginObjectDestructor,
                                        RwPluginObjectCopy) { return 0; };
        RpSetLightService(&lights);
        g_restores = 0;
        RwD3D9SetDeviceRestoreCallBack([] { ++g_restores; });  // the game's, installed before the plugin
        RwEngineSetDriver(RwD3D9System, []() -> RwBool {
            // The chain stops at the first plugin that can't attach and reports false for the
            // whole driver.
            return RwD3D9RasterPluginAttach() && RpMeshPluginAttach() && RwD3D9InstancingPluginAttach();
        });
    }
    void SetUp() override {
        // Set before the base SetUp, which starts the device with these capabilities.
        profile.caps.DevCaps = D3D9::D3DDEVCAPS_HWTRANSFORMANDLIGHT;
        GeometryFixture::SetUp();
        RpAtomicService atomics{};
        // The driver reaches the atomic through these accessors, which cast the pointer back to
        // FakeAtomic. That is why the fake need not have the layout of a real atomic.
        atomics.geometry = [](RpAtomic* atomic) { return reinterpret_cast<FakeAtomic*>(atomic)->geometry; };
        atomics.instanceData = [](RpAtomic* atomic) { return &reinterpret_cast<FakeAtomic*>(atomic)->entry; };
        atomics.interpolator = [](RpAtomic* atomic) { return &reinterpret_cast<FakeAtomic*>(atomic)->interpolator; };
        RpSetAtomicService(&atomics);
        // The node needs its definition and private data before the init call. The lighting and
        // render callbacks are set to null after it, so nothing the init may have put there
        // remains.
        node.definition = RwD3D9GetAtomicAllInOneNode();
        node.privateData = &steps;
        RwD3D9AtomicAllInOneNodeInit(&node);
        RwD3D9AllInOneNodeSetLightingCallBack(&node, nullptr);
        RwD3D9AllInOneNodeSetRenderCallBack(&node, nullptr);

    }
    void TearDown() override {
        // A test may have freed the entry already; freeing sets this pointer to null, so it is not
        // freed twice. The entry goes before the geometry it was built from.
        if (atomic.entry)
            RwResourcesFreeEntry(atomic.entry);
        if (atomic.geometry)
            RpGeometryDestroy(atomic.geometry);
        RpSetLightService(nullptr);
        RpSetAtomicService(nullptr);
    }

    // Three vertices and one triangle. The added morph target is the second one, which makes the
    // geometry a morphing one. The triangle starts with material -1 and gets its material before
    // the unlock, which completes the geometry for drawing.
    void MorphingTriangle() {
        atomic.geometry = RpGeometryCreate(3, 1, rpGEOMETRYNORMALS);
        RpGeometryAddMorphTargets(atomic.geometry, 1);
        atomic.geometry->triangles[0] = {{0, 1, 2}, -1};
        RpGeometryTriangleSetMaterial(atomic.geometry, &atomic.geometry->triangles[0], AsMaterial(material));
        RpGeometryUnlock(atomic.geometry);
    }

    // Calls the node body directly with the atomic as its data, as a pipeline run would.
    RwBool Run() {
        const RwPipelineExecParams params{&atomic, nullptr};
        return RwD3D9AtomicAllInOneNodeBody(&node, &params);
    }

    CountedMaterial material;
    FakeAtomic atomic;
    RwD3D9AllInOnePrivateData steps{};
    RwPipelineNode node{};
};

// Follows one morphing geometry from its first draw through a device reset to the freeing of its
// entry.
TEST_F(DynamicGeometry, AResetMakesTheNextDrawInstanceEverything) {
    // Attaching the instancing plugin replaced the game's callback with the hook, which has to
    // remember the game's and call it.
    EXPECT_EQ(RwD3D9GetDeviceRestoreCallBack(), RwD3D9DeviceRestoreHook);
    MorphingTriangle();
    ASSERT_TRUE(Run());
    ASSERT_NE(atomic.entry, nullptr);
    EXPECT_TRUE(RwD3D9IsDynamicGeometry(atomic.geometry));
    // Not pooled: the stream has a buffer of its own and no range in a shared static one.
    EXPECT_EQ(RwD3D9EntryInstanceData(atomic.entry)->streams[0].pooled, 0);
    // A second draw lists it no second time.
    ASSERT_TRUE(Run());
    // One removal must be enough. Had the second draw listed the geometry again, the next check
    // would still find it.
    RwD3D9RemoveDynamicGeometry(atomic.geometry);
    EXPECT_FALSE(RwD3D9IsDynamicGeometry(atomic.geometry));
    // Put back on the list, because the reset marks the geometries it finds there.
    RwD3D9AddDynamicGeometry(atomic.geometry);

    Recording().LoseDevice(0);
    ASSERT_TRUE(RwD3D9BeginScene());
    EXPECT_EQ(g_restores, 1);  // the callback installed before the hook still runs
    // All twelve low bits are set, so the next draw treats every part of the geometry as changed
    // and fills the new buffers completely.
    EXPECT_EQ(atomic.geometry->lockedSinceLastInst, 0xFFF);
    RwResEntry* entry = atomic.entry;
    ASSERT_TRUE(Run());
    // The reset does not cost the entry: the draw refills the same one and then clears the lock
    // bits, so a further draw has nothing to rebuild.
    EXPECT_EQ(atomic.entry, entry);
    EXPECT_EQ(atomic.geometry->lockedSinceLastInst, 0);

    // Freeing the entry also clears the atomic's pointer to it and takes the geometry off the
    // list, so a later reset won't touch it.
    RwResourcesFreeEntry(atomic.entry);
    EXPECT_EQ(atomic.entry, nullptr);
    EXPECT_FALSE(RwD3D9IsDynamicGeometry(atomic.geometry));
}

}  // namespace
