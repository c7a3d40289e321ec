#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace GD {

// The snow's wind: a two-dimensional velocity field on 64 x 64 cells with a
// border cell on every side (66 x 66 floats per grid, cell (i, j) at
// i + 66 j, i the column), moved by the stable-fluids method: sources
// added, viscous diffusion by 20 Gauss-Seidel sweeps, projection to a
// divergence-free field, self-advection, projection again. The source grids
// are never cleared: each step starts from what the last one left in them.
//
// Borders: for u the border columns wrap and the border rows copy their
// neighbour row; for v the rows wrap and the columns copy; pressure and
// divergence copy their neighbours everywhere; a corner is the mean of its
// two neighbours.
class CSnowWind {
public:
    static constexpr int32_t N = 64;
    static constexpr int32_t Size = N + 2;
    using Grid = std::vector<float>;

    CSnowWind();

    static constexpr int32_t Index(int32_t i, int32_t j) { return i + Size * j; }
    // The four cells a force at interior cell (c, r), 16..63 each, pushes: it and its mirror images.
    static std::array<int32_t, 4> ForceCells(int32_t c, int32_t r);

    // Adds (fx, fy) to u and v at the force's four cells.
    void AddForce(int32_t c, int32_t r, float fx, float fy);
    // One velocity step of `dt` seconds with the viscosity.
    void Step(float viscosity, float dt);

    const Grid& U() const { return m_u; }
    const Grid& V() const { return m_v; }
    const Grid& U0() const { return m_u0; }
    const Grid& V0() const { return m_v0; }

private:
    Grid m_u, m_v, m_u0, m_v0;
};

}  // namespace GD
