/*
 * Shares effect parameter values by name between effects while counting COM references to the
 * pool. The pool keeps only weak references, so the effects own the values, and a value outlives
 * the pool if an effect still holds it.
 */
#include "platform/devices/d3dx9/EffectPool.h"

namespace D3DX9 {

HRESULT CEffectPool::QueryInterface(REFIID iid, void** out) {
    if (!out)
        return E_INVALIDARG;
    if (iid == IID_IUnknown || iid == IID_ID3DXEffectPool) {
        AddRef();
        *out = static_cast<ID3DXEffectPool*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG CEffectPool::AddRef() { return ++m_references; }

ULONG CEffectPool::Release() {
    if (m_references == 0)
        return 0;
    const ULONG left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

std::shared_ptr<ParameterValue> CEffectPool::Share(const EffectParameter& parameter) {
    std::weak_ptr<ParameterValue>& slot = m_values[parameter.name];
    // New and expired slots both lock to null, so either gets a fresh value from this declaration.
    if (std::shared_ptr<ParameterValue> value = slot.lock())
        return value->shape == parameter.shape ? value : nullptr;
    auto value = std::make_shared<ParameterValue>(parameter);
    slot = value;
    return value;
}

HRESULT D3DXCreateEffectPool(ID3DXEffectPool** pool) {
    if (!pool)
        return D3D9::D3DERR_INVALIDCALL;
    *pool = new CEffectPool();
    return S_OK;
}

}  // namespace D3DX9
