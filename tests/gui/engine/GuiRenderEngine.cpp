/*
 * Brings up the render engine on a chosen back end, puts a recording function in front of its
 * immediate 2D draw, and takes it all down again. Start fills the file-level state that the plain
 * callbacks read, then hooks the draw function; after that each immediate 2D draw passes through
 * RecordDraw into the static list and on to the device. The engine, the hook and the list are
 * shared by the whole process, so one instance can be live at a time. The free functions at the
 * end build font and bitmap files for the memory mount.
 */
#include "GuiRenderEngine.h"

#include "gui/engine/Engine.h"
#include "platform/devices/d3d9/AdapterProfile.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/devices/d3d9/recording/Device.h"
#include "platform/os/win32/Window.h"
#include "render/CameraTeardown.h"
#include "render/core/RpAtomicServices.h"
#include "render/core/RpLightServices.h"
#include "render/core/RpWorldObjectServices.h"
#include "render/core/RpWorldSectorServices.h"
#include "render/core/RwCamera.h"
#include "render/core/RwEngine.h"
#include "render/core/RwFrame.h"
#include "render/core/RwImage.h"
#include "render/core/RwMemory.h"
#include "render/core/RwRaster.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/ext/EngineFileSystem.h"
#include "render/world/PluginAttach.h"
#include "render/world/fs/RtFSManager.h"
#include "render/world/images/RtBMPImage.h"
#include "render/world/images/RtPNGImage.h"
#include "support/Paths.h"
#include "tests/render/EngineShutDown.h"
#include "tools/assetc/FontStep.h"

#include <fstream>
#include <iterator>

