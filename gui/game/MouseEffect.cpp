/*
 * Draws an effect model at the mouse position and, when switched on, a cursor cut from a texture
 * atlas. PostEvent stores the mouse position, Update moves the model there and advances its
 * particles by the time since the last call, and Render draws the model and then the cursor.
 * Either part may be absent: without a model only the cursor is handled, and without a texture the
 * software cursor stays off.
 */
#include "gui/game/MouseEffect.h"

#include "core/InputEvent.h"
#include "gui/engine/Color.h"
#include "gui/engine/Rectangle.h"
#include "gui/engine/Renderer.h"
#include "gui/engine/TextureManager.h"
#include "platform/devices/d3d9/Types.h"
#include "render/core/RwEngine.h"
#include "render/core/RwFrame.h"
#include "render/core/RwMatrix.h"
#include "render/core/RwTexture.h"
#include "render/core/RwVector.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/ext/ModelLoading.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"
#include "render/world/particles/RpPrtStd.h"
#include "render/world/sectors/RpWorld.h"

namespace GGUI {
namespace {

constexpr uint32_t AtlasColumns = 8;
constexpr uint32_t AtlasRows = 4;

class CClumpMouseEffectModel final : public IMouseEffectModel {
public:
    // Takes over the clump, which the destructor destroys. The world is only borrowed and must
    // outlive the model, since the destructor still removes the clump from it.
    CClumpMouseEffectModel(RpWorld* world, RpClump* clump) : m_world(world), m_clump(clump) {
        RpWorldAddClump(m_world, m_clump);
    }
    ~CClumpMouseEffectModel() override {
        // The clump leaves the world before it is destroyed, so the world never holds a dead one.
        RpWorldRemoveClump(m_world, m_clump);
        RpClumpDestroy(m_clump);
    }
    CClumpMouseEffectModel(const CClumpMouseEffectModel&) = delete;
    CClumpMouseEffectModel& operator=(const CClumpMouseEffectModel&) = delete;

    void MoveTo(float x, float y, float z) override {
        RwFrame* frame = RpClumpGetFrame(m_clump);
        if (!frame)
            return;
        const RwV3d position{x, y, z};
        // Replacing sets the position outright; combining with the old matrix would add up the
        // mouse positions from update to update.
        RwFrameTranslate(frame, &position, RwCombineReplace);
    }

    // The callback gets the address of the local step, which is valid because the atomics are
    // visited before this call returns.
    void Advance(float step) override { RpClumpForAllAtomics(m_clump, &AdvanceAtomic, &step); }

    void Render() override {
        uint32_t cullMode = 0;
        // The mode in force is read first so that it can be put back after the atomics, which are
        // drawn with both faces visible.
        RwD3D9GetRenderStateCached(D3D9::D3DRS_CULLMODE, &cullMode);
        RwD3D9SetRenderStateCached(D3D9::D3DRS_CULLMODE, D3D9::D3DCULL_NONE);
        RwD3D9SetRenderStateCached(D3D9::D3DRS_ALPHABLENDENABLE, 1);
        RpClumpForAllAtomics(m_clump, &RenderAtomic, nullptr);
        RwD3D9SetRenderStateCached(D3D9::D3DRS_CULLMODE, cullMode);
    }

private:
    static RpAtomic* AdvanceAtomic(RpAtomic* atomic, void* step) {
        if (RpPrtStdAtomicHasEmitters(atomic))
            RpPrtStdAtomicUpdate(atomic, step);
        return atomic;
    }
    static RpAtomic* RenderAtomic(RpAtomic* atomic, void*) {
        // An atomic's own render callback takes precedence over the default. Returning the atomic
        // lets the loop go on; null would end it.
        if (atomic->renderCallBack)
            atomic->renderCallBack(atomic);
        else
            RpAtomicDefaultRender(atomic);
        return atomic;
    }

