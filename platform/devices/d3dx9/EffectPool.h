#pragma once

#include "platform/devices/d3dx9/D3DXEffect.h"
#include "platform/devices/d3dx9/EffectValue.h"

#include <map>
#include <memory>
#include <string>

namespace D3DX9 {

// The values of the `shared` parameters of the effects made with one pool, by
// name. A value lives while an effect uses it.
class CEffectPool final : public ID3DXEffectPool {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // The value shared under the parameter's name: the one there when its type
    // matches, else a new one from the declaration; null when the types differ.
    std::shared_ptr<ParameterValue> Share(const EffectParameter& parameter);

private:
    ~CEffectPool() override = default;

    std::map<std::string, std::weak_ptr<ParameterValue>> m_values;
    ULONG m_references = 1;
};

}  // namespace D3DX9
