#pragma once

#include "platform/devices/d3d9/AdapterProfile.h"
#include "platform/devices/d3d9/recording/CallLog.h"
#include "platform/devices/d3d9/D3D9.h"
#include "platform/devices/d3d9/DeviceState.h"
#include "platform/devices/d3d9/Renderer.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace D3D9 {

class CSurface;

// Float registers of the pixel-shader constants a device with the version takes.
UINT PixelShaderFloatRegisters(DWORD pixelShaderVersion);

// The device both back ends share: resources in memory with real pitches and
// mip chains, checked locks and copies, a mirror of every state, a log of the
// calls and a switch that simulates a lost device. A renderer, when there is
// one, draws what the device has checked; without one nothing is drawn and
// Clear and ColorFill still write the surfaces' memory. With
// $QN_D3D9_FRAME_DUMP naming a folder, every presented frame is written there
// as "frame_000000.png", "frame_000001.png", ... (the folder is made).
class CDevice final : public IDirect3DDevice9 {
public:
    // parameters: already completed by the Direct3D object (sizes and formats
    // set); focusWindow: the window a full-screen Reset covers the screen with
    // when the parameters name no device window.
    CDevice(IDirect3D9& direct3D, const AdapterProfile& profile, const D3DPRESENT_PARAMETERS& parameters,
            std::unique_ptr<IRenderer> renderer, HWND focusWindow = nullptr);
    // False when the back buffer could not be made (the object is then released).
    bool Start();

    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT TestCooperativeLevel() override;
    UINT GetAvailableTextureMem() override;
    HRESULT EvictManagedResources() override;
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
    HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* parameters, IDirect3DSwapChain9** swapChain) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override;
    HRESULT Present(const RECT* source, const RECT* dest, HWND window, const void* dirtyRegion) override;
    HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type,
                          IDirect3DSurface9** surface) override;
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture, void* sharedHandle) override;
    HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DCubeTexture9** texture, void* sharedHandle) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                               void* sharedHandle) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** buffer, void* sharedHandle) override;
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                      DWORD quality, BOOL discard, IDirect3DSurface9** surface,
                                      void* sharedHandle) override;
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9** surface, void* sharedHandle) override;
    HRESULT UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                          const POINT* destPoint) override;
    HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* dest) override;
    HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                        const RECT* destRect, D3DTEXTUREFILTERTYPE filter) override;
    HRESULT ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR colour) override;
    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override;
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override;
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z,
                  DWORD stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
    HRESULT SetMaterial(const D3DMATERIAL9* material) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
    HRESULT SetPaletteEntries(UINT palette, const PALETTEENTRY* entries) override;
    HRESULT SetCurrentTexturePalette(UINT palette) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int32_t baseVertex, UINT minIndex, UINT numVertices,
                                 UINT startIndex, UINT primitiveCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT primitiveCount,
                                   const void* indices, D3DFORMAT indexFormat, const void* vertices,
                                   UINT stride) override;
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                    IDirect3DVertexDeclaration9** declaration) override;
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override;
    HRESULT SetFVF(DWORD fvf) override;
    HRESULT CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) override;
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
    HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT vector4fCount) override;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override;
    HRESULT CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) override;
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
    HRESULT SetVertexShaderConstantI(UINT start, const int32_t* data, UINT vector4iCount) override;
    HRESULT SetVertexShaderConstantB(UINT start, const BOOL* data, UINT boolCount) override;
    HRESULT SetPixelShaderConstantF(UINT start, const float* data, UINT vector4fCount) override;
    HRESULT SetPixelShaderConstantI(UINT start, const int32_t* data, UINT vector4iCount) override;
    HRESULT SetPixelShaderConstantB(UINT start, const BOOL* data, UINT boolCount) override;
    HRESULT ValidateDevice(DWORD* passes) override;
    void SetGammaRamp(UINT swapChain, DWORD flags, const D3DGAMMARAMP* ramp) override;
    void GetGammaRamp(UINT swapChain, D3DGAMMARAMP* ramp) override;
    HRESULT SetNPatchMode(float segments) override;
    float GetNPatchMode() override;
    HRESULT CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query) override;

    // Test controls and read-back.
    const DeviceState& State() const { return m_state; }
    CCallLog& Log() { return m_log; }
    // The capabilities GetDeviceCaps answers from now on.
    D3DCAPS9& Caps() { return m_caps; }
    // Loses the device: TestCooperativeLevel answers D3DERR_DEVICELOST for the
    // next lostAnswers calls, then D3DERR_DEVICENOTRESET until a Reset works;
    // Present answers D3DERR_DEVICELOST throughout.
    void LoseDevice(unsigned lostAnswers = 1);
    // The last presented frame as RGBA rows from the top; false before the first Present.
    bool ReadPresentedFrame(std::vector<uint8_t>& rgba, uint32_t& width, uint32_t& height);
    // Objects of the default pool that keep a Reset from working.
    uint32_t LiveDefaultPoolObjects() const { return m_defaultPoolObjects; }
    bool IsLost() const { return m_loss != Loss::None; }
    IRenderer* Renderer() const { return m_renderer.get(); }
    // What ValidateDevice answers without a renderer (D3D_OK and 1 pass until set).
    void SetValidation(HRESULT result, DWORD passes) {
        m_validationResult = result;
        m_validationPasses = passes;
    }
    // Every query issued from now on answers "not yet" this many times before
    // it asks the renderer (which answers at once without one).
    void SetQueryNotYetAnswers(unsigned answers) { m_queryNotYet = answers; }
    // The flags the gamma ramp was last set with.
    DWORD GammaFlags() const { return m_gammaFlags; }

    // Called by the queries: `notYet` is the query's count of owed "not yet" answers.
    HRESULT IssueQuery(uint32_t id, DWORD flags, unsigned& notYet);
    HRESULT QueryData(uint32_t id, bool issued, unsigned& notYet, DWORD flags);

    // Called by the resources.
    uint32_t ObjectCreated(D3DPOOL pool);
    void ObjectDestroyed(uint32_t id, D3DPOOL pool);
    bool OwnsSurface(const IDirect3DSurface9* surface) const;
    // A lock of a surface the renderer holds reads its pixels first; an
    // unlock that may have changed them gives them back.
    void SurfaceLocked(CSurface& surface);
    void SurfaceUnlocked(CSurface& surface);

