/*
 * Makes tilings through a replaceable factory, with CTiling as the fallback; setting one affects
 * only tilings created afterwards.
 */
#include "logic/engine/LandscapeTiling.h"

#include "logic/engine/Tiling.h"

namespace EGL {

namespace {

TilingFactory s_factory = nullptr;

}  // namespace

void SetTilingFactory(TilingFactory factory) {
    s_factory = factory;
}

std::unique_ptr<ITiling> CreateTiling() {
    return s_factory ? s_factory() : std::make_unique<CTiling>();
}

}  // namespace EGL
