/*
 * Implements a Direct3D 9 device that checks arguments, keeps the pipeline state in m_state and
 * writes calls with their results to a log; simple getters are not logged. With a renderer, work
 * on surfaces it holds goes there; otherwise clears, fills and copies act on the surfaces' own
 * memory, and draws are checked but leave no pixels. Start must succeed before use. Draws need an
 * open scene, while Present needs it closed. Objects bound to the state go through Rebind, and
 * Reset releases those bindings before it makes the back buffer and depth surface anew.
 */
#include "platform/devices/d3d9/recording/Device.h"

#include "platform/devices/d3d9/recording/Buffer.h"
#include "platform/devices/d3d9/shader/FixedFunction.h"
#include "platform/devices/d3d9/FormatInfo.h"
#include "platform/devices/d3d9/PixelConvert.h"
#include "platform/devices/d3d9/PngWriter.h"
#include "platform/devices/d3d9/recording/Query.h"
#include "platform/devices/d3d9/recording/Shader.h"
#include "platform/devices/d3d9/shader/PixelShaderTokens.h"
#include "platform/devices/d3d9/shader/ShaderTokens.h"
#include "platform/devices/d3d9/recording/Surface.h"
#include "platform/devices/d3d9/recording/SwapChain.h"
#include "platform/devices/d3d9/recording/Texture.h"
#include "platform/devices/d3d9/recording/VertexDeclaration.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <new>