private:
    enum class Loss { None, Lost, NotReset };

    ~CDevice() override;
    bool MakeImplicitSurfaces();
    void DropImplicitSurfaces();
    void ReleaseBindings();
    bool ResolveLayout(VertexLayout& layout) const;
    bool BindStreams(DrawCall& draw, uint64_t firstVertex) const;
    HRESULT DrawChecked(const DrawCall& draw);
    // True when the renderer keeps the surface's pixels.
    bool Held(const CSurface* surface) const;
    void DumpFrame();
    HRESULT Logged(Call call, HRESULT result, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0);
    static uint32_t IdOf(IUnknown* object);
    // Moves one binding from the slot's object to the new one.
    template <class T>
    static void Rebind(T*& slot, T* object);
    bool Supports(const std::vector<D3DFORMAT>& formats, D3DFORMAT format) const;

    IDirect3D9& m_direct3D;
    AdapterProfile m_profile;
    D3DCAPS9 m_caps;
    D3DPRESENT_PARAMETERS m_parameters;
    std::unique_ptr<IRenderer> m_renderer;
    HWND m_focusWindow = nullptr;
    DeviceState m_state;
    CCallLog m_log;
    CSurface* m_backBuffer = nullptr;
    CSurface* m_autoDepthStencil = nullptr;
    ULONG m_references = 1;
    uint32_t m_nextId = 1;
    uint32_t m_defaultPoolObjects = 0;
    Loss m_loss = Loss::None;
    unsigned m_lostAnswers = 0;
    bool m_presented = false;
    std::vector<uint8_t> m_presentedBits;
    std::string m_dumpFolder;
    // Reasons already logged for refused pixel shaders.
    std::set<std::string> m_refusedPixelShaders;
    std::vector<uint8_t> m_dumpPixels;
    uint32_t m_dumpedFrames = 0;
    bool m_dumpFailed = false;
    HRESULT m_validationResult = D3D_OK;
    DWORD m_validationPasses = 1;
    D3DGAMMARAMP m_gammaRamp;
    DWORD m_gammaFlags = D3DSGR_NO_CALIBRATION;
    unsigned m_queryNotYet = 0;
};

}  // namespace D3D9
