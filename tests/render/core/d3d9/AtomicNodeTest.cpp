/*
 * Runs the body of the atomic all-in-one node on small hand-made geometries and checks the
 * instance data, render states and logged device calls that result. Start opens the fixture with
 * the caps a test wants, installs an atomic service that answers from a FakeAtomic, and prepares
 * the node; Triangle or Square builds the geometry, and Run sends an atomic through the node. The
 * service functions capture nothing, so they reach test data through the atomic pointer or through
 * globals. Start has to come first in a test body, because the base fixture is not set up before
 * it.
 */
#include "GeometryWorld.h"

#include "platform/devices/d3d9/recording/CallLog.h"
#include "render/core/RpAtomicServices.h"
#include "render/core/RpLightServices.h"
#include "render/core/d3d9/RwD3D9Lights.h"
#include "render/core/RpMeshHeader.h"
#include "render/core/RwFrame.h"
#include "render/core/RwMatrix.h"
#include "render/core/RwPipeline.h"
#include "render/core/RwResources.h"
#include "render/core/d3d9/RwD3D9AtomicAllInOne.h"
#include "render/core/d3d9/RwD3D9Converters.h"
#include "render/core/d3d9/RwD3D9DefaultRender.h"
#include "render/core/d3d9/RwD3D9InstanceFlags.h"
#include "render/core/d3d9/RwD3D9InstanceData.h"
#include "render/core/d3d9/RwD3D9StateCache.h"

#include <cstddef>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using RenderTest::CountedMaterial;

// An atomic of the tests: what the world plugin would report.
struct FakeAtomic {
    RpGeometry* geometry = nullptr;
    RwFrame* frame = nullptr;
    // Holds instance data that belongs to the atomic instead of its geometry, as with several
    // morph targets. The service hands out the address of this pointer, so the node can fill it
    // in.
    RwResEntry* entry = nullptr;
    // In order: flags, start target, end target, time and reciprocal time. Bit 0 of the flags
    // marks a changed interpolation.
    RpInterpolator interpolator{0, 0, 0, 0.0f, 1.0f};
    RwSphere sphere{{0, 0, 0}, 1};
};

// Undoes the disguise under which Run hands a FakeAtomic to the node. The pointer never leads to a
// real RpAtomic, so its contents may only be reached through this cast.
FakeAtomic& Fake(RpAtomic* atomic) {
    return *reinterpret_cast<FakeAtomic*>(atomic);
}

// Counts calls of the render callback that Start installs. It is global because that callback
// captures nothing, and Start resets it so that a count covers one test.
int g_renders = 0;

// The capability words a test varies. A row of zeros means no hardware transform and lighting, no
// stream offsets and no packed normals.
struct CapsRow {
    uint32_t devCaps;
    uint32_t devCaps2;
    uint32_t declTypes;
};

// Keeps one atomic and one node for the whole test, so a second Run meets the instance data that
// the first one left behind.
class AtomicNode : public RenderTest::GeometryFixture {
protected:
    // The caps go into the profile before the base SetUp runs, so that whatever it sets up already
    // sees them.
    void Start(const CapsRow& caps) {
        profile.caps.DevCaps = caps.devCaps;
        profile.caps.DevCaps2 = caps.devCaps2;
        profile.caps.DeclTypes = caps.declTypes;
        GeometryFixture::SetUp();
        // Entries left zero, such as the walk over sector lights, are not offered by this service;
        // the light test installs another one that has them.
        RpAtomicService service{};
        service.geometry = [](RpAtomic* atomic) { return Fake(atomic).geometry; };
        service.frame = [](RpAtomic* atomic) { return Fake(atomic).frame; };
        service.instanceData = [](RpAtomic* atomic) { return &Fake(atomic).entry; };
        service.interpolator = [](RpAtomic* atomic) { return &Fake(atomic).interpolator; };
        service.worldBoundingSphere = [](RpAtomic* atomic) -> const RwSphere* { return &Fake(atomic).sphere; };
        RpSetAtomicService(&service);
        node.definition = RwD3D9GetAtomicAllInOneNode();
        node.privateData = &steps;
        RwD3D9AtomicAllInOneNodeInit(&node);
        // Without a lighting callback, a test that depends on lighting sets D3DRS_LIGHTING itself.
        // The render callback only counts, so a test that wants real draw calls has to put in
        // another one.
        RwD3D9AllInOneNodeSetLightingCallBack(&node, nullptr);
        RwD3D9AllInOneNodeSetRenderCallBack(&node, [](RwResEntry*, void*, uint8_t, uint32_t) { ++g_renders; });
        g_renders = 0;
    }

