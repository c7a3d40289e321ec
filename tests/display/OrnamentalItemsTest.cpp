// The ornamental items on the recording device with shader caps: welded
// models copied into batches (copies per draw, 16-bit indices relative to
// each kind's base vertex), the pass flags and colour portions of kinds,
// regions building instances (water, scale, kinds missing) and darkening
// them under the fog of war, the instanced draws (frustum, brightness and
// alpha distance), and the service's batches by effect.
#include "DisplayEngine.h"
#include "core/IDManager.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "display/CameraEx.h"
#include "display/Entity.h"
#include "display/GlobalsBase.h"
#include "display/Model.h"
#include "display/ModelsProps.h"
#include "display/RenderSettings.h"
#include "display/ResourceManager.h"
#include "display/ornamental/OrnamentalItems.h"
#include "logic/engine/PlayerExploration.h"
#include "logic/interfaces/DisplayEntityProps.h"
#include "logic/glue/EntitiesPropsMgr.h"
#include "platform/devices/d3d9/D3D9.h"
#include "render/core/RpGeometry.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/ext/Effects.h"
#include "render/ext/Engine.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"
#include "render/world/objects/RpMaterial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using ED::SOrnamentalKind;

// Raises a copy of the starting profile to shader version 1.1, which is what the low words 0x0101
// encode in Direct3D, with 256 vertex shader constants. The constants must reach past the last
// copy's registers: 20 copies of four registers, starting at 13, end at register 92. The fixture
// asserts that this profile keeps the effects off the fixed-function path, because the display
// globals make no ornamental service there.
D3D9::AdapterProfile ShaderProfile() {
    D3D9::AdapterProfile profile = D3D9::StartingProfile();
    profile.caps.VertexShaderVersion = 0xFFFE0101;
    profile.caps.PixelShaderVersion = 0xFFFF0101;
    profile.caps.MaxVertexShaderConst = 256;
    return profile;
}

// A model of `welded` distinct vertices, each present twice in the geometry
// unless `twice` is false (so the weld has work), in a strip of triangles that uses them all. `seed`
// moves every vertex, so two models differ.
std::unique_ptr<ED::CModel> MakeModel(uint32_t welded, float seed = 0.0f, bool textured = true, bool twice = true) {
    // With `twice` and 40 welded vertices, the geometry gets 80 vertices and 38 triangles, so a
    // correct weld leaves 40 vertices and 114 indices. The strip needs at least three welded
    // vertices to hold a triangle.
    const int32_t vertices = static_cast<int32_t>(twice ? welded * 2 : welded);
    const int32_t triangles = static_cast<int32_t>(welded) - 2;
    const uint32_t format = rpGEOMETRYPOSITIONS | rpGEOMETRYNORMALS | (textured ? rpGEOMETRYTEXTURED : 0u);
    RpGeometry* geometry = RpGeometryCreate(vertices, triangles, format);
    // A vertex count the geometry can't hold ends here with null. The test of the largest geometry
    // relies on this for 65,536 vertices, so callers that go that high must check the result.
    if (!geometry)
        return nullptr;
    RpMorphTarget& target = geometry->morphTarget[0];
    for (int32_t i = 0; i < vertices; ++i) {
        // The modulo gives vertex i and vertex i + welded the same position, normal and
        // coordinates, so they weld together. Two different values of n give different positions,
        // so nothing else does.
        const auto n = static_cast<float>(i % static_cast<int32_t>(welded));
        target.verts[i] = {n + seed, 2.0f * n, 1.0f};
        target.normals[i] = {0.0f, 0.0f, 1.0f};
        if (textured)
            geometry->texCoords[0][i] = {n / 64.0f, seed};
    }
    // One material serves the whole geometry. The local reference is dropped only after the
    // triangles have been given the material, so from then on it lives with the geometry.
    RpMaterial* material = MaterialCreate();
    for (int32_t t = 0; t < triangles; ++t) {
        // Even triangles name the first copy of each vertex, odd ones the second.
        const auto offset = static_cast<uint16_t>(t % 2 == 0 || !twice ? 0 : welded);
        // With 40 welded vertices, triangle 0 takes 0, 1, 2 and triangle 1 takes 41, 42, 43, the
        // second copies of 1, 2, 3. The strip is therefore joined up only after welding, and the
        // weld has to remap indices as well as drop vertices.
        geometry->triangles[t] = {{uint16_t(t + offset), uint16_t(t + 1 + offset), uint16_t(t + 2 + offset)}, -1};
        RpGeometryTriangleSetMaterial(geometry, &geometry->triangles[t], material);
    }
    RpMaterialDestroy(material);
    // Deliberately roomier than the vertices at seed 0: for 40 welded vertices it is 160, while
    // the farthest vertex lies about 87.2 from the origin. A kind's radius is expected to match
    // the second figure, so it can't be a copy of this sphere.
    target.boundingSphere = {{0.0f, 0.0f, 0.0f}, 4.0f * static_cast<float>(welded)};
    // Until an atomic takes the geometry, this function is its sole owner and has to destroy it
    // itself when the unlock fails.
    if (!RpGeometryUnlock(geometry)) {
        RpGeometryDestroy(geometry);
        return nullptr;
    }
    RpAtomic* atomic = AtomicCreate();
    // The atomic has to take the geometry before the local reference is dropped on the next line,
    // otherwise the geometry would be gone.
    AtomicSetGeometry(atomic, geometry, 0);
    RpGeometryDestroy(geometry);
    RpClump* clump = RpClumpCreate();
    RpClumpAddAtomic(clump, atomic);
    auto model = std::make_unique<ED::CModel>(clump);
    // The model is built from the clump alone, so the atomic and the name are filled in by hand
    // here.
    model->firstAtomic = atomic;
    model->name = "Welded" + std::to_string(welded);
    return model;
}

// Model records by model id, which is also the entity type id here.
class CFakeResources final : public ED::IResourceManager {
public:
    RtAnimAnimation* GetAnimation(uint32_t) override { return nullptr; }
    float GetAnimationDuration(uint32_t) override { return 0.0f; }
    RwTexture* GetTexture(uint32_t) override { return nullptr; }
    RwTexture* GetSelectionTexture() override { return nullptr; }
    RpClump* GetClumpOfEntityType(uint32_t) override { return nullptr; }
    // Null for an id without a record, found without adding an entry to the map as operator[]
    // would. The tests use this for entity types whose model is missing.
    ED::CModel* GetModel(uint32_t id) override {
        auto found = models.find(id);
        return found == models.end() ? nullptr : found->second.get();
    }
    RpClump* GetClumpOfModel(uint32_t) override { return nullptr; }
    const char* GetModelName(uint32_t) override { return nullptr; }
    std::vector<std::unique_ptr<ED::CModel>>& GetModelCache() override { return m_cache; }

    // Owns the models. Since they are held by pointer, the raw pointers that AddModel returns stay
    // valid while further models are added, until an id is assigned again or the map is cleared.
    std::map<uint32_t, std::unique_ptr<ED::CModel>> models;

private:
    std::vector<std::unique_ptr<ED::CModel>> m_cache;
};

