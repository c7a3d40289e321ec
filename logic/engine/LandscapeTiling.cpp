#include "logic/engine/LandscapeTiling.h"

#include "core/Log.h"
#include "logic/engine/Landscape.h"

namespace EGL {

namespace {

// Stands in until the tiling is built: never ready, so the landscape tells it
// nothing. Its build only marks what a tiling build marks, off cells and the
// grid's border, so that the blocking is complete without tiles.
class CNullTiling final : public ITiling {
public:
    CNullTiling() {
        static bool logged = false;
        if (!logged) {
            logged = true;
            QN::Log("Landscape: the tiling is not there yet; sectors stay 0\n");
        }
    }
    void Build(uint16_t*) override {
        if (!m_landscape || !m_grid)
            return;
        const int32_t last = static_cast<int32_t>(m_width) - 1;
        for (int32_t y = 0; y <= last; ++y)
            for (int32_t x = 0; x <= last; ++x)
                if (x == 0 || y == 0 || x == last || y == last || m_landscape->IsOffCell(x, y))
                    m_grid[static_cast<size_t>(y) * m_width + static_cast<size_t>(x)] |= CGrid::Blocked;
    }
    void Rebuild(uint16_t*) override {}
    void Init(uint32_t width, uint32_t, uint8_t* blockingGrid, CGLELandscape* landscape) override {
        m_width = width;
        m_grid = blockingGrid;
        m_landscape = landscape;
    }
    void Reset() override {}
    void OnCellBlocked(int32_t, int32_t) override {}
    void OnCellFreed(int32_t, int32_t) override {}
    void OnCellChanged(int32_t, int32_t) override {}
    int GetSectorSize(uint32_t) const override { return 0; }
    uint32_t GetTileSector(uint16_t) const override { return 0; }
    bool IsReady() const override { return false; }

private:
    uint32_t m_width = 0;
    uint8_t* m_grid = nullptr;
    const CGLELandscape* m_landscape = nullptr;
};

std::unique_ptr<ITiling> CreateNullTiling() {
    return std::make_unique<CNullTiling>();
}

TilingFactory s_default = &CreateNullTiling;
TilingFactory s_factory = &CreateNullTiling;

}  // namespace

void SetTilingFactory(TilingFactory factory) {
    s_factory = factory ? factory : s_default;
}

void RegisterTilingFactory(TilingFactory factory) {
    if (!factory)
        return;
    s_default = factory;
    s_factory = factory;
}

std::unique_ptr<ITiling> CreateTiling() {
    return s_factory();
}

}  // namespace EGL
