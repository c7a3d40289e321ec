// 10,000 ornamental items (plants and stones of four box models in two
// batches) over 16 regions on the recording back end with shader caps:
// building every region's instances, and a frame of collecting them and
// drawing the three passes through the display camera. The draws and
// instances drawn are counted.
#include "core/FileSystemMgr.h"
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
#include "logic/interfaces/DisplayEntityProps.h"
#include "logic/interfaces/DisplayTables.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/devices/d3d9/D3D9.h"
#include "platform/devices/d3d9/recording/Device.h"
#include "platform/os/win32/Window.h"
#include "render/core/RpGeometry.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/ext/Effects.h"
#include "render/ext/Engine.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"
#include "render/world/objects/RpMaterial.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Times building ornamental items and drawing them with shaders on a device that records its
// calls. CShaderEngine brings up the engine, and COrnamentalScene, which needs it running, sets up
// box models, their properties, the item service and the regions. CRegionItems feeds items to a
// region in Build; Frame then collects the regions, renders and clears. CountDraws reads the
// recorded calls of the last frame. An engine must be declared before its scene, so that the scene
// goes first.
constexpr uint32_t Items = 10000;
constexpr int32_t RegionsAcross = 4;
constexpr float RegionSize = 3200.0f;
constexpr uint32_t Types = 4;

// Stands in for the normal Direct3D creation and has the signature that hook expects; the argument
// is ignored. It starts from the default adapter and raises the shader caps, without which the
// engine could fall back to fixed function. At four registers per instance, 256 constants can
// never hold more than 64 instances at once.
D3D9::IDirect3D9* CreateShaderDirect3D(D3D9::UINT) {
    D3D9::AdapterProfile profile = D3D9::StartingProfile();
    profile.caps.VertexShaderVersion = 0xFFFE0101;
    profile.caps.PixelShaderVersion = 0xFFFF0101;
    profile.caps.MaxVertexShaderConst = 256;
    return D3D9::CreateDirect3D(D3D9::BackEnd::Recording, profile);
}

// The engine with shader caps, the game's effects from the sources' data folder.
class CShaderEngine {
public:
    CShaderEngine() {
        static const bool registered = [] {
            Win32::WNDCLASS windowClass;
            windowClass.wndProc = Win32::DefWindowProc;
            windowClass.className = "OrnamentalBench";
            return Win32::RegisterClass(windowClass) != 0;
        }();
        (void)registered;
        m_files.EnableDataPrefixStripping();
        // Three steps up from bench/display/OrnamentalItemsBench.cpp lead to the root of the
        // sources. The path comes from the build, so the sources must still be there when the
        // benchmark runs.
        const auto checkout = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
        m_files.AddDirectory((checkout / "data").c_str(), false, {});
        // The data folder and the creation hook both have to be in place before CreateEngine,
        // which loads the effects and creates the device.
        RwD3D9SetDirect3DCreate(CreateShaderDirect3D);
        m_window = Win32::CreateWindow("OrnamentalBench", "Ornamental", 0, 0, 0, 64, 48);
        QNRw::SEngineSettings settings;
        settings.window = m_window;
        try {
            QNRw::CreateEngine(settings);
        } catch (...) {
            // Started() says so.
        }
    }
    ~CShaderEngine() {
        // The engine is released while its window and the file system still exist; m_files is a
        // member and goes after the destructor body. The hook is then cleared so that it does not
        // stay behind for a later engine.
        if (QNRw::GetEngine())
            QNRw::GetEngine()->Release();
        RwD3D9SetDirect3DCreate(nullptr);
        Win32::DestroyWindow(m_window);
    }
    // An engine that came up without shaders counts as not started. The null test comes first
    // because the effects are reached through the engine.
    bool Started() const { return QNRw::GetEngine() && !QNRw::GetEngine()->effects->UsesFixedFunction(); }

private:
    QN::CFileSystemMgr m_files;
    Win32::HWND m_window = nullptr;
};