// Terrain and water at fixed heights everywhere.
class CFlatGround final : public ED::IEntityGround {
public:
    CFlatGround(float terrain, float water) : m_terrain(terrain), m_water(water) {}
    float GetTerrainHeight(float, float) const override { return m_terrain; }
    float GetWaterHeight(float, float) const override { return m_water; }
    // Writes white for both the vertex and the light tint, so the ground adds no colour of its own
    // and an instance's colour in the tests shows its brightness alone: 100 of 255 gives 100/255.
    void GetTintSources(int32_t, int32_t, float vertex[3], float light[3]) const override {
        for (int i = 0; i < 3; ++i)
            vertex[i] = light[i] = 1.0f;
    }

private:
    float m_terrain;
    float m_water;
};

// Hands out a fixed list of items in order, each written as type, x, y and scale. It can't be
// rewound, so one iterator feeds one Build; a second region needs a new iterator.
class CItems final : public ED::IOrnamentalItemIterator {
public:
    explicit CItems(std::vector<ED::SOrnamentalItem> items) : m_items(std::move(items)) {}
    bool Next(ED::SOrnamentalItem& item) override {
        // At the end `item` is left as it was, so its content counts only when the result is true.
        if (m_next == m_items.size())
            return false;
        item = m_items[m_next++];
        return true;
    }

private:
    std::vector<ED::SOrnamentalItem> m_items;
    size_t m_next = 0;
};

// Models handed to a batch by entity type.
class CTypeModels final : public ED::IOrnamentalModels {
public:
    // Forwards the type as a model id, which works because the fixture gives both the same number.
    // It only refers to the resources, which must outlive it.
    explicit CTypeModels(CFakeResources& resources) : m_resources(resources) {}
    ED::CModel* GetModelOfType(uint32_t type) override { return m_resources.GetModel(type); }

private:
    CFakeResources& m_resources;
};

// What a recorded stretch of device calls drew. The three vectors grow together, one entry per
// indexed draw, so the same position in each describes the same draw.
struct SDrawn {
    uint32_t draws = 0;
    uint32_t registers = 0;   // constant registers uploaded
    uint32_t instances = 0;   // registers / 4
    std::vector<uint32_t> vertexCounts;
    std::vector<int32_t> results;
    std::vector<int32_t> baseVertices;
};

// Sums up the log in one pass. A draw call doesn't say how many instances it holds, so the count
// comes from the constants uploaded before it: four registers an instance, starting at the first
// ornamental register. Uploads that start elsewhere, such as the camera's at 0, are left out.
// Forty instances make 160 registers in total, however they are split among draws.
SDrawn Drawn(const D3D9::CCallLog& log) {
    SDrawn out;
    for (const D3D9::CallEntry& entry : log.Entries()) {
        if (entry.call == D3D9::Call::SetVertexShaderConstantF && entry.args[0] == ED::OrnamentalFirstRegister) {
            out.registers += entry.args[1];
            out.instances += entry.args[1] / 4;
        }
        if (entry.call == D3D9::Call::DrawIndexedPrimitive) {
            ++out.draws;
            out.baseVertices.push_back(static_cast<int32_t>(entry.args[1]));
            out.vertexCounts.push_back(entry.args[2]);
            out.results.push_back(entry.result);
        }
    }
    return out;
}

// Reads what one draw of `count` instances of the kind takes from the
// batch's buffers: each index's vertex (position and slot), in order.
std::vector<std::tuple<float, float, float, uint32_t>> Triangles(ED::SOrnamentalBatch& batch,
                                                                 const SOrnamentalKind& kind, uint32_t count) {
    std::vector<std::tuple<float, float, float, uint32_t>> out;
    void* vertexData = nullptr;
    void* indexData = nullptr;
    // A failed lock returns an empty list, which a comparison with the expected triangles then
    // reports.
    if (batch.vertexBuffer->Lock(0, 0, &vertexData, D3D9::D3DLOCK_READONLY) < 0 ||
        batch.indexBuffer->Lock(0, 0, &indexData, D3D9::D3DLOCK_READONLY) < 0)
        return out;
    const auto* vertices = static_cast<const ED::SOrnamentalVertex*>(vertexData);
    const auto* indices = static_cast<const uint16_t*>(indexData);
    // The range is computed by the same function for any count, so the test reads the buffers
    // through the draw's own start index, base vertex and vertex range.
    const ED::SOrnamentalDraw draw = ED::OrnamentalDrawOf(kind, count);
    // The indices form a triangle list, three to a primitive: one copy of a 40-vertex kind has 38
    // triangles and so 114 indices.
    for (uint32_t i = 0; i < draw.primitiveCount * 3; ++i) {
        const uint32_t index = indices[draw.startIndex + i];
        // The subtraction is unsigned, so one comparison covers both ends: an index below minIndex
        // wraps round to a huge value and fails just like one past the end.
        EXPECT_LT(index - draw.minIndex, draw.vertexCount) << "index " << i << " lies outside the draw's range";
        // Adds the base vertex the way the device does. The result holds vertices rather than
        // indices, so the same kind can be compared between batches where it starts at different
        // places.
        const ED::SOrnamentalVertex& v = vertices[draw.baseVertex + static_cast<int32_t>(index)];
        out.emplace_back(v.x, v.y, v.z, v.slot);
    }
    batch.vertexBuffer->Unlock();
    batch.indexBuffer->Unlock();
    return out;
}

// Fixture that joins the recording engine, fake model records, flat ground and an entity type
// table in which type and model share a number. The usual order in a test is to add models, set
// their flags, make the batch or service, build a region or instances, and then draw. Flags have
// to come before the batch, since a kind takes them from its model when it is prepared.
class OrnamentalItemsTest : public testing::Test {
protected:
    OrnamentalItemsTest() : m_engine(D3D9::BackEnd::Recording, 64, 48, ShaderProfile()) {}
    // A fatal assertion here keeps the test body from running, so the tests can count on a started
    // engine with shaders. The display globals are made from the engine alone and supply the
    // camera and render settings used below.
    void SetUp() override {
        ASSERT_TRUE(m_engine.Start());
        ASSERT_FALSE(QNRw::GetEngine()->effects->UsesFixedFunction());
        ED::CGlobalsBase values;
        values.engine = QNRw::GetEngine();
        m_globals = std::make_unique<ED::CGlobalsBaseEx>(values);
        LookDownAt(0.0f, 0.0f);
    }
    // Batches go before the models, as a model links to a kind stored inside a batch. The globals
    // follow while the engine still lives: m_engine is the first member declared and so the last
    // one destroyed.
    void TearDown() override {
        m_batches.clear();
        m_resources.models.clear();
        m_globals.reset();
    }