    // Empty because GoogleTest calls SetUp before the test body, when the caps are not known yet.
    // Start calls the base version instead.
    void SetUp() override {}

    // The atomic's own instance data goes before the geometry it was built from, and the service
    // is withdrawn last.
    void TearDown() override {
        if (atomic.entry)
            RwResourcesFreeEntry(atomic.entry);
        if (atomic.geometry)
            RpGeometryDestroy(atomic.geometry);
        // Triangle also stores its result in atomic.geometry, so a test that stops early can have
        // the same geometry in both places. The comparison keeps it from being destroyed twice.
        for (RpGeometry* geometry : earlier)
            if (geometry != atomic.geometry)
                RpGeometryDestroy(geometry);
        if (atomic.frame)
            RwFrameDestroy(atomic.frame);
        RpSetAtomicService(nullptr);
    }

    // A triangle of one material with normals and one texture-coordinate set.
    RpGeometry* Triangle(int32_t morphTargets = 1, uint32_t format = rpGEOMETRYNORMALS | rpGEOMETRYTEXTURED) {
        // A new geometry has one morph target, so only the further ones are added. Positions are
        // not written here; a test that checks them fills them in before its first Run.
        RpGeometry* geometry = RpGeometryCreate(3, 1, format);
        if (morphTargets > 1)
            RpGeometryAddMorphTargets(geometry, morphTargets - 1);
        geometry->triangles[0] = {{0, 1, 2}, -1};
        RpGeometryTriangleSetMaterial(geometry, &geometry->triangles[0], AsMaterial(material));
        // Unlocking builds the meshes from the triangles and their materials, so both must be in
        // place by now.
        RpGeometryUnlock(geometry);
        atomic.geometry = geometry;
        return geometry;
    }

    // A unit square in the xy plane facing -z, u along x and v along -y.
    RpGeometry* Square(uint32_t instanceFlags, uint32_t format) {
        // Two triangles share four vertices. The corner (1, 1, 0), for example, gets the texture
        // coordinates (1, 0), so u equals x everywhere and the tangent to expect is +x.
        RpGeometry* geometry = RpGeometryCreate(4, 2, format);
        const RwV3d corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        for (int i = 0; i < 4; ++i) {
            geometry->morphTarget[0].verts[i] = corners[i];
            geometry->morphTarget[0].normals[i] = {0, 0, -1};
            if (geometry->numTexCoordSets > 0)
                geometry->texCoords[0][i] = {corners[i].x, 1 - corners[i].y};
        }
        geometry->triangles[0] = {{0, 1, 2}, -1};
        geometry->triangles[1] = {{0, 2, 3}, -1};
        for (int i = 0; i < 2; ++i)
            RpGeometryTriangleSetMaterial(geometry, &geometry->triangles[i], AsMaterial(material));
        // The flags must be there before the first Run, which chooses the vertex layout by them.
        RpD3D9GeometrySetInstanceFlags(geometry, instanceFlags);
        RpGeometryUnlock(geometry);
        atomic.geometry = geometry;
        return geometry;
    }

    // Takes the atomic as an argument so that a test can instance other atomics through the same
    // node before the fixture's own.
    RwBool Run(FakeAtomic& which) {
        const RwPipelineExecParams params{&which, nullptr};
        return RwD3D9AtomicAllInOneNodeBody(&node, &params);
    }
    RwBool Run() { return Run(atomic); }

    // Asks the state cache, which is where the node leaves its render states, and not the device.
    static uint32_t State(uint32_t state) {
        uint32_t value = 0;
        RwD3D9GetRenderStateCached(state, &value);
        return value;
    }

    // As members, the materials outlive the geometries that refer to them, which TearDown
    // destroys.
    CountedMaterial material;
    CountedMaterial secondMaterial;
    FakeAtomic atomic;
    std::vector<RpGeometry*> earlier;  // other geometries of a test
    // The node keeps a pointer to these steps, so they have to last as long as the node.
    RwD3D9AllInOnePrivateData steps{};
    RwPipelineNode node{};
};

