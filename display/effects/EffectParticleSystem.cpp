/*
 * Puts a copy of a model into the display world and leaves it there until the effect is destroyed.
 * Init takes the model from the props and the place from the logic effect, while the second
 * constructor is given both; either way ends in Build, which clones, places and adds the clump.
 */
#include "display/effects/EffectParticleSystem.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "display/effects/EffectClump.h"
#include "logic/interfaces/EffectDisplay.h"
#include "logic/interfaces/GlueIDManagers.h"
#include "render/core/RwFrame.h"
#include "render/world/objects/RpClump.h"

QN_REGISTER_CLASS(ED::CEffectParticleSystem);

namespace {

const QN::CPropsRegistration s_particleSystemProps(ED::CEffectParticleSystem::ClassId,
                                                   ED::CEffectParticleSystemProps::ClassId);

}  // namespace

namespace ED {

CEffectParticleSystem::CEffectParticleSystem(uint32_t modelId, const RwV3d& position, const SEffectContext& context) {
    // Build reads the context for the model and the world, so it has to be set first.
    SetContext(context);
    Build(modelId, position);
}

CEffectParticleSystem::~CEffectParticleSystem() {
    DestroyEffectClump(m_clump);
}

void CEffectParticleSystem::Init(EGL::IEffectDisplay* logic, const CEffectProps& props) {
    m_source = logic;
    const auto* own = QN::CastByClassId<CEffectParticleSystemProps>(&props);
    // An effect that already has a clump keeps it: a second Build would overwrite m_clump and
    // leave the first clump without an owner.
    if (!logic || !own || m_clump)
        return;
    float x = 0.0f;
    float y = 0.0f;
    EffectPosition(*logic, x, y);
    Build(own->model, RwV3d{x, y, GroundHeight(GetContext(), x, y)});
}

void CEffectParticleSystem::Build(uint32_t modelId, const RwV3d& position) {
    m_clump = CloneEffectModel(GetContext(), modelId);
    if (!m_clump)
        return;
    MoveFrameTo(RpClumpGetFrame(m_clump), position);
    AddEffectClump(GetContext(), m_clump);
}

RwFrame* CEffectParticleSystem::GetFrame() const {
    return m_clump ? RpClumpGetFrame(m_clump) : nullptr;
}

}  // namespace ED
