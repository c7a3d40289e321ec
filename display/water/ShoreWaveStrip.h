#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace ED {

// The shore-wave strip of one region: a band of quads on the water side of
// every shore line, 300 world units wide, each quad drawn from both sides.
//
// Shore lines are found by marching squares over the region's 32 x 32 cells:
// a corner is dry when the water height of the low-resolution node holding it
// is below the terrain there; only cells whose own node has a water type with
// shore waves take part. Each contour is traced across the cells, placed on
// the cell edges by depth, resampled about every 15 units, given normals
// that point over the water (smoothed), and turned into an inner vertex on
// the line (v = 0) and an outer one 300 units along the normal (v = 2). Open
// contours fade out at both ends (alpha 0); texture u runs at 1/300 per unit,
// a whole number of repeats round a closed contour.
class CShoreWaveStrip {
public:
    static constexpr int32_t Cells = 32;
    static constexpr float Width = 300.0f;
    static constexpr float Spacing = 15.0f;
    static constexpr uint32_t Opaque = 0xFFFFFFFF;

    // 36 bytes: position, normal, diffuse colour, one texture-coordinate pair.
    struct SVertex {
        float x = 0.0f, y = 0.0f, z = 0.0f;
        float nx = 0.0f, ny = 0.0f, nz = 0.0f;
        uint32_t color = Opaque;
        float u = 0.0f, v = 0.0f;
    };
    static_assert(sizeof(SVertex) == 36);

    // What the strip reads, by absolute node or low-resolution node.
    struct SSource {
        // Terrain height of node (x, y).
        std::function<float(int32_t x, int32_t y)> terrainHeight;
        // Water height of low-resolution node (x, y).
        std::function<float(int32_t x, int32_t y)> waterHeight;
        // Whether low-resolution node (x, y) holds a water type with shore waves.
        std::function<bool(int32_t x, int32_t y)> drawsShoreWave;
    };

    // A contour as traced, before resampling (world units).
    struct SPoint {
        float x = 0.0f, y = 0.0f, z = 0.0f;
    };
    struct SContour {
        std::vector<SPoint> points;
        bool closed = false;
    };

    // Builds the strip of the region whose first cell is (x0, y0).
    void Build(const SSource& source, int32_t x0, int32_t y0);
    void Clear();

    const std::vector<SVertex>& GetVertices() const { return m_vertices; }
    const std::vector<uint16_t>& GetIndices() const { return m_indices; }
    // The contours of the last build, as traced.
    const std::vector<SContour>& GetContours() const { return m_contours; }
    // Marching-squares case of cell (x, y) of the region as classified (0-15).
    uint8_t GetCase(int32_t x, int32_t y) const { return m_cases[static_cast<size_t>(y * Cells + x)]; }

private:
    void Classify(const SSource& source);
    void Trace(const SSource& source);
    SContour TraceFrom(const SSource& source, int32_t x, int32_t y);
    SPoint EdgePoint(const SSource& source, int32_t x, int32_t y, int32_t edge) const;
    void Emit(const SContour& contour);

    int32_t m_x0 = 0;
    int32_t m_y0 = 0;
    std::vector<uint8_t> m_cases;
    std::vector<uint8_t> m_remaining;
    std::vector<SContour> m_contours;
    std::vector<SVertex> m_vertices;
    std::vector<uint16_t> m_indices;
};

}  // namespace ED
