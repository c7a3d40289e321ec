#include "logic/entities/movement/GridPosition.h"

#include "logic/engine/GameLogic.h"

#include <cmath>

namespace GGL {

int32_t WorldToGridCoordinate(float v, int mode) {
    const float cell = v * 0.01f;
    if (mode == 1)
        return static_cast<int32_t>(std::ceil(cell));
    if (mode == 2)
        return static_cast<int32_t>(std::floor(cell));
    return static_cast<int32_t>(std::floor(cell + 0.5f));
}

void WorldToGridPosition(const EGL::C2DVector& position, int32_t& x, int32_t& y, int mode) {
    x = WorldToGridCoordinate(position.x, mode);
    y = WorldToGridCoordinate(position.y, mode);
}

float GetRandomFloat() {
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    return world ? static_cast<float>(world->RandomDraw() >> 16) * 1.5259022e-5f : 0.0f;
}

}  // namespace GGL
