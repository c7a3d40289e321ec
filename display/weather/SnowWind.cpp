/*
 * Advances a small two-dimensional fluid on a fixed grid. AddForce pushes the current velocity
 * directly, and the next Step carries that push through diffusion, projection and advection. Step
 * has just four grids, so m_u0 and m_v0 serve in turn as sources, as the input of a stage and as
 * scratch for Project; the order of the swaps decides what each stage reads. Diffuse, Advect and
 * Project finish by setting the borders, because the next stage reads them as neighbours.
 */
#include "display/weather/SnowWind.h"

#include <algorithm>
#include <utility>

namespace GD {

namespace {

using Grid = CSnowWind::Grid;
constexpr int32_t N = CSnowWind::N;
constexpr int32_t Sweeps = 20;

// Which field a grid holds, for its borders.
enum class EField { Scalar, U, V };

constexpr int32_t I(int32_t i, int32_t j) {
    return CSnowWind::Index(i, j);
}

// The corners come last because they average border cells written in the loop. Wrapping u gives
// column 0 the value of column 64 and column 65 that of column 1.
void SetBorders(EField field, Grid& x) {
    for (int32_t k = 1; k <= N; ++k) {
        // Columns (left and right borders) at row k.
        x[I(0, k)] = field == EField::U ? x[I(N, k)] : x[I(1, k)];
        x[I(N + 1, k)] = field == EField::U ? x[I(1, k)] : x[I(N, k)];
        // Rows (bottom and top borders) at column k.
        x[I(k, 0)] = field == EField::V ? x[I(k, N)] : x[I(k, 1)];
        x[I(k, N + 1)] = field == EField::V ? x[I(k, 1)] : x[I(k, N)];
    }
    x[I(0, 0)] = 0.5f * (x[I(1, 0)] + x[I(0, 1)]);
    x[I(0, N + 1)] = 0.5f * (x[I(1, N + 1)] + x[I(0, N)]);
    x[I(N + 1, 0)] = 0.5f * (x[I(N, 0)] + x[I(N + 1, 1)]);
    x[I(N + 1, N + 1)] = 0.5f * (x[I(N, N + 1)] + x[I(N + 1, N)]);
}

void AddSource(Grid& x, const Grid& source, float dt) {
    for (size_t k = 0; k < x.size(); ++k)
        x[k] += dt * source[k];
}

// Solves c * x - a * (sum of the four neighbours) = x0 by repeated sweeps. What x holds on entry
// is the first guess and affects the result, as the number of sweeps is fixed. The borders are set
// again after each sweep so that the edge cells read current values.
void LinearSolve(EField field, Grid& x, const Grid& x0, float a, float c) {
    const float inverse = 1.0f / c;
    float* out = x.data();
    const float* in = x0.data();
    for (int32_t sweep = 0; sweep < Sweeps; ++sweep) {
        for (int32_t j = 1; j <= N; ++j) {
            float* row = out + I(0, j);
            const float* below = row - CSnowWind::Size;
            const float* above = row + CSnowWind::Size;
            const float* source = in + I(0, j);
            // Along the row each cell reads the one just written: Gauss-Seidel.
            float left = row[0];
            for (int32_t i = 1; i <= N; ++i) {
                // The left and lower neighbours already hold this sweep's values, the right and
                // upper ones still the last sweep's.
                left = (source[i] + a * (left + row[i + 1] + below[i] + above[i])) * inverse;
                row[i] = left;
            }
        }
        SetBorders(field, x);
    }
}

void Diffuse(EField field, Grid& x, const Grid& x0, float viscosity, float dt) {
    // With dt 0.1 and viscosity 0.001, a = 0.1 * 0.001 * 4096 = 0.4096 and c = 2.6384. Since c is
    // 1 + 4a, a uniform field stays as it is.
    const float a = dt * viscosity * static_cast<float>(N * N);
    LinearSolve(field, x, x0, a, 1.0f + 4.0f * a);
}

// Each cell takes the value found one step back along the flow (bilinear).
void Advect(EField field, Grid& d, const Grid& d0, const Grid& u, const Grid& v, float dt) {
    // Turns a velocity into cells per step: dt 0.1 and speed 1 reach back 6.4 cells.
    const float dt0 = dt * static_cast<float>(N);
    // These limits keep i0 and j0 within 0..64, so the i0 + 1 and j0 + 1 reads below stay on the
    // grid, at 65 at most.
    const float low = 0.5f, high = static_cast<float>(N) + 0.5f;
    for (int32_t j = 1; j <= N; ++j)
        for (int32_t i = 1; i <= N; ++i) {
            const float x = std::clamp(static_cast<float>(i) - dt0 * u[I(i, j)], low, high);
            const float y = std::clamp(static_cast<float>(j) - dt0 * v[I(i, j)], low, high);
            const int32_t i0 = static_cast<int32_t>(x), j0 = static_cast<int32_t>(y);
            const float s1 = x - static_cast<float>(i0), s0 = 1.0f - s1;
            const float t1 = y - static_cast<float>(j0), t0 = 1.0f - t1;
            // For x = 2.25, columns 2 and 3 weigh 0.75 and 0.25. d must be another grid than d0, u
            // and v, since cells read from places that may already have been written.
            d[I(i, j)] = s0 * (t0 * d0[I(i0, j0)] + t1 * d0[I(i0, j0 + 1)]) +
                         s1 * (t0 * d0[I(i0 + 1, j0)] + t1 * d0[I(i0 + 1, j0 + 1)]);
        }
    SetBorders(field, d);
}

// Makes the field free of divergence; p and div are scratch grids.
void Project(Grid& u, Grid& v, Grid& p, Grid& div) {
    const float h = 1.0f / static_cast<float>(N);
    for (int32_t j = 1; j <= N; ++j)
        for (int32_t i = 1; i <= N; ++i) {
            // The negative divergence, scaled so that the pressure equation becomes the solver's
            // form with a = 1 and c = 4.
            div[I(i, j)] = -0.5f * h * (u[I(i + 1, j)] - u[I(i - 1, j)] + v[I(i, j + 1)] - v[I(i, j - 1)]);
            // The scratch grid holds leftovers; zero gives the solver a defined first guess.
            p[I(i, j)] = 0.0f;
        }
    SetBorders(EField::Scalar, div);
    SetBorders(EField::Scalar, p);
    LinearSolve(EField::Scalar, p, div, 1.0f, 4.0f);
    for (int32_t j = 1; j <= N; ++j)
        for (int32_t i = 1; i <= N; ++i) {
            // Subtracting the pressure's gradient removes the divergent part; the edge cells rely
            // on the borders the solver set.
            u[I(i, j)] -= 0.5f * (p[I(i + 1, j)] - p[I(i - 1, j)]) / h;
            v[I(i, j)] -= 0.5f * (p[I(i, j + 1)] - p[I(i, j - 1)]) / h;
        }
    SetBorders(EField::U, u);
    SetBorders(EField::V, v);
}

}  // namespace

CSnowWind::CSnowWind()
    : m_u(Size * Size, 0.0f), m_v(Size * Size, 0.0f), m_u0(Size * Size, 0.0f), m_v0(Size * Size, 0.0f) {}

std::array<int32_t, 4> CSnowWind::ForceCells(int32_t c, int32_t r) {
    // Force (16, 20) pushes cells (17, 21), (48, 21), (17, 44) and (48, 44). c + 1 never equals N
    // - c for a whole c, nor r + 1 equals N - r, so the four are distinct and none is pushed
    // twice.
    return {Index(c + 1, r + 1), Index(N - c, r + 1), Index(c + 1, N - r), Index(N - c, N - r)};
}

// The mirror cells get the same force, with its signs unchanged.
void CSnowWind::AddForce(int32_t c, int32_t r, float fx, float fy) {
    for (const int32_t cell : ForceCells(c, r)) {
        m_u[cell] += fx;
        m_v[cell] += fy;
    }
}

void CSnowWind::Step(float viscosity, float dt) {
    // After the first step these sources are the pressure and divergence that the last Project
    // left in m_u0 and m_v0.
    AddSource(m_u, m_u0, dt);
    AddSource(m_v, m_v0, dt);
    // The velocity becomes the solver's input, and the old source grid, now m_u, its first guess.
    std::swap(m_u0, m_u);
    Diffuse(EField::U, m_u, m_u0, viscosity, dt);
    std::swap(m_v0, m_v);
    Diffuse(EField::V, m_v, m_v0, viscosity, dt);
    Project(m_u, m_v, m_u0, m_v0);
    // Both advections must read the same projected field, so it moves to m_u0 and m_v0, which
    // neither of them writes.
    std::swap(m_u0, m_u);
    std::swap(m_v0, m_v);
    Advect(EField::U, m_u, m_u0, m_u0, m_v0, dt);
    Advect(EField::V, m_v, m_v0, m_u0, m_v0, dt);
    // Advection brings divergence back, hence the second projection.
    Project(m_u, m_v, m_u0, m_v0);
}

}  // namespace GD
