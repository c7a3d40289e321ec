#pragma once

#include "display/EntityBehavior.h"
#include "logic/interfaces/slots/UVAnimsSlot.h"

struct RpAtomic;

namespace ED {

// Runs up to four texture animations of the model, each switched by the
// logic: layer k is the UV-animated atomic on the hierarchy node 700 + k,
// whose texture time follows the game time while its flag is set and stands
// still while it is clear.
class CUVAnimBehavior final : public IDisplayBehavior {
public:
    static constexpr uint32_t ClassId = 0x257D793D;
    static constexpr int LayerCount = 4;
    static constexpr int32_t FirstNode = 700;
    using Slot = EGL::IUVAnimsSlot;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    int32_t GetPriority() const override { return 50; }
    void Init(CEntity& entity, const CBehaviorProps& props) override;
    void UpdateFrame(int32_t turn, float time) override;
    void UpdateTurn(int32_t turn, float time) override;
    void Resync(int32_t turn, float time) override { UpdateTurn(turn, time); }

    RpAtomic* GetLayer(int k) const { return k >= 0 && k < LayerCount ? m_layers[k] : nullptr; }

private:
    Slot* m_slot = nullptr;
    RpAtomic* m_layers[LayerCount] = {};
    bool m_on[LayerCount] = {};
};

// Runs every texture animation of the model with the game time, always.
class CPermanentUVAnimBehavior final : public IDisplayBehavior {
public:
    static constexpr uint32_t ClassId = 0x162356CD;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    int32_t GetPriority() const override { return 50; }
    void Init(CEntity& entity, const CBehaviorProps& props) override;
    void UpdateFrame(int32_t turn, float time) override;
    void UpdateTurn(int32_t turn, float time) override { UpdateFrame(turn, time); }
    void Resync(int32_t turn, float time) override { UpdateFrame(turn, time); }

private:
    CEntity* m_entity = nullptr;
};

}  // namespace ED
