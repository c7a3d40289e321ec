/*
 * Entry point that turns effect text into a live effect object. It validates the arguments, has
 * CompileEffect build an EffectProgram, then moves that program into CEffect::Create. Compile and
 * build failures reach the caller as text through Report.
 */
#include "platform/devices/d3dx9/D3DXEffect.h"

#include "platform/devices/d3dx9/EffectCompiler.h"
#include "platform/devices/d3dx9/EffectLexer.h"
#include "platform/devices/d3dx9/EffectObject.h"
#include "platform/devices/d3dx9/EffectPool.h"

#include <cstring>
#include <new>

namespace D3DX9 {

namespace {

// The copied size includes the terminating zero. If the buffer cannot be created, the message is
// dropped and the caller still returns its own error code.
void Report(const std::string& message, ID3DXBuffer** errors) {
    if (!errors || D3D9::FAILED(D3DXCreateBuffer(DWORD(message.size() + 1), errors)))
        return;
    std::memcpy((*errors)->GetBufferPointer(), message.c_str(), message.size() + 1);
}

}  // namespace

HRESULT D3DXCreateEffect(D3D9::IDirect3DDevice9* device, const void* data, UINT length, const D3DXMACRO* defines,
                         ID3DXInclude* include, DWORD, ID3DXEffectPool* pool, ID3DXEffect** effect,
                         ID3DXBuffer** errors) {
    if (effect)
        *effect = nullptr;
    if (errors)
        *errors = nullptr;
    if (!device || !data || length == 0 || !effect)
        return D3D9::D3DERR_INVALIDCALL;
    // A macro list ends at an entry with a null Name, so an empty list passes.
    if (defines && defines->Name) {
        Report(std::string(CEffectLexer::kMainName) + "(1): macro definitions are not supported", errors);
        return D3D9::D3DERR_INVALIDCALL;
    }
    // Build calls Share on CEffectPool, so another pool implementation is refused.
    auto* ownPool = dynamic_cast<CEffectPool*>(pool);
    if (pool && !ownPool)
        return D3D9::D3DERR_INVALIDCALL;
    try {
        EffectProgram program;
        std::string error;
        if (!CompileEffect(std::string_view(static_cast<const char*>(data), length), include, program, error)) {
            Report(error, errors);
            return D3DXERR_INVALIDDATA;
        }
        *effect = CEffect::Create(device, std::move(program), ownPool, error);
        if (!*effect) {
            Report(error, errors);
            return D3DXERR_INVALIDDATA;
        }
        return S_OK;
    } catch (const std::bad_alloc&) {
        return D3D9::E_OUTOFMEMORY;
    }
}

}  // namespace D3DX9
