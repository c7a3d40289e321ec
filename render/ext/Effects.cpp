#include "render/ext/Effects.h"

namespace QNRw {

namespace {

class CEffects final : public IEffects {
public:
    bool Init(D3D9::IDirect3DDevice9*) override { return true; }
    void OnDeviceLost() override {}
    void OnDeviceReset() override {}
};

}  // namespace

std::unique_ptr<IEffects> CreateEffects(D3D9::IDirect3DDevice9* device) {
    auto effects = std::make_unique<CEffects>();
    effects->Init(device);
    return effects;
}

}  // namespace QNRw
