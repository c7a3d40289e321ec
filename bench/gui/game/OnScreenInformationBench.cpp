// One frame of the on-screen information over 200 entities on screen: 100
// workers, 50 leaders and 50 buildings, every one with its details (the
// show-all switch on and the buildings selected), drawn by the GUI renderer
// on the recording device with its textures from memory (the logic's answers
// come from the tests' fakes; texts draw nothing without fonts). Figures: ms
// a frame (budget 2 ms) and the device's draw calls a frame.
#include "tests/gui/game/GuiGameFakes.h"
#include "tests/gui/game/OnScreenFakes.h"

#include "gui/game/GameGui.h"
#include "gui/game/Manager.h"
#include "gui/game/OnScreenCanvas.h"
#include "gui/game/OnScreenInformationWidget.h"

#include "core/IDManager.h"
#include "gui/engine/Engine.h"
#include "gui/engine/Renderer.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "platform/devices/d3d9/AdapterProfile.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/devices/d3d9/recording/Device.h"
#include "platform/os/win32/Window.h"
#include "render/core/RwCamera.h"
#include "render/core/RwEngine.h"
#include "render/core/RwFrame.h"
#include "render/core/RwImage.h"
#include "render/core/RwRaster.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/ext/EngineFileSystem.h"
#include "render/world/PluginAttach.h"
#include "render/world/fs/RtFSManager.h"
#include "render/world/images/RtBMPImage.h"
#include "tests/gui/engine/MemoryMount.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

// Measures drawing the on-screen information of a fixed crowd, with entity records, positions and
// icons all supplied from memory. The screen brings up the render engine, the file system and the
// GUI engine in that order, and its destructor undoes as much as was reached. The entities are
// then written into the fake view and logic, which the widget reads while it renders through the
// canvas. One frame runs before the timing, and the draw log is emptied after every frame. The GUI
// manager and the id tables are taken down before the screen.
constexpr int Width = 1024;
constexpr int Height = 768;
constexpr uint32_t Entities = 200;

// A 16 x 16 24-bit BMP of one grey.
std::string IconBmp() {
    std::string bmp = "BM";
    const auto put32 = [&bmp](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bmp += char((v >> (8 * i)) & 0xFF);
    };
    // Total file size: 54 bytes of headers and 768 of pixels, 822 in all. A row is 48 bytes,
    // already a multiple of four, so it needs no padding.
    put32(54 + 16 * 16 * 3);
    put32(0);
    put32(54);
    put32(40);
    put32(16);
    put32(16);
    // One plane and 24 bits per pixel, as two 16-bit fields; the braces keep the zero bytes in the
    // string.
    bmp += std::string{1, 0, 24, 0};
    for (int i = 0; i < 6; ++i)
        put32(0);
    bmp += std::string(16 * 16 * 3, char(180));
    return bmp;
}

D3D9::IDirect3D9* CreateRecording(D3D9::UINT) {
    return D3D9::CreateDirect3D(D3D9::BackEnd::Recording, D3D9::StartingProfile());
}

