#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct RpAtomic;

namespace QNRw {
class IEffects;
}

namespace ED {

// A render queue of atomics grouped by effect. For now it keeps what the
// frame adds and draws nothing: the drawing by effect group comes with the
// models. Emptied every frame, never freed.
class CRenderQueue {
public:
    explicit CRenderQueue(QNRw::IEffects* effects) : m_effects(effects) { m_atomics.reserve(256); }

    void Add(RpAtomic* atomic) { m_atomics.push_back(atomic); }
    void Clear() { m_atomics.clear(); }
    // Draws the queue with the queue flags and the pass mark.
    void Render(uint32_t flags, uint32_t passMark);

    size_t Size() const { return m_atomics.size(); }
    const std::vector<RpAtomic*>& Atomics() const { return m_atomics; }
    QNRw::IEffects* Effects() const { return m_effects; }
    // How often the queue was asked to draw.
    uint32_t RenderCount() const { return m_renders; }

private:
    QNRw::IEffects* m_effects;
    std::vector<RpAtomic*> m_atomics;
    uint32_t m_renders = 0;
};

}  // namespace ED
