#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace EGL {
class IPlayerExplorationView;
struct SExplorationView;
}

namespace GGlue {
struct CEntitiesDisplayTable;
}

namespace ED {

class CRenderSettings;
class IEntityGround;
class IResourceManager;
struct SOrnamentalKind;

// One ornamental item as drawn: its kind, cell, colour and the four constant
// registers it is placed by (three matrix rows, then the effective colour).
struct SOrnamentalInstance {
    SOrnamentalKind* kind = nullptr;
    uint16_t cellX = 0;
    uint16_t cellY = 0;
    uint32_t baseColor = 0xFFFFFFFFu;  // ARGB
    uint32_t brightness = 255;
    float rows[3][4] = {};
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};

    // The effective colour from the base colour and the brightness.
    void UpdateColor();
};

// An instance at (x, y, z) scaled by `scale` (0 counts as 1, as for entities).
SOrnamentalInstance MakeOrnamentalInstance(SOrnamentalKind* kind, float x, float y, float z, float scale);

// The instances collected in a frame: per batch index, per kind index, the
// pointers to the instances (owned by their regions).
using OrnamentalInstanceLists = std::vector<std::vector<std::vector<const SOrnamentalInstance*>>>;

// One ornamental entity as a region builds it: its type and placement (world units).
struct SOrnamentalItem {
    uint32_t type = 0;
    float x = 0.0f;
    float y = 0.0f;
    float scale = 0.0f;
};

// Walks a region's ornamental entities.
class IOrnamentalItemIterator {
public:
    virtual ~IOrnamentalItemIterator() = default;
    // False when there are no more.
    virtual bool Next(SOrnamentalItem& item) = 0;
};

// The ornamental items of one landscape region, built once per change of the
// region's entities into instance records sorted by batch and kind, and
// handed to the service's lists each frame.
class IOrnamentalItemsRegion {
public:
    virtual ~IOrnamentalItemsRegion() = default;
    virtual void Release() { delete this; }
    virtual void Build(IOrnamentalItemIterator& items) = 0;
    // Updates the fog brightness, then appends the instances to `lists`.
    virtual void CollectInstances(OrnamentalInstanceLists& lists) = 0;
};

// What a region reads; every member may be null or empty.
struct SOrnamentalRegionSources {
    const GGlue::CEntitiesDisplayTable* types = nullptr;  // null: no type has a model
    IResourceManager* resources = nullptr;                // null: no model
    const IEntityGround* ground = nullptr;                // null: flat and dry at 0
    const CRenderSettings* settings = nullptr;            // null: the default switches (fog on)
    // The viewing player's exploration; null or empty: nothing is darkened.
    std::function<const EGL::IPlayerExplorationView*()> exploration;
    int32_t seenLuminance = 128;  // "FogOfWarSeenLuminance"
};

// The region object. Entities whose type has no model record, or whose model
// is no ornamental kind, give no instance. Items stand on the terrain, or on
// the water over it when their kind says so. With fog of war on, each new
// exploration stamp darkens the instances: seen now 255, explored the seen
// luminance, never explored 0 (not drawn); switching the fog off brings 255
// back once. A rebuild makes the next collection darken the new instances.
class COrnamentalItemsRegion final : public IOrnamentalItemsRegion {
public:
    explicit COrnamentalItemsRegion(SOrnamentalRegionSources sources);

    void Build(IOrnamentalItemIterator& items) override;
    void CollectInstances(OrnamentalInstanceLists& lists) override;

    uint32_t GetInstanceCount() const { return static_cast<uint32_t>(m_instances.size()); }
    const std::vector<SOrnamentalInstance>& GetInstances() const { return m_instances; }

private:
    struct SBatchEntry {
        uint32_t batchIndex;
        uint32_t kindEntries;
    };
    struct SKindEntry {
        uint32_t kindIndex;
        uint32_t count;
    };

    SOrnamentalKind* KindOf(uint32_t type) const;
    void UpdateFog();
    void Darken(const EGL::SExplorationView& exploration);
    void SetAllBrightness(uint32_t brightness);

    SOrnamentalRegionSources m_sources;
    std::vector<SBatchEntry> m_batches;
    std::vector<SKindEntry> m_kinds;
    std::vector<SOrnamentalInstance> m_instances;
    uint32_t m_fogStamp = 0;
    bool m_fogValid = false;
    bool m_fogReset = false;
};

}  // namespace ED
