#pragma once

#include "core/Object.h"

#include <cstdint>

struct RpWorld;

namespace EGL {
class IEffectDisplay;
}

namespace ED {

class CEffectProps;
class ILandscape;
class IResourceManager;

// What a display effect stands on: the models, the world its clump joins
// and the ground. Nothing is owned; a null member means the effect goes
// without it (no model, no world, height 0).
struct SEffectContext {
    IResourceManager* resources = nullptr;
    RpWorld* world = nullptr;
    const ILandscape* landscape = nullptr;
};

// The context of the running display: the display globals' resource manager
// and world, the logic globals' landscape; null members where they are missing.
SEffectContext EffectContextFromGlobals();

// A display effect: the look of one logic effect (or of a display behaviour),
// made by class id from its type's display props. It reads its logic effect,
// never changes it, and keeps it only while the visible-effect manager keeps
// the effect. Times are game seconds.
class IEffect : public QN::IObject {
public:
    // `logic` outlives the effect (the manager drops the effect first).
    virtual void Init(EGL::IEffectDisplay* logic, const CEffectProps& props) = 0;
    virtual void Update(int32_t turn, float time) = 0;
    virtual void Render(float time) = 0;

    // Set before Init; an effect made without one sees an empty context.
    void SetContext(const SEffectContext& context) { m_context = context; }
    const SEffectContext& GetContext() const { return m_context; }

private:
    SEffectContext m_context;
};

}  // namespace ED