// A box of half extents (h, h, 2h): 24 vertices, 12 triangles.
std::unique_ptr<ED::CModel> MakeBox(float h) {
    // The six faces share no vertices, since a corner needs a different normal on each face it
    // belongs to: 6 x 4 vertices and 6 x 2 triangles.
    RpGeometry* geometry = RpGeometryCreate(24, 12, rpGEOMETRYPOSITIONS | rpGEOMETRYNORMALS | rpGEOMETRYTEXTURED);
    RpMorphTarget& target = geometry->morphTarget[0];
    const float size[3] = {h, h, 2.0f * h};
    RpMaterial* material = MaterialCreate();
    for (int face = 0; face < 6; ++face) {
        // Faces go in pairs per axis, the positive side first. Face 5 gives axis 2 with sign -1,
        // and u and v are the other two axes, here 0 and 1.
        const int axis = face / 2;
        const float sign = face % 2 == 0 ? 1.0f : -1.0f;
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        for (int corner = 0; corner < 4; ++corner) {
            float p[3] = {};
            p[axis] = sign * size[axis];
            // Bit 0 of the corner picks the side along u, bit 1 the side along v. Corner 3 of face
            // 5 is therefore (h, h, -2h).
            p[u] = (corner & 1 ? 1.0f : -1.0f) * size[u];
            p[v] = (corner & 2 ? 1.0f : -1.0f) * size[v];
            float n[3] = {};
            n[axis] = sign;
            const int i = face * 4 + corner;
            // Lifting by 2h puts the box on the ground: z runs from 0 to 4h, and corner 3 of face
            // 5 ends up as vertex 23 at (h, h, 0).
            target.verts[i] = {p[0], p[1], p[2] + 2.0f * h};
            target.normals[i] = {n[0], n[1], n[2]};
            geometry->texCoords[0][i] = {float(corner & 1), float((corner >> 1) & 1)};
        }
        for (int t = 0; t < 2; ++t) {
            const auto base = static_cast<uint16_t>(face * 4);
            RpTriangle& triangle = geometry->triangles[face * 2 + t];
            // The two triangles share the diagonal between corners 1 and 2 and wind the same way.
            // For face 5 they are (20, 21, 22) and (21, 23, 22). The material index starts at -1
            // and is filled in by the call below, so that call has to come after the assignment.
            triangle = t == 0 ? RpTriangle{{base, uint16_t(base + 1), uint16_t(base + 2)}, -1}
                              : RpTriangle{{uint16_t(base + 1), uint16_t(base + 3), uint16_t(base + 2)}, -1};
            RpGeometryTriangleSetMaterial(geometry, &triangle, material);
        }
    }
    // The geometry holds its own reference to the material by now, so this gives up the one from
    // creation. The geometry is handed to the atomic in the same way further down.
    RpMaterialDestroy(material);
    // The farthest corner is the square root of 6, about 2.45, times h from the centre, so a
    // radius of 3h encloses the box with some room to spare.
    target.boundingSphere = {{0.0f, 0.0f, 2.0f * h}, 3.0f * h};
    // The geometry is created locked for editing; unlocking it ends the changes to vertices and
    // triangles, so it comes after all of them.
    RpGeometryUnlock(geometry);
    RpAtomic* atomic = AtomicCreate();
    AtomicSetGeometry(atomic, geometry, 0);
    RpGeometryDestroy(geometry);
    RpClump* clump = RpClumpCreate();
    RpClumpAddAtomic(clump, atomic);
    auto model = std::make_unique<ED::CModel>(clump);
    model->firstAtomic = atomic;
    return model;
}

// Serves the box models by id and answers null or 0 for everything else. An id past the end gives
// null, and so does id 0, whose slot the scene leaves empty. The class owns the models, and
// callers get plain pointers that last as long as it does.
class CBenchResources final : public ED::IResourceManager {
public:
    RtAnimAnimation* GetAnimation(uint32_t) override { return nullptr; }
    float GetAnimationDuration(uint32_t) override { return 0.0f; }
    RwTexture* GetTexture(uint32_t) override { return nullptr; }
    RwTexture* GetSelectionTexture() override { return nullptr; }
    RpClump* GetClumpOfEntityType(uint32_t) override { return nullptr; }
    ED::CModel* GetModel(uint32_t id) override { return id < models.size() ? models[id].get() : nullptr; }
    RpClump* GetClumpOfModel(uint32_t) override { return nullptr; }
    const char* GetModelName(uint32_t) override { return nullptr; }
    std::vector<std::unique_ptr<ED::CModel>>& GetModelCache() override { return models; }

    std::vector<std::unique_ptr<ED::CModel>> models;
};

// Ground worked out from the position, so no terrain is needed. Heights rise from 10 at the origin
// to 35.6 at the far corner (12800, 12800), which keeps all items above the water at 0. Both tint
// sources are 1 in all three channels.
class CBenchGround final : public ED::IEntityGround {
public:
    float GetTerrainHeight(float x, float y) const override { return 10.0f + (x + y) * 0.001f; }
    float GetWaterHeight(float, float) const override { return 0.0f; }
    void GetTintSources(int32_t, int32_t, float vertex[3], float light[3]) const override {
        for (int i = 0; i < 3; ++i)
            vertex[i] = light[i] = 1.0f;
    }
};

