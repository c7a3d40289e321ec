/*
 * Describes the software adapter that a Direct3D object reports, and settles the presentation
 * parameters a device is made with. StartingProfile builds the description without shaders, and
 * OfferShaders raises its capabilities where shaders can run. CompleteParameters fills gaps in a
 * request and checks it against the profile's format lists; TakeScreen then sizes a full-screen
 * window from the result, so it belongs after a successful completion.
 */
#include "platform/devices/d3d9/AdapterProfile.h"

#include "platform/devices/d3d9/shader/FixedFunction.h"

#include "platform/os/win32/Window.h"

#include <cstring>

namespace D3D9 {

// The list is built on the first call and lives until the program ends, so the reference stays
// valid.
const std::vector<ScreenSize>& CommonScreenSizes() {
    static const std::vector<ScreenSize> sizes = {
        {640, 480},   {800, 600},   {1024, 768},  {1152, 864},  {1280, 720},  {1280, 800},
        {1280, 960},  {1280, 1024}, {1366, 768},  {1440, 900},  {1600, 900},  {1600, 1200},
        {1680, 1050}, {1920, 1080}, {1920, 1200}};
    return sizes;
}

void OfferShaders(D3DCAPS9& caps) {
    caps.VertexShaderVersion = D3DVS_VERSION(2, 0);
    caps.PixelShaderVersion = D3DPS_VERSION(2, 0);
    caps.MaxVertexShaderConst = 256;
}

AdapterProfile StartingProfile() {
    AdapterProfile profile;
    std::strcpy(profile.identifier.Driver, "qnd3d9");
    std::strcpy(profile.identifier.Description, "Software adapter");
    std::strcpy(profile.identifier.DeviceName, "\\\\.\\DISPLAY1");
    profile.identifier.DriverVersion.LowPart = 1;
    profile.desktop = {1024, 768, 60, D3DFMT_X8R8G8B8};
    // Each format gets every common size, which makes 15 * 2 = 30 modes, those of X8R8G8B8 first.
    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
        for (const ScreenSize& size : CommonScreenSizes()) {
            profile.modes.push_back({size.width, size.height, 60, format});
        }
    }
    D3DCAPS9& caps = profile.caps;
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    caps.DevCaps2 = D3DDEVCAPS2_STREAMOFFSET;
    caps.RasterCaps = D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_DEPTHBIAS | D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS;
    // The low bits of this field hold the number of texture coordinate sets, and the point-size
    // flag sits above them, so both share one value.
    caps.FVFCaps = kMaxTexCoordSets | D3DFVFCAPS_PSIZE;
    // Asked of the fixed-function generator, so the operations offered here follow the ones it
    // reports.
    caps.TextureOpCaps = GeneratedTextureOps();
    caps.MaxPointSize = kMaxPointSize;
    caps.TextureCaps = D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_CUBEMAP;
    caps.TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                             D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR;
    // Copied from the line above, so it must come after the 2D filters are set.
    caps.CubeTextureFilterCaps = caps.TextureFilterCaps;
    caps.StretchRectFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MAGFPOINT |
                                 D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFLINEAR;
    caps.MaxTextureWidth = 4096;
    caps.MaxTextureHeight = 4096;
    caps.MaxTextureBlendStages = 8;
    caps.MaxSimultaneousTextures = 8;
    caps.MaxActiveLights = 8;
    caps.MaxStreams = 16;
    // Zero versions tell callers that there are no shaders, so they keep to the fixed-function
    // path unless OfferShaders is applied.
    caps.VertexShaderVersion = 0;
    caps.MaxVertexShaderConst = 0;
    caps.PixelShaderVersion = 0;
    caps.DeclTypes = 0;
    profile.backBufferFormats = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5};
    profile.textureFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5,
                              D3DFMT_A4R4G4B4, D3DFMT_L8, D3DFMT_V8U8, D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5};
    profile.cubeTextureFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
    profile.renderTargetFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
    profile.depthStencilFormats = {D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D16, D3DFMT_D32};
    return profile;
}

}  // namespace D3D9

namespace D3D9 {

namespace {

// An empty list accepts no format.
bool Listed(const std::vector<D3DFORMAT>& formats, D3DFORMAT format) {
    for (D3DFORMAT listed : formats) {
        if (listed == format) {
            return true;
        }
    }
    return false;
}

}  // namespace

void TakeScreen(const D3DPRESENT_PARAMETERS& parameters, HWND window) {
    if (!parameters.Windowed && window) {
        Win32::SetWindowFullScreen(window, int(parameters.BackBufferWidth), int(parameters.BackBufferHeight));
    }
}

// Changes the parameters in place, even when it then answers false. Only windowed requests have
// size and format filled in; a full-screen request with a width of 0 is refused.
bool CompleteParameters(const AdapterProfile& profile, D3DPRESENT_PARAMETERS& parameters) {
    if (parameters.Windowed) {
        RECT window;
        // The rectangle is read only when this is true, since it is not filled in without a
        // window.
        const bool sized = parameters.hDeviceWindow && Win32::GetWindowRect(parameters.hDeviceWindow, window);
        if (parameters.BackBufferWidth == 0) {
            // Edges at 100 and 900 give a width of 800. An empty or inverted rectangle falls back
            // to 640, and the height is settled separately in the same way.
            parameters.BackBufferWidth = sized && window.right > window.left ? UINT(window.right - window.left) : 640;
        }
        if (parameters.BackBufferHeight == 0) {
            parameters.BackBufferHeight = sized && window.bottom > window.top ? UINT(window.bottom - window.top) : 480;
        }
        if (parameters.BackBufferFormat == D3DFMT_UNKNOWN) {
            parameters.BackBufferFormat = profile.desktop.Format;
        }
    }
    if (parameters.BackBufferCount == 0) {
        parameters.BackBufferCount = 1;
    }
    // Sizes bounded so that a bad value cannot ask for unbounded memory.
    constexpr UINT kMaxEdge = 16384;
    // A count of 0 has become 1 by now, so 1 to 3 back buffers pass.
    if (parameters.BackBufferWidth == 0 || parameters.BackBufferHeight == 0 || parameters.BackBufferWidth > kMaxEdge ||
        parameters.BackBufferHeight > kMaxEdge || parameters.BackBufferCount > 3 ||
        !Listed(profile.backBufferFormats, parameters.BackBufferFormat)) {
        return false;
    }
    // The depth-stencil format matters only when the device is to create that surface itself;
    // otherwise it is ignored.
    return !parameters.EnableAutoDepthStencil ||
           Listed(profile.depthStencilFormats, parameters.AutoDepthStencilFormat);
}

}  // namespace D3D9
