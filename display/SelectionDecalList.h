#pragma once

#include <cstdint>
#include <map>
#include <memory>

namespace ED {

class CSelectionList;
class IVisibleEntityManager;

// A selection decal laid on the terrain; destroying it takes it away.
class ISelectionDecal {
public:
    virtual ~ISelectionDecal() = default;
    // Moves its centre to (x, y), world units.
    virtual void SetPosition(float x, float y) = 0;
};

// Lays selection decals (the terrain decals' kind 2). `texture` is a model's
// selection texture handle, 0 for the display's default one. Null when none
// can be laid.
class ISelectionDecalLayer {
public:
    virtual ~ISelectionDecalLayer() = default;
    virtual std::unique_ptr<ISelectionDecal> CreateSelectionDecal(uint32_t texture, float x, float y,
                                                                  float halfWidth, float halfHeight) = 0;
};

// One record per selected entity, with the decal under its display entity
// while that entity is shown; an entity out of sight keeps its record
// without a decal. Updated each frame; records of entities no longer
// selected go with their decals. Without a layer the records never get a
// decal.
class CSelectionDecalList {
public:
    struct SRecord {
        bool generation = false;
        uint32_t entityId = 0;
        std::unique_ptr<ISelectionDecal> decal;
    };

    explicit CSelectionDecalList(ISelectionDecalLayer* layer = nullptr) : m_layer(layer) {}

    void SetLayer(ISelectionDecalLayer* layer) { m_layer = layer; }
    // Follows the selection; `entities` may be null (nothing is shown then).
    void Update(const CSelectionList& selection, IVisibleEntityManager* entities);
    // The entity's record, or null.
    const SRecord* Find(uint32_t entityId) const;
    size_t GetCount() const { return m_records.size(); }

private:
    ISelectionDecalLayer* m_layer;
    bool m_generation = false;
    std::map<uint32_t, SRecord> m_records;
};

}  // namespace ED