namespace D3D9 {

namespace {

// Bounds that keep a bad argument from asking for unbounded memory or work.
constexpr UINT kMaxSurfaceEdge = 16384;
// 256 MiB.
constexpr UINT kMaxBufferBytes = 256u << 20;
// About 4.2 million primitives. Even as a triangle list that is 12,582,912 vertices, which fits
// the 32-bit counts used by the draws.
constexpr UINT kMaxPrimitives = 1u << 22;
// Stops ReadTokens on a stream that has no end token.
constexpr UINT kMaxShaderTokens = 1u << 16;
// Counted in registers of four floats, so the array behind them holds 1024 floats.
constexpr UINT kMaxVertexShaderConstants = 256;
constexpr DWORD kShaderEndToken = 0x0000FFFF;

// An unchecked cast: the surface must be a CSurface, as those made by this device are. Null stays
// null, and callers test for it.
CSurface* AsSurface(IDirect3DSurface9* surface) { return static_cast<CSurface*>(surface); }

RECT WholeRect(const CSurface& surface) {
    return RECT{0, 0, static_cast<int32_t>(surface.Desc().Width), static_cast<int32_t>(surface.Desc().Height)};
}

// Copies a rectangle of blocks between two surfaces of one format.
void CopyRect(CSurface& source, const RECT& from, CSurface& dest, const POINT& to) {
    const FormatInfo& format = source.Format();
    const uint32_t rows = FormatRows(format, static_cast<uint32_t>(from.bottom - from.top));
    const uint32_t width = static_cast<uint32_t>(from.right - from.left);
    // Rounds up to whole blocks. With 4-pixel blocks of 8 bytes, a width of 10 gives (10 + 3) / 4
    // = 3 blocks, so 24 bytes per row.
    const uint32_t copyBytes = (width + format.blockSize - 1) / format.blockSize * format.blockBytes;
    for (uint32_t row = 0; row < rows; ++row) {
        // At takes pixel coordinates, so block row 2 of a format with 4-pixel blocks starts at
        // pixel row 8.
        const uint32_t step = row * format.blockSize;
        std::memmove(dest.At(static_cast<uint32_t>(to.x), static_cast<uint32_t>(to.y) + step),
                     source.At(static_cast<uint32_t>(from.left), static_cast<uint32_t>(from.top) + step), copyBytes);
    }
    dest.MarkChanged();
}

bool Intersect(const RECT& a, const RECT& b, RECT& out) {
    out = RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
    return out.left < out.right && out.top < out.bottom;
}

// Nearest texel of the source for each destination pixel; one format on both sides.
void StretchMemory(CSurface& from, const RECT& fromArea, CSurface& to, const RECT& toArea) {
    const uint32_t bytes = from.Format().blockBytes;
    const int64_t fromWidth = fromArea.right - fromArea.left, fromHeight = fromArea.bottom - fromArea.top;
    const int64_t toWidth = toArea.right - toArea.left, toHeight = toArea.bottom - toArea.top;
    for (int64_t y = 0; y < toHeight; ++y) {
        // Scales the row index and rounds down. Shrinking 4 rows to 2 picks rows 0 and 2; growing
        // 2 rows to 4 picks 0, 0, 1, 1. The 64-bit product cannot overflow, and an empty
        // destination skips the loop, so there is no division by zero.
        const uint32_t sy = static_cast<uint32_t>(fromArea.top + (y * fromHeight) / toHeight);
        for (int64_t x = 0; x < toWidth; ++x) {
            const uint32_t sx = static_cast<uint32_t>(fromArea.left + (x * fromWidth) / toWidth);
            std::memcpy(to.At(static_cast<uint32_t>(toArea.left + x), static_cast<uint32_t>(toArea.top + y)),
                        from.At(sx, sy), bytes);
        }
    }
}

// One row is filled pixel by pixel (doubling the filled part), the others are
// copies of it: a clear is a handful of copies instead of one per pixel.
void FillRect(CSurface& surface, const RECT& rect, D3DCOLOR colour) {
    // Room for one pixel: formats that ColourToPixel accepts must take no more than 4 bytes, since
    // blockBytes are copied out of it below.
    uint8_t pixel[4] = {};
    if (!ColourToPixel(surface.Desc().Format, colour, pixel)) {
        return;
    }
    if (rect.left < rect.right && rect.top < rect.bottom) {
        const size_t bytes = surface.Format().blockBytes;
        const size_t rowBytes = size_t(rect.right - rect.left) * bytes;
        uint8_t* first = surface.At(static_cast<uint32_t>(rect.left), static_cast<uint32_t>(rect.top));
        std::memcpy(first, pixel, bytes);
        // Source and destination do not overlap, as each pass copies at most the part already
        // filled. Five pixels of 4 bytes grow from 4 to 8 to 16 bytes, and the last pass copies
        // the remaining 4.
        for (size_t filled = bytes; filled < rowBytes; filled *= 2) {
            std::memcpy(first + filled, first, std::min(filled, rowBytes - filled));
        }
        for (int32_t y = rect.top + 1; y < rect.bottom; ++y) {
            std::memcpy(surface.At(static_cast<uint32_t>(rect.left), static_cast<uint32_t>(y)), first, rowBytes);
        }
    }
    surface.MarkChanged();
}

// The log stores 32-bit integers, so floats are logged by their bit pattern: 1.0f appears as
// 1065353216.
uint32_t FloatBits(float value) { return std::bit_cast<uint32_t>(value); }

// Clear refuses D3DCLEAR_STENCIL when the bound depth surface has none of these formats.
bool HasStencil(D3DFORMAT format) {
    return format == D3DFMT_D24S8 || format == D3DFMT_D15S1 || format == D3DFMT_D24X4S4 || format == D3DFMT_D24FS8;
}

}  // namespace

CDevice::CDevice(IDirect3D9& direct3D, const AdapterProfile& profile, const D3DPRESENT_PARAMETERS& parameters,
                 std::unique_ptr<IRenderer> renderer, HWND focusWindow)
    : m_direct3D(direct3D), m_profile(profile), m_caps(profile.caps), m_parameters(parameters),
      m_renderer(std::move(renderer)), m_focusWindow(focusWindow) {
    // Keeps the Direct3D object alive as long as the device; the destructor gives this reference
    // back last.
    m_direct3D.AddRef();
    m_state.vertexShaderConstants.assign(kMaxVertexShaderConstants * 4, 0.0f);
    // Sized for pixel shader 3.0 whatever model the capabilities report.
    m_state.pixelShaderConstants.assign(PixelShaderFloatRegisters(D3DPS_VERSION(3, 0)) * 4, 0.0f);
    for (uint32_t i = 0; i < 256; ++i) {
        // Spreads 8 bits over 16: 255 * 257 = 65535 and 128 * 257 = 32896, so the ramp starts as a
        // straight line from 0 to full.
        const auto identity = WORD(i * 257);
        m_gammaRamp.red[i] = m_gammaRamp.green[i] = m_gammaRamp.blue[i] = identity;
    }
    // An unset or empty variable leaves m_dumpFolder empty, which is how Present knows not to
    // dump.
    if (const char* folder = std::getenv("QN_D3D9_FRAME_DUMP"); folder && *folder) {
        m_dumpFolder = folder;
    }
}

// The order matters: letting go of bindings and surfaces can end in ObjectDestroyed, which calls
// the renderer, so the renderer goes after them. The Direct3D object is released last.
CDevice::~CDevice() {
    ReleaseBindings();
    DropImplicitSurfaces();
    m_renderer.reset();
    m_direct3D.Release();
}

// Runs for the first start and again from Reset, so it must leave a full set of default state each
// time. On false the device has no usable state, and Reset then keeps it in the NotReset
// condition.
bool CDevice::Start() {
    if (!MakeImplicitSurfaces()) {
        return false;
    }
    // The renderer gets the surfaces before they become render target and depth buffer;
    // m_autoDepthStencil is null when no automatic depth surface was asked for.
    if (m_renderer && !m_renderer->Start(*m_backBuffer, m_autoDepthStencil)) {
        return false;
    }
    SetDefaultStates(m_state, m_parameters.EnableAutoDepthStencil != 0);
    m_state.viewport = D3DVIEWPORT9{0, 0, m_parameters.BackBufferWidth, m_parameters.BackBufferHeight, 0.0f, 1.0f};
    // Stored directly and not through Rebind: the device owns both surfaces and frees them itself
    // in DropImplicitSurfaces.
    m_state.renderTargets[0] = m_backBuffer;
    m_state.depthStencil = m_autoDepthStencil;
    return true;
}

bool CDevice::MakeImplicitSurfaces() {
    try {
        D3DSURFACE_DESC desc;
        desc.Format = m_parameters.BackBufferFormat;
        desc.Usage = D3DUSAGE_RENDERTARGET;
        desc.Width = m_parameters.BackBufferWidth;
        desc.Height = m_parameters.BackBufferHeight;
        // Lockable only when the presentation flags ask for it (D3DPRESENTFLAG_LOCKABLE_BACKBUFFER).
        m_backBuffer = new CSurface(*this, CSurface::Owner::Device, nullptr, desc, (m_parameters.Flags & 1) != 0);
        // Reuses desc, so the depth surface gets the back buffer's width and height; format and
        // usage are replaced.
        if (m_parameters.EnableAutoDepthStencil) {
            desc.Format = m_parameters.AutoDepthStencilFormat;
            desc.Usage = D3DUSAGE_DEPTHSTENCIL;
            FormatInfo info;
            DescribeFormat(desc.Format, info);
            m_autoDepthStencil = new CSurface(*this, CSurface::Owner::Device, nullptr, desc, info.lockableDepth);
        }
    } catch (const std::bad_alloc&) {
        // The back buffer may already exist when the depth surface fails, so both are dropped.
        DropImplicitSurfaces();
        return false;
    }
    return true;
}

// The pointers are cleared because GetBackBuffer and ReadPresentedFrame test m_backBuffer for
// null. Bindings to these surfaces must be gone from m_state first.
void CDevice::DropImplicitSurfaces() {
    CSurfaceOwner::Destroy(m_backBuffer);
    CSurfaceOwner::Destroy(m_autoDepthStencil);
    m_backBuffer = nullptr;
    m_autoDepthStencil = nullptr;
}

// Swaps the object in a state slot and moves the device's binding with it. Setting the same object
// again does nothing, and a null object empties the slot.
template <class T>
void CDevice::Rebind(T*& slot, T* object) {
    if (object == slot) {
        return;
    }
    if (IDeviceObject* bound = DeviceObjectOf(object)) {
        bound->Bind();
    }
    // The slot already holds the new object when the old one is unbound, so if Unbind destroys the
    // old one, m_state no longer points at it.
    T* old = slot;
    slot = object;
    if (IDeviceObject* unbound = DeviceObjectOf(old)) {
        unbound->Unbind();
    }
}

// Empties the object slots of m_state through Rebind, so that each object loses the device's hold
// on it. The destructor and Reset call it before they drop the implicit surfaces.
void CDevice::ReleaseBindings() {
    for (auto& texture : m_state.textures) {
        Rebind<IDirect3DBaseTexture9>(texture, nullptr);
    }
    for (auto& stream : m_state.streams) {
        Rebind<IDirect3DVertexBuffer9>(stream.buffer, nullptr);
        // Offset and stride go back to their defaults too, not just the buffer.
        stream = StreamSource{};
    }
    Rebind<IDirect3DIndexBuffer9>(m_state.indices, nullptr);
    Rebind<IDirect3DVertexDeclaration9>(m_state.declaration, nullptr);
    Rebind<IDirect3DVertexShader9>(m_state.vertexShader, nullptr);
    Rebind<IDirect3DPixelShader9>(m_state.pixelShader, nullptr);
    for (auto& target : m_state.renderTargets) {
        Rebind<IDirect3DSurface9>(target, nullptr);
    }
    Rebind<IDirect3DSurface9>(m_state.depthStencil, nullptr);
}

ULONG CDevice::AddRef() { return ++m_references; }

ULONG CDevice::Release() {
    // A release too many returns 0; the counter would otherwise wrap to its highest value.
    if (m_references == 0) {
        return 0;
    }
    // Kept in a local, since the members are gone once the device has deleted itself.
    const ULONG left = --m_references;
    if (left == 0) {
        delete this;
    }
    return left;
}

// Hands out the number under which the object appears in the log and in the renderer. Default-pool
// objects are counted because Reset is refused while one is left.
uint32_t CDevice::ObjectCreated(D3DPOOL pool) {
    if (pool == D3DPOOL_DEFAULT) {
        ++m_defaultPoolObjects;
    }
    return m_nextId++;
}

void CDevice::ObjectDestroyed(uint32_t id, D3DPOOL pool) {
    // The second test keeps the unsigned count from wrapping below zero, which would block Reset
    // for good.
    if (pool == D3DPOOL_DEFAULT && m_defaultPoolObjects > 0) {
        --m_defaultPoolObjects;
    }
    // Lets the renderer drop what it keeps under this id. The pointer is already null at the end
    // of the device's own destruction.
    if (m_renderer) {
        m_renderer->Forget(id);
    }
}

// The null test comes first, since without a depth surface a null argument would equal
// m_autoDepthStencil.
bool CDevice::OwnsSurface(const IDirect3DSurface9* surface) const {
    return surface && (surface == m_backBuffer || surface == m_autoDepthStencil);
}

// Brings the renderer's pixels into the surface's own memory, so that the caller sees what was
// drawn. SurfaceUnlocked carries them back.
void CDevice::SurfaceLocked(CSurface& surface) {
    if (Held(&surface)) {
        m_renderer->ReadSurface(surface, surface);
    }
}

void CDevice::SurfaceUnlocked(CSurface& surface) {
    if (Held(&surface)) {
        // The whole surface is written back, whatever part of it was locked.
        const RECT whole = WholeRect(surface);
        m_renderer->WriteSurface(surface, whole, surface, POINT{0, 0});
    }
}

// Decides between the two paths of each surface operation: true sends the work to the renderer,
// false to the surface's memory. Null surfaces and devices without a renderer give false.
bool CDevice::Held(const CSurface* surface) const { return m_renderer && surface && m_renderer->Holds(*surface); }

// Gives 0 for an object that DeviceObjectOf does not know, which the log uses for none.
uint32_t CDevice::IdOf(IUnknown* object) {
    const IDeviceObject* known = DeviceObjectOf(object);
    return known ? known->ObjectId() : 0;
}

bool CDevice::Supports(const std::vector<D3DFORMAT>& formats, D3DFORMAT format) const {
    return std::find(formats.begin(), formats.end(), format) != formats.end();
}

// Hands the result straight back, so a method can log and return in one statement. What a to d
// mean depends on the call.
HRESULT CDevice::Logged(Call call, HRESULT result, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    m_log.Add(call, result, a, b, c, d);
    return result;
}

// Puts the device into the lost condition for a given number of TestCooperativeLevel answers; 0
// goes directly to the condition in which Reset is accepted.
void CDevice::LoseDevice(unsigned lostAnswers) {
    m_loss = lostAnswers > 0 ? Loss::Lost : Loss::NotReset;
    m_lostAnswers = lostAnswers;
}

HRESULT CDevice::TestCooperativeLevel() {
    HRESULT result = D3D_OK;
    if (m_loss == Loss::Lost) {
        result = D3DERR_DEVICELOST;
        // After LoseDevice(2) the first two calls answer D3DERR_DEVICELOST and the following ones
        // D3DERR_DEVICENOTRESET, until a Reset succeeds. The count moves in this method alone, so
        // an application must poll here to get out of Lost.
        if (m_lostAnswers > 0 && --m_lostAnswers == 0) {
            m_loss = Loss::NotReset;
        }
    } else if (m_loss == Loss::NotReset) {
        result = D3DERR_DEVICENOTRESET;
    }
    return Logged(Call::TestCooperativeLevel, result);
}

UINT CDevice::GetAvailableTextureMem() {
    const uint64_t held = m_renderer ? m_renderer->BytesHeld() : 0;
    // Compared before subtracting, so a renderer that holds more than the profile's amount gives 0
    // and not a huge wrapped number.
    return held < m_profile.availableTextureMemory ? UINT(m_profile.availableTextureMemory - held) : 0;
}

HRESULT CDevice::EvictManagedResources() {
    if (m_renderer) {
        m_renderer->EvictManaged();
    }
    return Logged(Call::EvictManagedResources, D3D_OK);
}

HRESULT CDevice::GetDeviceCaps(D3DCAPS9* caps) {
    if (!caps) {
        return D3DERR_INVALIDCALL;
    }
    *caps = m_caps;
    return D3D_OK;
}

HRESULT CDevice::CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* parameters, IDirect3DSwapChain9** swapChain) {
    // CompleteParameters works on the caller's own struct here, so the caller sees the values it
    // fills in; Reset works on a copy.
    if (!parameters || !swapChain || !CompleteParameters(m_profile, *parameters)) {
        return Logged(Call::CreateAdditionalSwapChain, D3DERR_INVALIDCALL);
    }
    try {
        CSwapChain* chain = new CSwapChain(*this, *parameters);
        *swapChain = chain;
        return Logged(Call::CreateAdditionalSwapChain, D3D_OK, chain->ObjectId());
    } catch (const std::bad_alloc&) {
        return Logged(Call::CreateAdditionalSwapChain, E_OUTOFMEMORY);
    }
}

