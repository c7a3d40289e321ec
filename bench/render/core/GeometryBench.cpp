// Reading geometry chunks on the Direct3D 9 driver over a recording device: a
// prelit, textured grid of 10,201 vertices and 20,000 triangles with normals
// and two materials, read and its mesh header built; bytes per second. And
// re-instancing a morphing atomic of 5,000 vertices through the atomic node
// in every frame (two streams on a device with hardware transform).
#include "D3D9BenchEngine.h"
#include "platform/devices/d3d9/AdapterProfile.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "render/core/RpGeometry.h"
#include "render/core/RpMeshHeader.h"
#include "render/core/RpWorldObjectServices.h"
#include "render/core/RwChunk.h"
#include "render/core/RwEngine.h"
#include "render/core/RwImage.h"
#include "render/core/RwMemory.h"
#include "render/core/RwStream.h"
#include "render/core/RwWorldServices.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9AtomicAllInOne.h"
#include "render/core/d3d9/RwD3D9InstanceFlags.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/core/RpAtomicServices.h"
#include "render/core/RwPipeline.h"
#include "render/core/RwResources.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace D3D9;

// Vertices along one side of the grid: 101 × 101 makes 10,201 vertices and 100 × 100 × 2 makes
// 20,000 triangles. The highest index, 10,200, must fit in 16 bits.
constexpr uint32_t Side = 101;

// Passed to the engine as an RpMaterial by a cast. That works because the material callbacks set
// in GeometryEngine are what turn the pointer back into this type.
struct Material {
    RwRGBA colour{255, 255, 255, 255};
};

Material g_materials[2];
int g_nextMaterial = 0;

// Material chunks carry an id; the bench hands out its two materials in turn.
RpMaterial* ReadMaterial(RwStream* stream) {
    int32_t id = 0;
    if (!RwStreamReadInt32(stream, &id, sizeof(id)))
        return nullptr;
    // A geometry reads two materials, so the counter is even again at the start of the next one
    // and the order stays the same.
    return reinterpret_cast<RpMaterial*>(&g_materials[g_nextMaterial++ % 2]);
}

// Steps over the extension chunk without looking at its data. Returning the registry reports
// success, null a missing chunk or a failed skip.
const RwPluginRegistry* SkipExtension(const RwPluginRegistry* registry, RwStream* stream, void*) {
    uint32_t length = 0;
    if (!RwStreamFindChunk(stream, RwChunkExtension, &length, nullptr) || !RwStreamSkip(stream, length))
        return nullptr;
    return registry;
}

IDirect3D9* CreateRecording(UINT) {
    // Works on a copy of the starting profile and adds bits to it, so its other capabilities stay
    // as they were.
    AdapterProfile profile = StartingProfile();
    profile.caps.DevCaps |= D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    profile.caps.DevCaps2 |= D3DDEVCAPS2_STREAMOFFSET;
    profile.caps.DeclTypes |= D3DDTCAPS_DEC3N;
    return CreateDirect3D(BackEnd::Recording, profile);
}

RwPluginRegistry g_sectors = RwPluginRegistryOf(16);

// Attaches in this order and stops at the first failure, which the engine start then sees as
// false.
RwBool AttachPlugins() {
    return RwD3D9RasterPluginAttach() && RpMeshPluginAttach() && RpD3D9InstanceFlagsPluginAttach();
}

class GeometryEngine {
public:
    // Both services are set before the engine starts, so they are in place when AttachPlugins
    // runs.
    GeometryEngine() {
        RpWorldObjectService service{};
        service.geometryOwner = RpGeometryMeshOwner;
        service.geometryRegistry = RpGeometryRegistry();
        service.worldSectorRegistry = &g_sectors;
        service.materialColour = [](const RpMaterial* m) -> const RwRGBA* {
            return &reinterpret_cast<const Material*>(m)->colour;
        };
        // The materials are globals that no one frees, so reference counting and destruction have
        // nothing to do.
        service.materialAddRef = [](RpMaterial*) {};
        service.materialDestroy = [](RpMaterial*) {};
        service.materialStreamRead = ReadMaterial;
        RpSetWorldObjectService(&service);
        // Static, so the pointer handed over stays valid after the constructor returns. The first
        // entry answers a registration with -1, the second skips extension chunks.
        static constexpr RwPluginStreamService stream = {
            [](RwPluginRegistry*, uint32_t, RwPluginDataChunkReadCallBack, RwPluginDataChunkWriteCallBack,
               RwPluginDataChunkGetSizeCallBack) { return int32_t(-1); },
            SkipExtension};
        RwSetPluginStreamService(&stream);
        m_started = RenderBench::StartD3D9Engine(m_window.Handle(), CreateRecording, AttachPlugins, 1 << 22);
    }
    // The engine ends while the services are still set; clearing them first would take the
    // material callbacks away from it during shutdown.
    ~GeometryEngine() {
        RenderBench::EndD3D9Engine(m_started);
        RpSetWorldObjectService(nullptr);
        RwSetPluginStreamService(nullptr);
    }
    GeometryEngine(const GeometryEngine&) = delete;
    GeometryEngine& operator=(const GeometryEngine&) = delete;
    bool Started() const { return m_started; }

private:
    // Declared as a member, so the window exists before the constructor body starts the engine and
    // is destroyed after the destructor body has ended it.
    RenderBench::BenchWindow m_window{64, 48};
    bool m_started = false;
};

