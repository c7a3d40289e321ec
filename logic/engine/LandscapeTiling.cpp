#include "logic/engine/LandscapeTiling.h"

#include "core/Log.h"

namespace EGL {

namespace {

// Stands in until the tiling is built: never ready, so the landscape tells it nothing.
class CNullTiling final : public ITiling {
public:
    CNullTiling() {
        static bool logged = false;
        if (!logged) {
            logged = true;
            QN::Log("Landscape: the tiling is not there yet; sectors stay 0\n");
        }
    }
    void Build(uint16_t*) override {}
    void Rebuild(uint16_t*) override {}
    void Init(uint32_t, uint32_t, uint8_t*, CGLELandscape*) override {}
    void Reset() override {}
    void OnCellBlocked(int32_t, int32_t) override {}
    void OnCellFreed(int32_t, int32_t) override {}
    void OnCellChanged(int32_t, int32_t) override {}
    int GetSectorSize(uint32_t) const override { return 0; }
    uint32_t GetTileSector(uint16_t) const override { return 0; }
    bool IsReady() const override { return false; }
};

std::unique_ptr<ITiling> CreateNullTiling() {
    return std::make_unique<CNullTiling>();
}

TilingFactory s_factory = &CreateNullTiling;

}  // namespace

void SetTilingFactory(TilingFactory factory) {
    s_factory = factory ? factory : &CreateNullTiling;
}

std::unique_ptr<ITiling> CreateTiling() {
    return s_factory();
}

}  // namespace EGL
