/*
 * Brings the render engine up and down in stages that m_state records: 1 after RwEngineInit, 2
 * after RwEngineOpen, 3 after RwEngineStart. Open climbs through them, while Stop and Close undo
 * just the stages reached, so the same teardown serves a failed start and a normal end. In
 * between, the device callbacks pass loss and restoration on to the effects, the dynamic index
 * buffer and the connected listeners.
 */
#include "render/ext/Engine.h"

#include "core/Log.h"
#include "platform/os/win32/Window.h"
#include "render/core/RwEngine.h"
#include "render/core/RwImage.h"
#include "render/core/RwMemory.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9DriverState.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/ext/AtomicEffectData.h"
#include "render/ext/EngineFileSystem.h"
#include "render/ext/EngineStartSteps.h"
#include "render/ext/GammaRamp.h"
#include "render/ext/RwException.h"
#include "render/world/fs/RtFSManager.h"
#include "render/world/images/RtBMPImage.h"
#include "render/world/images/RtDDSTextureRead.h"
#include "render/world/images/RtPNGImage.h"

namespace QNRw {

namespace {

constexpr uint32_t EngineDefaultArenaSize = 0x1000000;
constexpr uint32_t DynamicIndexCount = 65520;
constexpr uint32_t DeclTypeDec3N = 0x80;
constexpr Win32::LPARAM PopUpStyle = 0x80000000;
constexpr Win32::UINT FrameChangedInPlace = 0x27;  // no move, size or re-order; the frame changed

IEngine* g_engine = nullptr;
RwTextureCallBackRead g_previousTextureRead = nullptr;
int32_t g_atomicEffectOffset = -1;

// A macro, so that __FILE__ and __LINE__ name the step that failed.
#define QNRW_THROW(message) throw CRwException(message, __FILE__, __LINE__)

CEngine* StartedEngine() {
    // The cast is unchecked and relies on the registered engine being a CEngine. It does not look
    // at m_state either: callers must expect null and an engine whose parts are not built yet.
    return static_cast<CEngine*>(g_engine);
}

}  // namespace

// A second engine object while one lives does not take the first one's place.
IEngine::IEngine() {
    if (!g_engine)
        g_engine = this;
}

IEngine::~IEngine() {
    // Destroying an unregistered second engine leaves the first one registered.
    if (g_engine == this)
        g_engine = nullptr;
}

IEngine* GetEngine() {
    return g_engine;
}

int32_t AtomicEffectDataOffset() {
    return g_atomicEffectOffset;
}

CEngine::~CEngine() {
    Close();
}

void CEngine::Open(const SEngineSettings& settings) {
    try {
        InitAndOpen(settings);
        Start(settings);
    } catch (const QN::CException&) {
        // When Start fails it has already called Stop; the Stop inside Close then finds null
        // pointers and state 2 and does nothing more.
        Close();
        throw;
    }
}

void CEngine::InitAndOpen(const SEngineSettings& settings) {
    window = settings.window;
    RwEngineSetDriver(RwD3D9System, RwD3D9RasterPluginAttach);
    if (!RwEngineInit(nullptr, 0, EngineDefaultArenaSize))
        QNRW_THROW("RwEngineInit(0, 0, EngineDefaultArenaSize)");
    // Raised straight after the success it records. If RwEngineOpen fails, the state is still 1
    // and Close terminates the engine without closing it.
    m_state = 1;
    OpenFileSystem();
    // RenderWare takes plugin registrations only between RwEngineInit and RwEngineOpen, so this
    // cannot move below the open.
    AttachPlugins(settings);
    RwEngineOpenParams params{settings.window};
    if (!RwEngineOpen(&params))
        QNRW_THROW("RwEngineOpen(&EngineOpenParams)");
    m_state = 2;
    // Fetched before being replaced, because our callbacks call the earlier ones in turn.
    m_previousRestore = RwD3D9GetDeviceRestoreCallBack();
    m_previousRelease = RwD3D9GetDeviceReleaseCallBack();
    RwD3D9SetDeviceRestoreCallBack(DeviceRestoreCallBack);
    RwD3D9SetDeviceReleaseCallBack(DeviceReleaseCallBack);
}

void CEngine::OpenFileSystem() {
    if (!RtFSManagerOpen(RTFSMAN_UNLIMITED_NUM_FS))
        QNRW_THROW("RtFSManagerOpen(RTFSMAN_UNLIMITED_NUM_FS)");
    RtFileSystem* fileSystem = CreateEngineFileSystem();
    // An unregistered file system is still ours, so its name and then the structure are freed. The
    // default becomes null and start-up goes on; only a manager that will not open is an error.
    if (fileSystem && !RtFSManagerRegister(fileSystem)) {
        RwFree(fileSystem->deviceName);
        RwFree(fileSystem);
        fileSystem = nullptr;
    }
    RtFSManagerSetDefaultFileSystem(fileSystem);
}

void CEngine::AttachPlugins(const SEngineSettings& settings) {
    AttachPluginList(EnginePluginAttaches());
    g_atomicEffectOffset = RegisterAtomicEffectExtension();
    if (settings.extraPlugins)
        settings.extraPlugins();
}

void CEngine::Start(const SEngineSettings& settings) {
    try {
        const bool developmentMachine = QN::IsDevelopmentMachine();
        std::vector<std::string> adapters;
        if (developmentMachine)
            adapters = EngineSubSystemNames();
        // The subsystem comes before the video mode, whose index refers to the modes of the chosen
        // subsystem. Off a development machine the adapter list passed here is empty.
        const int32_t subSystem = ChooseSubSystem(settings.subSystem, developmentMachine, adapters);
        if (!RwEngineSetSubSystem(subSystem))
            QNRW_THROW("RwEngineSetSubSystem(SubSystemIndex)");
        // Only the low byte counts: 0x100 means windowed, 0x101 full screen.
        const bool fullScreen = (settings.fullScreen & 0xFF) != 0;
        const int32_t videoMode = ChooseVideoMode(fullScreen, settings.width, settings.height, settings.depth);
        if (!RwEngineSetVideoMode(videoMode))
            QNRW_THROW("RwEngineSetVideoMode(VideoMode)");
        auto* hwnd = static_cast<Win32::HWND>(window);
        // Video mode 0 leaves the window's style alone, even when full screen was asked for.
        if (fullScreen && videoMode != 0) {
            Win32::SetWindowLongPtr(hwnd, Win32::GWL_STYLE, PopUpStyle);
            // Windows applies a changed frame style only after such a call; the zero position and
            // size are ignored because of the flags.
            Win32::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, FrameChangedInPlace);
        }
        Win32::ShowWindow(hwnd, Win32::SW_SHOWNORMAL);
        if (!RwEngineStart())
            QNRW_THROW("RwEngineStart()");
        // Set before the resources below are made, so a failure among them makes Stop shut the
        // engine down again. The device they need exists only from here on.
        m_state = 3;
        const STextureFolders folders = TextureFolders(settings.textureResolution);
        RwImageSetPath(folders.searchPath);
        QN::Log("%s", folders.logLine);
        RegisterImageFormats();
        effects = CreateEffects(RwD3D9GetDevice());
        textures = std::make_unique<CRwTextures>();
        m_dynamicIB = CreateDynamicIB16(DynamicIndexCount);
        // m_dynamicIB holds the reference that Stop releases; dynamicIB is the pointer the device
        // callbacks go through.
        dynamicIB = m_dynamicIB;
        dynTexMgr = CreateDynTexMgr();
        if (dynTexMgr) {
            deviceReleased.Connect(dynTexMgr, &IDynTexMgr::OnDeviceLost);
            deviceRestored.Connect(dynTexMgr, &IDynTexMgr::OnDeviceReset);
        }
        // The engine never builds vertex declarations of that type.
        RwD3D9State().caps.DeclTypes &= ~DeclTypeDec3N;
    } catch (const QN::CException&) {
        Stop();
        throw;
    }
}