// The stride of 24 is 12 bytes of position, 4 of packed normal and 8 of texture coordinates. With
// a single morph target the data hangs on the geometry, the second stream stays unused, and
// instancing clears the geometry's record of locks.
TEST_F(AtomicNode, OneStreamStrideFollowsTheNormalType) {
    Start({0, 0, D3D9::D3DDTCAPS_DEC3N});
    Triangle();
    ASSERT_TRUE(Run());
    ASSERT_NE(atomic.geometry->repEntry, nullptr);
    const RwD3D9InstanceData* data = RwD3D9EntryInstanceData(atomic.geometry->repEntry);
    EXPECT_EQ(data->streams[0].stride, 24u);
    EXPECT_EQ(data->streams[1].stride, 0u);
    EXPECT_EQ(g_renders, 1);
    EXPECT_EQ(atomic.geometry->lockedSinceLastInst, 0);
}

// Three floats take the place of the packed normal: 12 + 12 + 8 = 32.
TEST_F(AtomicNode, OneStreamWithoutDec3nHasFloatNormals) {
    Start({0, 0, 0});
    Triangle();
    ASSERT_TRUE(Run());
    EXPECT_EQ(RwD3D9EntryInstanceData(atomic.geometry->repEntry)->streams[0].stride, 32u);
}

// Position and packed normal change with the interpolation and form the dynamic stream, 12 + 4 =
// 16. The texture coordinates do not change, so their 8 bytes go into a pooled static stream. The
// data hangs on the atomic, since two atomics could show one geometry at different points of its
// animation.
TEST_F(AtomicNode, MorphingGeometryOnHardwareSplitsDynamicAndStaticStreams) {
    Start({D3D9::D3DDEVCAPS_HWTRANSFORMANDLIGHT, D3D9::D3DDEVCAPS2_STREAMOFFSET, D3D9::D3DDTCAPS_DEC3N});
    Triangle(2);
    ASSERT_TRUE(Run());
    ASSERT_NE(atomic.entry, nullptr);
    EXPECT_EQ(atomic.geometry->repEntry, nullptr);
    const RwD3D9InstanceData* data = RwD3D9EntryInstanceData(atomic.entry);
    EXPECT_EQ(data->streams[0].stride, 16u);
    EXPECT_EQ(data->streams[1].stride, 8u);
    EXPECT_TRUE(data->useStreamOffsets);
    EXPECT_EQ(data->streams[1].pooled, 1);
    EXPECT_EQ(data->streams[0].pooled, 0);
    // A changed interpolation re-instances the same entry and clears the change bit.
    RwResEntry* entry = atomic.entry;
    // The leading 1 sets the change bit; the node has to clear it, or it would instance again on
    // each later run.
    atomic.interpolator = {1, 0, 1, 0.5f, 1.0f};
    ASSERT_TRUE(Run());
    EXPECT_EQ(atomic.entry, entry);
    EXPECT_EQ(atomic.interpolator.flags & 1, 0);
}

struct MorphRow {
    const char* name;
    int16_t start;
    int16_t end;
    float time;
    float recipTime;
    float z;  // of every position written
};

