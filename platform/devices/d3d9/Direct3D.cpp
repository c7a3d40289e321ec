/*
 * Chooses a back end, builds the adapter profile that describes it, and answers capability queries
 * and device creation from that profile. Direct3DCreate9 settles the profile first, with screen
 * modes and shader caps, and the CDirect3D constructor then trims its copy for OpenGL, so the
 * later checks read one description. CreateDevice validates against the same profile before it
 * completes the parameters, takes the screen, makes a renderer if the back end needs one, and
 * starts the device.
 */
#include "platform/devices/d3d9/Direct3D.h"

#include "platform/devices/d3d9/recording/Device.h"
#include "platform/devices/d3d9/gl/OpenGlRenderer.h"
#include "platform/devices/d3d9/ScreenModes.h"
#include "platform/os/win32/SdlVideo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace D3D9 {

namespace {

// Empty until SetDefaultBackEnd runs, which lets PickBackEnd tell no choice from a chosen one.
std::optional<BackEnd> g_defaultBackEnd;

bool Listed(const std::vector<D3DFORMAT>& formats, D3DFORMAT format) {
    return std::find(formats.begin(), formats.end(), format) != formats.end();
}

// What the OpenGL back end draws: the formats it uploads or decodes, and the
// targets it renders into; it draws table fog as well.
void NarrowToOpenGl(AdapterProfile& profile) {
    // The format lists are only cut here, so a format the starting profile lacks isn't gained even
    // when OpenGL could draw it.
    const std::vector<D3DFORMAT> drawable = OpenGlTextureFormats();
    const auto narrow = [&](std::vector<D3DFORMAT>& formats) {
        std::erase_if(formats, [&](D3DFORMAT format) { return !Listed(drawable, format); });
    };
    narrow(profile.textureFormats);
    narrow(profile.cubeTextureFormats);
    narrow(profile.autoGenMipFormats);
    const std::vector<D3DFORMAT> targets = OpenGlTargetFormats();
    std::erase_if(profile.backBufferFormats, [&](D3DFORMAT format) { return !Listed(targets, format); });
    std::erase_if(profile.renderTargetFormats, [&](D3DFORMAT format) { return !Listed(targets, format); });
    std::erase_if(profile.depthStencilFormats, [](D3DFORMAT format) {
        return format != D3DFMT_D24S8 && format != D3DFMT_D24X8 && format != D3DFMT_D16 && format != D3DFMT_D32;
    });
    profile.caps.RasterCaps |= D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_WFOG;
}

}  // namespace

void SetDefaultBackEnd(BackEnd backEnd) { g_defaultBackEnd = backEnd; }

// The request wins over the set value, and the set value over the display test. Matching is exact,
// so a request of "OpenGL" is ignored like a null one and the next rule decides; with nothing set
// and no display that gives Recording.
BackEnd PickBackEnd(const char* requested, const BackEnd* set, bool display) {
    if (requested && std::strcmp(requested, "opengl") == 0) {
        return BackEnd::OpenGL;
    }
    if (requested && std::strcmp(requested, "recording") == 0) {
        return BackEnd::Recording;
    }
    if (set) {
        return *set;
    }
    return display ? BackEnd::OpenGL : BackEnd::Recording;
}

BackEnd ChosenBackEnd() {
    // The environment is read again on each call, so a change to it or to the default shows in the
    // next answer, while an object already created keeps its back end.
    return PickBackEnd(std::getenv("QN_D3D9_BACKEND"), g_defaultBackEnd ? &*g_defaultBackEnd : nullptr,
                       Win32::HasDisplay());
}

bool FramesAreSeen() {
    const char* dump = std::getenv("QN_D3D9_FRAME_DUMP");
    // A dump variable that is set but empty counts as unset.
    return ChosenBackEnd() == BackEnd::OpenGL || (dump && *dump);
}

IDirect3D9* CreateDirect3D(BackEnd backEnd, const AdapterProfile& profile) {
    return new CDirect3D(backEnd, profile);
}

IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
    if (sdkVersion != D3D_SDK_VERSION) {
        return nullptr;
    }
    AdapterProfile profile = StartingProfile();
    ScreenMode desktop;
    std::vector<ScreenMode> modes;
    // If the screen modes can't be read, those of the starting profile stand.
    if (ReadScreenModes(desktop, modes)) {
        ApplyScreenModes(profile, desktop, modes);
    }
    // The OpenGL back end runs what the shader translations take; the
    // recording back end keeps the starting profile's fixed-function caps.
    const BackEnd backEnd = ChosenBackEnd();
    if (backEnd == BackEnd::OpenGL) {
        OfferShaders(profile.caps);
    }
    // The constructor copies the profile, so changes to it must come before this call.
    return CreateDirect3D(backEnd, profile);
}

// Gives null when the device is of another class, and also when the pointer itself is null.
CDevice* RecordingDevice(IDirect3DDevice9* device) { return dynamic_cast<CDevice*>(device); }

CDirect3D::CDirect3D(BackEnd backEnd, const AdapterProfile& profile) : m_backEnd(backEnd), m_profile(profile) {
    if (m_backEnd == BackEnd::OpenGL) {
        NarrowToOpenGl(m_profile);
    }
}

ULONG CDirect3D::Release() {
    // The count is kept in a local because the member is gone once the object deletes itself.
    const ULONG left = --m_references;
    if (left == 0) {
        delete this;
    }
    return left;
}

// The desktop format counts even when no listed mode uses it.
bool CDirect3D::AdapterFormat(D3DFORMAT format) const {
    return std::any_of(m_profile.modes.begin(), m_profile.modes.end(),
                       [format](const D3DDISPLAYMODE& mode) { return mode.Format == format; }) ||
           format == m_profile.desktop.Format;
}

HRESULT CDirect3D::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* identifier) {
    if (adapter != 0 || !identifier) {
        return D3DERR_INVALIDCALL;
    }
    *identifier = m_profile.identifier;
    return D3D_OK;
}

UINT CDirect3D::GetAdapterModeCount(UINT adapter, D3DFORMAT format) {
    if (adapter != 0) {
        return 0;
    }
    return static_cast<UINT>(std::count_if(m_profile.modes.begin(), m_profile.modes.end(),
                                           [format](const D3DDISPLAYMODE& mode) { return mode.Format == format; }));
}

HRESULT CDirect3D::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* displayMode) {
    if (adapter != 0 || !displayMode) {
        return D3DERR_INVALIDCALL;
    }
    UINT index = 0;
    for (const D3DDISPLAYMODE& listed : m_profile.modes) {
        // The index moves only on entries of the asked format, because the left test
        // short-circuits. With modes in formats A, B, A, asking for A and mode 1 skips B and gives
        // the third entry; a mode past the last match falls through to the error.
        if (listed.Format == format && index++ == mode) {
            *displayMode = listed;
            return D3D_OK;
        }
    }
    return D3DERR_INVALIDCALL;
}

HRESULT CDirect3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) {
    if (adapter != 0 || !displayMode) {
        return D3DERR_INVALIDCALL;
    }
    *displayMode = m_profile.desktop;
    return D3D_OK;
}

HRESULT CDirect3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                                   BOOL) {
    if (adapter != 0 || type != D3DDEVTYPE_HAL) {
        return D3DERR_INVALIDCALL;
    }
    return AdapterFormat(adapterFormat) && Listed(m_profile.backBufferFormats, backBufferFormat)
               ? D3D_OK
               : D3DERR_NOTAVAILABLE;
}

