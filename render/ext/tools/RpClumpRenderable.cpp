/*
 * Shows a private copy of a model in a world and tints it by mode. SetClump clones the source,
 * strips it, gives it the preview effect, enters it in a map and redirects its atomics' render
 * callback. When the world draws such an atomic, the callback finds the owner through the map, and
 * RenderAtomic sends the mode's colours before drawing. The copy belongs in the world only while
 * there are a copy, a world and a mode other than 0, so SetMode, SetClump and SetWorld may come in
 * different orders.
 */
#include "render/ext/tools/RpClumpRenderable.h"

#include "render/core/RwEngineAccessors.h"
#include "render/core/RwFrame.h"
#include "render/ext/AtomicEffectData.h"
#include "render/ext/Effect.h"
#include "render/ext/Engine.h"
#include "render/ext/ModelLoading.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"
#include "render/world/particles/RpPrtStd.h"
#include "render/world/sectors/RpWorld.h"

#include <map>
#include <utility>
#include <vector>

namespace ERwTools {
namespace {

constexpr int32_t CombinePostConcat = 2;

SRenderableDisplay& Display() {
    static SRenderableDisplay display;
    return display;
}

// Which renderable owns which copy, for the atomic render callback.
std::map<const RpClump*, CRpClumpRenderable*>& RenderableMap() {
    static std::map<const RpClump*, CRpClumpRenderable*> map;
    return map;
}

// Collects the atomics first, so that callers can remove some without disturbing a running walk
// over the clump. The callback returns the atomic because null would end the walk early.
std::vector<RpAtomic*> AtomicsOf(RpClump* clump) {
    std::vector<RpAtomic*> atomics;
    RpClumpForAllAtomics(
        clump,
        [](RpAtomic* atomic, void* data) {
            static_cast<std::vector<RpAtomic*>*>(data)->push_back(atomic);
            return atomic;
        },
        &atomics);
    return atomics;
}

template <class Drop>
void DropAtomics(RpClump* clump, Drop drop) {
    for (RpAtomic* atomic : AtomicsOf(clump)) {
        if (!drop(atomic))
            continue;
        // Detached before it is destroyed, so the clump's list keeps no pointer to it.
        RpClumpRemoveAtomic(clump, atomic);
        RpAtomicDestroy(atomic);
    }
}

// No emitters, nothing hidden, nothing that picking can hit.
void CleanCopy(RpClump* copy) {
    DropAtomics(copy, [](RpAtomic* atomic) { return RpPrtStdAtomicHasEmitters(atomic) != 0; });
    DropAtomics(copy, [](RpAtomic* atomic) { return (atomic->object.object.flags & rpATOMICRENDER) == 0; });
    for (RpAtomic* atomic : AtomicsOf(copy))
        atomic->object.object.flags &= uint8_t(~rpATOMICCOLLISIONTEST);
}

void AssignPreviewEffect(RpClump* copy) {
    // Without an engine or its effects the copy is still shown, just without the preview effect.
    QNRw::IEngine* engine = QNRw::GetEngine();
    QNRw::IEffects* effects = engine ? engine->effects.get() : nullptr;
    if (!effects)
        return;
    QN::TResourcePtr<QNRw::CEffect*> handle = effects->GetHandle("SimpleObjectEmissive");
    RpClumpForAllAtomics(copy, effects->UsesFixedFunction() ? QNRw::AssignModelEffectFFP : QNRw::AssignModelEffectVS,
                         &handle);
}

void SendColours(QNRw::CEffect* effect, const float modulate[4], const float emissive[4]) {
    D3DX9::ID3DXEffect* d3dx = effect->GetD3DXEffect();
    if (!d3dx)
        return;
    // Only parameters that the effect's flags report are set. CommitChanges is needed because
    // values changed inside an active pass do not reach the device without it.
    if (effect->GetFlags() & QNRw::CEffect::FlagUsesMaterialDiffuseAmbient)
        d3dx->SetFloatArray(effect->GetHandle(QNRw::CEffect::HandleMaterialDiffuseAmbient), modulate, 4);
    if (effect->GetFlags() & QNRw::CEffect::FlagUsesMaterialEmissive)
        d3dx->SetFloatArray(effect->GetHandle(QNRw::CEffect::HandleMaterialEmissive), emissive, 4);
    d3dx->CommitChanges();
}

}  // namespace

void SetRenderableDisplay(SRenderableDisplay display) {
    Display() = std::move(display);
}

void GetRenderableColours(uint32_t mode, float modulate[4], float emissive[4]) {
    for (int i = 0; i < 3; ++i) {
        modulate[i] = 1.0f;
        emissive[i] = 0.0f;
    }
    modulate[3] = 1.0f;
    emissive[3] = 0.0f;
    // The defaults are already in place, so a display that returns false leaves the model
    // untinted. The alpha bytes are not used: alpha stays 1 for modulate and 0 for emissive. Red,
    // green and blue of 255, 51 and 0 become 1.0, 0.2 and 0.0.
    uint8_t invalidModulate[4] = {};
    uint8_t invalidEmissive[4] = {};
    const SRenderableDisplay& display = Display();
    if (mode != 2 || !display.invalidPositionColours ||
        !display.invalidPositionColours(invalidModulate, invalidEmissive))
        return;
    for (int i = 0; i < 3; ++i) {
        modulate[i] = float(invalidModulate[i]) / 255.0f;
        emissive[i] = float(invalidEmissive[i]) / 255.0f;
    }
}

CRpClumpRenderable::~CRpClumpRenderable() {
    // The copy leaves the world while both still exist, and only then is it destroyed.
    SetWorld(nullptr);
    SetClump(nullptr, 0.0f);
    SetMode(0);
}

void CRpClumpRenderable::SetMode(uint32_t mode) {
    if (mode == m_mode)
        return;
    // A change between 1 and 2 leaves a copy that is already in the world where it is; only the
    // colours of the next draw differ. Without a copy or a world the mode is just stored, and
    // SetClump or SetWorld acts on it later.
    if (mode == 0) {
        if (m_world && m_clump && RpClumpGetWorld(m_clump) == m_world)
            RpWorldRemoveClump(m_world, m_clump);
    } else if ((mode == 1 || mode == 2) && m_clump && !RpClumpGetWorld(m_clump) && m_world) {
        RpWorldAddClump(m_world, m_clump);
    }
    m_mode = mode;
}

bool CRpClumpRenderable::Render() {
    // Drawing needs a current camera, so this belongs between the begin and end of a camera
    // update.
    if (!m_clump || m_mode == 0 || !RwEngineGetCurrentCamera())
        return false;
    RpClumpRender(m_clump);
    return true;
}

RwFrame* CRpClumpRenderable::GetFrame() const {
    return m_clump ? RpClumpGetFrame(m_clump) : nullptr;
}

void CRpClumpRenderable::SetPosition(float x, float y, float z) {
    RwFrame* frame = GetFrame();
    if (!frame)
        return;
    const RwV3d& now = frame->modelling.pos;
    // The frame takes a relative move, so the target is turned into a difference: from (10, 5, 0)
    // to (12, 5, 1) is (2, 0, 1). Applied after the existing matrix, it is not turned by the
    // model's own rotation.
    const RwV3d delta = {x - now.x, y - now.y, z - now.z};
    RwFrameTranslate(frame, &delta, CombinePostConcat);
}

void CRpClumpRenderable::DropClump() {
    // Needs a copy; SetClump checks that. The map entry, the world and the aura list let go of the
    // clump before it is destroyed, since they know it by its pointer.
    RenderableMap().erase(m_clump);
    if (m_world && m_mode != 0 && RpClumpGetWorld(m_clump) == m_world)
        RpWorldRemoveClump(m_world, m_clump);
    if (Display().removeAura)
        Display().removeAura(m_clump);
    RpClumpDestroy(m_clump);
    m_clump = nullptr;
}

void CRpClumpRenderable::AddToWorld() {
    if (m_world && m_mode != 0 && !RpClumpGetWorld(m_clump))
        RpWorldAddClump(m_world, m_clump);
}

void CRpClumpRenderable::SetClump(RpClump* source, float angle) {
    // The old copy goes even when the source is null or cloning fails. The mode is kept, so a
    // later model appears without another SetMode.
    if (m_clump)
        DropClump();
    if (!source)
        return;
    RpClump* copy = RpClumpClone(source);
    if (!copy)
        return;
    CleanCopy(copy);
    AssignPreviewEffect(copy);
    if (RwFrame* frame = RpClumpGetFrame(copy)) {
        const RwV3d axis = {0.0f, 0.0f, 1.0f};
        RwFrameRotate(frame, &axis, angle, CombinePostConcat);
    }
    m_clump = copy;
    // Entered before the callbacks are set, because the callback draws nothing for a clump without
    // an owner.
    RenderableMap()[copy] = this;
    AddToWorld();
    for (RpAtomic* atomic : AtomicsOf(copy))
        atomic->renderCallBack = RenderableAtomicRenderCallBack;
}

void CRpClumpRenderable::SetWorld(RpWorld* world) {
    // Leaves the old world before m_world changes, as the removal needs that pointer. With a copy
    // shown, a null world also resets the mode to 0, so a later world shows nothing until SetMode
    // is called again.
    if (m_clump && m_world && RpClumpGetWorld(m_clump) == m_world)
        RpWorldRemoveClump(m_world, m_clump);
    m_world = world;
    if (!m_clump || m_mode == 0)
        return;
    if (m_world)
        AddToWorld();
    else
        m_mode = 0;
}

bool CRpClumpRenderable::RenderAtomic(RpAtomic* atomic) {
    if (m_mode == 0)
        return false;
    float modulate[4];
    float emissive[4];
    GetRenderableColours(m_mode, modulate, emissive);
    // An atomic without a record or effect is drawn all the same, without the colours.
    const QNRw::SAtomicEffectData* record = QNRw::GetAtomicEffectData(atomic);
    if (QNRw::CEffect* effect = record ? record->effect.Get() : nullptr)
        SendColours(effect, modulate, emissive);
    QNRw::ResetAtomicUVAnimation(atomic);
    RpAtomicDefaultRender(atomic);
    return true;
}

CRpClumpRenderable* CRpClumpRenderable::FindOwner(const RpClump* clump) {
    const auto found = RenderableMap().find(clump);
    return found == RenderableMap().end() ? nullptr : found->second;
}

RpAtomic* RenderableAtomicRenderCallBack(RpAtomic* atomic) {
    CRpClumpRenderable* owner = CRpClumpRenderable::FindOwner(atomic->clump);
    return owner && owner->RenderAtomic(atomic) ? atomic : nullptr;
}

}  // namespace ERwTools