// The blend factor is time times recipTime, and a position is start + factor * (end - start).
// Halfway gives 1 * 0.5 = 0.5 and z = 0 + 0.5 * 2 = 1; a quarter back starts at target 1 and gives
// z = 2 + 0.25 * (0 - 2) = 1.5. If either index is outside the two targets, target 0 is shown
// unblended, so z is 0.
TEST_F(AtomicNode, MorphTargetsBlendByTheInterpolator) {
    Start({0, 0, 0});
    // Target 1 lies 2 behind target 0.
    RpGeometry* geometry = Triangle(2);
    for (int i = 0; i < 3; ++i) {
        geometry->morphTarget[0].verts[i] = {float(i), 1.0f, 0.0f};
        geometry->morphTarget[1].verts[i] = {float(i), 1.0f, 2.0f};
    }
    const MorphRow rows[] = {
        {"halfway", 0, 1, 1.0f, 0.5f, 1.0f},
        {"a quarter back", 1, 0, 0.25f, 1.0f, 1.5f},
        {"factor 0", 0, 1, 0.0f, 1.0f, 0.0f},
        {"one target", 1, 1, 0.5f, 1.0f, 2.0f},
        {"end beyond the targets", 1, 2, 0.5f, 1.0f, 0.0f},
        {"negative start", -1, 1, 0.5f, 1.0f, 0.0f},
    };
    for (const MorphRow& row : rows) {
        // The change bit is set for each row, because the entry is reused and would otherwise keep
        // the positions of the row before.
        atomic.interpolator = {1, row.start, row.end, row.time, row.recipTime};
        ASSERT_TRUE(Run()) << row.name;
        ASSERT_NE(atomic.entry, nullptr);
        const RwD3D9VertexStream& stream = RwD3D9EntryInstanceData(atomic.entry)->streams[0];
        void* bytes = nullptr;
        // The vertices may begin inside a shared buffer, so the lock starts at the stream's offset
        // and covers just these three.
        ASSERT_EQ(stream.vertexBuffer->Lock(stream.offset, stream.stride * 3, &bytes, D3D9::D3DLOCK_READONLY),
                  D3D9::D3D_OK);
        for (int i = 0; i < 3; ++i) {
            float position[3];
            std::memcpy(position, static_cast<uint8_t*>(bytes) + i * stream.stride, sizeof(position));
            // Both targets have the same x, so no blend may move it.
            EXPECT_EQ(position[0], float(i)) << row.name;
            EXPECT_EQ(position[2], row.z) << row.name << " vertex " << i;
        }
        stream.vertexBuffer->Unlock();
    }
}

// A geometry without vertices is no failure: the node reports success but creates no instance data
// and does not call the render callback.
TEST_F(AtomicNode, NothingToDrawIsSuccess) {
    Start({0, 0, 0});
    atomic.geometry = RpGeometryCreateEmpty(1.0f);
    RpGeometryUnlock(atomic.geometry);
    EXPECT_TRUE(Run());
    EXPECT_EQ(g_renders, 0);
    EXPECT_EQ(atomic.geometry->repEntry, nullptr);
}

// The flag stops the node after instancing, so the entry exists although nothing was rendered.
TEST_F(AtomicNode, InstanceOnlyGeometryIsNotDrawn) {
    Start({0, 0, 0});
    Triangle(1, rpGEOMETRYNORMALS | rpGEOMETRYNATIVEINSTANCE);
    EXPECT_TRUE(Run());
    EXPECT_NE(atomic.geometry->repEntry, nullptr);
    EXPECT_EQ(g_renders, 0);
}

// Locking the polygons and unlocking again rebuilds the meshes under a new serial number. The
// instance data records the serial it was built from, and a mismatch makes the node build it
// again.
TEST_F(AtomicNode, NewMeshSerialRebuildsTheInstanceData) {
    Start({0, 0, 0});
    Triangle();
    ASSERT_TRUE(Run());
    const uint16_t serial = atomic.geometry->mesh->serialNum;
    RpGeometryLock(atomic.geometry, rpGEOMETRYLOCKPOLYGONS);
    RpGeometryUnlock(atomic.geometry);
    // Without a changed serial the last check would pass even if nothing had been rebuilt.
    ASSERT_NE(atomic.geometry->mesh->serialNum, serial);
    ASSERT_TRUE(Run());
    EXPECT_EQ(RwD3D9EntryInstanceData(atomic.geometry->repEntry)->serialNumber, atomic.geometry->mesh->serialNum);
}

struct NormalizeRow {
    const char* name;
    uint32_t lighting;
    float scale;  // 0: no frame scaling
    uint32_t expected;
};

// Scaling the frame changes the length of transformed normals, which matters only when lighting
// uses them. The unlit row follows one that turned normalizing on, so it also checks that the
// state is turned off again. A scale of 1.02 lies within the node's tolerance.
TEST_F(AtomicNode, NormalizeNormalsOnlyForLitScaledFrames) {
    Start({0, 0, 0});
    Triangle();
    const NormalizeRow rows[] = {
        {"identity", 1, 0.0f, 0},
        {"scaled", 1, 2.0f, 1},
        {"scaled unlit", 0, 2.0f, 0},
        {"barely scaled", 1, 1.02f, 0},
    };
    for (const NormalizeRow& row : rows) {
        if (atomic.frame)
            RwFrameDestroy(atomic.frame);
        atomic.frame = RwFrameCreate();
        if (row.scale != 0.0f) {
            const RwV3d scale{row.scale, row.scale, row.scale};
            RwFrameScale(atomic.frame, &scale, RwCombineReplace);
        }
        RwD3D9SetRenderStateCached(D3D9::D3DRS_LIGHTING, row.lighting);
        ASSERT_TRUE(Run()) << row.name;
        EXPECT_EQ(State(D3D9::D3DRS_NORMALIZENORMALS), row.expected) << row.name;
    }
}