namespace GuiTest {

// Static because RecordDraw is called through a plain function pointer and has no instance to
// write to. Start and the destructor empty the list but leave failDraws as it is, so a test that
// sets it also has to reset it.
std::vector<CGuiRenderEngine::Draw> CGuiRenderEngine::draws;
bool CGuiRenderEngine::failDraws = false;

namespace {

// CreateDirect3D receives nothing but a version number, so Start passes the back end choice
// through this flag and must set it before opening the engine.
bool g_openGl = false;
RwIm2DRenderPrimitiveFunction g_realDraw = nullptr;

D3D9::IDirect3D9* CreateDirect3D(D3D9::UINT) {
    return D3D9::CreateDirect3D(g_openGl ? D3D9::BackEnd::OpenGL : D3D9::BackEnd::Recording,
                                D3D9::StartingProfile());
}

uint32_t Sampler(uint32_t state) {
    uint32_t value = 0;
    RwD3D9GetSamplerStateCached(0, state, &value);
    return value;
}

// The vertices are copied and the raster and sampler states read before the draw goes on, so the
// record holds what was in force at the call. A forced failure returns 0 after recording and never
// reaches the device, so it adds nothing to the device's own log.
RwBool RecordDraw(int32_t type, RwIm2DVertex* vertices, int32_t count) {
    CGuiRenderEngine::Draw draw;
    draw.type = type;
    draw.vertices.assign(vertices, vertices + count);
    draw.textured = RwD3D9GetRaster(0) != nullptr;
    draw.minFilter = Sampler(D3D9::D3DSAMP_MINFILTER);
    draw.magFilter = Sampler(D3D9::D3DSAMP_MAGFILTER);
    draw.mipFilter = Sampler(D3D9::D3DSAMP_MIPFILTER);
    draw.addressU = Sampler(D3D9::D3DSAMP_ADDRESSU);
    draw.addressV = Sampler(D3D9::D3DSAMP_ADDRESSV);
    CGuiRenderEngine::draws.push_back(std::move(draw));
    if (CGuiRenderEngine::failDraws)
        return 0;
    return g_realDraw ? g_realDraw(type, vertices, count) : 1;
}

bool RegisterWindowClass() {
    Win32::WNDCLASS windowClass;
    windowClass.wndProc = Win32::DefWindowProc;
    windowClass.className = "GuiRenderTest";
    Win32::RegisterClass(windowClass);
    return true;
}

void OpenFileSystem() {
    RtFSManagerOpen(RTFSMAN_UNLIMITED_NUM_FS);
    RtFileSystem* fileSystem = QNRw::CreateEngineFileSystem();
    // If registering fails, both allocations are released here, the name first because its pointer
    // lives in the struct. The default file system is then set to null.
    if (fileSystem && !RtFSManagerRegister(fileSystem)) {
        RwFree(fileSystem->deviceName);
        RwFree(fileSystem);
        fileSystem = nullptr;
    }
    RtFSManagerSetDefaultFileSystem(fileSystem);
}

std::string SampleGlyphs() {
    std::ifstream file(QNTest::TestDataDir() / ".." / ".." / "data" / "menu" / "fonts" / "src" / "PixelGlyphs.txt",
                       std::ios::binary);
    // A file that cannot be opened gives an empty string here, not an error.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

bool CGuiRenderEngine::Start(bool openGl, int32_t width, int32_t height) {
    // A static initialiser runs once per process, so later Starts reuse the window class instead
    // of registering its name again.
    static const bool registered = RegisterWindowClass();
    (void)registered;
    QNTest::ShutDownEngine();
    g_openGl = openGl;
    RwD3D9SetDirect3DCreate(CreateDirect3D);
    RwEngineSetDriver(RwD3D9System, RwD3D9RasterPluginAttach);
    m_window = Win32::CreateWindow("GuiRenderTest", "GUI test", 0, 0, 0, width, height);
    RwEngineOpenParams params{m_window};
    // The chain stops at the first step that fails. Plug-ins must be attached between init and
    // open, because opening fixes the object sizes. On failure m_started stays false, and the
    // destructor then leaves the file system manager alone.
    if (!(RwEngineInit(nullptr, 0, 1 << 20) && RpWorldPluginAttach() && RwEngineOpen(&params) && RwEngineStart()))
        return false;
    m_started = true;
    OpenFileSystem();
    RwImageRegisterImageFormat("png", RtPNGImageRead, RtPNGImageWrite);
    RwImageRegisterImageFormat("bmp", RtBMPImageRead, RtBMPImageWrite);
    RwImageSetPath("graphics\\textures\\");
    camera = RwCameraCreate();
    RwCameraSetFrame(camera, RwFrameCreate());
    camera->frameBuffer = RwRasterCreate(width, height, 0, rwRASTERTYPECAMERA);
    camera->zBuffer = RwRasterCreate(width, height, 0, rwRASTERTYPEZBUFFER);
    const RwV2d window{0.5f, 0.375f};
    RwCameraSetViewWindow(camera, &window);
    RwCameraSetNearClipPlane(camera, 0.5f);
    RwCameraSetFarClipPlane(camera, 100.0f);
    draws.clear();
    // The real function is saved before it is replaced; the other way round RecordDraw would call
    // itself. The hook is in place before the GUI engine is made.
    g_realDraw = g_rwEngineInstance->device.im2DRenderPrimitive;
    g_rwEngineInstance->device.im2DRenderPrimitive = RecordDraw;
    EGUIX::CEngine::Create(camera, nullptr, "", "en");
    return true;
}

// Teardown runs against the order of Start: an open camera update is ended, then the GUI engine
// goes before the camera it was given, and the file system manager closes while the engine still
// runs. The driver and service pointers are cleared so the next user starts without them. The
// window goes last because the device was opened on it.
CGuiRenderEngine::~CGuiRenderEngine() {
    if (m_inCamera)
        EndCamera();
    EGUIX::CEngine::Destroy();
    if (camera)
        QNTest::DestroyCameraAndBuffers(camera);
    if (m_started)
        RtFSManagerClose();
    QNTest::ShutDownEngine();
    g_realDraw = nullptr;
    draws.clear();
    RwD3D9SetDirect3DCreate(nullptr);
    RwEngineSetDriver(nullptr, nullptr);
    RpSetAtomicService(nullptr);
    RpSetLightService(nullptr);
    RpSetWorldSectorService(nullptr);
    RpSetWorldObjectService(nullptr);
    if (m_window)
        Win32::DestroyWindow(static_cast<Win32::HWND>(m_window));
}

void CGuiRenderEngine::BeginCamera(uint8_t red, uint8_t green, uint8_t blue) {
    RwRGBA background{red, green, blue, 255};
    // Stays false when the update could not begin, so the destructor does not end an update that
    // never started.
    m_inCamera = RwCameraBeginUpdate(camera) != nullptr;
    RwCameraClear(camera, &background, RwCameraClearImage | RwCameraClearZ);
}

void CGuiRenderEngine::EndCamera() {
    m_inCamera = false;
    RwCameraEndUpdate(camera);
    RwCameraShowRaster(camera, nullptr, 0);
}

QNTest::Image CGuiRenderEngine::PresentedFrame() {
    QNTest::Image frame;
    D3D9::RecordingDevice(RwD3D9GetDevice())->ReadPresentedFrame(frame.rgba, frame.width, frame.height);
    return frame;
}

// Counts device draws of both kinds, whether or not they came through the immediate 2D hook.
// Clearing empties the entire log, so other entries must be read before this call.
uint64_t CGuiRenderEngine::TakeDrawCount() {
    D3D9::CCallLog& log = D3D9::RecordingDevice(RwD3D9GetDevice())->Log();
    const uint64_t count = log.CountOf(D3D9::Call::DrawIndexedPrimitive) + log.CountOf(D3D9::Call::DrawPrimitive);
    log.Clear();
    return count;
}

void AddPixelFont(std::map<std::string, std::string>& files, const std::string& folder, const std::string& name,
                  bool asciiOnly) {
    QNTools::CPixelGlyphs glyphs;
    std::string error;
    // Glyphs that do not parse leave the map untouched and the error text is dropped, so a caller
    // notices by the missing font files.
    if (!QNTools::ParsePixelGlyphs(SampleGlyphs(), glyphs, error))
        return;
    if (asciiOnly)
        std::erase_if(glyphs.glyphs, [](const auto& glyph) { return glyph.first >= 128; });
    for (const QNTools::CFontFile& file : QNTools::WriteBitmapFont(glyphs, name, error))
        files[folder + file.first] = file.second;
}

std::string SolidBmp(int32_t width, int32_t height, uint8_t red, uint8_t green, uint8_t blue) {
    const auto put32 = [](std::string& out, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out += char((v >> (8 * i)) & 0xFF);
    };
    // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, (15 + 3) & ~3 = 16.
    const uint32_t rowBytes = (uint32_t(width) * 3 + 3) & ~3u;
    std::string out = "BM";
    put32(out, 54 + rowBytes * uint32_t(height));
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, uint32_t(width));
    put32(out, uint32_t(height));
    out += char(1);
    out += char(0);
    out += char(24);
    out += char(0);
    // Six zero fields (compression, image size, two resolutions, two palette counts) complete the
    // 40-byte info header, which with the 14-byte file header gives the 54 written above as the
    // pixel offset.
    for (int i = 0; i < 6; ++i)
        put32(out, 0);
    for (int32_t y = 0; y < height; ++y) {
        std::string row(rowBytes, '\0');
        for (int32_t x = 0; x < width; ++x) {
            row[size_t(x) * 3] = char(blue);
            row[size_t(x) * 3 + 1] = char(green);
            row[size_t(x) * 3 + 2] = char(red);
        }
        out += row;
    }
    return out;
}

}  // namespace GuiTest