// The engine on the recording device with a camera of the screen's size and the GUI engine on it.
class CRecordingScreen {
public:
    // Can fail part of the way through. m_window, m_started, m_filesOpen and camera record how far
    // it got, and the destructor relies on them, so each must be set as soon as its step has
    // succeeded.
    bool Start() {
        Win32::WNDCLASS windowClass;
        windowClass.wndProc = Win32::DefWindowProc;
        windowClass.className = "OnScreenBench";
        Win32::RegisterClass(windowClass);
        m_window = Win32::CreateWindow("OnScreenBench", "OnScreenBench", 0, 0, 0, Width, Height);
        RwD3D9SetDirect3DCreate(CreateRecording);
        RwEngineSetDriver(RwD3D9System, RwD3D9RasterPluginAttach);
        RwEngineOpenParams params{m_window};
        // Plugins have to attach between the init and the open. If a later call in the chain
        // fails, the engine is left initialised or open with m_started still false; the destructor
        // deals with that through the engine's own state.
        m_started =
            RwEngineInit(nullptr, 0, 1 << 20) && RpWorldPluginAttach() && RwEngineOpen(&params) && RwEngineStart();
        if (!m_started)
            return false;
        // One grey image serves for every material name, so the pictures differ in name only and
        // the files must be in place before anything asks for a texture.
        for (const char* name : GGUI::COnScreenRenderer::MaterialNames)
            m_files.files[std::string("graphics\\textures\\gui\\") + name + ".bmp"] = IconBmp();
        // These names are the two entity types registered in the benchmark, PU_Worker and PU_Serf,
        // with MO_ in front.
        for (const char* name : {"MO_PU_Worker", "MO_PU_Serf"})
            m_files.files[std::string("graphics\\textures\\gui\\") + name + ".bmp"] = IconBmp();
        RtFSManagerOpen(RTFSMAN_UNLIMITED_NUM_FS);
        // Set before the file system is created and registered, so that the manager is closed even
        // if one of those steps fails.
        m_filesOpen = true;
        RtFileSystem* fileSystem = QNRw::CreateEngineFileSystem();
        if (!fileSystem || !RtFSManagerRegister(fileSystem))
            return false;
        RtFSManagerSetDefaultFileSystem(fileSystem);
        // The search path for images, the same prefix under which the icons were stored above,
        // less the gui folder.
        RwImageSetPath("graphics\\textures\\");
        RwImageRegisterImageFormat("bmp", RtBMPImageRead, RtBMPImageWrite);
        camera = RwCameraCreate();
        RwCameraSetFrame(camera, RwFrameCreate());
        camera->frameBuffer = RwRasterCreate(Width, Height, 0, rwRASTERTYPECAMERA);
        camera->zBuffer = RwRasterCreate(Width, Height, 0, rwRASTERTYPEZBUFFER);
        // Comes last because the GUI engine is given the camera, which by now has its frame and
        // both rasters.
        EGUIX::CEngine::Create(camera, nullptr, "", "en");
        return EGUIX::GetRenderer() != nullptr;
    }

    // Takes things down in the reverse of the order in which Start built them: the GUI engine, the
    // camera, the file systems, then the render engine and the window. The icon files are a member
    // and therefore outlive all of these steps.
    ~CRecordingScreen() {
        EGUIX::CEngine::Destroy();
        if (camera) {
            // The frame is fetched first, since the camera no longer knows it once it is detached.
            // Detaching comes before the destruction so that the camera never points at a
            // destroyed frame.
            RwFrame* frame = RwCameraGetFrame(camera);
            RwRasterDestroy(camera->frameBuffer);
            RwRasterDestroy(camera->zBuffer);
            RwCameraSetFrame(camera, nullptr);
            RwFrameDestroy(frame);
            RwCameraDestroy(camera);
        }
        if (m_filesOpen)
            RtFSManagerClose();
        if (m_started)
            RwEngineStop();
        // Asks the engine's state and not m_started: the engine is open both after the stop above
        // and when Start got through the open but failed to start it.
        if (g_rwEngineInstance && g_rwEngineInstance->state == RwEngineStateOpened)
            RwEngineClose();
        RwEngineTerm();
        // The driver and the device creator are global settings; clearing them keeps the next
        // engine start in this process from picking up the recording device.
        RwEngineSetDriver(nullptr, nullptr);
        RwD3D9SetDirect3DCreate(nullptr);
        if (m_window)
            Win32::DestroyWindow(m_window);
    }

    // Draw calls the device logged since the last call.
    uint64_t TakeDrawCount() {
        D3D9::CCallLog& log = D3D9::RecordingDevice(RwD3D9GetDevice())->Log();
        const uint64_t draws = log.CountOf(D3D9::Call::DrawIndexedPrimitive) + log.CountOf(D3D9::Call::DrawPrimitive);
        log.Clear();
        return draws;
    }

    RwCamera* camera = nullptr;

private:
    GuiTest::CMemoryFiles m_files;
    Win32::HWND m_window = nullptr;
    bool m_started = false;
    bool m_filesOpen = false;
};

