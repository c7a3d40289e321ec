#pragma once

#include "core/Event.h"

#include <cstdint>
#include <memory>

struct RpWorld;
struct RwTexture;

namespace EGUIX {
struct CRectangle;
}

namespace GGUI {

// The particle model that follows the mouse in the GUI scene.
class IMouseEffectModel {
public:
    virtual ~IMouseEffectModel() = default;
    // Places the model's frame (the GUI scene's pixels and depth).
    virtual void MoveTo(float x, float y, float z) = 0;
    // Advances the particle emitters of every atomic by the step in seconds.
    virtual void Advance(float step) = 0;
    // Draws every atomic, both faces, alpha blended.
    virtual void Render() = 0;
};

// The model "data/graphics/models/gui/xf_mouseeffect.dff" added to the world
// (removed and destroyed with the model); null when the world is null or the
// file cannot be read.
std::unique_ptr<IMouseEffectModel> LoadMouseEffectModel(RpWorld* world);

// The software cursor and its mouse effect, as the manager feeds them.
class IMouseEffect : public QN::IPostEvent {
public:
    virtual void SetEffectVisible(bool visible) = 0;
    virtual void EnableSoftwareCursor(bool on) = 0;
    virtual void SetCursorIndex(uint32_t index) = 0;
    virtual void SetHotspot(uint32_t index, int32_t x, int32_t y) = 0;
    // Seconds of real time.
    virtual void Update(float seconds) = 0;
    virtual void Render(float seconds) = 0;
};

// The software cursor: one of 32 pictures of the cursor atlas
// "../cursor/softwarecursor" (8 columns by 4 rows, cell i at column i mod 8,
// row i div 8), drawn 32 x 32 pixels at the mouse less the picture's hot
// spot; it counts as on only once the atlas was read (on the first switch-on).
// Cursor indices of 32 and above are ignored. The mouse effect is the
// particle model following the mouse at depth 200, advanced by the real time
// between updates (none at the first); without a model there is nothing to
// move or draw. Positions are window pixels from the mouse events.
class CMouseEffect : public IMouseEffect {
public:
    static constexpr uint32_t CursorCount = 32;
    static constexpr float EffectDepth = 200.0f;
    static constexpr float CursorSize = 32.0f;

    explicit CMouseEffect(std::unique_ptr<IMouseEffectModel> model = nullptr);
    ~CMouseEffect() override;
    CMouseEffect(const CMouseEffect&) = delete;
    CMouseEffect& operator=(const CMouseEffect&) = delete;

    void SetModel(std::unique_ptr<IMouseEffectModel> model) { m_model = std::move(model); }

    // A mouse event gives the mouse position.
    void PostEvent(const QN::CEvent& event) override;
    void SetEffectVisible(bool visible) override { m_effectVisible = visible; }
    void EnableSoftwareCursor(bool on) override;
    void SetCursorIndex(uint32_t index) override;
    void SetHotspot(uint32_t index, int32_t x, int32_t y) override;
    void Update(float seconds) override;
    void Render(float seconds) override;

    bool IsSoftwareCursorOn() const { return m_softwareCursor; }
    bool IsEffectVisible() const { return m_effectVisible; }
    uint32_t GetCursorIndex() const { return m_cursorIndex; }
    int32_t GetMouseX() const { return m_mouseX; }
    int32_t GetMouseY() const { return m_mouseY; }
    // The atlas cell of a cursor index in texture coordinates.
    static EGUIX::CRectangle CellOf(uint32_t index);

protected:
    // Reads the atlas; null while the rendering engine is not started.
    virtual RwTexture* ReadCursorTexture();
    // Draws the atlas part in white, unscaled; nothing without the GUI renderer.
    virtual void DrawCursor(RwTexture* texture, const EGUIX::CRectangle& cell, const EGUIX::CRectangle& screen);

private:
    void DropTexture();

    float m_lastUpdate = -1.0f;
    int32_t m_mouseX = -1;
    int32_t m_mouseY = -1;
    std::unique_ptr<IMouseEffectModel> m_model;
    bool m_effectVisible = true;
    bool m_softwareCursor = false;
    uint32_t m_cursorIndex = 0;
    int32_t m_hotspotX[CursorCount] = {};
    int32_t m_hotspotY[CursorCount] = {};
    RwTexture* m_texture = nullptr;
};

}  // namespace GGUI