    // The display camera looks straight down from 3000 over (x, y), seeing
    // 3000 to each side at the ground (its far plane is at 10,000).
    void LookDownAt(float x, float y) {
        RwCamera* camera = Camera();
        RwFrame* frame = RwCameraGetFrame(camera);
        const RwV3d axis{1.0f, 0.0f, 0.0f};
        const RwV3d position{x, y, 3000.0f};
        // Replacing the old matrix makes every call absolute, so a test can move the camera again
        // without adding to the last move. The half turn about x points the view down the negative
        // z axis. The translation must come after it, or the position would be turned too.
        RwFrameRotate(frame, &axis, 180.0f, RwCombineReplace);
        RwFrameTranslate(frame, &position, RwCombinePostConcat);
        // A half-width of 1 at distance 1 grows with depth, so from 3000 up the view spans 3000 to
        // each side at the ground.
        const RwV2d window{1.0f, 1.0f};
        RwCameraSetViewWindow(camera, &window);
        // Brings the camera up to date with the moved frame at once, since tests draw without
        // first beginning a camera update.
        RwFrameSyncDirty();
    }
    RwCamera* Camera() const { return m_globals->cameraEx->GetEngineCamera(); }

    // Entity type `type` with model `type` of `welded` vertices.
    ED::CModel* AddModel(uint32_t type, uint32_t welded, float seed = 0.0f, bool textured = true) {
        // Assigning to a type already present destroys its former model, so a batch made from that
        // model must be released first. The returned pointer is for setting flags and stays owned
        // by the resources.
        m_resources.models[type] = MakeModel(welded, seed, textured);
        AddType(type);
        return m_resources.models[type].get();
    }
    // Registers a type without needing a model, which lets tests build a type whose model record
    // is missing.
    void AddType(uint32_t type) {
        // The table is indexed by type id and grows with null entries: adding type 3 to an empty
        // table makes four entries, of which 0 to 2 stay null until added.
        if (m_types.props.size() <= type)
            m_types.props.resize(type + 1, nullptr);
        // The table holds plain pointers into these records. Allocating each one separately keeps
        // the pointers valid when m_props grows.
        m_props.push_back(std::make_unique<ED::CDisplayEntityProps>());
        m_props.back()->model = type;
        m_types.props[type] = m_props.back().get();
    }

    // A batch of "SimpleObject" for the types, prepared as batch `index`.
    ED::SOrnamentalBatch& MakeBatch(const std::vector<uint32_t>& types, uint32_t index = 1) {
        // Batches are allocated one by one so that references handed out earlier survive the
        // growth of the vector; one test keeps a batch of 70 kinds while making others. Their
        // kinds must not move either, as models point to them.
        m_batches.push_back(std::make_unique<ED::SOrnamentalBatch>());
        ED::SOrnamentalBatch& batch = *m_batches.back();
        QNRw::IEffects* effects = QNRw::GetEngine()->effects.get();
        effects->GetHandle("SimpleObject");
        ED::InitOrnamentalBatch(batch, effects->GetIDManager().GetIDByName("SimpleObject"), effects);
        // The types must be in place before the batch is prepared, because preparing makes one
        // kind for each type, in this order. Kind k therefore belongs to types[k], even when that
        // kind turns out empty.
        batch.entityTypes = types;
        CTypeModels models(m_resources);
        ED::PrepareOrnamentalBatch(batch, index, models);
        return batch;
    }

    ED::SOrnamentalRegionSources RegionSources() {
        // The sources point at the fixture's members rather than copying them, so the region must
        // not outlive the fixture. The exploration callback and the seen luminance are left as
        // they are; the fog test sets both.
        ED::SOrnamentalRegionSources sources;
        sources.types = &m_types;
        sources.resources = &m_resources;
        sources.ground = &m_ground;
        sources.settings = m_globals->renderSettings;
        return sources;
    }

    // Draws the lists of one batch through the display camera inside a scene.
    SDrawn Draw(ED::SOrnamentalBatch& batch, const std::vector<const ED::SOrnamentalInstance*>& list,
                bool alphaTest) {
        // Clearing the log first limits the result to this one drawing.
        m_engine.Device().Log().Clear();
        m_engine.Device().BeginScene();
        // A batch without buffers refuses to begin. It is then neither drawn nor ended, and the
        // returned counts stay at zero.
        if (ED::BeginOrnamentalBatch(batch)) {
            ED::DrawOrnamentalInstances(m_buffer, *Camera(), list, alphaTest);
            ED::EndOrnamentalBatch(batch);
        }
        m_engine.Device().EndScene();
        return Drawn(m_engine.Device().Log());
    }

    // The pointers lead into the caller's vector and dangle once it reallocates, so the list must
    // be made again after adding an instance.
    static std::vector<const ED::SOrnamentalInstance*> Pointers(const std::vector<ED::SOrnamentalInstance>& all) {
        std::vector<const ED::SOrnamentalInstance*> out;
        for (const ED::SOrnamentalInstance& instance : all)
            out.push_back(&instance);
        return out;
    }

    // Declared first so that it is built before, and destroyed after, the members that hold device
    // objects.
    DisplayTest::CDisplayEngine m_engine;
    std::unique_ptr<ED::CGlobalsBaseEx> m_globals;
    CFakeResources m_resources;
    GGlue::CEntitiesDisplayTable m_types;
    std::vector<std::unique_ptr<ED::CDisplayEntityProps>> m_props;
    std::vector<std::unique_ptr<ED::SOrnamentalBatch>> m_batches;
    // The terrain lies above the water, so items stand at height 10 with or without the surface
    // height flag unless a test changes the ground.
    CFlatGround m_ground{10.0f, 0.0f};
    // Room for one draw at the largest copy count: 16 floats a copy, which are the four registers
    // of four floats uploaded for it.
    float m_buffer[ED::OrnamentalMaxCopies * 16] = {};
};

// Copies per draw: at most 1024 vertices a draw and 20 copies, at least one.
class OrnamentalCopies : public testing::TestWithParam<std::pair<uint32_t, uint32_t>> {};

TEST_P(OrnamentalCopies, OneDrawHoldsAtMost1024VerticesAndTwentyCopies) {
    EXPECT_EQ(ED::OrnamentalCopiesPerDraw(GetParam().first), GetParam().second);
}

// 1024 / 60 is 17 when rounded down. 1024 / 40 would be 25, but the cap makes it 20. 51 and 52
// stand on either side of that cap: 1024 / 51 is still 20, 1024 / 52 is 19. A kind of 2000 is over
// the limit by itself and yet gets one copy, and 0 gives one as well instead of dividing by zero.
INSTANTIATE_TEST_SUITE_P(Vertices, OrnamentalCopies,
                         testing::Values(std::pair{60u, 17u}, std::pair{40u, 20u}, std::pair{2000u, 1u},
                                         std::pair{1024u, 1u}, std::pair{51u, 20u}, std::pair{52u, 19u},
                                         std::pair{1u, 20u}, std::pair{0u, 1u}));