// The 200 entities in a grid over the screen, with the records the elements read.
void PutEntities(GuiGameTest::CScreenView& screen, GuiGameTest::CFakeOnScreenLogic& logic, GGUI::CManager& manager) {
    for (uint32_t id = 1; id <= Entities; ++id) {
        // 20 columns and 10 rows, 48 pixels apart. Id 1 stands at (40, 260) and id 200 at (952,
        // 692), so every position is on the 1024 x 768 screen.
        const float x = 40.0f + static_cast<float>((id - 1) % 20) * 48.0f;
        const float y = 260.0f + static_cast<float>((id - 1) / 20) * 48.0f;
        screen.onScreen.push_back({id, x, y, 0.0f});
        GGUI::SOnScreenRecord& record = logic.records[id];
        record.info.entityId = id;
        record.player = 1;
        record.type = 1;
        record.info.healthFraction = 0.75f;
        // Ids 1 to 100 are workers, 101 to 150 leaders and 151 to 200 buildings. The fields set
        // above are common to all three kinds.
        if (id <= 100) {
            record.hasUnit = true;
            record.info.isWorker = true;
            record.info.workValue = 0.5f;
            record.info.workTimeFraction = 0.5f;
            record.info.taskListName = "TL_WORK";
        } else if (id <= 150) {
            record.hasUnit = true;
            record.info.isLeader = true;
            record.info.soldierCount = 4;
            record.info.leaderValue = 8;
            record.info.experienceLevel = 2;
        } else {
            record.hasBuilding = true;
            record.buildingId = id;
            record.buildingPlayer = 1;
            record.buildingType = 1;
            record.info.maxWorkers = 4;
            record.info.sizeValue = 200.0f;
            // Every building lists the same two workers, ids 1 and 2, against a maximum of 4.
            logic.workers[id] = {1, 2};
            manager.GetSelection().Add(id);
        }
    }
}

void BM_OnScreenInformation200Entities(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    CRecordingScreen screen;
    if (!screen.Start()) {
        state.SkipWithError("the engine did not start on the recording device");
        return;
    }
    QN::CIDManagerEx* categories = GGL::CreateEntityCategoryIDManager();
    GGL::PublishEntityCategoryIDs(categories);
    // Id 1 must agree with the type in the entity records and with the name given to the fake
    // logic below.
    QN::CIDManagerEx* types = QN::CIDManagerEx::Create();
    types->AddID("PU_Worker", 1);
    types->AddID("PU_Serf", 2);
    {
        // The inner block ends the life of the widget, which was given the type table, before that
        // table is released.
        GuiGameTest::CFakeLogic logic;
        logic.typeNames[1] = "PU_Worker";
        GGUI::SInitRecord record;
        record.engineInterface = &logic;
        record.guiInterface = &logic;
        GGUI::Init(record);
        GGUI::CManager& manager = *GGUI::CManager::GetExisting();
        GuiGameTest::CScreenView view;
        manager.SetViewServices(&view);
        GuiGameTest::CFakeOnScreenLogic answers;
        // Needs the manager from Init, because the buildings are put into its selection.
        PutEntities(view, answers, manager);
        GGUI::C3DOnScreenInformationCustomWidget widget(types);
        widget.SetShowAll(true);
        GGUI::CGuiOnScreenCanvas canvas;
        EGUIX::CRenderer* renderer = EGUIX::GetRenderer();
        const auto frame = [&] {
            RwCameraBeginUpdate(screen.camera);
            renderer->BeginFrame();
            widget.RenderFrame(manager, answers, canvas);
            renderer->EndFrame();
            RwCameraEndUpdate(screen.camera);
        };
        frame();
        // Throws away the calls of the first frame, so that only timed frames are counted.
        screen.TakeDrawCount();
        uint64_t draws = 0;
        for (auto _ : state) {
            frame();
            // The device's log would otherwise grow for the whole run.
            draws += screen.TakeDrawCount();
        }
        state.counters["draws_per_frame"] = double(draws) / double(state.iterations());
        // The view is a local object, so the manager lets go of it while both still exist.
        manager.SetViewServices(nullptr);
        GGUI::Shutdown();
    }
    types->Release();
    GGL::PublishEntityCategoryIDs(nullptr);
    categories->Release();
}
BENCHMARK(BM_OnScreenInformation200Entities)->Unit(benchmark::kMillisecond);

}  // namespace
