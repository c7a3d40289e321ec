#pragma once

#include <cstdint>
#include <memory>

namespace ED {

class CEffectParticleSystem;
class CEntity;

// A particle model shown at a node of a display entity's model: hung on the
// node's frame, so that it moves with the node, or, world-placed, standing
// on the ground below the node where the node was when it was attached.
// Owns the particle effect; releasing it takes the model away again.
class CParticleAttachment {
public:
    CParticleAttachment();
    ~CParticleAttachment();
    CParticleAttachment(const CParticleAttachment&) = delete;
    CParticleAttachment& operator=(const CParticleAttachment&) = delete;

    // Nothing when this model is attached at this node already; otherwise the
    // old one is released and, for a model other than 0 at a node the
    // entity's hierarchy has, the model is shown there.
    void Attach(CEntity& entity, uint32_t modelId, int32_t nodeId, bool worldPlaced);
    void Release();

    bool IsAttached() const { return m_effect != nullptr; }
    const CEffectParticleSystem* GetEffect() const { return m_effect.get(); }

private:
    CEntity* m_entity = nullptr;
    uint32_t m_model = 0;
    int32_t m_node = -1;
    bool m_worldPlaced = false;
    std::unique_ptr<CEffectParticleSystem> m_effect;
};

}  // namespace ED
