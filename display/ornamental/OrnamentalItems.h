#pragma once

#include "display/ornamental/OrnamentalBatch.h"
#include "display/ornamental/OrnamentalItemsRegion.h"

#include <cstdint>
#include <memory>
#include <vector>

struct RwCamera;

namespace GGlue {
struct CEntitiesDisplayTable;
}

namespace QNRw {
class IEffects;
}

namespace ED {

class CModelsProps;

// Draws one kind's instances (the list's first instance names the kind)
// through the begun batch, up to its copies per draw: skips those at
// brightness 0, those outside the camera's frustum and, in the alpha-test
// pass of a distance-limited kind, those farther than its distance.
// `buffer` holds OrnamentalMaxCopies entries of 16 floats. Answers the draws made.
uint32_t DrawOrnamentalInstances(float* buffer, const RwCamera& camera,
                                 const std::vector<const SOrnamentalInstance*>& list, bool alphaTestPass);

// The ornamental-items service: one batch per effect that ornamental entity
// types name, drawn instanced from the instances the visible regions hand
// over each frame. Made only with the vertex-shader pipeline.
class IOrnamentalItems {
public:
    virtual ~IOrnamentalItems() = default;
    virtual void Release() { delete this; }
    // Empties the lists and takes the instances of every region (null ones skipped).
    virtual void Collect(const std::vector<IOrnamentalItemsRegion*>& regions) = 0;
    // Draws the kinds whose pass flags share a bit with `mask` (0x10 opaque,
    // 0x20 alpha test, 0x40 alpha blend) through `camera`; answers the draw calls made.
    virtual uint32_t Render(uint32_t mask, const RwCamera* camera) = 0;
    virtual void Clear() = 0;
};

// What the service is built from; every member may be null.
struct SOrnamentalItemsSources {
    const GGlue::CEntitiesDisplayTable* types = nullptr;
    const CModelsProps* models = nullptr;   // the ornamental mark and effect of each model
    IResourceManager* resources = nullptr;  // the model records
    QNRw::IEffects* effects = nullptr;
};

// An entity type is ornamental when the model its display record names is
// marked "OrnamentalItem"; its batch is the one of the model's
// "OrnamentalItemEffect". Batches are ordered by their effects' sort keys,
// larger first, and numbered from 1 (entry 0 holds none). Owns the batches.
class COrnamentalItems final : public IOrnamentalItems, private IOrnamentalModels {
public:
    explicit COrnamentalItems(const SOrnamentalItemsSources& sources);
    ~COrnamentalItems() override;
    COrnamentalItems(const COrnamentalItems&) = delete;
    COrnamentalItems& operator=(const COrnamentalItems&) = delete;

    void Collect(const std::vector<IOrnamentalItemsRegion*>& regions) override;
    uint32_t Render(uint32_t mask, const RwCamera* camera) override;
    void Clear() override;

    // Entry 0 included.
    uint32_t GetBatchCount() const { return static_cast<uint32_t>(m_batches.size()); }
    const SOrnamentalBatch* GetBatch(uint32_t index) const {
        return index < m_batches.size() ? m_batches[index].get() : nullptr;
    }
    bool IsActive() const { return m_active; }
    const OrnamentalInstanceLists& GetInstanceLists() const { return m_lists; }

private:
    CModel* GetModelOfType(uint32_t entityType) override;
    uint32_t RenderBatch(SOrnamentalBatch& batch, uint32_t mask, const RwCamera& camera);

    SOrnamentalItemsSources m_sources;
    std::vector<std::unique_ptr<SOrnamentalBatch>> m_batches;
    OrnamentalInstanceLists m_lists;
    bool m_active = false;
    float m_buffer[OrnamentalMaxCopies * 16] = {};
};

class CGlobalsBaseEx;

// The display globals' service: null unless their engine's effect manager
// runs the vertex-shader pipeline. The caller owns it.
COrnamentalItems* CreateOrnamentalItems(const CGlobalsBaseEx& globals);

}  // namespace ED
