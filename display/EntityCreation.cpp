/*
 * Builds a display entity in a fixed order of steps: the entity and its behaviours come from the
 * class factory by class id, the entity is linked and initialised, and only then is its model
 * looked at for emitters. One creation record passes through the behaviours' OnCreate calls into
 * the entity's Init, so what they change there takes effect when Init reads it. Warming up comes
 * last because it needs the model instance and its frame.
 */
#include "display/EntityCreation.h"

#include "core/ClassFactory.h"
#include "display/DisplayHierarchyEntity.h"
#include "display/DisplayStaticEntity.h"
#include "display/EntityBehavior.h"
#include "display/Model.h"
#include "logic/interfaces/DisplayEntityProps.h"
#include "render/core/RwFrame.h"
#include "render/ext/AtomicEffectData.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"
#include "render/world/particles/RpPrtStd.h"

#include <cmath>

// The display entity classes, made by the class id of their type's "Class".
QN_REGISTER_CLASS(ED::CDisplayStaticEntity);
QN_REGISTER_CLASS(ED::CDisplayStaticWithHierarchy);
QN_REGISTER_CLASS(ED::CDisplayBuilding);
QN_REGISTER_CLASS(GD::CDisplayDorvain);
QN_REGISTER_CLASS(ED::CDisplayWaterfall);

namespace ED {

namespace {

constexpr float WarmUpSeconds = 0.75f;

// The factory hands out a raw object of whatever class the id names. One that is not a T is
// deleted here, so a wrong class gives null like id 0 and leaks nothing.
template <class T>
std::unique_ptr<T> CreateByClass(uint32_t classId) {
    QN::IObject* object = classId ? QN::GetClassFactory()->CreateObject(classId) : nullptr;
    T* made = dynamic_cast<T*>(object);
    if (!made)
        delete object;
    return std::unique_ptr<T>(made);
}

struct SWarmUp {
    float seconds;
};

// Returns the atomic because the clump's walk stops at a null answer; later emitters would then
// get no warm-up.
RpAtomic* WarmUpEmitters(RpAtomic* atomic, void* data) {
    if (atomic->object.object.flags & QNRw::AtomicFlagEmitters)
        RpPrtStdAtomicUpdate(atomic, &static_cast<SWarmUp*>(data)->seconds);
    return atomic;
}

// Step 7: emitters alike but standing apart are out of step from the start.
void WarmUpParticles(CEntity& entity) {
    RpClump* clump = entity.GetModelInstance();
    if (!clump || !entity.GetModel() || !(entity.GetModel()->flags & CModel::FlagEmitters))
        return;
    RwFrame* frame = RpClumpGetFrame(clump);
    const RwV3d* position = frame ? &RwFrameGetWorldMatrix(frame)->pos : nullptr;
    SWarmUp warmUp{ParticleWarmUp(position != nullptr, position ? position->x : 0.0f, position ? position->y : 0.0f)};
    RpClumpForAllAtomics(clump, WarmUpEmitters, &warmUp);
}

}  // namespace

// The result runs from 0.75 to just under 1.25 seconds. For x 1500 and y 700 the sum is 2200,
// scaled to 2.2, of which the fraction 0.2 is halved, giving 0.85. Positions with the same x + y
// get the same time.
float ParticleWarmUp(bool hasFrame, float x, float y) {
    if (!hasFrame)
        return WarmUpSeconds;
    return WarmUpSeconds + 0.5f * std::fmod(std::fabs(x + y) * 0.001f, 1.0f);
}

std::unique_ptr<CEntity> CreateDisplayEntity(EGL::IEntityDisplay& logic, const CDisplayEntityProps& type,
                                             const SEntityContext& context) {
    std::unique_ptr<CEntity> entity = CreateByClass<CEntity>(type.displayClass);
    if (!entity)
        return nullptr;
    entity->Link(&logic);
    entity->SetType(&type);
    entity->SetContext(context);
    SEntityCreation creation;
    // Runs in step with the entity's behaviour list: skipped entries enter neither, so index i
    // below names the same behaviour in both. Indexing type.behaviors instead would pair wrongly
    // after the first skipped entry.
    std::vector<const CBehaviorProps*> made;
    for (const CBehaviorProps* props : type.behaviors) {
        std::unique_ptr<IDisplayBehavior> behavior = props ? CreateByClass<IDisplayBehavior>(props->behaviorClass)
                                                           : nullptr;
        if (!behavior)
            continue;
        behavior->OnCreate(*entity, *props, creation);
        entity->AddBehavior(std::move(behavior));
        made.push_back(props);
    }
    entity->Init(creation);
    for (size_t i = 0; i < made.size(); ++i)
        entity->GetBehaviors()[i]->Init(*entity, *made[i]);
    entity->BindLogic(&logic);
    WarmUpParticles(*entity);
    return entity;
}

}  // namespace ED