// A region's share of the items, spread over it by a fixed pattern.
class CRegionItems final : public ED::IOrnamentalItemIterator {
public:
    CRegionItems(int32_t regionX, int32_t regionY, uint32_t count)
        : m_x(regionX * RegionSize), m_y(regionY * RegionSize), m_count(count) {}
    bool Next(ED::SOrnamentalItem& item) override {
        // At the end the item is left untouched, and further calls keep returning false. A count
        // of 0 ends at once.
        if (m_next == m_count)
            return false;
        const uint32_t k = m_next++;
        item.type = 1 + k % Types;
        // Item 87 gets type 4, offset (19, 2387) and scale 1.0. As 37 and 3200 have no common
        // factor, x does not repeat within the first 3200 items, so the 625 items of a region all
        // stand on different spots.
        item.x = m_x + static_cast<float>((k * 37) % 3200);
        item.y = m_y + static_cast<float>((k * 101) % 3200);
        item.scale = 0.8f + 0.1f * static_cast<float>(k % 5);
        return true;
    }

private:
    float m_x, m_y;
    uint32_t m_count;
    uint32_t m_next = 0;
};

// The display globals with shader caps, the four types' models, the service
// of two batches and 16 regions; the camera sees the whole map from above.
class COrnamentalScene {
public:
    COrnamentalScene() {
        ED::CGlobalsBase values;
        values.engine = QNRw::GetEngine();
        m_globals = std::make_unique<ED::CGlobalsBaseEx>(values);
        // Types start at 1 and are used directly as indices, hence one slot more than there are
        // types and an empty slot 0.
        m_resources.models.resize(Types + 1);
        m_types.props.resize(Types + 1, nullptr);
        for (uint32_t type = 1; type <= Types; ++type) {
            // Half widths are 15, 20, 25 and 30 for types 1 to 4. The type number doubles as the
            // model id, which is how a type's properties lead to its box.
            m_resources.models[type] = MakeBox(10.0f + 5.0f * static_cast<float>(type));
            m_props.push_back(std::make_unique<ED::CDisplayEntityProps>());
            m_props.back()->model = type;
            // The table holds a plain pointer; m_props owns the object and keeps its address
            // stable while the vector grows.
            m_types.props[type] = m_props.back().get();
        }
        // Comes after the loop because the service is given the type table and the models filled
        // there.
        m_items = MakeService();
        for (int32_t ry = 0; ry < RegionsAcross; ++ry)
            for (int32_t rx = 0; rx < RegionsAcross; ++rx) {
                ED::SOrnamentalRegionSources sources;
                sources.types = &m_types;
                sources.resources = &m_resources;
                sources.ground = &m_ground;
                sources.settings = m_globals->renderSettings;
                // Regions are added row by row, and Build relies on that order to work out a
                // region's place from its index.
                m_regions.push_back(std::make_unique<ED::COrnamentalItemsRegion>(sources));
                m_pointers.push_back(m_regions.back().get());
            }
        LookAtEverything();
    }

    // Every region's items made anew.
    void Build() {
        // 10,000 items over 16 regions give 625 each with nothing left over; a count that does not
        // divide evenly would lose the remainder.
        const uint32_t share = Items / static_cast<uint32_t>(m_regions.size());
        for (size_t r = 0; r < m_regions.size(); ++r) {
            // Region 6 lies in column 2 of row 1, so its items start at (6400, 3200).
            CRegionItems items(static_cast<int32_t>(r % RegionsAcross), static_cast<int32_t>(r / RegionsAcross), share);
            m_regions[r]->Build(items);
        }
    }
    // One frame: collect, the three passes, clear.
    void Frame() {
        // Collecting comes first because the passes draw what it gathered, and clearing comes last
        // so that the next frame starts empty. Direct3D 9 wants the draws between BeginScene and
        // EndScene.
        m_items->Collect(m_pointers);
        D3D9::IDirect3DDevice9* device = RwD3D9GetDevice();
        device->BeginScene();
        m_items->Render(0x30, Camera());
        m_items->Render(0x40, Camera());
        device->EndScene();
        m_items->Clear();
    }
    uint32_t Instances() const {
        uint32_t count = 0;
        for (const auto& region : m_regions)
            count += region->GetInstanceCount();
        return count;
    }

private:
    // Two types draw with "OrnamentalItem", two with "SimpleObject".
    std::unique_ptr<ED::COrnamentalItems> MakeService() {
        // The model properties are written as XML in memory and read back by the game's own
        // reader, so no file is needed. Odd types get "OrnamentalItem" and even ones
        // "SimpleObject"; type 1 becomes a Model with id "B1" and value "1".
        std::string xml = "<root>";
        for (uint32_t type = 1; type <= Types; ++type)
            xml += "<Model id=\"B" + std::to_string(type) + "\" value=\"" + std::to_string(type) +
                   "\"><OrnamentalItem>true</OrnamentalItem><OrnamentalItemEffect>" +
                   (type % 2 ? "OrnamentalItem" : "SimpleObject") + "</OrnamentalItemEffect></Model>";
        xml += "</root>";
        QN::CMemoryStream stream;
        stream.Write(xml.data(), static_cast<uint32_t>(xml.size()));
        // Writing leaves the position at the end of the stream, so it has to go back to the start
        // before the reader takes over.
        stream.Seek(0, 0);
        // Kept in a member because the service is given a plain pointer to it.
        m_modelsProps = ED::CModelsProps::Read(stream, "Models.xml", m_modelIds.get(), m_animationIds.get());
        ED::SOrnamentalItemsSources sources;
        sources.types = &m_types;
        sources.models = m_modelsProps.get();
        sources.resources = &m_resources;
        sources.effects = QNRw::GetEngine()->effects.get();
        return std::make_unique<ED::COrnamentalItems>(sources);
    }
    void LookAtEverything() {
        RwCamera* camera = Camera();
        RwFrame* frame = RwCameraGetFrame(camera);
        const RwV3d axis{1.0f, 0.0f, 0.0f};
        const float middle = RegionSize * RegionsAcross * 0.5f;
        const RwV3d position{middle, middle, 7000.0f};
        // Half a turn about the x axis makes the camera look straight down from above the middle
        // of the map at (6400, 6400).
        RwFrameRotate(frame, &axis, 180.0f, RwCombineReplace);
        RwFrameTranslate(frame, &position, RwCombinePostConcat);
        // The window is half the view's size at distance 1, so from a height of 7000 the camera
        // sees 7000 to each side at ground level, more than the 6400 to the edge of the map.
        const RwV2d window{1.0f, 1.0f};
        RwCameraSetViewWindow(camera, &window);
        RwFrameSyncDirty();
    }
    RwCamera* Camera() const { return m_globals->cameraEx->GetEngineCamera(); }