// A point light of the lighting test, with its slot and its mark.
struct PointLight {
    RpLightInfo info{rpLIGHTPOINT, rpLIGHTLIGHTATOMICS, 1.0f, 1.0f, 1.0f, 5.0f, 0.0f, nullptr};
    // Memory for the light-slot plugin. Its offset is what registration returns, and its 16 bytes
    // are the size passed to the constructor.
    alignas(8) uint8_t slot[16] = {};
    uint16_t mark = 0;
};

// Lets the sector walk, which captures nothing, find the light of the running test.
PointLight* g_sectorLight = nullptr;

// Calls the default lighting callback directly, with a sector walk that reports the same light
// twice. The device may see only one SetLight for it.
TEST_F(AtomicNode, ALightInTwoSectorsIsSetOnce) {
    Start({0, 0, 0});
    // Static so that the registration function can store the constructor without capturing
    // anything.
    static RwPluginObjectConstructor construct = nullptr;
    RpLightService lights{};
    lights.lightInfo = [](const RpLight* light, RpLightInfo* info) {
        *info = reinterpret_cast<const PointLight*>(light)->info;
        return true;
    };
    lights.lightRegisterPlugin = [](int32_t, uint32_t, RwPluginObjectConstructor constructCB, RwPluginObjectDestructor,
                                    RwPluginObjectCopy) {
        construct = constructCB;
        return int32_t(offsetof(PointLight, slot));
    };
    RpSetLightService(&lights);
    // Attaching registers the plugin through the service just set, which yields the constructor
    // used below; the order cannot be changed.
    ASSERT_TRUE(RwD3D9LightSlotPluginAttach());
    RwD3D9LightSlotsOpen();
    PointLight light;
    construct(&light, offsetof(PointLight, slot), 16);
    light.info.frame = RwFrameCreate();
    g_sectorLight = &light;
    // Replaces the service from Start with one that also knows the current world, the light marks
    // and the sector walk.
    RpAtomicService service{};
    service.geometry = [](RpAtomic* atomic) { return Fake(atomic).geometry; };
    service.instanceData = [](RpAtomic* atomic) { return &Fake(atomic).entry; };
    service.worldBoundingSphere = [](RpAtomic* atomic) -> const RwSphere* { return &Fake(atomic).sphere; };
    service.worldCurrent = [] { return true; };
    service.lightMark = [](RpLight* l) { return &reinterpret_cast<PointLight*>(l)->mark; };
    service.forAllSectorLights = [](RpAtomic*, RpSectorLightCallBack callback, void* data) {
        callback(reinterpret_cast<RpLight*>(g_sectorLight), data);
        callback(reinterpret_cast<RpLight*>(g_sectorLight), data);
    };
    RpSetAtomicService(&service);
    Triangle(1, rpGEOMETRYNORMALS | rpGEOMETRYLIGHT);
    const uint64_t before = Log().CountOf(D3D9::Call::SetLight);
    RwD3D9AtomicDefaultLightingCallBack(&atomic);
    EXPECT_EQ(Log().CountOf(D3D9::Call::SetLight), before + 1);
    EXPECT_EQ(State(D3D9::D3DRS_LIGHTING), 1u);
    // Out of reach: the sphere's centre 7 away from a light of radius 5 with a sphere of radius 1.
    atomic.sphere.center = {7, 0, 0};
    RwD3D9AtomicDefaultLightingCallBack(&atomic);
    // The reach is 5 + 1 = 6, less than the distance of 7. The service offers no global lights
    // either, so no light remains and lighting goes off.
    EXPECT_EQ(State(D3D9::D3DRS_LIGHTING), 0u);
    // TearDown knows only the atomic's frame, so the light's frame is destroyed here.
    RwFrameDestroy(light.info.frame);
    RwD3D9LightSlotsRelease();
    RpSetLightService(nullptr);
}