HRESULT CDevice::Reset(D3DPRESENT_PARAMETERS* parameters) {
    // Reset is refused while the device is still lost; TestCooperativeLevel must first have moved
    // it on to NotReset.
    if (m_loss == Loss::Lost) {
        return Logged(Call::Reset, D3DERR_DEVICELOST);
    }
    // The count of default-pool objects is logged as the first argument, which shows how many
    // still stood in the way. The test comes before ReleaseBindings, so objects still bound to the
    // device count as well.
    if (!parameters || m_defaultPoolObjects > 0) {
        return Logged(Call::Reset, D3DERR_INVALIDCALL, m_defaultPoolObjects);
    }
    // A copy, so the caller's struct stays as it was if the parameters are refused.
    D3DPRESENT_PARAMETERS completed = *parameters;
    if (!CompleteParameters(m_profile, completed)) {
        return Logged(Call::Reset, D3DERR_INVALIDCALL);
    }
    TakeScreen(completed, completed.hDeviceWindow ? completed.hDeviceWindow : m_focusWindow);
    // Bindings go before the surfaces, so that no slot in m_state points at a destroyed back
    // buffer or depth surface.
    ReleaseBindings();
    m_state.renderTargets.fill(nullptr);
    m_state.depthStencil = nullptr;
    DropImplicitSurfaces();
    m_parameters = completed;
    *parameters = completed;
    if (!Start()) {
        // The old surfaces are gone by now, so the device stays unusable and Present refuses; the
        // application may try another Reset.
        m_loss = Loss::NotReset;
        return Logged(Call::Reset, D3DERR_NOTAVAILABLE);
    }
    m_loss = Loss::None;
    // The old frame is forgotten, since ReadPresentedFrame would read its bytes with the new back
    // buffer's size, pitch and format.
    m_presented = false;
    m_presentedBits.clear();
    return Logged(Call::Reset, D3D_OK);
}

// The rectangles, window and region are ignored: the whole back buffer is presented. Both Lost and
// NotReset answer D3DERR_DEVICELOST here, unlike in TestCooperativeLevel.
HRESULT CDevice::Present(const RECT*, const RECT*, HWND, const void*) {
    if (m_loss != Loss::None) {
        return Logged(Call::Present, D3DERR_DEVICELOST);
    }
    if (m_state.inScene) {
        return Logged(Call::Present, D3DERR_INVALIDCALL);
    }
    if (m_renderer) {
        m_renderer->Present();
    } else {
        // The recording back end keeps the presented pixels apart from the back
        // buffer, which the next frame draws into.
        const uint8_t* bits = m_backBuffer->Bits();
        m_presentedBits.assign(bits, bits + size_t(m_backBuffer->Pitch()) * m_backBuffer->Desc().Height);
    }
    // Set before the dump, because DumpFrame reads through ReadPresentedFrame, which refuses when
    // nothing was presented.
    m_presented = true;
    if (!m_dumpFolder.empty()) {
        DumpFrame();
    }
    return Logged(Call::Present, D3D_OK);
}

void CDevice::DumpFrame() {
    // The pixels' buffer is kept from frame to frame: a fresh one per frame
    // cost a twentieth of a dumping run in page faults.
    std::vector<uint8_t>& rgba = m_dumpPixels;
    uint32_t width = 0;
    uint32_t height = 0;
    if (!ReadPresentedFrame(rgba, width, height)) {
        return;
    }
    // The folder is made once, before the first file. An error here is not reported by itself, but
    // shows when WritePng fails.
    if (m_dumpedFrames == 0) {
        std::error_code error;
        std::filesystem::create_directories(m_dumpFolder, error);
    }
    char name[32];
    // Gives frame_000000.png, frame_000001.png and so on. The number moves on even when the write
    // fails, so names keep matching the count of dumped frames.
    std::snprintf(name, sizeof(name), "frame_%06u.png", m_dumpedFrames++);
    // Each frame is still tried after a failure, but the message is printed once.
    if (!WritePng((std::filesystem::path(m_dumpFolder) / name).string(), rgba.data(), width, height) &&
        !m_dumpFailed) {
        std::fprintf(stderr, "Device: cannot write frames to %s\n", m_dumpFolder.c_str());
        m_dumpFailed = true;
    }
}

// Returns the last presented frame as tightly packed rows of 4 bytes per pixel. When nothing has
// been presented it returns false and leaves the arguments untouched.
bool CDevice::ReadPresentedFrame(std::vector<uint8_t>& rgba, uint32_t& width, uint32_t& height) {
    if (!m_presented || !m_backBuffer) {
        return false;
    }
    width = m_backBuffer->Desc().Width;
    height = m_backBuffer->Desc().Height;
    rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    if (m_renderer) {
        return m_renderer->ReadFrame(rgba);
    }
    const D3DFORMAT format = m_backBuffer->Desc().Format;
    const uint32_t pitch = m_backBuffer->Pitch();
    const uint32_t bytes = m_backBuffer->Format().blockBytes;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // The source steps by the surface's pitch, which may exceed the row's pixels, while
            // the output has no padding: in a frame 640 wide, pixel (2, 1) goes to byte (640 + 2)
            // * 4 = 2568.
            PixelToRgba(format, &m_presentedBits[size_t(y) * pitch + size_t(x) * bytes],
                        &rgba[(static_cast<size_t>(y) * width + x) * 4]);
        }
    }
    return true;
}

// The one back buffer of swap chain 0 is all there is to get. The caller receives a reference of
// its own and must release it.
HRESULT CDevice::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) {
    if (!surface || swapChain != 0 || index != 0 || type != D3DBACKBUFFER_TYPE_MONO || !m_backBuffer) {
        return D3DERR_INVALIDCALL;
    }
    m_backBuffer->AddRef();
    *surface = m_backBuffer;
    return D3D_OK;
}

HRESULT CDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                               IDirect3DTexture9** texture, void*) {
    FormatInfo info;
    bool valid = texture && width > 0 && height > 0 && width <= m_caps.MaxTextureWidth &&
                 height <= m_caps.MaxTextureHeight && DescribeFormat(format, info) && pool <= D3DPOOL_SCRATCH;
    // Scratch textures skip the device's format lists, as the device does not draw with them; any
    // format DescribeFormat knows will do. For the other pools, the usage decides which list
    // applies.
    if (valid && pool != D3DPOOL_SCRATCH) {
        if (usage & D3DUSAGE_RENDERTARGET) {
            valid = pool == D3DPOOL_DEFAULT && Supports(m_profile.renderTargetFormats, format);
        } else if (usage & D3DUSAGE_DEPTHSTENCIL) {
            valid = pool == D3DPOOL_DEFAULT && Supports(m_profile.depthStencilFormats, format);
        } else {
            valid = Supports(m_profile.textureFormats, format);
        }
        // Dynamic usage and the managed pool exclude each other, as in the two buffer creation
        // methods.
        if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) {
            valid = false;
        }
        // Generated mipmaps need the capability, a listed format and a level count of 0 or 1,
        // since the lower levels are not the caller's to fill.
        if ((usage & D3DUSAGE_AUTOGENMIPMAP) &&
            (!(m_caps.Caps2 & D3DCAPS2_CANAUTOGENMIPMAP) || !Supports(m_profile.autoGenMipFormats, format) ||
             levels > 1)) {
            valid = false;
        }
    }
    if (!valid) {
        return Logged(Call::CreateTexture, D3DERR_INVALIDCALL, width, height, format);
    }
    try {
        CTexture* made = new CTexture(*this, width, height, levels, usage, format, pool);
        *texture = made;
        // The new object's id is logged last, so later entries that name this id can be traced
        // back to its creation.
        return Logged(Call::CreateTexture, D3D_OK, width, height, format, made->ObjectId());
    } catch (const std::bad_alloc&) {
        return Logged(Call::CreateTexture, D3DERR_OUTOFVIDEOMEMORY, width, height, format);
    }
}

HRESULT CDevice::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                   IDirect3DCubeTexture9** texture, void*) {
    FormatInfo info;
    // The edge is checked against the maximum texture width, as a face is square. Depth usage is
    // refused for cube textures in any pool.
    bool valid = texture && edge > 0 && edge <= m_caps.MaxTextureWidth && DescribeFormat(format, info) &&
                 pool <= D3DPOOL_SCRATCH && !(usage & D3DUSAGE_DEPTHSTENCIL);
    if (valid && pool != D3DPOOL_SCRATCH) {
        const bool target = (usage & D3DUSAGE_RENDERTARGET) != 0;
        // A render target must be in the default pool with a target format; other cube textures
        // need a listed cube format. Both need the cube map capability.
        valid = (m_caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP) &&
                (target ? pool == D3DPOOL_DEFAULT && Supports(m_profile.renderTargetFormats, format)
                        : Supports(m_profile.cubeTextureFormats, format));
        if ((usage & D3DUSAGE_AUTOGENMIPMAP) &&
            (!(m_caps.Caps2 & D3DCAPS2_CANAUTOGENMIPMAP) || !Supports(m_profile.autoGenMipFormats, format))) {
            valid = false;
        }
    }
    if (!valid) {
        return Logged(Call::CreateCubeTexture, D3DERR_INVALIDCALL, edge, format);
    }
    try {
        CCubeTexture* made = new CCubeTexture(*this, edge, levels, usage, format, pool);
        *texture = made;
        return Logged(Call::CreateCubeTexture, D3D_OK, edge, format, made->ObjectId());
    } catch (const std::bad_alloc&) {
        return Logged(Call::CreateCubeTexture, D3DERR_OUTOFVIDEOMEMORY, edge, format);
    }
}