    // Members go in reverse order: the regions and the item service are destroyed before the
    // types, ground, models and properties they point to, and the globals go last.
    std::unique_ptr<ED::CGlobalsBaseEx> m_globals;
    QN::TReleasePtr<QN::CIDManagerEx> m_modelIds{QN::CIDManagerEx::Create()};
    QN::TReleasePtr<QN::CIDManagerEx> m_animationIds{QN::CIDManagerEx::Create()};
    std::unique_ptr<ED::CModelsProps> m_modelsProps;
    CBenchResources m_resources;
    CBenchGround m_ground;
    GGlue::CEntitiesDisplayTable m_types;
    std::vector<std::unique_ptr<ED::CDisplayEntityProps>> m_props;
    std::unique_ptr<ED::COrnamentalItems> m_items;
    std::vector<std::unique_ptr<ED::COrnamentalItemsRegion>> m_regions;
    std::vector<ED::IOrnamentalItemsRegion*> m_pointers;
};

// Counts the draws and the instances (four constant registers each) of a frame.
void CountDraws(benchmark::State& state) {
    // Needs a log that holds just one frame, as all its entries are added up.
    const D3D9::CCallLog& log = D3D9::RecordingDevice(RwD3D9GetDevice())->Log();
    uint32_t draws = 0, registers = 0;
    for (const D3D9::CallEntry& entry : log.Entries()) {
        if (entry.call == D3D9::Call::DrawIndexedPrimitive)
            ++draws;
        // Uploads that start at the first instance register are taken as instance data; args[1] is
        // the number of registers. An upload of 40 registers counts as 10 instances.
        if (entry.call == D3D9::Call::SetVertexShaderConstantF && entry.args[0] == ED::OrnamentalFirstRegister)
            registers += entry.args[1];
    }
    state.counters["draws"] = draws;
    state.counters["instances_drawn"] = registers / 4;
}

void BM_OrnamentalBuildTenThousand(benchmark::State& state) {
    CShaderEngine engine;
    if (!engine.Started()) {
        state.SkipWithError("the engine does not start with shaders");
        return;
    }
    COrnamentalScene scene;
    for (auto _ : state)
        scene.Build();
    state.counters["instances"] = scene.Instances();
}
BENCHMARK(BM_OrnamentalBuildTenThousand)->Unit(benchmark::kMicrosecond);

void BM_OrnamentalCollectAndDrawTenThousand(benchmark::State& state) {
    CShaderEngine engine;
    if (!engine.Started()) {
        state.SkipWithError("the engine does not start with shaders");
        return;
    }
    COrnamentalScene scene;
    scene.Build();
    // One frame before the timing starts keeps first-time work out of the measurement.
    scene.Frame();
    D3D9::CCallLog& log = D3D9::RecordingDevice(RwD3D9GetDevice())->Log();
    for (auto _ : state) {
        // Clearing keeps the log from growing with the number of iterations and leaves the last
        // frame alone in it for CountDraws. Its cost is part of the measured time.
        log.Clear();
        scene.Frame();
    }
    CountDraws(state);
    state.counters["instances"] = scene.Instances();
}
BENCHMARK(BM_OrnamentalCollectAndDrawTenThousand)->Unit(benchmark::kMicrosecond);

}  // namespace