void CEngine::RegisterImageFormats() {
    if (!RwImageRegisterImageFormat("png", RtPNGImageRead, RtPNGImageWrite))
        QNRW_THROW("RwImageRegisterImageFormat(\"png\", RtPNGImageRead, RtPNGImageWrite)");
    if (!RwImageRegisterImageFormat("bmp", RtBMPImageRead, RtBMPImageWrite))
        QNRW_THROW("RwImageRegisterImageFormat(\"bmp\", RtBMPImageRead, RtBMPImageWrite)");
    // Known to the image-path lookup only: DDS files are read by the texture callback.
    if (!RwImageRegisterImageFormat("dds", nullptr, nullptr))
        QNRW_THROW("RwImageRegisterImageFormat(\"dds\", 0, 0)");
    // Must be read before ours is installed, or the saved reader would be OurTextureCallBackRead
    // itself.
    g_previousTextureRead = RwTextureGetReadCallBack();
    if (!RwTextureSetReadCallBack(OurTextureCallBackRead))
        QNRW_THROW("RwTextureSetReadCallBack(OurTextureCallBackRead)");
}

// Resources go before RwEngineStop takes the device away. The texture manager is disconnected from
// both signals before its release, so a later signal cannot reach a dead object. Calling this
// twice is harmless, as pointers and state are reset along the way.
void CEngine::Stop() {
    dynamicIB = nullptr;
    if (IDynamicIB16Ex* buffer = m_dynamicIB) {
        m_dynamicIB = nullptr;
        buffer->Release();
    }
    textures.reset();
    effects.reset();
    if (dynTexMgr) {
        deviceRestored.DisconnectTarget(dynTexMgr);
        deviceReleased.DisconnectTarget(dynTexMgr);
        dynTexMgr->Release();
        dynTexMgr = nullptr;
    }
    if (m_state == 3) {
        m_state = 2;
        RwEngineStop();
    }
}