HRESULT CDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                                    void*) {
    // Requests are checked before anything is allocated, so a zero or very large length makes no
    // object. The vertex format is stored as given; draws take their layout from the device state,
    // not from the buffer.
    if (!buffer || length == 0 || length > kMaxBufferBytes || pool > D3DPOOL_SCRATCH ||
        ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED)) {
        return Logged(Call::CreateVertexBuffer, D3DERR_INVALIDCALL, length, usage);
    }
    try {
        CVertexBuffer* made = new CVertexBuffer(*this, length, usage, fvf, pool);
        *buffer = made;
        return Logged(Call::CreateVertexBuffer, D3D_OK, length, usage, pool, made->ObjectId());
    } catch (const std::bad_alloc&) {
        return Logged(Call::CreateVertexBuffer, D3DERR_OUTOFVIDEOMEMORY, length, usage);
    }
}

HRESULT CDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                   IDirect3DIndexBuffer9** buffer, void*) {
    // Limiting the format to 16 or 32 bits lets Index32 stand for the whole choice later on.
    if (!buffer || length == 0 || length > kMaxBufferBytes || pool > D3DPOOL_SCRATCH ||
        (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) ||
        ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED)) {
        return Logged(Call::CreateIndexBuffer, D3DERR_INVALIDCALL, length, usage);
    }
    try {
        CIndexBuffer* made = new CIndexBuffer(*this, length, usage, format, pool);
        *buffer = made;
        return Logged(Call::CreateIndexBuffer, D3D_OK, length, usage, pool, made->ObjectId());
    } catch (const std::bad_alloc&) {
        return Logged(Call::CreateIndexBuffer, D3DERR_OUTOFVIDEOMEMORY, length, usage);
    }
}

HRESULT CDevice::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                           DWORD, BOOL, IDirect3DSurface9** surface, void*) {
    FormatInfo info;
    // A format must both have depth and be listed by the profile. Multisampled surfaces are
    // refused.
    if (!surface || width == 0 || height == 0 || width > kMaxSurfaceEdge || height > kMaxSurfaceEdge ||
        multiSample != D3DMULTISAMPLE_NONE || !DescribeFormat(format, info) || !info.depth ||
        !Supports(m_profile.depthStencilFormats, format)) {
        return Logged(Call::CreateDepthStencilSurface, D3DERR_INVALIDCALL, width, height, format);
    }
    try {
        D3DSURFACE_DESC desc;
        desc.Format = format;
        desc.Usage = D3DUSAGE_DEPTHSTENCIL;
        desc.Width = width;
        desc.Height = height;
        CSurface* made = new CSurface(*this, CSurface::Owner::Self, nullptr, desc, info.lockableDepth);
        *surface = made;
        return Logged(Call::CreateDepthStencilSurface, D3D_OK, width, height, format, made->ObjectId());
    } catch (const std::bad_alloc&) {
        return Logged(Call::CreateDepthStencilSurface, D3DERR_OUTOFVIDEOMEMORY, width, height, format);
    }
}

HRESULT CDevice::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                             IDirect3DSurface9** surface, void*) {
    FormatInfo info;
    // Managed surfaces and depth formats are refused. The surfaces made here are lockable, which
    // makes the system-memory ones usable as the source of UpdateSurface and the destination of
    // GetRenderTargetData.
    if (!surface || width == 0 || height == 0 || width > kMaxSurfaceEdge || height > kMaxSurfaceEdge ||
        pool == D3DPOOL_MANAGED || pool > D3DPOOL_SCRATCH || !DescribeFormat(format, info) || info.depth) {
        return Logged(Call::CreateOffscreenPlainSurface, D3DERR_INVALIDCALL, width, height, format);
    }
    try {
        D3DSURFACE_DESC desc;
        desc.Format = format;
        desc.Pool = pool;
        desc.Width = width;
        desc.Height = height;
        CSurface* made = new CSurface(*this, CSurface::Owner::Self, nullptr, desc, true);
        *surface = made;
        return Logged(Call::CreateOffscreenPlainSurface, D3D_OK, width, height, format, made->ObjectId());
    } catch (const std::bad_alloc&) {
        return Logged(Call::CreateOffscreenPlainSurface, D3DERR_OUTOFVIDEOMEMORY, width, height, format);
    }
}

HRESULT CDevice::UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                               const POINT* destPoint) {
    CSurface* from = AsSurface(source);
    CSurface* to = AsSurface(dest);
    // Copies go from system memory to the default pool, with equal formats and neither side
    // locked.
    if (!from || !to || from == to || from->Locked() || to->Locked() || from->Desc().Pool != D3DPOOL_SYSTEMMEM ||
        to->Desc().Pool != D3DPOOL_DEFAULT || from->Desc().Format != to->Desc().Format) {
        return Logged(Call::UpdateSurface, D3DERR_INVALIDCALL, IdOf(source), IdOf(dest));
    }
    const RECT area = sourceRect ? *sourceRect : WholeRect(*from);
    const POINT at = destPoint ? *destPoint : POINT{0, 0};
    // The target has the size of the source area, as this call does not scale: an area of 16,0 to
    // 48,32 placed at 8,8 covers 8,8 to 40,40.
    const RECT target{at.x, at.y, at.x + (area.right - area.left), at.y + (area.bottom - area.top)};
    if (!from->ValidRect(area) || !to->ValidRect(target)) {
        return Logged(Call::UpdateSurface, D3DERR_INVALIDCALL, IdOf(source), IdOf(dest));
    }
    // When the renderer holds the destination, its copy is the one that counts, so the pixels go
    // there and not into the surface's memory.
    if (Held(to)) {
        const bool written = m_renderer->WriteSurface(*from, area, *to, at);
        return Logged(Call::UpdateSurface, written ? D3D_OK : D3DERR_INVALIDCALL, IdOf(source), IdOf(dest));
    }
    CopyRect(*from, area, *to, at);
    return Logged(Call::UpdateSurface, D3D_OK, IdOf(source), IdOf(dest));
}

HRESULT CDevice::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* dest) {
    CSurface* from = AsSurface(renderTarget);
    CSurface* to = AsSurface(dest);
    // Formats and sizes must match exactly, since the whole target is copied without scaling or
    // conversion.
    if (!from || !to || to->Locked() || !(from->Desc().Usage & D3DUSAGE_RENDERTARGET) ||
        to->Desc().Pool != D3DPOOL_SYSTEMMEM || from->Desc().Format != to->Desc().Format ||
        from->Desc().Width != to->Desc().Width || from->Desc().Height != to->Desc().Height) {
        return Logged(Call::GetRenderTargetData, D3DERR_INVALIDCALL, IdOf(renderTarget), IdOf(dest));
    }
    if (Held(from)) {
        const bool read = m_renderer->ReadSurface(*from, *to);
        // Marks the destination in either case, as a read that failed may have written part of it.
        to->MarkChanged();
        return Logged(Call::GetRenderTargetData, read ? D3D_OK : D3DERR_INVALIDCALL, IdOf(renderTarget), IdOf(dest));
    }
    CopyRect(*from, WholeRect(*from), *to, POINT{0, 0});
    return Logged(Call::GetRenderTargetData, D3D_OK, IdOf(renderTarget), IdOf(dest));
}

HRESULT CDevice::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                             const RECT* destRect, D3DTEXTUREFILTERTYPE filter) {
    CSurface* from = AsSurface(source);
    CSurface* to = AsSurface(dest);
    // The areas are worked out before the null checks, so each one tests its surface before
    // looking at it; a missing surface gives an empty rectangle and is refused just below.
    const RECT fromArea = from && sourceRect ? *sourceRect : (from ? WholeRect(*from) : RECT{});
    const RECT toArea = to && destRect ? *destRect : (to ? WholeRect(*to) : RECT{});
    // A block size of 1 is needed because StretchMemory copies single pixels, and equal formats
    // because it converts nothing.
    if (!from || !to || from == to || from->Locked() || to->Locked() || from->Desc().Pool != D3DPOOL_DEFAULT ||
        to->Desc().Pool != D3DPOOL_DEFAULT || from->Desc().Format != to->Desc().Format ||
        from->Format().blockSize != 1 || from->Format().depth || filter > D3DTEXF_LINEAR ||
        !from->ValidRect(fromArea) || !to->ValidRect(toArea)) {
        return Logged(Call::StretchRect, D3DERR_INVALIDCALL, IdOf(source), IdOf(dest));
    }
    // The destination decides the path: if the renderer holds it, the renderer does the stretch,
    // wherever the source is.
    if (Held(to)) {
        const bool drawn = m_renderer->Stretch(*from, fromArea, *to, toArea, filter);
        return Logged(Call::StretchRect, drawn ? D3D_OK : D3DERR_INVALIDCALL, IdOf(source), IdOf(dest), filter);
    }
    if (Held(from)) {
        // A held source is read into memory first.
        D3DSURFACE_DESC desc = from->Desc();
        desc.Pool = D3DPOOL_SYSTEMMEM;
        desc.Usage = 0;
        // The deleter is CSurfaceOwner::Destroy, so the temporary surface is freed on the failing
        // return as well as on the normal path.
        std::unique_ptr<CSurface, void (*)(CSurface*)> copy(
            new CSurface(*this, CSurface::Owner::Container, nullptr, desc, true), CSurfaceOwner::Destroy);
        if (!m_renderer->ReadSurface(*from, *copy)) {
            return Logged(Call::StretchRect, D3DERR_INVALIDCALL, IdOf(source), IdOf(dest), filter);
        }
        // The copy has the size of the source, so fromArea is valid in it unchanged.
        StretchMemory(*copy, fromArea, *to, toArea);
    } else {
        StretchMemory(*from, fromArea, *to, toArea);
    }
    to->MarkChanged();
    return Logged(Call::StretchRect, D3D_OK, IdOf(source), IdOf(dest), filter);
}

