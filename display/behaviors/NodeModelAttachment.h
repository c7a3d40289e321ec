#pragma once

#include <cstdint>

struct RpAtomic;
struct RwFrame;

namespace ED {

class CEntity;

// A model's first atomic shown at a node of a display entity's model (a
// building's banner): a copy of the atomic on a frame of its own hung below
// the node's frame, in the entity's world, in the colours of the entity's
// player. Owns the copy and its frame; releasing takes them away again.
class CNodeModelAttachment {
public:
    CNodeModelAttachment() = default;
    ~CNodeModelAttachment();
    CNodeModelAttachment(const CNodeModelAttachment&) = delete;
    CNodeModelAttachment& operator=(const CNodeModelAttachment&) = delete;

    // Nothing when this model is attached at this node already; otherwise
    // the old one is released and, for a model other than 0 that the
    // resource manager has, at a node the entity's hierarchy has, the
    // model's first atomic is shown there (without a shadow when the
    // entity's own model casts none).
    void Attach(CEntity& entity, uint32_t modelId, int32_t nodeId);
    void Release();

    uint32_t GetModel() const { return m_model; }
    RpAtomic* GetAtomic() const { return m_atomic; }

private:
    uint32_t m_model = 0;
    int32_t m_node = -1;
    RpAtomic* m_atomic = nullptr;
    RwFrame* m_frame = nullptr;
};

// The banner state of a count against its limit: 1 empty (count 0 or
// less), 2 occupied (below the limit), 3 full.
int32_t BannerStatus(int32_t count, int32_t limit);

// The banner table's model for a banner kind in a state; 0 without the game
// globals' table or where the table has none.
uint32_t BannerModel(uint32_t banner, int32_t status);

}  // namespace ED
