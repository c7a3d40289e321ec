#include "logic/engine/EntityLandscape.h"

#include <cmath>

namespace EGL {

namespace {

// Until the landscape is joined: flat, dry and without blocking.
class CFlatLandscape final : public IEntityLandscape {
public:
    void SetTypeBlocking(const CGLEEntityProps&, const C2DVector&, float, bool) override {}
    bool IsBlockedForWalking(const C2DVector&) const override { return false; }
    bool IsUnderWater(const C2DVector&) const override { return false; }
    int32_t GetSector(const C2DVector&) const override { return 0; }
    float GetTerrainHeight(int32_t, int32_t) const override { return 0.0f; }
    C2DVector SnapAndClamp(int32_t, const C2DVector& position, float) const override { return position; }
};

CFlatLandscape s_flat;
IEntityLandscape* s_landscape = nullptr;

}  // namespace

int32_t ClampedCell(float whole, int32_t far) {
    const auto limit = static_cast<float>(far);
    if (whole >= limit)
        return far;
    // Negated so that NaN, for which the comparison is false, also ends here; casting NaN to an
    // int is undefined.
    if (!(whole > -limit))
        return -far;
    return static_cast<int32_t>(whole);
}

int32_t TerrainCellOf(float v) {
    // For v = 149 the sum is 1.99 and the cell 1; for v = -60 it is -0.1 and the cell -1.
    return ClampedCell(std::floor(v * 0.01f + 0.5f), 1000000);
}

IEntityLandscape& GetEntityLandscape() {
    return s_landscape ? *s_landscape : s_flat;
}

void SetEntityLandscape(IEntityLandscape* landscape) {
    s_landscape = landscape;
}

}  // namespace EGL
