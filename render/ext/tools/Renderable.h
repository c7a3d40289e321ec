#pragma once

#include <cstdint>

struct RpAtomic;
struct RpClump;
struct RpWorld;
struct RwFrame;

namespace ERwTools {

// A model shown in the world as a cursor: the placer and the painter move it
// and say whether the place under it is allowed.
class IRenderable {
public:
    // 0 hidden (not in the world), 1 shown, 2 shown as an invalid position.
    virtual void SetMode(uint32_t mode) = 0;
    virtual uint32_t GetMode() const = 0;
    // True when it was drawn.
    virtual bool Render() = 0;
    // The model's frame; null without a model.
    virtual RwFrame* GetFrame() const = 0;
    // Puts the model's local position at (x, y, z).
    virtual void SetPosition(float x, float y, float z) = 0;
    virtual ~IRenderable() = default;
    // Replaces the shown model by a copy of `source` turned by `angle` degrees
    // about z; null: none.
    virtual void SetClump(RpClump* source, float angle) = 0;
    virtual RpClump* GetClump() const = 0;
    // The world the model is shown in; not owned. Null hides it.
    virtual void SetWorld(RpWorld* world) = 0;
    // Draws one of the model's atomics; false when hidden.
    virtual bool RenderAtomic(RpAtomic* atomic) = 0;
};

}  // namespace ERwTools
