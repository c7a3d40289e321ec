/*
 * Converts world coordinates to grid cells by a chosen rounding, clamped so that huge values stay
 * usable as cells, and draws random floats from the current game logic's generator.
 */
#include "logic/entities/movement/GridPosition.h"

#include "logic/engine/EntityLandscape.h"
#include "logic/engine/GameLogic.h"

#include <cmath>
#include <cstdint>

namespace GGL {

namespace {

// Far beyond any map, yet room for the cell arithmetic around it.
constexpr int32_t FarCell = 1 << 24;

int32_t ToCell(float whole) {
    return EGL::ClampedCell(whole, FarCell);
}

}  // namespace

int32_t WorldToGridCoordinate(float v, int mode) {
    const float cell = v * 0.01f;
    if (mode == 1)
        return ToCell(std::ceil(cell));
    if (mode == 2)
        return ToCell(std::floor(cell));
    // Halves go up on both sides of zero: 150 gives 2, but -150 gives -1.
    return ToCell(std::floor(cell + 0.5f));
}

void WorldToGridPosition(const EGL::C2DVector& position, int32_t& x, int32_t& y, int mode) {
    x = WorldToGridCoordinate(position.x, mode);
    y = WorldToGridCoordinate(position.y, mode);
}

float GetRandomFloat() {
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    // The factor is about 1/65535, so a shifted draw of 65535 gives about 1.
    return world ? static_cast<float>(world->RandomDraw() >> 16) * 1.5259022e-5f : 0.0f;
}

}  // namespace GGL