HRESULT CDevice::ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR colour) {
    CSurface* target = AsSurface(surface);
    // The converted pixel is thrown away; the conversion is tried just to learn whether the format
    // can be filled, so that FillRect does not return without having done anything.
    uint8_t probe[4];
    if (!target || target->Locked() || target->Desc().Pool != D3DPOOL_DEFAULT ||
        !ColourToPixel(target->Desc().Format, colour, probe)) {
        return Logged(Call::ColorFill, D3DERR_INVALIDCALL, IdOf(surface), colour);
    }
    const RECT area = rect ? *rect : WholeRect(*target);
    if (!target->ValidRect(area)) {
        return Logged(Call::ColorFill, D3DERR_INVALIDCALL, IdOf(surface), colour);
    }
    if (Held(target)) {
        const bool filled = m_renderer->Fill(*target, area, colour);
        return Logged(Call::ColorFill, filled ? D3D_OK : D3DERR_INVALIDCALL, IdOf(surface), colour);
    }
    FillRect(*target, area, colour);
    return Logged(Call::ColorFill, D3D_OK, IdOf(surface), colour);
}

HRESULT CDevice::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
    CSurface* target = AsSurface(surface);
    // Target 0 must always be set, while null is accepted for the others and empties them.
    if (index >= m_state.renderTargets.size() || (index == 0 && !target) ||
        (target && !(target->Desc().Usage & D3DUSAGE_RENDERTARGET))) {
        return Logged(Call::SetRenderTarget, D3DERR_INVALIDCALL, index, IdOf(surface));
    }
    Rebind(m_state.renderTargets[index], surface);
    // A new target 0 resets the viewport to its whole area. This happens even when the same
    // surface is set again and Rebind does nothing, so a custom viewport must be set after the
    // target.
    if (index == 0) {
        m_state.viewport = D3DVIEWPORT9{0, 0, target->Desc().Width, target->Desc().Height, 0.0f, 1.0f};
    }
    return Logged(Call::SetRenderTarget, D3D_OK, index, IdOf(surface));
}

HRESULT CDevice::GetRenderTarget(DWORD index, IDirect3DSurface9** surface) {
    if (!surface || index >= m_state.renderTargets.size() || !m_state.renderTargets[index]) {
        // An empty slot with a valid index answers D3DERR_NOTFOUND; a bad index or a null pointer
        // answers D3DERR_INVALIDCALL.
        return index < m_state.renderTargets.size() && surface ? D3DERR_NOTFOUND : D3DERR_INVALIDCALL;
    }
    m_state.renderTargets[index]->AddRef();
    *surface = m_state.renderTargets[index];
    return D3D_OK;
}

HRESULT CDevice::SetDepthStencilSurface(IDirect3DSurface9* surface) {
    CSurface* target = AsSurface(surface);
    // Null is accepted and leaves the device without a depth buffer, after which Clear refuses the
    // depth and stencil flags.
    if (target && !target->Format().depth) {
        return Logged(Call::SetDepthStencilSurface, D3DERR_INVALIDCALL, IdOf(surface));
    }
    Rebind(m_state.depthStencil, surface);
    return Logged(Call::SetDepthStencilSurface, D3D_OK, IdOf(surface));
}

HRESULT CDevice::GetDepthStencilSurface(IDirect3DSurface9** surface) {
    if (!surface) {
        return D3DERR_INVALIDCALL;
    }
    if (!m_state.depthStencil) {
        return D3DERR_NOTFOUND;
    }
    // The reference belongs to the caller, who must release it.
    m_state.depthStencil->AddRef();
    *surface = m_state.depthStencil;
    return D3D_OK;
}

// Scenes do not nest. The flag set here is what DrawChecked requires and what Present refuses.
HRESULT CDevice::BeginScene() {
    if (m_state.inScene) {
        return Logged(Call::BeginScene, D3DERR_INVALIDCALL);
    }
    m_state.inScene = true;
    return Logged(Call::BeginScene, D3D_OK);
}

HRESULT CDevice::EndScene() {
    if (!m_state.inScene) {
        return Logged(Call::EndScene, D3DERR_INVALIDCALL);
    }
    m_state.inScene = false;
    return Logged(Call::EndScene, D3D_OK);
}

HRESULT CDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) {
    CSurface* target = AsSurface(m_state.renderTargets[0]);
    CSurface* depth = AsSurface(m_state.depthStencil);
    // Count and rectangles must agree: both given or neither. The last test is written as a
    // negation so that a depth value that is not a number fails too.
    const bool invalid = (count > 0 && !rects) || (count == 0 && rects) || count > 4096 ||
                         !(flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) ||
                         ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depth) ||
                         ((flags & D3DCLEAR_STENCIL) && depth && !HasStencil(depth->Desc().Format)) ||
                         !(z >= 0.0f && z <= 1.0f);
    if (invalid) {
        return Logged(Call::Clear, D3DERR_INVALIDCALL, count, flags, colour);
    }
    if (Held(target)) {
        m_renderer->Clear(m_state, count, rects, flags, colour, z, stencil);
    } else if ((flags & D3DCLEAR_TARGET) && target) {
        const D3DVIEWPORT9& view = m_state.viewport;
        const RECT viewport{static_cast<int32_t>(view.X), static_cast<int32_t>(view.Y),
                            static_cast<int32_t>(view.X + view.Width), static_cast<int32_t>(view.Y + view.Height)};
        RECT bounded;
        // A viewport that misses the target altogether leaves nothing to clear, which still counts
        // as success.
        if (!Intersect(viewport, WholeRect(*target), bounded)) {
            return Logged(Call::Clear, D3D_OK, count, flags, colour, FloatBits(z));
        }
        if (count == 0) {
            FillRect(*target, bounded, colour);
        }
        for (DWORD i = 0; i < count; ++i) {
            RECT area;
            // Rectangles are cut to the visible viewport: with a viewport 640 wide, one from 600
            // to 700 fills 600 to 640. Those outside it are skipped.
            if (Intersect(bounded, RECT{rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2}, area)) {
                FillRect(*target, area, colour);
            }
        }
    }
    return Logged(Call::Clear, D3D_OK, count, flags, colour, FloatBits(z));
}

HRESULT CDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    // D3DTS_WORLD3 is 259, so the last accepted value is 511, the world matrix with index 255.
    if (!matrix || state > D3DTS_WORLD3 + 252) {
        return Logged(Call::SetTransform, D3DERR_INVALIDCALL, state);
    }
    m_state.transforms[state] = *matrix;
    return Logged(Call::SetTransform, D3D_OK, state);
}

HRESULT CDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    if (!matrix) {
        return D3DERR_INVALIDCALL;
    }
    // Searched with find, so asking for a transform does not add one to the map. A transform that
    // is not in the map reads as the identity matrix.
    const auto found = m_state.transforms.find(state);
    if (found != m_state.transforms.end()) {
        *matrix = found->second;
    } else {
        *matrix = D3DMATRIX{};
        for (int i = 0; i < 4; ++i) {
            matrix->m[i][i] = 1.0f;
        }
    }
    return D3D_OK;
}

HRESULT CDevice::SetViewport(const D3DVIEWPORT9* viewport) {
    const CSurface* target = AsSurface(m_state.renderTargets[0]);
    // The viewport must lie inside target 0. The 64-bit sums keep a huge X plus Width from
    // wrapping round to a small number, and the negated comparisons refuse depth values that are
    // not numbers.
    if (!viewport || !target || viewport->Width == 0 || viewport->Height == 0 ||
        uint64_t(viewport->X) + viewport->Width > target->Desc().Width ||
        uint64_t(viewport->Y) + viewport->Height > target->Desc().Height || !(viewport->MinZ >= 0.0f) ||
        !(viewport->MaxZ <= 1.0f)) {
        return Logged(Call::SetViewport, D3DERR_INVALIDCALL);
    }
    m_state.viewport = *viewport;
    return Logged(Call::SetViewport, D3D_OK, viewport->X, viewport->Y, viewport->Width, viewport->Height);
}

HRESULT CDevice::GetViewport(D3DVIEWPORT9* viewport) {
    if (!viewport) {
        return D3DERR_INVALIDCALL;
    }
    *viewport = m_state.viewport;
    return D3D_OK;
}

