// The minimap's frame on the recording device: the map widget's draw (terrain,
// camera view, 500 entity marks in their owners' colours, fog row refresh)
// and the overlay's signals (a battle and a few pulses), between the
// camera's begin and end of update. Budget: 1 ms per frame.
#include "gui/game/MiniMap.h"
#include "gui/game/MiniMapWorld.h"

#include "platform/devices/d3d9/AdapterProfile.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/devices/d3d9/recording/Device.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/core/RwRaster.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/world/PluginAttach.h"
#include "support/BenchEngineStop.h"
#include "tests/render/CameraTeardown.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

// Measures drawing the minimap from a synthetic world whose answers are computed from coordinates
// and ids, so every run sees the same map. The screen starts the render engine and supplies the
// camera; the world is handed to the minimap before its instance is taken. A frame moves the
// world's clock on by a sixtieth of a second, then draws the map and its overlay between the
// camera's begin and end of update. The first frame is kept out of both the timing and the draw
// count.
constexpr int32_t GridSize = 256;
constexpr uint32_t Entities = 500;

// A 256 x 256 map with rolling heights, the west half in sight, 500
// buildings and units spread over it and a camera over the middle.
class CBenchWorld final : public GGUI::IMiniMapWorld {
public:
    double GetTimeSeconds() override { return now; }
    void GetGridSize(int32_t& w, int32_t& h) override { w = h = GridSize; }
    void GetLowGridSize(int32_t& w, int32_t& h) override { w = h = GridSize / 4; }
    void GetWorldSize(float& w, float& h) override { w = h = GridSize * 100.0f; }
    // Heights run from 0 to 299 and repeat: node (10, 20) gives 70 + 260 = 330, so 30.
    float GetNodeHeight(int32_t x, int32_t y) override { return static_cast<float>((x * 7 + y * 13) % 300); }
    bool IsBelowWater(int32_t x, int32_t y) override { return x + y < 60; }
    bool GetTerrainTypeColor(int32_t x, int32_t, uint8_t rgb[3]) override {
        // Fits a byte for x up to 63, the last column of the low grid (252); x = 64 would wrap to
        // 0.
        rgb[0] = static_cast<uint8_t>(x * 4);
        rgb[1] = 160;
        rgb[2] = 60;
        return true;
    }
    int32_t GetExploration(int32_t x, int32_t) override { return x < GridSize / 2 ? SeenNow : SeenBefore; }
    // Scans all 500 ids on each call and appends those in the asked region of 32 x 32 nodes. Every
    // fifth id is a building (category 8), the others answer to category 2. Id 5 stands at node
    // (185, 199), so it is reported only for region (5, 6) and category 8.
    void GetRegionEntities(int32_t rx, int32_t ry, int32_t category, std::vector<uint32_t>& ids) override {
        for (uint32_t id = 1; id <= Entities; ++id) {
            const bool building = id % 5 == 0;
            if ((category == 8 && building) || (category == 2 && !building)) {
                int32_t x = 0, y = 0;
                GetEntityNode(id, x, y);
                if (x / 32 == rx && y / 32 == ry)
                    ids.push_back(id);
            }
        }
    }
    bool GetEntityNode(uint32_t id, int32_t& x, int32_t& y) override {
        // 37 and 91 are odd, so the first 256 ids get different columns and rows. After that the
        // pattern repeats: ids 1 and 257 share a node.
        x = static_cast<int32_t>(id * 37 % GridSize);
        y = static_cast<int32_t>(id * 91 % GridSize);
        return true;
    }
    int32_t GetEntityPlayer(uint32_t id) override { return static_cast<int32_t>(id % 8 + 1); }
    // The largest product, for player 8, is 0xF9EAD8. It stays within 24 bits, so the top byte
    // remains 0xFF.
    uint32_t GetPlayerColor(int32_t player) override { return 0xFF000000u | static_cast<uint32_t>(player) * 0x1F3D5Bu; }
    void GetHeroes(int32_t, std::vector<uint32_t>& ids) override { ids = {1, 2, 3}; }
    bool GetCamera(GGUI::SMiniMapCamera& camera) override {
        camera = {12800.0f, 12800.0f, 0.7f, 0.7f, 0.3f, -0.3f, -0.8f, 3000.0f};
        return true;
    }