TEST_F(OrnamentalItemsTest, WeldedModelsOf60And40And2000VerticesGet17And20And1Copies) {
    AddModel(1, 60);
    AddModel(2, 40);
    AddModel(3, 2000);
    const ED::SOrnamentalBatch& batch = MakeBatch({1, 2, 3});
    ASSERT_EQ(batch.kinds.size(), 3u);
    // Vertex count and copies. The geometries hold twice these vertices, so the first column also
    // shows that the weld ran.
    const uint32_t expected[3][2] = {{60, 17}, {40, 20}, {2000, 1}};
    uint32_t base = 0, first = 0;
    for (size_t k = 0; k < 3; ++k) {
        const SOrnamentalKind& kind = batch.kinds[k];
        EXPECT_EQ(kind.vertexCount, expected[k][0]) << "kind " << k << ": each vertex was there twice";
        EXPECT_EQ(kind.copies, expected[k][1]) << "kind " << k;
        EXPECT_EQ(kind.indexCount, (expected[k][0] - 2) * 3);
        EXPECT_EQ(kind.baseVertex, base);
        EXPECT_EQ(kind.firstIndex, first);
        EXPECT_EQ(kind.batchIndex, 1u);
        EXPECT_EQ(kind.kindIndex, k);
        EXPECT_EQ(m_resources.GetModel(uint32_t(k + 1))->ornamentalKind, &kind) << "the model links its kind";
        // Kinds lie one after another with all their copies. Kind 0 takes 60 * 17 = 1020 vertices
        // and 174 * 17 = 2958 indices, so kind 1 starts at vertex 1020 and index 2958. Its 40 * 20
        // = 800 vertices put kind 2 at 1820.
        base += kind.vertexCount * kind.copies;
        first += kind.indexCount * kind.copies;
    }
    EXPECT_NE(batch.vertexBuffer, nullptr);
    EXPECT_NE(batch.indexBuffer, nullptr);
    // Distance from the origin to the last vertex, (39, 78, 1), about 87.2.
    EXPECT_FLOAT_EQ(batch.kinds[1].radius, std::sqrt(39.0f * 39.0f + 78.0f * 78.0f + 1.0f));
    ED::ReleaseOrnamentalBatch(*m_batches.back());
    EXPECT_EQ(m_resources.GetModel(1)->ornamentalKind, nullptr) << "a release unlinks the models";
}

TEST_F(OrnamentalItemsTest, AModelWithoutTextureCoordinatesMakesAnEmptyKindAndNoBuffers) {
    AddModel(1, 30, 0.0f, false);
    const ED::SOrnamentalBatch& batch = MakeBatch({1});
    // The empty kind keeps its place in the list, so kinds and entity types still match by
    // position. Zero copies marks it, and its model gets no link, so regions make no instances of
    // it.
    ASSERT_EQ(batch.kinds.size(), 1u);
    EXPECT_EQ(batch.kinds[0].copies, 0u);
    EXPECT_EQ(m_resources.GetModel(1)->ornamentalKind, nullptr);
    EXPECT_EQ(batch.vertexBuffer, nullptr);
    EXPECT_FALSE(ED::BeginOrnamentalBatch(*m_batches.back()));
}

TEST_F(OrnamentalItemsTest, SeventyKindsOf1024VerticesInOneBatchDrawTheSameTrianglesAsEachKindAlone) {
    constexpr uint32_t Kinds = 70;
    std::vector<uint32_t> types;
    for (uint32_t type = 1; type <= Kinds; ++type) {
        // Seeds 4096 apart keep the kinds' x ranges from overlapping, since one model is only 1023
        // wide. The positions are whole numbers that a float holds exactly, so the triangles can
        // be compared for equality.
        AddModel(type, 1024, static_cast<float>(type) * 4096.0f);
        types.push_back(type);
    }
    ED::SOrnamentalBatch& all = MakeBatch(types);
    ASSERT_EQ(all.kinds.size(), Kinds);
    // 69 kinds of 1024 vertices with one copy each come before the last one, so it starts at
    // 70,656.
    EXPECT_GT(all.kinds.back().baseVertex, 65535u) << "the batch passes what 16-bit indices reach";
    // Each kind's draw as the device checks it: indices inside the range it names.
    std::vector<ED::SOrnamentalInstance> instances;
    for (const SOrnamentalKind& kind : all.kinds)
        instances.push_back(ED::MakeOrnamentalInstance(const_cast<SOrnamentalKind*>(&kind), 0.0f, 0.0f, 0.0f, 1.0f));
    std::vector<std::vector<std::tuple<float, float, float, uint32_t>>> together;
    for (uint32_t k = 0; k < Kinds; ++k) {
        // One instance per call, so the first recorded result and base vertex belong to kind k.
        const SDrawn drawn = Draw(all, {&instances[k]}, false);
        ASSERT_EQ(drawn.draws, 1u) << "kind " << k;
        EXPECT_EQ(drawn.results[0], D3D9::D3D_OK) << "kind " << k;
        EXPECT_EQ(drawn.baseVertices[0], static_cast<int32_t>(all.kinds[k].baseVertex));
        together.push_back(Triangles(all, all.kinds[k], 1));
    }
    // Steps through kinds 0, 23, 46 and 69, so the first and the last are included. Kind k was
    // made from type k + 1.
    for (uint32_t k = 0; k < Kinds; k += 23) {
        ED::SOrnamentalBatch& alone = MakeBatch({k + 1}, 2);
        ASSERT_EQ(alone.kinds.size(), 1u);
        EXPECT_EQ(Triangles(alone, alone.kinds[0], 1), together[k]) << "kind " << k;
        // Releases the second batch before the next one is prepared from another of the same
        // models.
        ED::ReleaseOrnamentalBatch(alone);
    }
    // Reads the large batch once more, to show that making and releasing the small ones left its
    // buffers as they were.
    EXPECT_EQ(Triangles(all, all.kinds[69], 1), together[69]);
}

// The engine's geometries hold at most 65,535 vertices, so the weld's limit
// (a larger kind would be empty, and logged) is reached only by the largest.
TEST_F(OrnamentalItemsTest, AModelOfTheLargestGeometryFitsAndTheNextKindStartsPastSixteenBits) {
    // The vertices are not doubled here: twice 65,535 would be far above what a geometry takes.
    ASSERT_EQ(MakeModel(65536, 0.0f, true, false), nullptr) << "no geometry holds more";
    // Stored by hand and followed by AddType, because AddModel would double the vertices.
    m_resources.models[1] = MakeModel(65535, 0.0f, true, false);
    ASSERT_NE(m_resources.models[1], nullptr);
    AddType(1);
    AddModel(2, 40);
    ED::SOrnamentalBatch& batch = MakeBatch({1, 2});
    EXPECT_EQ(batch.kinds[0].vertexCount, 65535u);
    EXPECT_EQ(batch.kinds[0].copies, 1u);
    // The first kind fills vertices 0 to 65,534 with its single copy. The second kind's indices
    // start again from its own base, so they stay small even though its vertices lie past the
    // 16-bit range.
    EXPECT_EQ(batch.kinds[1].baseVertex, 65535u);
    EXPECT_EQ(batch.kinds[1].copies, 20u);
    std::vector<ED::SOrnamentalInstance> instances(2, ED::MakeOrnamentalInstance(&batch.kinds[1], 0, 0, 0, 1));
    const SDrawn drawn = Draw(batch, Pointers(instances), false);
    ASSERT_EQ(drawn.draws, 1u);
    EXPECT_EQ(drawn.results[0], D3D9::D3D_OK);
    EXPECT_EQ(drawn.baseVertices[0], 65535);
    const auto triangles = Triangles(batch, batch.kinds[1], 2);
    // Two copies of 38 triangles with three indices each, 228 entries.
    ASSERT_EQ(triangles.size(), 38u * 3 * 2);
    EXPECT_EQ(triangles[0], std::make_tuple(0.0f, 0.0f, 1.0f, 0u)) << "the second kind's first vertex";
    EXPECT_EQ(std::get<3>(triangles.back()), 1u) << "the second copy";
}

