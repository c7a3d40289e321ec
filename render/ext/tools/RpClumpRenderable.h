#pragma once

#include "render/ext/tools/Renderable.h"

#include <cstdint>
#include <functional>

namespace ERwTools {

// What the renderable needs of the display: the invalid-position colours
// ("InvalidPositionColorModulate", "InvalidPositionColorEmissive", bytes red,
// green, blue, alpha) and the removal of a clump from the aura list. The
// display fills it in when it starts; without it a refused position is not
// tinted and no aura is removed.
struct SRenderableDisplay {
    std::function<bool(uint8_t modulate[4], uint8_t emissive[4])> invalidPositionColours;
    std::function<void(RpClump* clump)> removeAura;
};
void SetRenderableDisplay(SRenderableDisplay display);

// The colours a renderable in `mode` draws with (four floats each): white
// and no emission, with the display's invalid-position colours in mode 2.
void GetRenderableColours(uint32_t mode, float modulate[4], float emissive[4]);

// The placement preview: its own copy of a model, drawn with
// "SimpleObjectEmissive" and never hit by picking. It owns the copy and
// never the world or the source.
class CRpClumpRenderable : public IRenderable {
public:
    CRpClumpRenderable() = default;
    ~CRpClumpRenderable() override;
    CRpClumpRenderable(const CRpClumpRenderable&) = delete;
    CRpClumpRenderable& operator=(const CRpClumpRenderable&) = delete;

    void SetMode(uint32_t mode) override;
    uint32_t GetMode() const override { return m_mode; }
    bool Render() override;
    RwFrame* GetFrame() const override;
    void SetPosition(float x, float y, float z) override;
    void SetClump(RpClump* source, float angle) override;
    RpClump* GetClump() const override { return m_clump; }
    void SetWorld(RpWorld* world) override;
    bool RenderAtomic(RpAtomic* atomic) override;

    RpWorld* GetWorld() const { return m_world; }
    // The renderable whose copy `clump` is; null for any other clump.
    static CRpClumpRenderable* FindOwner(const RpClump* clump);

private:
    void DropClump();
    void AddToWorld();

    uint32_t m_mode = 0;
    RpClump* m_clump = nullptr;
    RpWorld* m_world = nullptr;
};

// The render callback of the preview's atomics: draws through the owning renderable.
RpAtomic* RenderableAtomicRenderCallBack(RpAtomic* atomic);

}  // namespace ERwTools