// Appends the value's bytes as they lie in memory. The type of the argument sets the width, which
// is why callers cast every integer whose size matters.
template <typename T>
void Put(std::vector<uint8_t>& bytes, T value) {
    const auto* begin = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), begin, begin + sizeof(value));
}

// Writes 12 bytes: type, length and version word. The length counts what follows the header, not
// the header itself.
void Header(std::vector<uint8_t>& bytes, uint32_t type, uint32_t length) {
    Put(bytes, type);
    Put(bytes, length);
    Put(bytes, RwChunkVersionWord(RwLibraryVersion, RwLibraryBuild));
}

// Builds the contents of a geometry chunk without its own header: a struct, the material list and
// an empty extension. The reader takes the fields in sequence, so the order of the writes is the
// format.
std::vector<uint8_t> GridChunk() {
    const uint32_t vertices = Side * Side;
    const uint32_t triangles = (Side - 1) * (Side - 1) * 2;
    std::vector<uint8_t> body;
    Put(body, uint32_t(rpGEOMETRYPRELIT | rpGEOMETRYNORMALS | rpGEOMETRYTEXTURED | rpGEOMETRYLIGHT));
    Put(body, int32_t(triangles));
    Put(body, int32_t(vertices));
    Put(body, int32_t(1));
    for (uint32_t i = 0; i < vertices; ++i)
        Put(body, uint32_t(0xFF808080));
    for (uint32_t i = 0; i < vertices; ++i) {
        // Coordinates run from 0 to 100/101, about 0.99, and so stay below 1.
        Put(body, float(i % Side) / Side);
        Put(body, float(i / Side) / Side);
    }
    for (uint32_t y = 0; y + 1 < Side; ++y)
        for (uint32_t x = 0; x + 1 < Side; ++x) {
            const auto v = uint16_t(y * Side + x);
            // Splits the grid down the middle: columns 0 to 49 take material 0 and 50 to 99
            // material 1, 10,000 triangles each.
            const uint16_t material = x < Side / 2 ? 0 : 1;
            // For v = 0 the triangles are 0, 101, 1 and 1, 101, 102, which share an edge and wind
            // the same way.
            const uint16_t quads[2][3] = {{v, uint16_t(v + Side), uint16_t(v + 1)},
                                          {uint16_t(v + 1), uint16_t(v + Side), uint16_t(v + Side + 1)}};
            for (const auto& t : quads) {
                // The stored order is second corner, first corner, material, third corner, 16 bits
                // each. The first triangle goes out as 101, 0, 0, 1.
                Put(body, t[1]);
                Put(body, t[0]);
                Put(body, material);
                Put(body, t[2]);
            }
        }
    // Bounding sphere around the middle of the grid. The corners are about 70.7 away, within the
    // radius of 80.
    for (float value : {50.0f, 50.0f, 0.0f, 80.0f})
        Put(body, value);
    // These two flags announce that positions and normals follow, and both arrays are written
    // below.
    Put(body, int32_t(1));
    Put(body, int32_t(1));
    for (uint32_t i = 0; i < vertices; ++i)
        for (float value : {float(i % Side), float(i / Side), 0.0f})
            Put(body, value);
    for (uint32_t i = 0; i < vertices; ++i)
        for (float value : {0.0f, 0.0f, 1.0f})
            Put(body, value);
    std::vector<uint8_t> bytes;
    // The header needs the body's size, so the body is completed first.
    Header(bytes, RwChunkStruct, uint32_t(body.size()));
    bytes.insert(bytes.end(), body.begin(), body.end());
    std::vector<uint8_t> list;
    // Twelve bytes of struct hold the count and one -1 per material, which says that the material
    // has a chunk of its own.
    Header(list, RwChunkStruct, 12);
    Put(list, int32_t(2));
    Put(list, int32_t(-1));
    Put(list, int32_t(-1));
    for (int32_t id = 1; id <= 2; ++id) {
        Header(list, RpChunkMaterial, 4);
        Put(list, id);
    }
    // The length includes the nested headers: 24 bytes of struct and two material chunks of 16
    // make 56.
    Header(bytes, RpChunkMaterialList, uint32_t(list.size()));
    bytes.insert(bytes.end(), list.begin(), list.end());
    Header(bytes, RwChunkExtension, 0);
    return bytes;
}