HRESULT CDevice::SetMaterial(const D3DMATERIAL9* material) {
    if (!material) {
        return Logged(Call::SetMaterial, D3DERR_INVALIDCALL);
    }
    m_state.material = *material;
    return Logged(Call::SetMaterial, D3D_OK);
}

HRESULT CDevice::SetLight(DWORD index, const D3DLIGHT9* light) {
    // The bound limits memory, as the list grows up to the highest index used.
    if (!light || index >= 4096) {
        return Logged(Call::SetLight, D3DERR_INVALIDCALL, index);
    }
    if (index >= m_state.lights.size()) {
        // Setting light 5 on an empty list makes six slots, of which 0 to 4 hold the default
        // light, switched off.
        m_state.lights.resize(index + 1, LightSlot{DefaultLight(), 0});
    }
    // Just the light is replaced; whether it is enabled stays as LightEnable left it.
    m_state.lights[index].light = *light;
    return Logged(Call::SetLight, D3D_OK, index, light->Type);
}

HRESULT CDevice::LightEnable(DWORD index, BOOL enable) {
    if (index >= 4096) {
        return Logged(Call::LightEnable, D3DERR_INVALIDCALL, index);
    }
    if (index >= m_state.lights.size()) {
        // Enabling a light never set gives it the default light, as devices do.
        m_state.lights.resize(index + 1, LightSlot{DefaultLight(), 0});
    }
    m_state.lights[index].enabled = enable ? 1 : 0;
    return Logged(Call::LightEnable, D3D_OK, index, enable ? 1 : 0);
}

HRESULT CDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    // The index is checked because it addresses a fixed array. The value is stored as given,
    // without a check of its meaning.
    if (state >= D3D9_RENDERSTATE_COUNT) {
        return Logged(Call::SetRenderState, D3DERR_INVALIDCALL, state, value);
    }
    m_state.renderStates[state] = value;
    return Logged(Call::SetRenderState, D3D_OK, state, value);
}

HRESULT CDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    if (!value || state >= D3D9_RENDERSTATE_COUNT) {
        return D3DERR_INVALIDCALL;
    }
    *value = m_state.renderStates[state];
    return D3D_OK;
}

HRESULT CDevice::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    if (stage >= m_state.textures.size()) {
        return Logged(Call::SetTexture, D3DERR_INVALIDCALL, stage, IdOf(texture));
    }
    // Null takes the texture off the stage.
    Rebind(m_state.textures[stage], texture);
    return Logged(Call::SetTexture, D3D_OK, stage, IdOf(texture));
}

HRESULT CDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    // Stage and type both index the table, so both need a bound; the value itself is not checked.
    if (stage >= D3D9_TEXTURESTAGE_COUNT || type >= D3D9_TEXTURESTAGESTATE_COUNT) {
        return Logged(Call::SetTextureStageState, D3DERR_INVALIDCALL, stage, type, value);
    }
    m_state.stageStates[stage][type] = value;
    return Logged(Call::SetTextureStageState, D3D_OK, stage, type, value);
}

HRESULT CDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
    if (!value || stage >= D3D9_TEXTURESTAGE_COUNT || type >= D3D9_TEXTURESTAGESTATE_COUNT) {
        return D3DERR_INVALIDCALL;
    }
    *value = m_state.stageStates[stage][type];
    return D3D_OK;
}

HRESULT CDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    // The sampler number is checked against its own count, separate from that of the texture
    // stages.
    if (sampler >= D3D9_SAMPLER_COUNT || type >= D3D9_SAMPLERSTATE_COUNT) {
        return Logged(Call::SetSamplerState, D3DERR_INVALIDCALL, sampler, type, value);
    }
    m_state.samplerStates[sampler][type] = value;
    return Logged(Call::SetSamplerState, D3D_OK, sampler, type, value);
}

HRESULT CDevice::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
    if (!value || sampler >= D3D9_SAMPLER_COUNT || type >= D3D9_SAMPLERSTATE_COUNT) {
        return D3DERR_INVALIDCALL;
    }
    *value = m_state.samplerStates[sampler][type];
    return D3D_OK;
}

HRESULT CDevice::SetPaletteEntries(UINT palette, const PALETTEENTRY* entries) {
    if (!entries || palette > 0xFFFF) {
        return Logged(Call::SetPaletteEntries, D3DERR_INVALIDCALL, palette);
    }
    // The caller must supply a full palette of 256 entries. Indexing the map creates the palette
    // on first use, which is what makes it selectable below.
    std::memcpy(m_state.palettes[palette].data(), entries, 256 * sizeof(PALETTEENTRY));
    return Logged(Call::SetPaletteEntries, D3D_OK, palette);
}

HRESULT CDevice::SetCurrentTexturePalette(UINT palette) {
    // A palette must have been filled by SetPaletteEntries before it can be selected; find is used
    // so that the question does not create one.
    if (m_state.palettes.find(palette) == m_state.palettes.end()) {
        return Logged(Call::SetCurrentTexturePalette, D3DERR_INVALIDCALL, palette);
    }
    m_state.currentPalette = palette;
    return Logged(Call::SetCurrentTexturePalette, D3D_OK, palette);
}

// Works out the vertex layout for a draw. A bound declaration wins; otherwise the vertex format is
// used, and with neither the draw is refused.
bool CDevice::ResolveLayout(VertexLayout& layout) const {
    if (m_state.declaration) {
        return LayoutFromElements(static_cast<const CVertexDeclaration*>(m_state.declaration)->Elements(), layout);
    }
    return m_state.fvf != 0 && LayoutFromFVF(m_state.fvf, layout);
}

// Points the draw at the vertex data for rangeVertices vertices from firstVertex on, in each
// stream the layout reads. It fails if a needed stream is unset, has too small a stride or ends
// too early. rangeVertices must be at least 1, which the callers ensure.
bool CDevice::BindStreams(DrawCall& draw, uint64_t firstVertex) const {
    for (uint32_t index = 0; index <= draw.layout.lastStream; ++index) {
        const uint32_t needed = draw.layout.streamBytes[index];
        const StreamSource& source = m_state.streams[index];
        // A stream the layout does not read may be unset or too short without spoiling the draw.
        if (needed == 0) {
            continue;
        }
        if (!source.buffer || source.stride < needed) {
            return false;
        }
        const auto* buffer = static_cast<const CVertexBuffer*>(source.buffer);
        const std::vector<uint8_t>& bytes = buffer->Bytes().Bytes();
        const uint64_t first = uint64_t(source.offset) + firstVertex * source.stride;
        // The last vertex counts with the bytes it needs, not a full stride. With offset 0, stride
        // 32, first vertex 10, 3 vertices and 24 needed bytes, the range runs from 320 to 320 + 64
        // + 24 = 408.
        const uint64_t end = first + uint64_t(draw.rangeVertices - 1) * source.stride + needed;
        if (end > bytes.size()) {
            return false;
        }
        // Points into the buffer's own memory without copying, so the buffer must outlive the
        // draw. The id and generation travel along to identify the contents.
        draw.streams[index] = DrawStream{bytes.data() + first, source.stride,   size_t(end - first),
                                         buffer->ObjectId(),   buffer->Bytes().Generation(), size_t(first),
                                         &bytes};
    }
    return true;
}

// The common last step of the four draw methods, called once their arguments have passed. Without
// a renderer, or with a target it does not hold, the draw succeeds without drawing.
HRESULT CDevice::DrawChecked(const DrawCall& draw) {
    if (!m_state.inScene) {
        return D3DERR_INVALIDCALL;
    }
    const CSurface* target = AsSurface(m_state.renderTargets[0]);
    if (m_renderer && target && m_renderer->Holds(*target)) {
        m_renderer->Draw(m_state, draw);
    }
    return D3D_OK;
}

namespace {

// True when every index of the draw lies inside [minIndex, minIndex + numVertices).
// The indices are copied out in chunks, as the buffer need not be aligned.
template <typename Index>
bool TypedIndicesInRange(const uint8_t* indices, uint32_t count, uint32_t minIndex, uint32_t numVertices) {
    Index chunk[512];
    for (uint32_t done = 0; done < count;) {
        // The last chunk may be shorter: 1300 indices are checked as 512, 512 and 276.
        const uint32_t n = std::min<uint32_t>(count - done, std::size(chunk));
        std::memcpy(chunk, indices + size_t(done) * sizeof(Index), n * sizeof(Index));
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t index = chunk[i];
            // The first test keeps the subtraction from wrapping. With minIndex 10 and numVertices
            // 5, index 14 passes and 15 fails; comparing differences also avoids overflow in
            // minIndex + numVertices.
            if (index < minIndex || index - minIndex >= numVertices) {
                return false;
            }
        }
        done += n;
    }
    return true;
}

bool IndicesInRange(const uint8_t* indices, bool index32, uint32_t count, uint32_t minIndex, uint32_t numVertices) {
    return index32 ? TypedIndicesInRange<uint32_t>(indices, count, minIndex, numVertices)
                   : TypedIndicesInRange<uint16_t>(indices, count, minIndex, numVertices);
}