HRESULT CDirect3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                     D3DRESOURCETYPE resourceType, D3DFORMAT format) {
    if (adapter != 0 || type != D3DDEVTYPE_HAL) {
        return D3DERR_INVALIDCALL;
    }
    if (!AdapterFormat(adapterFormat)) {
        return D3DERR_NOTAVAILABLE;
    }
    bool supported = false;
    // The usage bits are tested before the resource type, so a depth or target usage is judged by
    // its own list and the texture lists aren't consulted. With both bits set, the depth rule
    // decides.
    if (usage & D3DUSAGE_DEPTHSTENCIL) {
        supported = (resourceType == D3DRTYPE_SURFACE || resourceType == D3DRTYPE_TEXTURE) &&
                    Listed(m_profile.depthStencilFormats, format);
    } else if (usage & D3DUSAGE_RENDERTARGET) {
        supported = (resourceType != D3DRTYPE_CUBETEXTURE || (m_profile.caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP)) &&
                    Listed(m_profile.renderTargetFormats, format);
    } else if (resourceType == D3DRTYPE_TEXTURE) {
        supported = Listed(m_profile.textureFormats, format);
    } else if (resourceType == D3DRTYPE_CUBETEXTURE) {
        supported = (m_profile.caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP) &&
                    Listed(m_profile.cubeTextureFormats, format);
    } else if (resourceType == D3DRTYPE_SURFACE) {
        supported = Listed(m_profile.textureFormats, format) || Listed(m_profile.renderTargetFormats, format);
    }
    if (!supported) {
        return D3DERR_NOTAVAILABLE;
    }
    // D3DOK_NOAUTOGEN is a success code: the format can be used, but without generated mip levels.
    if ((usage & D3DUSAGE_AUTOGENMIPMAP) &&
        (!(m_profile.caps.Caps2 & D3DCAPS2_CANAUTOGENMIPMAP) || !Listed(m_profile.autoGenMipFormats, format))) {
        return D3DOK_NOAUTOGEN;
    }
    return D3D_OK;
}

HRESULT CDirect3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                          D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) {
    if (adapter != 0 || type != D3DDEVTYPE_HAL) {
        return D3DERR_INVALIDCALL;
    }
    // A target in the adapter's own format passes even if neither list holds it.
    const bool target = Listed(m_profile.renderTargetFormats, renderTargetFormat) ||
                        Listed(m_profile.backBufferFormats, renderTargetFormat) || renderTargetFormat == adapterFormat;
    return AdapterFormat(adapterFormat) && target && Listed(m_profile.depthStencilFormats, depthStencilFormat)
               ? D3D_OK
               : D3DERR_NOTAVAILABLE;
}

HRESULT CDirect3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) {
    if (adapter != 0 || type != D3DDEVTYPE_HAL || !caps) {
        return D3DERR_INVALIDCALL;
    }
    *caps = m_profile.caps;
    return D3D_OK;
}

HRESULT CDirect3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviourFlags,
                                D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) {
    // Exactly one of the two bits must be set: both together match neither comparison below, and
    // no bit leaves zero, which also fails.
    const DWORD processing =
        behaviourFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING);
    if (adapter != 0 || type != D3DDEVTYPE_HAL || !parameters || !device ||
        (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING) ||
        ((behaviourFlags & D3DCREATE_PUREDEVICE) && !(m_profile.caps.DevCaps & D3DDEVCAPS_PUREDEVICE)) ||
        ((processing & D3DCREATE_HARDWARE_VERTEXPROCESSING) &&
         !(m_profile.caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT))) {
        return D3DERR_INVALIDCALL;
    }
    // Without a device window the device draws into the focus window.
    HWND window = parameters->hDeviceWindow ? parameters->hDeviceWindow : focusWindow;
    // Work goes on in a copy, so the caller's parameters stay unchanged on each failing path.
    D3DPRESENT_PARAMETERS completed = *parameters;
    // The resolved window is needed only while the parameters are completed; the caller's own
    // value, null included, is put back so that it is what the device and the caller get.
    completed.hDeviceWindow = window;
    const bool complete = CompleteParameters(m_profile, completed);
    completed.hDeviceWindow = parameters->hDeviceWindow;
    if (!complete) {
        return D3DERR_INVALIDCALL;
    }
    TakeScreen(completed, window);
    std::unique_ptr<IRenderer> renderer;
    // The recording back end goes on with a null renderer.
    if (m_backEnd == BackEnd::OpenGL) {
        renderer = CreateOpenGlRenderer(Win32::SdlWindowOf(window));
        if (!renderer) {
            return D3DERR_NOTAVAILABLE;
        }
    }
    CDevice* made = new CDevice(*this, m_profile, completed, std::move(renderer), focusWindow);
    if (!made->Start()) {
        // The device is reference counted, so it is dropped through Release; neither output has
        // been written yet.
        made->Release();
        return D3DERR_NOTAVAILABLE;
    }
    *parameters = completed;
    *device = made;
    return D3D_OK;
}

}  // namespace D3D9