struct TangentRow {
    const char* name;
    CapsRow caps;
    uint32_t instanceFlags;
    uint32_t format;
    // Bytes per vertex. FloatVectors has 12 + 12 + 8 + 12 = 44 and PackedVectors 12 + 4 + 8 + 4 =
    // 28. DynamicPositions has position and tangent in stream 0, 12 + 4 = 16, and normal and
    // texture coordinates in stream 1, 4 + 8 = 12.
    uint32_t strides[2];
    int tangentStream;  // -1: no tangent element
    uint32_t tangentType;
};

class AtomicNodeTangents : public AtomicNode, public testing::WithParamInterface<TangentRow> {};

constexpr uint32_t Hardware = D3D9::D3DDEVCAPS_HWTRANSFORMANDLIGHT;
constexpr uint32_t Offsets = D3D9::D3DDEVCAPS2_STREAMOFFSET;
constexpr uint32_t Textured = rpGEOMETRYNORMALS | rpGEOMETRYTEXTURED;

INSTANTIATE_TEST_SUITE_P(
    Rows, AtomicNodeTangents,
    testing::Values(
        TangentRow{"FloatVectors", {0, 0, 0}, 0x10000, Textured, {44, 0}, 0, D3D9::D3DDECLTYPE_FLOAT3},
        TangentRow{"PackedVectors", {0, 0, D3D9::D3DDTCAPS_DEC3N}, 0x10000, Textured, {28, 0}, 0,
                   D3D9::D3DDECLTYPE_DEC3N},
        TangentRow{"NoTexCoords", {0, 0, 0}, 0x10000, rpGEOMETRYNORMALS, {24, 0}, -1, 0},
        TangentRow{"NotAskedFor", {0, 0, 0}, 0, Textured, {32, 0}, -1, 0},
        // Dynamic positions put the tangent in the dynamic stream beside them.
        TangentRow{"DynamicPositions", {Hardware, Offsets, D3D9::D3DDTCAPS_DEC3N}, 0x10002, Textured, {16, 12}, 0,
                   D3D9::D3DDECLTYPE_DEC3N}),
    [](const testing::TestParamInfo<TangentRow>& info) { return std::string(info.param.name); });

// Looks up the tangent in the vertex declaration and decodes it from the buffer. Tangents come
// from texture coordinates, so the row without any has no tangent element although its flags equal
// those of the first row.
TEST_P(AtomicNodeTangents, FollowTheLastTexCoordSetInTheirStream) {
    const TangentRow& row = GetParam();
    Start(row.caps);
    Square(row.instanceFlags, row.format);
    ASSERT_TRUE(Run());
    RwResEntry* entry = atomic.geometry->repEntry;
    ASSERT_NE(entry, nullptr);
    const RwD3D9InstanceData* data = RwD3D9EntryInstanceData(entry);
    EXPECT_EQ(data->streams[0].stride, row.strides[0]);
    EXPECT_EQ(data->streams[1].stride, row.strides[1]);
    D3D9::D3DVERTEXELEMENT9 elements[16];
    D3D9::UINT count = 16;
    ASSERT_EQ(data->vertexDeclaration->GetDeclaration(elements, &count), D3D9::D3D_OK);
    const D3D9::D3DVERTEXELEMENT9* tangent = nullptr;
    // A declaration ends with an element of stream 0xFF, which describes no data.
    for (D3D9::UINT i = 0; i < count && elements[i].Stream != 0xFF; ++i)
        if (elements[i].Usage == D3D9::D3DDECLUSAGE_TANGENT)
            tangent = &elements[i];
    if (row.tangentStream < 0) {
        EXPECT_EQ(tangent, nullptr);
    } else {
        ASSERT_NE(tangent, nullptr);
        EXPECT_EQ(tangent->Stream, row.tangentStream);
        EXPECT_EQ(tangent->Type, row.tangentType);
        // u grows along x: every vertex's tangent is +x.
        const RwD3D9VertexStream& stream = data->streams[tangent->Stream];
        void* bytes = nullptr;
        ASSERT_EQ(stream.vertexBuffer->Lock(stream.offset, stream.stride * 4, &bytes, D3D9::D3DLOCK_READONLY),
                  D3D9::D3D_OK);
        for (uint32_t v = 0; v < 4; ++v) {
            RwV3d decoded{};
            // Decoding by the declared type lets float and packed rows share the checks; the
            // tolerance covers the 10-bit steps of the packed form.
            RwD3D9DecodeVector(tangent->Type, &decoded, static_cast<uint8_t*>(bytes) + v * stream.stride +
                                                             tangent->Offset);
            EXPECT_NEAR(decoded.x, 1.0f, 0.01f) << v;
            EXPECT_NEAR(decoded.y, 0.0f, 0.01f) << v;
            EXPECT_NEAR(decoded.z, 0.0f, 0.01f) << v;
        }
        stream.vertexBuffer->Unlock();
    }
}

