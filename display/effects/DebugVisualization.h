#pragma once

#include <cstdint>
#include <string>

struct RpClump;
struct RwRGBA;

namespace EGL {
struct SBlockingView;
struct STerrainHeightsView;
}

namespace ED {

class CVisibleRegionGrid;

// A debug picture the display logic can draw.
class IDebugVisualizationObject {
public:
    virtual void Render() = 0;
    // Replaces the translation of its frame (world units).
    virtual void SetPosition(float x, float y, float z) = 0;
    virtual ~IDebugVisualizationObject() = default;
};

// The colour a tile of the landscape's debug view is drawn in, by its
// blocking flags: 2 dark red with 4, else red; else 1 white; else 4 green.
// False for a tile that is not drawn.
bool DebugTileColour(uint8_t blockingFlags, RwRGBA& colour);

// A model drawn as a debug marker: the clump read from
// "Data\Graphics\Models\<name>.dff" (none when the file cannot be read, and
// then it draws nothing). Owns the clump.
class CDebugVisualizationObjectModel final : public IDebugVisualizationObject {
public:
    explicit CDebugVisualizationObjectModel(const std::string& name);
    ~CDebugVisualizationObjectModel() override;
    CDebugVisualizationObjectModel(const CDebugVisualizationObjectModel&) = delete;
    CDebugVisualizationObjectModel& operator=(const CDebugVisualizationObjectModel&) = delete;

    void Render() override;
    void SetPosition(float x, float y, float z) override;

    // The landscape's debug view: with depth testing off, the marker on
    // every tile of the drawn regions whose blocking flags give it a colour
    // (DebugTileColour), at the tile's corner and the height of node
    // (x + 1, y + 1), tinted by that colour; the tint and depth test are
    // restored afterwards. Answers the markers drawn.
    uint32_t RenderLandscape(const CVisibleRegionGrid& regions, const EGL::SBlockingView& blocking,
                             const EGL::STerrainHeightsView& heights);

    RpClump* GetClump() const { return m_clump; }

private:
    RpClump* m_clump = nullptr;
};

}  // namespace ED