// The two portions given, the two expected after clamping to 0 to 1, and whether the portion flag
// should be set afterwards.
struct SPortionCase {
    const char* name;
    float light, vertex;
    float storedLight, storedVertex;
    bool inUse;
};

class OrnamentalColorPortions : public testing::TestWithParam<SPortionCase> {};

TEST_P(OrnamentalColorPortions, AreClampedAndInUseWhenEitherIsAboveZero) {
    const SPortionCase& c = GetParam();
    SOrnamentalKind kind;
    // Starts with the flag set and both portions at 0.5, so the cases that expect zero and no flag
    // pass only if the call really clears them. The opaque flag shows that unrelated bits are
    // kept.
    kind.flags = SOrnamentalKind::FlagColorPortions | SOrnamentalKind::FlagOpaque;
    kind.lightPortion = kind.vertexPortion = 0.5f;
    ED::SetOrnamentalColorPortions(kind, c.light, c.vertex);
    EXPECT_FLOAT_EQ(kind.lightPortion, c.storedLight);
    EXPECT_FLOAT_EQ(kind.vertexPortion, c.storedVertex);
    EXPECT_EQ((kind.flags & SOrnamentalKind::FlagColorPortions) != 0, c.inUse);
    EXPECT_TRUE(kind.flags & SOrnamentalKind::FlagOpaque) << "other flags stay";
}

