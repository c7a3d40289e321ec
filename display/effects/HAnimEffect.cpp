/*
 * Stands a copy of an animated model on the surface at the logic effect's place and runs its
 * animation by game time. Init does the whole setup once: clone, turn and place, find and attach
 * the hierarchy, start the animation, add to the world. Update only feeds elapsed time to the
 * interpolator and recomputes the matrices; a model without a hierarchy or animation just stands
 * there.
 */
#include "display/effects/HAnimEffect.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/TypeHandler.h"
#include "display/ResourceManager.h"
#include "display/effects/DisplayRandom.h"
#include "display/effects/EffectClump.h"
#include "logic/interfaces/EffectDisplay.h"
#include "logic/interfaces/GlueIDManagers.h"
#include "render/core/RwFrame.h"
#include "render/ext/AtomicEffectData.h"
#include "render/ext/ObjectQueries.h"
#include "render/world/anim/RtAnim.h"
#include "render/world/hanim/RpHAnim.h"
#include "render/world/objects/RpClump.h"

QN_REGISTER_CLASS(ED::CHAnimEffect);

namespace {

const QN::CPropsRegistration s_hanimEffectProps(ED::CHAnimEffect::ClassId, ED::CHAnimEffectProps::ClassId);

}  // namespace

namespace ED {

namespace {

constexpr uint32_t FullTurnDegrees = 360;

RpHAnimHierarchy* FindHierarchy(RpClump* clump) {
    RwFrame* root = RpClumpGetFrame(clump);
    if (!root)
        return nullptr;
    // The root frame is asked first; only when it carries no hierarchy are its children searched,
    // with the callback storing its find through the pointer.
    RpHAnimHierarchy* hierarchy = RpHAnimFrameGetHierarchy(root);
    if (!hierarchy)
        RwFrameForAllChildren(root, QNRw::FindHierarchyCallBack, &hierarchy);
    return hierarchy;
}

}  // namespace

CHAnimEffect::~CHAnimEffect() {
    DestroyEffectClump(m_clump);
}

void CHAnimEffect::Init(EGL::IEffectDisplay* logic, const CEffectProps& props) {
    m_logic = logic;
    const auto* own = QN::CastByClassId<CHAnimEffectProps>(&props);
    if (!logic || !own || own->model == 0 || m_clump)
        return;
    m_clump = CloneEffectModel(GetContext(), own->model);
    if (!m_clump)
        return;
    float x = 0.0f;
    float y = 0.0f;
    EffectPosition(*logic, x, y);
    const RwV3d position{x, y, SurfaceHeight(GetContext(), x, y)};
    static const RwV3d zAxis{0.0f, 0.0f, 1.0f};
    RwFrame* frame = RpClumpGetFrame(m_clump);
    // The turn comes first and replaces the cloned matrix; rotating after the translation would
    // swing the model about the world's origin. A random value of 725 turns it by 5 degrees.
    RwFrameRotate(frame, &zAxis, static_cast<float>(DisplayRandom() % FullTurnDegrees), RwCombineReplace);
    RwFrameTranslate(frame, &position, RwCombinePostConcat);

    if (GetContext().resources && own->animation)
        m_animation = GetContext().resources->GetAnimation(own->animation);
    m_hierarchy = FindHierarchy(m_clump);
    if (m_hierarchy) {
        // With this flag the matrix update writes the animated poses into the frames' modelling
        // matrices, and the attach below links the hierarchy's nodes to those frames.
        m_hierarchy->flags = rpHANIMHIERARCHYUPDATEMODELLINGMATRICES;
        RpHAnimHierarchyAttach(m_hierarchy);
        if (m_animation && m_hierarchy->currentAnim)
            RtAnimInterpolatorSetCurrentAnim(m_hierarchy->currentAnim, m_animation);
    }
    AddEffectClump(GetContext(), m_clump);
    if (own->usePlayerId) {
        // The callback gets the address of this local, which is enough because the atomics are
        // visited before the call returns.
        uint8_t player = static_cast<uint8_t>(logic->GetDisplayPlayer());
        RpClumpForAllAtomics(m_clump, QNRw::SetAtomicPlayer, &player);
    }
}

void CHAnimEffect::Update(int32_t, float time) {
    // A last time of 0 stands for no update yet. Updates at 12.0, 12.5, 12.3 and 12.4 give steps
    // of 0, 0.5, 0 and 0.1, since the last time is stored even when time went back.
    const float step = m_lastTime != 0.0f && time > m_lastTime ? time - m_lastTime : 0.0f;
    if (m_hierarchy && m_animation && m_hierarchy->currentAnim) {
        RtAnimInterpolatorAddAnimTime(m_hierarchy->currentAnim, step);
        RpHAnimHierarchyUpdateMatrices(m_hierarchy);
    }
    m_lastTime = time;
}

}  // namespace ED
