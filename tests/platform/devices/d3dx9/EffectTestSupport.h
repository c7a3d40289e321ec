#pragma once

#include "platform/devices/d3dx9/D3DXEffect.h"

#include <map>
#include <string>
#include <vector>

namespace QNTest {

// An include handler over named texts; counts what it opens and closes and
// throws std::runtime_error for the name set in `throwFor`.
class MapInclude final : public D3DX9::ID3DXInclude {
public:
    std::map<std::string, std::string> files;
    std::string throwFor;
    int opened = 0;
    int closed = 0;

    D3D9::HRESULT Open(D3DX9::D3DXINCLUDE_TYPE type, const char* fileName, const void* parent, const void** data,
                       D3D9::UINT* bytes) override;
    D3D9::HRESULT Close(const void* data) override;

private:
    std::map<const void*, const std::string*> m_blocks;
};

// Includes read from a folder of files.
class FolderInclude final : public D3DX9::ID3DXInclude {
public:
    explicit FolderInclude(std::string folder) : m_folder(std::move(folder)) {}
    D3D9::HRESULT Open(D3DX9::D3DXINCLUDE_TYPE type, const char* fileName, const void* parent, const void** data,
                       D3D9::UINT* bytes) override;
    D3D9::HRESULT Close(const void* data) override;

private:
    std::string m_folder;
};

// A state manager that writes each call it gets as one line, e.g.
// "RenderState 27 1", "StageState 0 1 4", "Transform 256 m00=1", "Texture 0 set",
// "VertexShaderConstant 4 2" (first register, count).
class RecordingStateManager final : public D3DX9::ID3DXEffectStateManager {
public:
    std::vector<std::string> calls;
    std::vector<D3D9::D3DMATRIX> matrices;  // the matrices of the Transform calls, in order
    std::vector<float> constants;           // the registers of the last VertexShaderConstant call
    D3D9::D3DMATERIAL9 material;
    D3D9::ULONG references = 1;

    D3D9::HRESULT QueryInterface(D3DX9::REFIID iid, void** out) override;
    D3D9::ULONG AddRef() override { return ++references; }
    D3D9::ULONG Release() override { return --references; }
    D3D9::HRESULT SetTransform(D3D9::D3DTRANSFORMSTATETYPE state, const D3D9::D3DMATRIX* matrix) override;
    D3D9::HRESULT SetMaterial(const D3D9::D3DMATERIAL9* material) override;
    D3D9::HRESULT SetLight(D3D9::DWORD index, const D3D9::D3DLIGHT9* light) override;
    D3D9::HRESULT LightEnable(D3D9::DWORD index, D3D9::BOOL enable) override;
    D3D9::HRESULT SetRenderState(D3D9::D3DRENDERSTATETYPE state, D3D9::DWORD value) override;
    D3D9::HRESULT SetTexture(D3D9::DWORD stage, D3D9::IDirect3DBaseTexture9* texture) override;
    D3D9::HRESULT SetTextureStageState(D3D9::DWORD stage, D3D9::D3DTEXTURESTAGESTATETYPE type,
                                       D3D9::DWORD value) override;
    D3D9::HRESULT SetSamplerState(D3D9::DWORD sampler, D3D9::D3DSAMPLERSTATETYPE type, D3D9::DWORD value) override;
    D3D9::HRESULT SetNPatchMode(float segments) override;
    D3D9::HRESULT SetFVF(D3D9::DWORD fvf) override;
    D3D9::HRESULT SetVertexShader(D3D9::IDirect3DVertexShader9* shader) override;
    D3D9::HRESULT SetVertexShaderConstantF(D3D9::UINT start, const float* data, D3D9::UINT count) override;
    D3D9::HRESULT SetVertexShaderConstantI(D3D9::UINT start, const int* data, D3D9::UINT count) override;
    D3D9::HRESULT SetVertexShaderConstantB(D3D9::UINT start, const D3D9::BOOL* data, D3D9::UINT count) override;
    D3D9::HRESULT SetPixelShader(D3D9::IDirect3DPixelShader9* shader) override;
    D3D9::HRESULT SetPixelShaderConstantF(D3D9::UINT start, const float* data, D3D9::UINT count) override;
    D3D9::HRESULT SetPixelShaderConstantI(D3D9::UINT start, const int* data, D3D9::UINT count) override;
    D3D9::HRESULT SetPixelShaderConstantB(D3D9::UINT start, const D3D9::BOOL* data, D3D9::UINT count) override;
};

// The fixture effect's text (tests/data/platform/devices/d3dx9/Fixture.fx) and its folder.
std::string EffectFixtureText();
std::string EffectFixtureFolder();

// Compiles text for the device; null on failure with the message in *errors.
D3DX9::ID3DXEffect* CompileEffect(D3D9::IDirect3DDevice9& device, const std::string& text,
                                  D3DX9::ID3DXInclude* include = nullptr, D3DX9::ID3DXEffectPool* pool = nullptr,
                                  std::string* errors = nullptr);

}  // namespace QNTest