// In the first case 1.5 becomes 1 and -1 becomes 0, and the flag stays because one portion is
// above zero. In the last, both are clamped to 0 and the flag goes, just as for two plain zeros.
INSTANTIATE_TEST_SUITE_P(Cases, OrnamentalColorPortions,
                         testing::Values(SPortionCase{"AboveAndBelow", 1.5f, -1.0f, 1.0f, 0.0f, true},
                                         SPortionCase{"Inside", 0.25f, 0.75f, 0.25f, 0.75f, true},
                                         SPortionCase{"VertexOnly", -2.0f, 0.5f, 0.0f, 0.5f, true},
                                         SPortionCase{"BothZero", 0.0f, 0.0f, 0.0f, 0.0f, false},
                                         SPortionCase{"BothBelow", -1.0f, -0.5f, 0.0f, 0.0f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The blend settings given, then the flags expected without the surface height bit, and the
// squared alpha distance expected.
struct SBlendCase {
    const char* name;
    bool blended, alphaTested;
    float distance;
    uint32_t flags;
    float storedDistance;
};

class OrnamentalBlendMode : public testing::TestWithParam<SBlendCase> {};

TEST_P(OrnamentalBlendMode, ChoosesThePassesAndTheAlphaDistance) {
    const SBlendCase& c = GetParam();
    SOrnamentalKind kind;
    // Leftovers of an earlier mode, the opaque and distance flags and a distance of 7, must be
    // replaced by the call. The surface height flag isn't part of the mode and must survive.
    kind.flags = SOrnamentalKind::FlagSurfaceHeight | SOrnamentalKind::FlagOpaque | SOrnamentalKind::FlagAlphaDistance;
    kind.alphaDistanceSquared = 7.0f;
    ED::SetOrnamentalBlendMode(kind, c.blended, c.alphaTested, c.distance);
    EXPECT_EQ(kind.flags, c.flags | SOrnamentalKind::FlagSurfaceHeight);
    EXPECT_FLOAT_EQ(kind.alphaDistanceSquared, c.storedDistance);
}

// Without blending the kind is opaque (0x10), and both the alpha test and the distance are
// ignored. Blending gives 0x40, the alpha test adds 0x20, and a distance above zero adds 0x04.
// Thus 0x64 is blended, tested and limited, and the distance is stored in that case alone.
INSTANTIATE_TEST_SUITE_P(Cases, OrnamentalBlendMode,
                         testing::Values(SBlendCase{"Opaque", false, true, 100.0f, 0x10, 0.0f},
                                         SBlendCase{"Blended", true, false, 100.0f, 0x40, 0.0f},
                                         SBlendCase{"TestedNoDistance", true, true, 0.0f, 0x60, 0.0f},
                                         SBlendCase{"TestedWithDistance", true, true, 100.0f, 0x64, 100.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OrnamentalWeld, SameVerticesAgreeWithinTheToleranceOnPositionNormalAndFirstCoordinates) {
    // Vertex 1 is off by about 0.000005 and still counts as the same; vertex 2 is off by 0.0001
    // and doesn't, so the tolerance lies between them. Vertices 3 and 4 differ from vertex 0 in
    // the normal and in the second coordinate respectively, one property at a time.
    const RwV3d positions[] = {{1, 2, 3}, {1.000005f, 2, 3}, {1.0001f, 2, 3}, {1, 2, 3}, {1, 2, 3}};
    const RwV3d normals[] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 1, 0}, {0, 0, 1}};
    const RwTexCoords uv[] = {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.6f}};
    const ED::SVertexArrays arrays{positions, normals, uv};
    EXPECT_TRUE(ED::IsSameVertex(arrays, 0, 1));
    EXPECT_FALSE(ED::IsSameVertex(arrays, 0, 2)) << "position";
    EXPECT_FALSE(ED::IsSameVertex(arrays, 0, 3)) << "normal";
    EXPECT_FALSE(ED::IsSameVertex(arrays, 0, 4)) << "texture coordinates";
    const ED::SVertexArrays withoutNormals{positions, nullptr, uv};
    EXPECT_TRUE(ED::IsSameVertex(withoutNormals, 0, 3)) << "without normals they are not compared";
}

TEST_F(OrnamentalItemsTest, AnEntityWhoseModelHasNoKindOrTypeNoRecordMakesNoInstance) {
    AddModel(1, 40);
    AddModel(2, 30, 0.0f, false);  // no kind: no texture coordinates
    AddType(3);                    // no model record
    MakeBatch({1, 2});
    ED::COrnamentalItemsRegion region(RegionSources());
    // Type 2 has a model without a kind, type 3 a record without a model, and 99 lies past the end
    // of the type table. These three are skipped without stopping the build, which leaves the
    // first and the last item.
    CItems items({{1, 100, 100, 1}, {2, 200, 200, 1}, {3, 300, 300, 1}, {99, 400, 400, 1}, {1, 500, 500, 0}});
    region.Build(items);
    ASSERT_EQ(region.GetInstanceCount(), 2u);
    // Skipped items leave no gap, so the fifth item is instance 1.
    const ED::SOrnamentalInstance& unscaled = region.GetInstances()[1];
    EXPECT_FLOAT_EQ(unscaled.rows[0][0], 1.0f) << "a scale of 0 counts as 1";
    EXPECT_FLOAT_EQ(unscaled.rows[0][3], 500.0f);
    // A cell is 100 units wide, so x = 500 falls in cell 5. The fog of war is looked up by these
    // cells.
    EXPECT_EQ(unscaled.cellX, 5u);
}

// The ground heights and the expected height of the item. Each case gives different values for
// terrain and water, so the result shows which of them was used.
struct SWaterCase {
    const char* name;
    bool surfaceHeight;
    float terrain, water;
    float z;
};

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class OrnamentalWater : public OrnamentalItemsTest, public testing::WithParamInterface<SWaterCase> {};

TEST_P(OrnamentalWater, AnItemStandsOnTheWaterOnlyWithUseSurfaceHeight) {
    const SWaterCase& c = GetParam();
    ED::CModel* model = AddModel(1, 40);
    // Has to precede MakeBatch, which passes the model's flag on to the kind.
    if (c.surfaceHeight)
        model->flags |= ED::CModel::FlagSurfaceHeight;
    MakeBatch({1});
    m_ground = CFlatGround(c.terrain, c.water);
    ED::COrnamentalItemsRegion region(RegionSources());
    CItems items({{1, 150, 250, 2}});
    region.Build(items);
    ASSERT_EQ(region.GetInstanceCount(), 1u);
    EXPECT_FLOAT_EQ(region.GetInstances()[0].rows[2][3], c.z);
    // The item's scale of 2 stands on the matrix diagonal, while the height is in the last column
    // of the same row.
    EXPECT_FLOAT_EQ(region.GetInstances()[0].rows[2][2], 2.0f);
}

// With the flag the higher surface wins: water 50 over terrain 10 gives 50, terrain 80 over water
// 50 gives 80. Without it the item stays on the terrain at 10, under the water.
INSTANTIATE_TEST_SUITE_P(Cases, OrnamentalWater,
                         testing::Values(SWaterCase{"OnWaterWithFlag", true, 10.0f, 50.0f, 50.0f},
                                         SWaterCase{"OnWaterWithoutFlag", false, 10.0f, 50.0f, 10.0f},
                                         SWaterCase{"DryWithFlag", true, 80.0f, 50.0f, 80.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OrnamentalItemsTest, UnderFogNeverExploredItemsAreNotDrawnAndExploredOnesTakeTheSeenLuminance) {
    AddModel(1, 40);
    ED::SOrnamentalBatch& batch = MakeBatch({1});
    EGL::CPlayerExplorationHandler exploration(1, 64, 64);
    // Two rounds of seeing. The area around cell (10, 10) is published first; after the reset only
    // the area around (30, 30) is drawn and published. Cell 10 is then explored but no longer
    // seen, cell 30 is seen now, and cell 50 was never reached. Without the reset, both areas
    // would count as seen.
    exploration.DrawCircles({{10, 10, 3}}, 0, 1);
    exploration.Publish();
    exploration.ResetWork();
    exploration.DrawCircles({{30, 30, 3}}, 0, 1);
    exploration.Publish();
    ED::SOrnamentalRegionSources sources = RegionSources();
    sources.exploration = [&exploration]() -> const EGL::CPlayerExplorationHandler* { return &exploration; };
    sources.seenLuminance = 100;
    ED::COrnamentalItemsRegion region(sources);
    // Seen now, explored before, never explored.
    CItems items({{1, 3050, 3050, 1}, {1, 1050, 1050, 1}, {1, 5050, 5050, 1}});
    region.Build(items);
    // The switch bit turns the fog off, so clearing it turns the fog on. It is enough to do this
    // after Build, because the brightness is worked out when the instances are collected.
    m_globals->renderSettings->ClearSwitchBits(ED::SwitchFogOfWarOff);

    // Indexed by batch, then by kind, and sized by the caller: two entries so that batch 1 exists,
    // with one kind in each.
    ED::OrnamentalInstanceLists lists(2, std::vector<std::vector<const ED::SOrnamentalInstance*>>(1));
    region.CollectInstances(lists);
    ASSERT_EQ(lists[1][0].size(), 3u);
    EXPECT_EQ(lists[1][0][0]->brightness, 255u);
    EXPECT_EQ(lists[1][0][1]->brightness, 100u);
    EXPECT_EQ(lists[1][0][2]->brightness, 0u);
    // The luminance of 100 scales the colour to 100/255, about 0.39, and leaves the alpha at 1.
    EXPECT_FLOAT_EQ(lists[1][0][1]->color[0], 100.0f / 255.0f);
    EXPECT_FLOAT_EQ(lists[1][0][1]->color[3], 1.0f);
    // From here the view covers 0 to 6000 in both directions, so the items at 1050, 3050 and 5050
    // are all in the frustum. The missing third instance can then only be due to its brightness of
    // 0.
    LookDownAt(3000.0f, 3000.0f);
    EXPECT_EQ(Draw(batch, lists[1][0], false).instances, 2u) << "the never-explored one is not drawn";

    m_globals->renderSettings->SetSwitchBits(ED::SwitchFogOfWarOff);
    // Emptied so that the list holds nothing but the new collection. No rebuild of the region is
    // needed for the changed switch.
    lists[1][0].clear();
    region.CollectInstances(lists);
    for (const ED::SOrnamentalInstance* instance : lists[1][0])
        EXPECT_EQ(instance->brightness, 255u) << "fog off: full brightness at the next collection";
}

TEST_F(OrnamentalItemsTest, InTheAlphaTestPassADistanceLimitedKindDrawsOnlyTheInstancesWithinItsDistance) {
    ED::CModel* model = AddModel(1, 40);
    // Both model flags are needed for the alpha-test pass beside the blended one; the distance set
    // below adds the limit to it. All of this has to be done before the batch is made.
    model->flags |= ED::CModel::FlagAlphaBlending | ED::CModel::FlagAlphaBlendingTwo;
    model->onePassDistanceSquared = 3500.0f * 3500.0f;
    ED::SOrnamentalBatch& batch = MakeBatch({1});
    ASSERT_EQ(batch.kinds[0].flags & 0x64u, 0x64u);
    // The camera is 3,000 above (0, 0): near items within 3,500, far ones beyond.
    std::vector<ED::SOrnamentalInstance> instances;
    // From 3000 up, x = 1700 is about 3448 away and within 3500, while x = 2500 is about 3905 away
    // and beyond it. That leaves 0, 1000 and 1700 in the alpha-test pass. Even 2900 is still
    // inside the view's half-width of 3000, so the frustum removes none of the five.
    for (float x : {0.0f, 1000.0f, 1700.0f, 2500.0f, 2900.0f})
        instances.push_back(ED::MakeOrnamentalInstance(&batch.kinds[0], x, 0.0f, 0.0f, 1.0f));
    const auto list = Pointers(instances);
    EXPECT_EQ(Draw(batch, list, true).instances, 3u) << "alpha-test pass";
    EXPECT_EQ(Draw(batch, list, false).instances, 5u) << "alpha-blend pass";
    instances.push_back(ED::MakeOrnamentalInstance(&batch.kinds[0], 90000.0f, 0.0f, 0.0f, 1.0f));
    // The list is made anew, since adding the sixth instance may have moved the others and left
    // the old pointers dangling.
    EXPECT_EQ(Draw(batch, Pointers(instances), false).instances, 5u) << "outside the frustum";
}

TEST_F(OrnamentalItemsTest, InstancesBeyondTheCopiesPerDrawTakeMoreDrawsOfFourRegistersEach) {
    AddModel(1, 60);
    ED::SOrnamentalBatch& batch = MakeBatch({1});
    std::vector<ED::SOrnamentalInstance> instances;
    for (int i = 0; i < 40; ++i)
        instances.push_back(ED::MakeOrnamentalInstance(&batch.kinds[0], float(i * 10), 0.0f, 0.0f, 1.0f));
    const SDrawn drawn = Draw(batch, Pointers(instances), false);
    EXPECT_EQ(drawn.draws, 3u) << "17 + 17 + 6";
    EXPECT_EQ(drawn.registers, 160u);
    // A 60-vertex kind holds 17 copies a draw, so 40 instances split into 17, 17 and 6. The last
    // draw names just the 360 vertices of its six copies, not the full 1020.
    EXPECT_EQ(drawn.vertexCounts, (std::vector<uint32_t>{60 * 17, 60 * 17, 60 * 6}));
    EXPECT_EQ(drawn.results, (std::vector<int32_t>{D3D9::D3D_OK, D3D9::D3D_OK, D3D9::D3D_OK}));
}

// The service over Models.xml text: each model id is its entity type.
class OrnamentalService : public OrnamentalItemsTest {
protected:
    // Reads the XML and builds the service from it. Models and types must be added first: the
    // service prepares its batches on construction, and regions built afterwards find the kinds
    // through the models.
    std::unique_ptr<ED::COrnamentalItems> MakeService(const std::string& modelsXml) {
        QN::CMemoryStream stream;
        stream.Write(modelsXml.data(), static_cast<uint32_t>(modelsXml.size()));
        // Writing leaves the position at the end of the text, so the stream is rewound before
        // reading.
        stream.Seek(0, 0);
        // Kept in a member because the sources only point to it, and the returned service must be
        // able to rely on it for the whole test.
        m_modelsProps = ED::CModelsProps::Read(stream, "Models.xml", m_modelIds.get(), m_animationIds.get());
        ED::SOrnamentalItemsSources sources;
        sources.types = &m_types;
        sources.models = m_modelsProps.get();
        sources.resources = &m_resources;
        sources.effects = QNRw::GetEngine()->effects.get();
        return std::make_unique<ED::COrnamentalItems>(sources);
    }
    // A model entry that is marked ornamental and names its effect. The number is written as the
    // model's value, so it matches the id used with AddModel.
    static std::string Ornamental(uint32_t id, const char* effect) {
        return "<Model id=\"M" + std::to_string(id) + "\" value=\"" + std::to_string(id) +
               "\"><OrnamentalItem>true</OrnamentalItem><OrnamentalItemEffect>" + effect +
               "</OrnamentalItemEffect></Model>";
    }

    // Declared before the model properties, which are read with these managers and so are
    // destroyed ahead of them.
    QN::TReleasePtr<QN::CIDManagerEx> m_modelIds{QN::CIDManagerEx::Create()};
    QN::TReleasePtr<QN::CIDManagerEx> m_animationIds{QN::CIDManagerEx::Create()};
    std::unique_ptr<ED::CModelsProps> m_modelsProps;
};

TEST_F(OrnamentalService, WithoutOrnamentalTypesOnlyEntryZeroExistsAndNothingIsDrawn) {
    AddModel(1, 40);
    auto items = MakeService("<root><Model id=\"M1\" value=\"1\"/></root>");
    // Entry 0 stands for no batch; real batches count from 1, which is why the other tests ask for
    // batch 1.
    EXPECT_EQ(items->GetBatchCount(), 1u);
    items->Collect({});
    m_engine.Device().Log().Clear();
    // 0x70 asks for the three passes at once: 0x10, 0x20 and 0x40. No scene is begun around the
    // call, as that would put entries of its own into the log that must stay empty.
    items->Render(0x70, Camera());
    items->Clear();
    EXPECT_EQ(m_engine.Device().Log().Entries().size(), 0u);
}

TEST_F(OrnamentalService, TwoTypesNamingOneEffectShareABatchAndBatchesFollowTheirSortKeys) {
    AddModel(1, 40);
    AddModel(2, 60);
    AddModel(3, 30);
    AddModel(4, 30);  // not ornamental
    auto items = MakeService("<root>" + Ornamental(1, "SimpleObject") + Ornamental(2, "Aura") +
                             Ornamental(3, "SimpleObject") + "<Model id=\"M4\" value=\"4\"/></root>");
    ASSERT_EQ(items->GetBatchCount(), 3u);
    std::vector<std::vector<uint32_t>> types;
    for (uint32_t b = 1; b < 3; ++b) {
        EXPECT_EQ(items->GetBatch(b)->index, b);
        types.push_back(items->GetBatch(b)->entityTypes);
        // The instance lists already have their shape before any collection: one list per kind of
        // each batch.
        EXPECT_EQ(items->GetInstanceLists()[b].size(), types.back().size());
    }
    // Batches run from the highest sort key down. The keys come from the effects, so the test
    // accepts either effect first and checks only that the types are grouped correctly.
    EXPECT_GE(items->GetBatch(1)->sortKey, items->GetBatch(2)->sortKey);
    EXPECT_TRUE((types == std::vector<std::vector<uint32_t>>{{1, 3}, {2}} ||
                 types == std::vector<std::vector<uint32_t>>{{2}, {1, 3}}));
    EXPECT_EQ(m_resources.GetModel(4)->ornamentalKind, nullptr);
}

TEST_F(OrnamentalService, ABatchWhoseKindsHaveNoInstancesIsNeitherBegunNorEnded) {
    AddModel(1, 40);
    AddModel(2, 30, 0.0f, false);  // an empty kind
    auto items = MakeService("<root>" + Ornamental(1, "SimpleObject") + Ornamental(2, "Aura") + "</root>");
    ED::COrnamentalItemsRegion region(RegionSources());
    CItems entities({{2, 100, 100, 1}});
    region.Build(entities);
    EXPECT_EQ(region.GetInstanceCount(), 0u);
    // A null region in the list is allowed and passed over.
    items->Collect({&region, nullptr});
    // Collecting makes the service active even when no instance was found; Clear is what ends that
    // state.
    EXPECT_TRUE(items->IsActive());
    m_engine.Device().Log().Clear();
    items->Render(0x70, Camera());
    EXPECT_EQ(m_engine.Device().Log().Entries().size(), 0u) << "no effect began, no state changed";
}

TEST_F(OrnamentalService, CollectedInstancesAreDrawnInThePassesOfTheirKinds) {
    AddModel(1, 40);  // opaque
    ED::CModel* blended = AddModel(2, 60);
    // Blending without the second flag gives the kind the blended pass but no alpha-test pass,
    // hence the zero for mask 0x20 below.
    blended->flags |= ED::CModel::FlagAlphaBlending;
    auto items = MakeService("<root>" + Ornamental(1, "SimpleObject") + Ornamental(2, "SimpleObject") + "</root>");
    ED::COrnamentalItemsRegion region(RegionSources());
    CItems entities({{2, 100, 100, 1}, {1, 100, 100, 1}, {1, 200, 100, 1}});
    region.Build(entities);
    items->Collect({&region});
    // Renders the passes in the mask inside a scene of their own and returns the instances drawn.
    // The log is cleared each time, so the calls don't add up.
    const auto passes = [&](uint32_t mask) {
        m_engine.Device().Log().Clear();
        m_engine.Device().BeginScene();
        items->Render(mask, Camera());
        m_engine.Device().EndScene();
        return Drawn(m_engine.Device().Log()).instances;
    };
    EXPECT_EQ(passes(0x10), 2u);
    EXPECT_EQ(passes(0x20), 0u);
    EXPECT_EQ(passes(0x40), 1u);
    // The two opaque instances and the blended one, each drawn once although three passes were
    // asked for.
    EXPECT_EQ(passes(0x70), 3u);
    items->Clear();
    EXPECT_FALSE(items->IsActive());
    EXPECT_EQ(passes(0x70), 0u);
}

// With vertex shaders a batch of "OrnamentalItem" places its copies through
// that effect's vertex shader: each begin binds it with the view and
// projection as columns (registers 0 to 3) and its factors (register 12)
// before the copies' registers from 13, drawn in the copies' layout; the
// effect's end unbinds it.
TEST_F(OrnamentalService, ABatchPlacesItsCopiesThroughTheVertexShaderOfItsEffect) {
    AddModel(1, 40);
    auto items = MakeService("<root>" + Ornamental(1, "OrnamentalItem") + "</root>");
    ED::COrnamentalItemsRegion region(RegionSources());
    CItems entities({{1, 100, 100, 1}, {1, 200, 100, 1}});
    region.Build(entities);
    items->Collect({&region});
    const ED::SOrnamentalBatch* batch = items->GetBatch(1);
    ASSERT_NE(batch, nullptr);
    ASSERT_NE(batch->declaration, nullptr);
    // The camera's view and projection reach the device and the shared parameters, as in a frame.
    ASSERT_TRUE(m_globals->cameraEx->BeginUpdate());
    // Passes on the matrices of the camera update begun just above. It has to happen before
    // Render, since the effect takes its view and projection from there when it begins.
    QNRw::GetEngine()->effects->SetCameraMatrices();
    // Cleared after the camera set-up, so that the uploads and shader changes checked below come
    // from Render alone.
    m_engine.Device().Log().Clear();
    EXPECT_EQ(items->Render(0x70, Camera()), 1u) << "both copies in one draw";
    m_globals->cameraEx->EndUpdate();
    std::vector<std::pair<uint32_t, uint32_t>> constants;
    std::vector<bool> shaders;
    for (const D3D9::CallEntry& entry : m_engine.Device().Log().Entries()) {
        if (entry.call == D3D9::Call::SetVertexShaderConstantF)
            constants.emplace_back(uint32_t(entry.args[0]), uint32_t(entry.args[1]));
        // Records true for a binding and false for an unbinding; the expected pair is therefore
        // one shader bound and then released.
        if (entry.call == D3D9::Call::SetVertexShader)
            shaders.push_back(entry.args[0] != 0);
    }
    // The order matters as well as the content: four camera registers, one register of factors,
    // then eight registers for two copies.
    EXPECT_EQ(constants, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 4}, {12, 1}, {ED::OrnamentalFirstRegister, 8}}));
    EXPECT_EQ(shaders, (std::vector<bool>{true, false}));
    EXPECT_GT(m_engine.Device().Log().CountOf(D3D9::Call::SetVertexDeclaration), 0u) << "the copies' layout";

    const D3D9::DeviceState& state = m_engine.Device().State();
    const std::vector<float>& c = state.vertexShaderConstants;
    // Register 12 covers floats 48 to 51, so at least 13 registers of four floats must have been
    // recorded before they are read.
    ASSERT_GE(c.size(), 13u * 4);
    EXPECT_EQ(std::vector<float>(c.begin() + 48, c.begin() + 52), (std::vector<float>{1020.0f, 1.0f, 0.0f, 0.0f}));
    const D3D9::D3DMATRIX& view = state.transforms.at(D3D9::D3DTS_VIEW);
    const D3D9::D3DMATRIX& projection = state.transforms.at(D3D9::D3DTS_PROJECTION);
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            // One element of view times projection, worked out by hand. Register `column` holds
            // that column of the product, so its four floats run over the rows, the transpose of
            // the matrix's own layout in memory.
            float product = 0.0f;
            for (int k = 0; k < 4; ++k)
                product += view.m[row][k] * projection.m[k][column];
            // The tolerance grows with the value, as a float's precision does: about 0.0001 near
            // zero and about 0.3 for a product of 3000.
            EXPECT_NEAR(c[size_t(column * 4 + row)], product, 1e-4f * (1.0f + std::fabs(product)))
                << "register " << column << ", row " << row;
        }
}

