/*
 * Helpers for effect tests: two include handlers, a state manager that logs the calls it gets, and
 * a function that compiles effect text on a device. CompileEffect hands the text and an include
 * handler to D3DXCreateEffect; a block given out by a handler's Open belongs to that handler until
 * its Close gets the same pointer. RecordingStateManager appends lines to calls as they arrive, so
 * a test can compare the sequence as plain strings.
 */
#include "platform/devices/d3dx9/EffectTestSupport.h"

#include "support/Paths.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace QNTest {

using namespace D3D9;
using namespace D3DX9;

HRESULT MapInclude::Open(D3DXINCLUDE_TYPE, const char* fileName, const void*, const void** data, UINT* bytes) {
    // The throw comes before the lookup, so it needs no entry in files and leaves opened and the
    // out parameters untouched.
    if (throwFor == fileName)
        throw std::runtime_error("file not found");
    const auto found = files.find(fileName);
    if (found == files.end())
        return E_FAIL;
    ++opened;
    *data = new std::string(found->second);
    // The block handed out is the string's bytes; Close finds the string again by them.
    const auto* text = static_cast<const std::string*>(*data);
    // Keyed by the address of the bytes, because Close gets that pointer alone and needs the
    // std::string object to delete. Each Open makes its own copy, so the same name opened twice
    // gives two blocks.
    m_blocks[text->data()] = text;
    *data = text->data();
    *bytes = UINT(text->size());
    return S_OK;
}

HRESULT MapInclude::Close(const void* data) {
    const auto found = m_blocks.find(data);
    if (found == m_blocks.end())
        return E_INVALIDARG;
    delete found->second;
    m_blocks.erase(found);
    ++closed;
    return S_OK;
}

HRESULT FolderInclude::Open(D3DXINCLUDE_TYPE, const char* fileName, const void*, const void** data, UINT* bytes) {
    std::ifstream in(m_folder + "/" + fileName, std::ios::binary);
    if (!in)
        return E_FAIL;
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto* block = new char[text.size()];
    std::copy(text.begin(), text.end(), block);
    *data = block;
    *bytes = UINT(text.size());
    return S_OK;
}

HRESULT FolderInclude::Close(const void* data) {
    // Must match the new char[] in Open; an empty file gets a zero-length array, which delete[]
    // also takes.
    delete[] static_cast<const char*>(data);
    return S_OK;
}

HRESULT RecordingStateManager::QueryInterface(REFIID iid, void** out) {
    if (iid == IID_IUnknown || iid == IID_ID3DXEffectStateManager) {
        // The caller gets a counted reference. The count is just a number here: Release lowers it
        // without deleting the object, so whoever created it still owns it.
        AddRef();
        *out = this;
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT RecordingStateManager::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    // The line holds the state alone, so state 256 gives "Transform 256"; the matrix is copied to
    // matrices, at the same position as its line has among the Transform lines.
    calls.push_back("Transform " + std::to_string(state));
    matrices.push_back(*matrix);
    return S_OK;
}

HRESULT RecordingStateManager::SetMaterial(const D3DMATERIAL9* value) {
    calls.push_back("Material");
    material = *value;
    return S_OK;
}

HRESULT RecordingStateManager::SetLight(DWORD index, const D3DLIGHT9*) {
    calls.push_back("Light " + std::to_string(index));
    return S_OK;
}

HRESULT RecordingStateManager::LightEnable(DWORD index, BOOL enable) {
    calls.push_back("LightEnable " + std::to_string(index) + " " + std::to_string(enable));
    return S_OK;
}

HRESULT RecordingStateManager::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    calls.push_back("RenderState " + std::to_string(state) + " " + std::to_string(value));
    return S_OK;
}

HRESULT RecordingStateManager::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    calls.push_back("Texture " + std::to_string(stage) + (texture ? " set" : " null"));
    return S_OK;
}

HRESULT RecordingStateManager::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    calls.push_back("StageState " + std::to_string(stage) + " " + std::to_string(type) + " " + std::to_string(value));
    return S_OK;
}

HRESULT RecordingStateManager::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    calls.push_back("SamplerState " + std::to_string(sampler) + " " + std::to_string(type) + " " +
                    std::to_string(value));
    return S_OK;
}

// Fails without adding a line, as do the integer, boolean and pixel shader constant setters below,
// so an effect that needs one of them gets an error back.
HRESULT RecordingStateManager::SetNPatchMode(float) { return E_FAIL; }

HRESULT RecordingStateManager::SetFVF(DWORD fvf) {
    calls.push_back("FVF " + std::to_string(fvf));
    return S_OK;
}

HRESULT RecordingStateManager::SetVertexShader(IDirect3DVertexShader9* shader) {
    calls.push_back(shader ? "VertexShader set" : "VertexShader null");
    return S_OK;
}

HRESULT RecordingStateManager::SetVertexShaderConstantF(UINT start, const float* data, UINT count) {
    calls.push_back("VertexShaderConstant " + std::to_string(start) + " " + std::to_string(count));
    // A register is four floats: a count of 2 stores 8 values. The assignment replaces what an
    // earlier call left.
    constants.assign(data, data + size_t(count) * 4);
    return S_OK;
}

HRESULT RecordingStateManager::SetVertexShaderConstantI(UINT, const int*, UINT) { return E_FAIL; }
HRESULT RecordingStateManager::SetVertexShaderConstantB(UINT, const BOOL*, UINT) { return E_FAIL; }

HRESULT RecordingStateManager::SetPixelShader(IDirect3DPixelShader9* shader) {
    calls.push_back(shader ? "PixelShader set" : "PixelShader null");
    return S_OK;
}

HRESULT RecordingStateManager::SetPixelShaderConstantF(UINT, const float*, UINT) { return E_FAIL; }
HRESULT RecordingStateManager::SetPixelShaderConstantI(UINT, const int*, UINT) { return E_FAIL; }
HRESULT RecordingStateManager::SetPixelShaderConstantB(UINT, const BOOL*, UINT) { return E_FAIL; }

std::string EffectFixtureFolder() { return (TestDataDir() / "platform" / "devices" / "d3dx9").string(); }

std::string EffectFixtureText() {
    std::ifstream in(EffectFixtureFolder() + "/Fixture.fx", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ID3DXEffect* CompileEffect(IDirect3DDevice9& device, const std::string& text, ID3DXInclude* include,
                           ID3DXEffectPool* pool, std::string* errors) {
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* buffer = nullptr;
    // The HRESULT is not looked at: effect stays null unless the call fills it, and that null is
    // what the caller checks.
    D3DXCreateEffect(&device, text.data(), UINT(text.size()), nullptr, include, 0, pool, &effect, &buffer);
    if (buffer) {
        // The message is copied before Release, since the buffer owns the characters. Without a
        // buffer *errors keeps its old value.
        if (errors)
            *errors = static_cast<const char*>(buffer->GetBufferPointer());
        buffer->Release();
    }
    return effect;
}

}  // namespace QNTest
