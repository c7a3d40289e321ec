#pragma once

#include <bitset>
#include <cstdint>

namespace D3DX9 {
struct D3DXMATRIX;
}

namespace ED {

// Where a frame's shadow casters can darken the shadow map: a coarse grid
// over the map's texture, marked under each caster's bounding sphere. The
// shadow pass draws only the ground whose texture co-ordinates meet a marked
// cell; elsewhere the map is white and the pass would leave the frame as it is.
class CShadowCoverage {
public:
    static constexpr int32_t Cells = 128;

    // Unmarks every cell; `worldToMap` takes world positions (row vectors)
    // to the map's texture co-ordinates, as the shadow pass computes them;
    // `side` is the map's width in texels.
    void Reset(const D3DX9::D3DXMATRIX& worldToMap, uint32_t side);
    // Marks the cells under the sphere, with room for animation and filtering
    // (an infinite radius marks every cell).
    void AddSphere(float x, float y, float z, float radius);
    // A world position's texture co-ordinates in the map.
    struct SMapPoint {
        float u = 0.0f;
        float v = 0.0f;
    };
    SMapPoint ToMap(float x, float y, float z) const;
    // Marks the cells under the box of the three points, with room for filtering.
    void AddTriangle(const SMapPoint& a, const SMapPoint& b, const SMapPoint& c);
    // True when a world box's texture co-ordinates (clamped to the map, as
    // the pass addresses it) meet a marked cell.
    bool Touches(const float min[3], const float max[3]) const;
    bool IsEmpty() const { return m_cells.none(); }

private:
    struct SRange {
        int32_t first = 0;
        int32_t last = -1;
    };
    // The cells from `low` to `high` (texture co-ordinates), clamped to the map.
    static SRange CellRange(float low, float high);
    void Mark(float uLow, float uHigh, float vLow, float vHigh);

    // u = x u[0] + y u[1] + z u[2] + u[3], likewise v.
    float m_u[4]{};
    float m_v[4]{};
    // Texture co-ordinates a caster's shadow may reach beyond its sphere.
    float m_margin = 0.0f;
    std::bitset<Cells * Cells> m_cells;
};

}  // namespace ED