struct ShiftRow {
    const char* name;
    // Each one takes three vertices, so the drawn geometry starts at vertex 3 * before.
    int before;  // triangles instanced into the pool first
};

class AtomicNodeShift : public AtomicNode, public testing::WithParamInterface<ShiftRow> {};

INSTANTIATE_TEST_SUITE_P(Rows, AtomicNodeShift,
                         testing::Values(ShiftRow{"FirstInThePool", 0}, ShiftRow{"AfterOneTriangle", 1},
                                         ShiftRow{"AfterTwoTriangles", 2}),
                         [](const testing::TestParamInfo<ShiftRow>& info) { return std::string(info.param.name); });

// The caps lack stream offsets, so the geometry's place in the shared buffer has to reach the draw
// through the base vertex. After two triangles the offset is 192 bytes, the shift 192 / 32 = 6,
// and the meshes start at vertices 6 and 9.
TEST_P(AtomicNodeShift, PooledVerticesShiftEveryMeshsBaseVertex) {
    const ShiftRow& row = GetParam();
    Start({0, 0, 0});
    // Replaces the counting callback, because this test reads real draw calls from the log.
    RwD3D9AllInOneNodeSetRenderCallBack(&node, RwD3D9DefaultRenderCallBack);
    RwD3D9SetRenderStateCached(D3D9::D3DRS_LIGHTING, 1);
    // Geometries of one vertex layout (stride 32) before the one drawn.
    for (int i = 0; i < row.before; ++i) {
        FakeAtomic other;
        other.geometry = Triangle();
        // Keeps the geometry alive until TearDown, so its vertices still occupy the pool when the
        // last geometry is placed.
        earlier.push_back(other.geometry);
        ASSERT_TRUE(Run(other));
    }
    // Two triangles of two materials: two meshes, first vertices 0 and 3.
    RpGeometry* geometry = RpGeometryCreate(6, 2, rpGEOMETRYNORMALS | rpGEOMETRYTEXTURED);
    geometry->triangles[0] = {{0, 1, 2}, -1};
    geometry->triangles[1] = {{3, 4, 5}, -1};
    RpGeometryTriangleSetMaterial(geometry, &geometry->triangles[0], AsMaterial(material));
    RpGeometryTriangleSetMaterial(geometry, &geometry->triangles[1], AsMaterial(secondMaterial));
    RpGeometryUnlock(geometry);
    atomic.geometry = geometry;
    // Draws logged before this point belong to the earlier triangles and are left out.
    const size_t from = Log().Entries().size();
    ASSERT_TRUE(Run());
    const RwD3D9InstanceData* data = RwD3D9EntryInstanceData(geometry->repEntry);
    ASSERT_EQ(data->streams[0].stride, 32u);
    EXPECT_EQ(data->streams[0].pooled, 1);
    const uint32_t shift = data->streams[0].offset / 32;
    EXPECT_EQ(shift, uint32_t(3 * row.before));
    const RwD3D9MeshInstance* meshes = RwD3D9InstanceDataMeshes(data);
    // A set, because the order of the two meshes is not part of the check.
    std::set<uint32_t> firstVertices;
    ASSERT_EQ(data->numMeshes, 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(meshes[i].baseVertex, shift + meshes[i].firstVertex) << i;
        firstVertices.insert(meshes[i].firstVertex);
    }
    EXPECT_EQ(firstVertices, (std::set<uint32_t>{0, 3}));
    // The draws start at the shifted base vertices.
    std::set<uint32_t> drawn;
    // The second argument of DrawIndexedPrimitive is the base vertex index.
    for (size_t i = from; i < Log().Entries().size(); ++i)
        if (Log().Entries()[i].call == D3D9::Call::DrawIndexedPrimitive)
            drawn.insert(Log().Entries()[i].args[1]);
    EXPECT_EQ(drawn, (std::set<uint32_t>{shift, shift + 3}));
}

}  // namespace