// A batch whose effect has no vertex shader draws in the vertex format and binds none.
TEST_F(OrnamentalService, ABatchOfAnEffectWithoutVertexShaderSetsTheVertexFormat) {
    AddModel(1, 40);
    auto items = MakeService("<root>" + Ornamental(1, "SimpleObject") + "</root>");
    ED::COrnamentalItemsRegion region(RegionSources());
    CItems entities({{1, 100, 100, 1}});
    region.Build(entities);
    items->Collect({&region});
    m_engine.Device().Log().Clear();
    m_engine.Device().BeginScene();
    // Render returns the number of draws: one instance of one kind takes a single draw.
    EXPECT_EQ(items->Render(0x70, Camera()), 1u);
    m_engine.Device().EndScene();
    EXPECT_EQ(m_engine.Device().State().fvf, ED::OrnamentalFVF);
    EXPECT_EQ(m_engine.Device().State().vertexShader, nullptr);
}

TEST_F(OrnamentalItemsTest, TheDisplayGlobalsMakeTheServiceWithShaders) {
    EXPECT_NE(m_globals->ornamentalItems, nullptr);
}

TEST(OrnamentalFixedFunction, TheDisplayGlobalsMakeNone) {
    // Started without the shader profile that the fixture passes in. The globals then leave the
    // service null, so code that uses it has to check first.
    DisplayTest::CDisplayEngine engine{D3D9::BackEnd::Recording, 64, 48};
    ASSERT_TRUE(engine.Start());
    ED::CGlobalsBase values;
    values.engine = engine.Engine();
    ED::CGlobalsBaseEx globals(values);
    EXPECT_EQ(globals.ornamentalItems, nullptr);
}

}  // namespace