// An UP draw reads stream 0 only, from the caller's memory.
bool UserStream(DrawCall& draw, const void* vertices, UINT stride) {
    // A layout that reads a second stream cannot be served, since the caller passes a single block
    // of vertices.
    for (uint32_t index = 1; index < kMaxVertexStreams; ++index) {
        if (draw.layout.streamBytes[index] != 0) {
            return false;
        }
    }
    if (stride < draw.layout.size) {
        return false;
    }
    draw.streams[0].data = static_cast<const uint8_t*>(vertices);
    draw.streams[0].stride = stride;
    // As in BindStreams, the last vertex counts with its size alone: 3 vertices with stride 32 and
    // size 24 take 2 * 32 + 24 = 88 bytes.
    draw.streams[0].bytes = size_t(draw.rangeVertices - 1) * stride + draw.layout.size;
    return true;
}

}  // namespace

HRESULT CDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    // Too many primitives give 0 vertices, which the test below refuses, so the count is never
    // computed from an oversized argument.
    const uint32_t vertices = primitiveCount <= kMaxPrimitives ? VertexCountOf(type, primitiveCount) : 0;
    HRESULT result = D3DERR_INVALIDCALL;
    DrawCall draw;
    if (vertices > 0 && ResolveLayout(draw.layout)) {
        draw.type = type;
        draw.vertexCount = vertices;
        draw.rangeVertices = vertices;
        // Reads rangeVertices and the layout from draw, so both must be filled in before this
        // call.
        if (BindStreams(draw, startVertex)) {
            result = DrawChecked(draw);
        }
    }
    return Logged(Call::DrawPrimitive, result, type, startVertex, primitiveCount);
}

HRESULT CDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int32_t baseVertex, UINT minIndex, UINT numVertices,
                                      UINT startIndex, UINT primitiveCount) {
    const uint32_t indexCount = primitiveCount <= kMaxPrimitives ? VertexCountOf(type, primitiveCount) : 0;
    HRESULT result = D3DERR_INVALIDCALL;
    // A negative base is allowed as long as the first vertex used is not negative: base -10 with
    // minIndex 12 starts at vertex 2. The 64-bit sum cannot overflow.
    const int64_t firstVertex = int64_t(baseVertex) + minIndex;
    DrawCall draw;
    if (indexCount > 0 && numVertices > 0 && m_state.indices && firstVertex >= 0 && ResolveLayout(draw.layout)) {
        const auto* indexBuffer = static_cast<CIndexBuffer*>(m_state.indices);
        const auto& indexBytes = indexBuffer->Bytes().Bytes();
        const uint32_t indexSize = indexBuffer->Index32() ? 4 : 2;
        draw.type = type;
        draw.vertexCount = indexCount;
        // The vertex range comes from numVertices, not from the number of indices; IndicesInRange
        // then makes sure that no index leaves it.
        draw.rangeVertices = numVertices;
        draw.index32 = indexBuffer->Index32();
        // The streams are bound from vertex minIndex on, so indices must be shifted down by as
        // much: with minIndex 12, index 12 means the first bound vertex.
        draw.indexBias = -static_cast<int32_t>(minIndex);
        const uint64_t indexEnd = (uint64_t(startIndex) + indexCount) * indexSize;
        // The size test must come before IndicesInRange, which reads the indices. Starting at
        // index 6, six 16-bit indices end at byte 24, so the buffer must hold at least 24 bytes.
        if (BindStreams(draw, uint64_t(firstVertex)) && indexEnd <= indexBytes.size() &&
            IndicesInRange(indexBytes.data() + uint64_t(startIndex) * indexSize, draw.index32, indexCount, minIndex,
                           numVertices)) {
            draw.indices = indexBytes.data() + uint64_t(startIndex) * indexSize;
            result = DrawChecked(draw);
        }
    }
    // The base is logged as unsigned, so -1 appears as 4294967295.
    return Logged(Call::DrawIndexedPrimitive, result, type, static_cast<uint32_t>(baseVertex), numVertices,
                  primitiveCount);
}

HRESULT CDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) {
    const uint32_t count = primitiveCount <= kMaxPrimitives ? VertexCountOf(type, primitiveCount) : 0;
    HRESULT result = D3DERR_INVALIDCALL;
    DrawCall draw;
    if (count > 0 && vertices && stride > 0 && ResolveLayout(draw.layout)) {
        draw.type = type;
        draw.vertexCount = count;
        draw.rangeVertices = count;
        // The vertices are used in place, so the caller's memory must hold the whole range during
        // this call.
        if (UserStream(draw, vertices, stride)) {
            result = DrawChecked(draw);
        }
    }
    // The draw leaves stream 0 unset, as the caller's memory is gone after it.
    Rebind<IDirect3DVertexBuffer9>(m_state.streams[0].buffer, nullptr);
    // Clears offset and stride as well. This happens for refused draws too, so the application
    // must set stream 0 again before its next buffered draw.
    m_state.streams[0] = StreamSource{};
    return Logged(Call::DrawPrimitiveUP, result, type, primitiveCount, stride);
}

HRESULT CDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT primitiveCount,
                                        const void* indices, D3DFORMAT indexFormat, const void* vertices,
                                        UINT stride) {
    const uint32_t count = primitiveCount <= kMaxPrimitives ? VertexCountOf(type, primitiveCount) : 0;
    const bool index32 = indexFormat == D3DFMT_INDEX32;
    HRESULT result = D3DERR_INVALIDCALL;
    DrawCall draw;
    // The order of tests matters: the pointers and the index format are checked before
    // IndicesInRange reads the indices.
    if (count > 0 && numVertices > 0 && indices && vertices && stride > 0 &&
        (index32 || indexFormat == D3DFMT_INDEX16) && ResolveLayout(draw.layout) &&
        IndicesInRange(static_cast<const uint8_t*>(indices), index32, count, minIndex, numVertices)) {
        draw.type = type;
        draw.vertexCount = count;
        draw.rangeVertices = numVertices;
        draw.indices = indices;
        draw.index32 = index32;
        draw.indexBias = -static_cast<int32_t>(minIndex);
        // Moves the start to vertex minIndex, which matches indexBias; the vertices before it are
        // not read.
        if (UserStream(draw, static_cast<const uint8_t*>(vertices) + uint64_t(minIndex) * stride, stride)) {
            result = DrawChecked(draw);
        }
    }
    // Both stream 0 and the index buffer are left unset, whether or not the draw was accepted.
    Rebind<IDirect3DVertexBuffer9>(m_state.streams[0].buffer, nullptr);
    m_state.streams[0] = StreamSource{};
    Rebind<IDirect3DIndexBuffer9>(m_state.indices, nullptr);
    return Logged(Call::DrawIndexedPrimitiveUP, result, type, numVertices, primitiveCount, stride);
}

HRESULT CDevice::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                         IDirect3DVertexDeclaration9** declaration) {
    if (!elements || !declaration) {
        return Logged(Call::CreateVertexDeclaration, D3DERR_INVALIDCALL);
    }
    std::vector<D3DVERTEXELEMENT9> list;
    // A list has at most 64 elements before its end marker.
    for (size_t i = 0; elements[i].Stream != 0xFF; ++i) {
        // Types with a capability bit need the device to offer them.
        const DWORD cap = DeclTypeCap(elements[i].Type);
        if (i >= 64 || DeclTypeSize(elements[i].Type) == 0 || elements[i].Stream >= 16 ||
            (cap && !(m_caps.DeclTypes & cap))) {
            return Logged(Call::CreateVertexDeclaration, D3DERR_INVALIDCALL);
        }
        list.push_back(elements[i]);
    }
    // A trial run whose layout is dropped: elements that give no layout are refused here and not
    // later in ResolveLayout at each draw.
    VertexLayout layout;
    if (!LayoutFromElements(list, layout)) {
        return Logged(Call::CreateVertexDeclaration, D3DERR_INVALIDCALL);
    }
    CVertexDeclaration* made = new CVertexDeclaration(*this, std::move(list));
    *declaration = made;
    return Logged(Call::CreateVertexDeclaration, D3D_OK, made->ObjectId());
}

HRESULT CDevice::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) {
    // Null is accepted. The vertex format is not touched, so after a null declaration draws fall
    // back to the last one set with SetFVF.
    Rebind(m_state.declaration, declaration);
    return Logged(Call::SetVertexDeclaration, D3D_OK, IdOf(declaration));
}

HRESULT CDevice::SetFVF(DWORD fvf) {
    VertexLayout layout;
    // A non-zero format must give a valid layout. Zero is accepted and leaves draws without a
    // layout until a format or a declaration is set.
    if (fvf != 0 && !LayoutFromFVF(fvf, layout)) {
        return Logged(Call::SetFVF, D3DERR_INVALIDCALL, fvf);
    }
    m_state.fvf = fvf;
    // A vertex format replaces the declaration, as it does on devices.
    Rebind<IDirect3DVertexDeclaration9>(m_state.declaration, nullptr);
    return Logged(Call::SetFVF, D3D_OK, fvf);
}