    RpWorld* m_world;
    RpClump* m_clump;
};

}  // namespace

// Answers null without a world or when the clump cannot be loaded; CMouseEffect accepts that and
// skips the model.
std::unique_ptr<IMouseEffectModel> LoadMouseEffectModel(RpWorld* world) {
    if (!world)
        return nullptr;
    RpClump* clump = QNRw::LoadClump("data/graphics/models/gui/xf_mouseeffect.dff", QNRw::LoadClumpSkipEmitterBlend);
    if (!clump)
        return nullptr;
    return std::make_unique<CClumpMouseEffectModel>(world, clump);
}

CMouseEffect::CMouseEffect(std::unique_ptr<IMouseEffectModel> model) : m_model(std::move(model)) {}

CMouseEffect::~CMouseEffect() {
    // The model is released here by hand because members would otherwise go only after this body,
    // and so after the texture.
    m_model.reset();
    DropTexture();
}

void CMouseEffect::PostEvent(const QN::CEvent& event) {
    if (const auto* mouse = QN::CastByClassId<QN::CMouseEvent>(&event)) {
        m_mouseX = mouse->GetX();
        m_mouseY = mouse->GetY();
    }
}

void CMouseEffect::EnableSoftwareCursor(bool on) {
    // The texture is read on the first switch-on and kept when the cursor is switched off. If
    // reading fails the flag stays false, and the next switch-on tries again.
    if (on && !m_texture)
        m_texture = ReadCursorTexture();
    m_softwareCursor = on && m_texture;
}

void CMouseEffect::SetCursorIndex(uint32_t index) {
    // A number out of range keeps the current cursor, so Render can index the hot spot arrays
    // without a check.
    if (index < CursorCount)
        m_cursorIndex = index;
}

void CMouseEffect::SetHotspot(uint32_t index, int32_t x, int32_t y) {
    if (index >= CursorCount)
        return;
    m_hotspotX[index] = x;
    m_hotspotY[index] = y;
}

void CMouseEffect::Update(float seconds) {
    // A negative m_lastUpdate means no earlier update and gives step 0. After that, calls at 10.0
    // and 10.5 give 0.5; a clock that runs backwards moves the model but does not advance it.
    const float step = m_lastUpdate < 0.0f ? 0.0f : seconds - m_lastUpdate;
    m_lastUpdate = seconds;
    if (!m_model)
        return;
    m_model->MoveTo(static_cast<float>(m_mouseX), static_cast<float>(m_mouseY), EffectDepth);
    if (step > 0.0f)
        m_model->Advance(step);
}

void CMouseEffect::Render(float) {
    if (m_effectVisible && m_model)
        m_model->Render();
    if (!m_softwareCursor)
        return;
    // The hot spot, not the image's corner, sits on the mouse: at mouse x 100 with a hot spot x of
    // 5 the image starts at 95.
    const EGUIX::CRectangle screen(static_cast<float>(m_mouseX - m_hotspotX[m_cursorIndex]),
                                   static_cast<float>(m_mouseY - m_hotspotY[m_cursorIndex]), CursorSize, CursorSize);
    DrawCursor(m_texture, CellOf(m_cursorIndex), screen);
}

EGUIX::CRectangle CMouseEffect::CellOf(uint32_t index) {
    const float width = 1.0f / AtlasColumns;
    const float height = 1.0f / AtlasRows;
    // Cells count along the rows. Index 10 is column 2 of row 1, so its corner is (0.25, 0.25) and
    // its size 0.125 by 0.25.
    return EGUIX::CRectangle(static_cast<float>(index % AtlasColumns) * width,
                             static_cast<float>(index / AtlasColumns) * height, width, height);
}

RwTexture* CMouseEffect::ReadCursorTexture() {
    // Before the engine has started the answer is null, which EnableSoftwareCursor treats like a
    // failed read.
    if (!g_rwEngineInstance || g_rwEngineInstance->state != RwEngineStateStarted)
        return nullptr;
    // "../cursor/softwarecursor" beside the texture folders; the image reader
    // takes no ".." component, so the folder is named from the data root.
    return EGUIX::ReadGuiTexture("graphics\\cursor\\softwarecursor");
}

void CMouseEffect::DrawCursor(RwTexture* texture, const EGUIX::CRectangle& cell, const EGUIX::CRectangle& screen) {
    EGUIX::CRenderer* renderer = EGUIX::GetRenderer();
    if (!renderer)
        return;
    const EGUIX::CColor white{255, 255, 255, 255};
    renderer->RenderTexture(texture, cell, white, false, screen);
}

void CMouseEffect::DropTexture() {
    // The texture is destroyed only while the engine runs; after it has stopped, the pointer is
    // just cleared.
    if (m_texture && g_rwEngineInstance && g_rwEngineInstance->state == RwEngineStateStarted)
        RwTextureDestroy(m_texture);
    m_texture = nullptr;
}

}  // namespace GGUI