    double now = 10.0;
};

D3D9::IDirect3D9* CreateRecording(D3D9::UINT) {
    return D3D9::CreateDirect3D(D3D9::BackEnd::Recording, D3D9::StartingProfile());
}

// The engine on the recording device with a camera of 1024 x 768.
class CRecordingScreen {
public:
    bool Start() {
        Win32::WNDCLASS windowClass;
        windowClass.wndProc = Win32::DefWindowProc;
        windowClass.className = "MiniMapBench";
        Win32::RegisterClass(windowClass);
        m_window = Win32::CreateWindow("MiniMapBench", "MiniMapBench", 0, 0, 0, 1024, 768);
        RwD3D9SetDirect3DCreate(CreateRecording);
        RwEngineSetDriver(RwD3D9System, RwD3D9RasterPluginAttach);
        RwEngineOpenParams params{m_window};
        // The order is fixed by RenderWare: plugins attach after the init and before the open. The
        // chain stops at the first failure, and m_started is true only if every step succeeded.
        m_started =
            RwEngineInit(nullptr, 0, 1 << 20) && RpWorldPluginAttach() && RwEngineOpen(&params) && RwEngineStart();
        if (!m_started)
            return false;
        camera = RwCameraCreate();
        RwCameraSetFrame(camera, RwFrameCreate());
        camera->frameBuffer = RwRasterCreate(1024, 768, 0, rwRASTERTYPECAMERA);
        camera->zBuffer = RwRasterCreate(1024, 768, 0, rwRASTERTYPEZBUFFER);
        return true;
    }
    ~CRecordingScreen() {
        QNTest::DestroyCameraAndBuffers(camera);
        BenchSupport::StopBenchEngine(m_started, m_window);
    }

    RwCamera* camera = nullptr;

private:
    Win32::HWND m_window = nullptr;
    bool m_started = false;
};

void BM_MiniMapFrame500Entities(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    CRecordingScreen screen;
    if (!screen.Start()) {
        state.SkipWithError("the engine did not start on the recording device");
        return;
    }
    CBenchWorld world;
    // The minimap gets the address of a local object, so the world is unset again before this
    // function returns.
    GGUI::CMiniMap::SetWorld(&world);
    GGUI::CMiniMap::AddReference();
    GGUI::CMiniMap* miniMap = GGUI::CMiniMap::GetInstance();
    miniMap->SetRenderFogOfWar(true);
    miniMap->AddBattleSignal(5000.0f, 5000.0f, 0);
    for (int i = 0; i < 4; ++i)
        miniMap->CreatePulse(2000.0f + 3000.0f * i, 9000.0f, i);
    const EGUIX::CRectangle rectangle{800.0f, 20.0f, 200.0f, 200.0f};
    auto frame = [&] {
        // Time follows the number of frames and not the wall clock, so the signals animate alike
        // on fast and slow machines.
        world.now += 1.0 / 60.0;
        RwCameraBeginUpdate(screen.camera);
        miniMap->SetRectangle(rectangle);
        miniMap->Draw();
        miniMap->DrawOverlay();
        RwCameraEndUpdate(screen.camera);
    };
    frame();  // builds the terrain images
    D3D9::CCallLog& log = D3D9::RecordingDevice(RwD3D9GetDevice())->Log();
    log.Clear();
    for (auto _ : state)
        frame();
    // The log is not cleared inside the loop, so it holds the calls of all timed frames and is
    // divided by their number.
    state.counters["draws_per_frame"] =
        double(log.CountOf(D3D9::Call::DrawIndexedPrimitive) + log.CountOf(D3D9::Call::DrawPrimitive)) /
        double(state.iterations());
    // The reference is dropped while the world and the render engine still exist; the engine stops
    // only when screen leaves scope.
    GGUI::CMiniMap::RemoveReference();
    GGUI::CMiniMap::SetWorld(nullptr);
}
BENCHMARK(BM_MiniMapFrame500Entities)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