namespace {

// Copies a token stream up to and including its end token; false when there is none within the bound.
bool ReadTokens(const DWORD* function, std::vector<DWORD>& tokens) {
    // The caller's memory must be readable up to the end token. On success the list holds at least
    // that token, which CreatePixelShader relies on when it reads the first one.
    for (UINT i = 0; i < kMaxShaderTokens; ++i) {
        tokens.push_back(function[i]);
        if (function[i] == kShaderEndToken) {
            return true;
        }
    }
    return false;
}

// vs_2_x (2.1) needs a 2.0 device with dynamic flow control, or a newer one.
bool TakesVertexShader(const D3DCAPS9& caps, uint32_t version) {
    const uint32_t device = caps.VertexShaderVersion & 0xFFFF;
    // Version 2.1 is higher than 2.0 as a number, so the plain comparison below would refuse it on
    // a 2.0 device that has the flow control for it.
    if (version == 0x0201) {
        return device >= 0x300 || (device >= 0x200 && caps.VS20Caps.DynamicFlowControlDepth >= 1);
    }
    return version <= device;
}

}  // namespace

HRESULT CDevice::CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) {
    std::vector<DWORD> tokens;
    VertexShaderCode code;
    // The tests run from left to right and build on each other: the pointer is checked before it
    // is read, the tokens are complete before they are decoded, and the version is known after
    // decoding.
    if (!function || !shader || m_caps.VertexShaderVersion < D3DVS_VERSION(1, 1) || !ReadTokens(function, tokens) ||
        !DecodeVertexShader(tokens.data(), tokens.size(), code) || !TakesVertexShader(m_caps, code.version)) {
        return Logged(Call::CreateVertexShader, D3DERR_INVALIDCALL);
    }
    // The object keeps the tokens; the decoded form served as a check and is dropped.
    auto* made = new CShader<IDirect3DVertexShader9>(*this, std::move(tokens));
    *shader = made;
    return Logged(Call::CreateVertexShader, D3D_OK, made->ObjectId());
}

HRESULT CDevice::SetVertexShader(IDirect3DVertexShader9* shader) {
    Rebind(m_state.vertexShader, shader);
    return Logged(Call::SetVertexShader, D3D_OK, IdOf(shader));
}

HRESULT CDevice::SetVertexShaderConstantF(UINT start, const float* data, UINT vector4fCount) {
    // Counts registers, not floats. Subtracting instead of adding avoids a wrap: from register
    // 250, six registers fit and seven are refused.
    if (!data || start > kMaxVertexShaderConstants || vector4fCount > kMaxVertexShaderConstants - start) {
        return Logged(Call::SetVertexShaderConstantF, D3DERR_INVALIDCALL, start, vector4fCount);
    }
    std::memcpy(m_state.vertexShaderConstants.data() + start * 4, data, vector4fCount * 4 * sizeof(float));
    return Logged(Call::SetVertexShaderConstantF, D3D_OK, start, vector4fCount);
}

HRESULT CDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) {
    // Bounded by both the state's array and the device's own stream limit. An offset needs the
    // matching capability.
    if (stream >= m_state.streams.size() || stream >= m_caps.MaxStreams ||
        (offset != 0 && !(m_caps.DevCaps2 & D3DDEVCAPS2_STREAMOFFSET))) {
        return Logged(Call::SetStreamSource, D3DERR_INVALIDCALL, stream, IdOf(buffer), offset, stride);
    }
    Rebind(m_state.streams[stream].buffer, buffer);
    // Without a buffer, offset and stride are stored as 0, though the log shows what the caller
    // passed.
    m_state.streams[stream].offset = buffer ? offset : 0;
    m_state.streams[stream].stride = buffer ? stride : 0;
    return Logged(Call::SetStreamSource, D3D_OK, stream, IdOf(buffer), offset, stride);
}

HRESULT CDevice::SetIndices(IDirect3DIndexBuffer9* buffer) {
    Rebind(m_state.indices, buffer);
    return Logged(Call::SetIndices, D3D_OK, IdOf(buffer));
}

HRESULT CDevice::CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) {
    std::vector<DWORD> tokens;
    // Pixel shader versions carry 0xFFFF in the upper half, so version 2.0 is 0xFFFF0200 and
    // compares directly with the capability. A vertex shader, which starts with 0xFFFE, is below
    // that limit and is caught by the last test.
    if (!function || !shader || m_caps.PixelShaderVersion < D3DPS_VERSION(1, 1) || !ReadTokens(function, tokens) ||
        tokens[0] > m_caps.PixelShaderVersion || (tokens[0] & 0xFFFF0000u) != 0xFFFF0000u) {
        return Logged(Call::CreatePixelShader, D3DERR_INVALIDCALL);
    }
    PixelShaderCode code;
    std::string error;
    if (!DecodePixelShader(tokens.data(), tokens.size(), code, error)) {
        // Each kind of refusal once: a model drawn every frame must not flood the log.
        if (m_refusedPixelShaders.insert(error).second) {
            std::fprintf(stderr, "Device: pixel shader refused, %s\n", error.c_str());
        }
        return Logged(Call::CreatePixelShader, D3DERR_INVALIDCALL);
    }
    auto* made = new CShader<IDirect3DPixelShader9>(*this, std::move(tokens));
    *shader = made;
    return Logged(Call::CreatePixelShader, D3D_OK, made->ObjectId());
}

HRESULT CDevice::SetPixelShader(IDirect3DPixelShader9* shader) {
    Rebind(m_state.pixelShader, shader);
    return Logged(Call::SetPixelShader, D3D_OK, IdOf(shader));
}

// With no renderer the answer is the stored validation result and pass count. With one, the
// texture stages are checked unless a pixel shader replaces them, and a valid setup takes one
// pass.
HRESULT CDevice::ValidateDevice(DWORD* passes) {
    HRESULT result = D3D_OK;
    DWORD count = 1;
    if (!passes) {
        result = D3DERR_INVALIDCALL;
    } else if (!m_renderer) {
        result = m_validationResult;
        count = m_validationPasses;
    } else if (!m_state.pixelShader) {
        result = ValidateStages(m_state, m_caps.TextureOpCaps);
    }
    // The caller's count is left untouched on failure.
    if (passes && SUCCEEDED(result)) {
        *passes = count;
    }
    return Logged(Call::ValidateDevice, result, SUCCEEDED(result) ? count : 0);
}

void CDevice::SetGammaRamp(UINT swapChain, DWORD flags, const D3DGAMMARAMP* ramp) {
    if (!ramp || swapChain != 0) {
        Logged(Call::SetGammaRamp, D3DERR_INVALIDCALL, swapChain, flags);
        return;
    }
    // The ramp is stored for GetGammaRamp, and of the flags just the calibration bit is kept;
    // nothing here changes the pixels.
    m_gammaRamp = *ramp;
    m_gammaFlags = flags & D3DSGR_CALIBRATE;
    Logged(Call::SetGammaRamp, D3D_OK, swapChain, flags);
}

void CDevice::GetGammaRamp(UINT swapChain, D3DGAMMARAMP* ramp) {
    if (ramp && swapChain == 0) {
        *ramp = m_gammaRamp;
    }
}

HRESULT CDevice::SetNPatchMode(float segments) {
    // Written as a negation so that a value that is not a number is refused along with negative
    // ones.
    if (!(segments >= 0.0f)) {
        return Logged(Call::SetNPatchMode, D3DERR_INVALIDCALL, FloatBits(segments));
    }
    m_state.nPatchSegments = segments;
    return Logged(Call::SetNPatchMode, D3D_OK, FloatBits(segments));
}

float CDevice::GetNPatchMode() { return m_state.nPatchSegments; }

HRESULT CDevice::CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query) {
    // The type is checked before the pointer, since a null pointer is the usual way to ask whether
    // a type is supported: that answers D3D_OK without making an object.
    if (type != D3DQUERYTYPE_EVENT)
        return Logged(Call::CreateQuery, D3DERR_NOTAVAILABLE, type);
    if (!query)
        return Logged(Call::CreateQuery, D3D_OK, type);
    auto* made = new CQuery(*this);
    *query = made;
    return Logged(Call::CreateQuery, D3D_OK, type, made->ObjectId());
}

HRESULT CDevice::IssueQuery(uint32_t id, DWORD flags, unsigned& notYet) {
    if (flags & ~DWORD(D3DISSUE_END | D3DISSUE_BEGIN))
        return Logged(Call::QueryIssue, D3DERR_INVALIDCALL, id, flags);
    // An event query has no begin: only its end marks anything.
    if (flags & D3DISSUE_END) {
        // Loads the query's own counter, passed by reference, with the number of times QueryData
        // shall answer that the result is not there yet. Issuing the query again starts the count
        // afresh.
        notYet = m_queryNotYet;
        if (m_renderer)
            m_renderer->MarkQuery(id);
    }
    return Logged(Call::QueryIssue, D3D_OK, id, flags);
}

// Answers whether an issued query has finished. A lost device comes first, then the counter, then
// the renderer: with notYet at 2, two calls give S_FALSE before the renderer is asked. A query
// that was not issued answers D3D_OK at once.
HRESULT CDevice::QueryData(uint32_t id, bool issued, unsigned& notYet, DWORD flags) {
    HRESULT result = D3D_OK;
    if (m_loss != Loss::None) {
        result = D3DERR_DEVICELOST;
    } else if (issued && notYet > 0) {
        --notYet;
        result = S_FALSE;
    } else if (issued && m_renderer && !m_renderer->QueryDone(id, (flags & D3DGETDATA_FLUSH) != 0)) {
        result = S_FALSE;
    }
    return Logged(Call::QueryGetData, result, id, flags);
}

}  // namespace D3D9
