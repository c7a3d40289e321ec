/*
 * Supplies the entity side used when there are no entities: queries answer false and leave their
 * output arguments untouched, and requests do nothing. One shared, stateless instance, made at the
 * first call, serves every caller.
 */
#include "logic/engine/LandscapeEntities.h"

namespace EGL {

namespace {

class CNoLandscapeEntities final : public ILandscapeEntities {
public:
    bool GetTypeBlocking(uint32_t, int32_t&, std::vector<CLandscapeRect>&) const override { return false; }
    void ReapplyAllBlocking() override {}
    void ReapplyBlockingAround(const C2DVector&, float) override {}
    void ReapplyBlockingInRegions(int32_t, int32_t, int32_t, int32_t, uint32_t) override {}
    bool IsMovingTargetNear(const C2DVector&, float, const CGLEEntity*) const override { return false; }
};

}  // namespace

ILandscapeEntities& GetNoLandscapeEntities() {
    static CNoLandscapeEntities none;
    return none;
}

}  // namespace EGL