void CEngine::Close() {
    Stop();
    // The tests fall through on purpose: from state 3, Stop leaves 2, this block leaves 1 and the
    // next leaves 0. From state 1 only the last one runs.
    if (m_state == 2) {
        m_state = 1;
        RwEngineClose();
        RwD3D9SetDeviceRestoreCallBack(nullptr);
        RwD3D9SetDeviceReleaseCallBack(nullptr);
        m_previousRestore = nullptr;
        m_previousRelease = nullptr;
    }
    if (m_state == 1) {
        RtFSManagerClose();
        m_state = 0;
        RwEngineTerm();
    }
    // Closing an engine that is not the registered one must not drop the reader the registered one
    // uses.
    if (g_engine == this)
        g_previousTextureRead = nullptr;
    window = nullptr;
}

void CEngine::GetScreenSize(uint32_t& width, uint32_t& height, uint32_t& depth) {
    RwVideoMode mode{};
    RwEngineGetVideoModeInfo(&mode, RwEngineGetCurrentVideoMode());
    depth = uint32_t(mode.depth);
    // With bit 0 set, the mode's own size is the answer. Otherwise the window's client area
    // counts, so a 1024 by 768 client area on a larger desktop gives 1024 by 768; the depth comes
    // from the mode either way.
    if (mode.flags & 1) {
        width = uint32_t(mode.width);
        height = uint32_t(mode.height);
        return;
    }
    Win32::RECT client{};
    Win32::GetClientRect(static_cast<Win32::HWND>(window), client);
    width = uint32_t(client.right - client.left);
    height = uint32_t(client.bottom - client.top);
}

void CEngine::DeviceReleaseCallBack() {
    CEngine* engine = StartedEngine();
    if (!engine)
        return;
    // Listeners let go first and the previously installed callback runs last;
    // DeviceRestoreCallBack goes through the same parties in reverse. The null tests matter
    // because the callbacks are installed before Start builds these objects.
    engine->deviceReleased.Raise();
    if (engine->dynamicIB)
        engine->dynamicIB->OnDeviceLost();
    if (engine->effects)
        engine->effects->OnDeviceLost();
    if (engine->m_previousRelease)
        engine->m_previousRelease();
}

void CEngine::DeviceRestoreCallBack() {
    CEngine* engine = StartedEngine();
    if (!engine)
        return;
    if (engine->m_previousRestore)
        engine->m_previousRestore();
    if (engine->effects)
        engine->effects->OnDeviceReset();
    if (engine->dynamicIB)
        engine->dynamicIB->OnDeviceReset();
    engine->deviceRestored.Raise();
}

IEngine* CreateEngine(const SEngineSettings& settings) {
    // Held by the unique_ptr until set-up is over, so an exception from Open destroys the engine.
    // Afterwards the caller owns it.
    auto engine = std::make_unique<CEngine>();
    engine->Open(settings);
    if (settings.gamma & 0xFF)
        SetGammaRamp(1.0f, 1.2f, 1.25f, true);
    engine.release();
    return GetEngine();
}

RwTexture* OurTextureCallBackRead(const char* name, const char* maskName) {
    // Hands on the reader saved in RegisterImageFormats, which is null again once the registered
    // engine has closed.
    return ReadTexture(name, maskName, {RwImageFindExistingExtension, RtDDSTextureRead, g_previousTextureRead});
}

}  // namespace QNRw