void BM_GeometryStreamRead(benchmark::State& state) {
    GeometryEngine engine;
    if (!engine.Started()) {
        state.SkipWithError("engine did not start");
        return;
    }
    std::vector<uint8_t> bytes = GridChunk();
    for (auto _ : state) {
        // Opening a new stream in each iteration starts reading at the first byte again.
        RwMemory memory = {bytes.data(), uint32_t(bytes.size())};
        RwStream* stream = RwStreamOpen(RwStreamKindMemory, RwStreamAccessRead, &memory);
        RpGeometry* geometry = RpGeometryStreamRead(stream, uint32_t(bytes.size()));
        // Closed ahead of the null test, so the failing path leaves no open stream.
        RwStreamClose(stream, nullptr);
        if (!geometry) {
            state.SkipWithError("geometry read failed");
            return;
        }
        benchmark::DoNotOptimize(geometry->mesh);
        RpGeometryDestroy(geometry);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_GeometryStreamRead)->Unit(benchmark::kMillisecond);

// Handed to the node as an RpAtomic by a cast; the service callbacks go through AtomicOf to get
// its fields back. The entry is passed by address so that the node can store its instance data
// there.
struct MorphAtomic {
    RpGeometry* geometry = nullptr;
    RwResEntry* entry = nullptr;
    RpInterpolator interpolator{1, 0, 1, 0.5f, 1.0f};
};

MorphAtomic& AtomicOf(RpAtomic* atomic) {
    return *reinterpret_cast<MorphAtomic*>(atomic);
}

void BM_MorphingAtomicReinstance(benchmark::State& state) {
    GeometryEngine engine;
    if (!engine.Started()) {
        state.SkipWithError("engine did not start");
        return;
    }
    RpAtomicService service{};
    service.geometry = [](RpAtomic* atomic) { return AtomicOf(atomic).geometry; };
    service.instanceData = [](RpAtomic* atomic) { return &AtomicOf(atomic).entry; };
    service.interpolator = [](RpAtomic* atomic) { return &AtomicOf(atomic).interpolator; };
    RpSetAtomicService(&service);
    constexpr int32_t Columns = 100;
    constexpr int32_t Vertices = Columns * 50;
    MorphAtomic atomic;
    atomic.geometry = RpGeometryCreate(Vertices, 2 * (Columns - 1) * 49, rpGEOMETRYNORMALS | rpGEOMETRYTEXTURED);
    // Adds a second target to the one the geometry is created with, so indices 0 and 1 are valid
    // below.
    RpGeometryAddMorphTargets(atomic.geometry, 1);
    RpTriangle* triangle = atomic.geometry->triangles;
    for (int32_t y = 0; y < 49; ++y)
        for (int32_t x = 0; x + 1 < Columns; ++x) {
            const auto v = uint16_t(y * Columns + x);
            *triangle++ = {{v, uint16_t(v + Columns), uint16_t(v + 1)}, 0};
            *triangle++ = {{uint16_t(v + 1), uint16_t(v + Columns), uint16_t(v + Columns + 1)}, 0};
        }
    for (int32_t t = 0; t < 2; ++t)
        for (int32_t i = 0; i < Vertices; ++i) {
            // The two targets differ in z alone, 0 against 1, so interpolating moves every vertex.
            atomic.geometry->morphTarget[t].verts[i] = {float(i % Columns), float(i / Columns), float(t)};
            atomic.geometry->morphTarget[t].normals[i] = {0.0f, 0.0f, 1.0f};
        }
    RpGeometryTriangleSetMaterial(atomic.geometry, &atomic.geometry->triangles[0],
                                  reinterpret_cast<RpMaterial*>(&g_materials[0]));
    // Unlocking builds the meshes from the triangles, so it comes after they and the material are
    // set.
    RpGeometryUnlock(atomic.geometry);
    RwD3D9AllInOnePrivateData steps{};
    RwPipelineNode node{};
    node.definition = RwD3D9GetAtomicAllInOneNode();
    // The node is assembled by hand without a pipeline. Its private data must be attached before
    // the init and the callback setters, which work through the node.
    node.privateData = &steps;
    RwD3D9AtomicAllInOneNodeInit(&node);
    RwD3D9AllInOneNodeSetLightingCallBack(&node, nullptr);
    RwD3D9AllInOneNodeSetRenderCallBack(&node, nullptr);
    const RwPipelineExecParams params{&atomic, nullptr};
    for (auto _ : state) {
        // Marks the interpolation as changed. Without this the node could reuse the instance data
        // of the previous iteration and the loop would measure no re-instancing.
        atomic.interpolator.flags |= 1;
        if (!RwD3D9AtomicAllInOneNodeBody(&node, &params)) {
            state.SkipWithError("instancing failed");
            // Leaves the loop without returning, so the clean-up below still runs.
            break;
        }
    }
    // The entry stays null if nothing was instanced. It is freed before the geometry it was made
    // from.
    if (atomic.entry)
        RwResourcesFreeEntry(atomic.entry);
    RpGeometryDestroy(atomic.geometry);
    // The service's callbacks expect a MorphAtomic, and the one used here is about to go out of
    // scope.
    RpSetAtomicService(nullptr);
    state.SetItemsProcessed(int64_t(state.iterations()) * Vertices);
}
BENCHMARK(BM_MorphingAtomicReinstance)->Unit(benchmark::kMicrosecond);

}  // namespace
