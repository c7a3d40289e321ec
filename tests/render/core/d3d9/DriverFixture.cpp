/*
 * Puts the engine on its Direct3D 9 driver with a recording adapter in place of a real one. The
 * constructor hands the driver CreateLogging, which wraps the layer's Direct3D object so that
 * device creations are noted and can be made to fail. The plain function and the wrapper reach the
 * running test through one global pointer, so a single fixture can exist at a time. The destructor
 * takes everything down again, engine first.
 */
#include "DriverFixture.h"

#include "../FakeDriver.h"
#include "platform/os/win32/Window.h"
#include "render/core/d3d9/RwD3D9Raster.h"

namespace RenderTest {

namespace {

using namespace D3D9;

// Null outside the life of a fixture, in which case CreateLogging answers null.
DriverFixture* g_fixture = nullptr;

// A Direct3D object that passes everything to the layer's own and logs creations.
class LoggingDirect3D final : public IDirect3D9 {
public:
    // Takes over the caller's reference to the inner object without adding one, and gives it back
    // when its own count reaches zero.
    explicit LoggingDirect3D(IDirect3D9* inner) : m_inner(inner) {}
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override {
        // Copied to a local because the member no longer exists after delete this.
        const ULONG left = --m_references;
        if (left == 0) {
            m_inner->Release();
            delete this;
        }
        return left;
    }
    UINT GetAdapterCount() override { return m_inner->GetAdapterCount(); }
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) override {
        return m_inner->GetAdapterIdentifier(adapter, flags, identifier);
    }
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override {
        return m_inner->GetAdapterModeCount(adapter, format);
    }
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* displayMode) override {
        return m_inner->EnumAdapterModes(adapter, format, mode, displayMode);
    }
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) override {
        return m_inner->GetAdapterDisplayMode(adapter, displayMode);
    }
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed) override {
        return m_inner->CheckDeviceType(adapter, type, adapterFormat, backBufferFormat, windowed);
    }
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT format) override {
        return m_inner->CheckDeviceFormat(adapter, type, adapterFormat, usage, resourceType, format);
    }
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                   D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) override {
        return m_inner->CheckDepthStencilMatch(adapter, type, adapterFormat, renderTargetFormat, depthStencilFormat);
    }
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override {
        return m_inner->GetDeviceCaps(adapter, type, caps);
    }
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviourFlags,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) override {
        // Noted before the failure check, so refused attempts are in the list too: failCreates = 1
        // followed by a success leaves two entries. The parameters are copied, since the driver
        // may change its own set before it tries again.
        g_fixture->creations.push_back({type, behaviourFlags, *parameters});
        if (g_fixture->failCreates > 0) {
            --g_fixture->failCreates;
            return D3DERR_NOTAVAILABLE;
        }
        // The analysis adapter's reference device is the layer's one device type.
        return m_inner->CreateDevice(adapter, D3DDEVTYPE_HAL, focusWindow, behaviourFlags, parameters, device);
    }

private:
    // Private, so Release is the one way to destroy the object.
    ~LoggingDirect3D() override = default;
    IDirect3D9* m_inner;
    ULONG m_references = 1;
};

// Answers null for a different SDK version, as Direct3DCreate9 does. The fixture's back end and
// profile are used at this moment, so a test has to set them before the driver asks for its
// object.
IDirect3D9* CreateLogging(UINT sdkVersion) {
    if (sdkVersion != D3D_SDK_VERSION || !g_fixture)
        return nullptr;
    return new LoggingDirect3D(CreateDirect3D(g_fixture->backEnd, g_fixture->profile));
}

// Returns a value so that Open can use it to initialise a static.
bool RegisterWindowClass() {
    Win32::WNDCLASS windowClass;
    windowClass.wndProc = Win32::DefWindowProc;
    windowClass.className = "D3D9DriverTest";
    Win32::RegisterClass(windowClass);
    return true;
}

}  // namespace

// The engine is shut down before the driver is exchanged, and g_fixture is set before the creation
// function that depends on it.
DriverFixture::DriverFixture() {
    ShutDownEngine();
    g_fixture = this;
    RwD3D9SetDirect3DCreate(CreateLogging);
    RwEngineSetDriver(RwD3D9System, RwD3D9RasterPluginAttach);
}

// The engine goes down while the window, the creation function and g_fixture are still in place,
// because shutting it down may use them. Callbacks set by a test are removed so that they do not
// reach the next one, and the window goes after the engine that rendered into it.
DriverFixture::~DriverFixture() {
    ShutDownEngine();
    RwD3D9SetDirect3DCreate(nullptr);
    RwD3D9SetDeviceReleaseCallBack(nullptr);
    RwD3D9SetDeviceRestoreCallBack(nullptr);
    RwEngineSetDriver(nullptr, nullptr);
    if (window)
        Win32::DestroyWindow(window);
    g_fixture = nullptr;
}

bool DriverFixture::Open(int width, int height) {
    // A static initialiser runs once per process, so the class is registered a single time however
    // many fixtures open a window.
    static const bool registered = RegisterWindowClass();
    (void)registered;
    // The window comes first because the open parameters carry its handle. If the engine then
    // fails, the window stays in the member for the destructor to destroy.
    window = Win32::CreateWindow("D3D9DriverTest", "Driver test", 0, 0, 0, width, height);
    if (!RwEngineInit(nullptr, 0, arenaSize))
        return false;
    RwEngineOpenParams params{window};
    return RwEngineOpen(&params) != 0;
}

bool DriverFixture::Start() {
    return RwEngineStart() != 0;
}

// Needs a started device: there is none before Start or after a stop, and the result is
// dereferenced. The same holds for Log().
CDevice& DriverFixture::Recording() {
    return *RecordingDevice(RwD3D9GetDevice());
}

}  // namespace RenderTest
