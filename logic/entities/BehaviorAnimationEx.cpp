/*
 * Plays an entity's animations, given either by id or by a category looked up in an animation set,
 * and lets one animation interrupt another. AddHandlers connects the task and the events. Suspend
 * saves the current animation in m_animToRestore and Resume plays it again; both run their
 * animation as a SetAnimTask task, which reaches Play through SetAnimation. The props supply the
 * set that belongs to the entity's model.
 */
#include "logic/entities/BehaviorAnimationEx.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/TypeHandler.h"
#include "logic/engine/AnimSet.h"
#include "logic/engine/Entity.h"
#include "logic/engine/Handlers.h"
#include "logic/entities/AnimationBehaviorExProps.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/UnitEventIds.h"

namespace GGL {

namespace {

using Self = CGLBehaviorAnimationEx;

// A missing manager, set or category ends in animation 0. The result is the category's own
// animation; entries that depend on a good are not consulted.
uint32_t CategoryAnimation(uint32_t animSet, uint32_t category) {
    const EGL::CGLEAnimSetMgr* sets = EGL::GetAnimSetMgr();
    const EGL::CGLEAnimSet* set = sets ? sets->GetAnimSet(animSet) : nullptr;
    const EGL::CGLEAnimCategory* record = set ? set->FindCategory(category) : nullptr;
    return record ? record->animation : 0;
}

const QN::CPropsRegistration s_behaviorAnimationExProps(Self::ClassId, CGLAnimationBehaviorExProps::ClassId);

}  // namespace

void CGLBehaviorAnimationEx::AddHandlers(uint32_t id) {
    EGL::CBehaviorAnimation::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    entity->AddTaskHandler(SetAnimTask, new EGL::TTaskHandler<SetAnimTask, EGL::CGLETaskArgs, Self>(
                                            this, &Self::SetAnimation));
    entity->AddEventHandler(EGL::EventId::PlayAnimation,
                            new EGL::TEventHandler<EGL::EventId::PlayAnimation, QN::CEvent, Self>(this, &Self::Suspend));
    entity->AddEventHandler(EGL::EventId::EndAnimation,
                            new EGL::TEventHandler<EGL::EventId::EndAnimation, QN::CEvent, Self>(this, &Self::Resume));
    entity->AddEventHandler(UnitEvents::SetAnimSet, new EGL::TEventHandler<UnitEvents::SetAnimSet, QN::CEvent, Self>(
                                                        this, &Self::OnSetAnimSet));
}

void CGLBehaviorAnimationEx::SetProps(const EGL::CGLEBehaviorProps* props) {
    EGL::CBehaviorAnimation::SetProps(props);
    m_exProps = props;
    const auto* ex = dynamic_cast<const CGLAnimationBehaviorExProps*>(props);
    // Asks for model 0 rather than the entity's model. Play looks the set up again by the actual
    // model before it resolves a category.
    m_animSet = ex ? ex->GetAnimSetForModel(0) : 0;
}

// Leaves m_animSet alone, unlike SetProps: the field table carries it as AnimSet, and the props'
// choice would overwrite the loaded value.
void CGLBehaviorAnimationEx::SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) {
    EGL::CBehaviorAnimation::SetProps(props);
    m_exProps = props;
}

uint32_t CGLBehaviorAnimationEx::AnimSetForModel() const {
    const auto* ex = dynamic_cast<const CGLAnimationBehaviorExProps*>(m_exProps);
    const EGL::CGLEEntity* entity = GetEntity();
    return ex ? ex->GetAnimSetForModel(entity ? entity->GetModel() : 0) : 0;
}

void CGLBehaviorAnimationEx::Play(const EGL::CGLETaskArgsAnimation& args) {
    uint32_t animation = args.animId;
    // An explicit id wins over a category. With animId 0 and category 7, the set is looked up now
    // for the entity's current model, so a changed model takes effect at the next category
    // animation.
    if (animation == 0 && args.category != 0) {
        m_animSet = AnimSetForModel();
        animation = CategoryAnimation(m_animSet, args.category);
    }
    // Start turn, duration (10 turns without one) and the walk speed adjustment.
    StartAnimation(animation, args.playBackwards);
    m_category = args.category;
}

int CGLBehaviorAnimationEx::SetAnimation(EGL::CGLETaskArgs* task) {
    if (const auto* args = dynamic_cast<const EGL::CGLETaskArgsAnimation*>(task))
        Play(*args);
    return 0;
}

void CGLBehaviorAnimationEx::Suspend(QN::CEvent* event) {
    const auto* play = dynamic_cast<const EGL::CEventAnimation*>(event);
    EGL::CGLEEntity* entity = GetEntity();
    if (!play || !entity)
        return;
    // A category animation is resolved anew when it comes back.
    m_animToRestore.taskType = SetAnimTask;
    m_animToRestore.category = m_category;
    // Category 7 playing animation 120 is stored as category 7 with id 0, which sends Play through
    // the lookup again; category 0 with animation 120 is stored as id 120.
    m_animToRestore.animId = m_category != 0 ? 0 : m_animation;
    m_animToRestore.playBackwards = m_playBackwards;
    EGL::CGLETaskArgsAnimation task;
    task.taskType = SetAnimTask;
    task.animId = play->GetAnimationID();
    task.category = play->GetCategory();
    task.playBackwards = play->IsBackwards();
    // Has to come after the saving above, because Play overwrites m_category and starts the new
    // animation.
    entity->ExecuteTask(task);
}

void CGLBehaviorAnimationEx::Resume(QN::CEvent*) {
    if (EGL::CGLEEntity* entity = GetEntity())
        entity->ExecuteTask(m_animToRestore);
    m_animToRestore.taskType = 0;
}

void CGLBehaviorAnimationEx::OnSetAnimSet(QN::CEvent* event) {
    if (const auto* value = dynamic_cast<const EGL::CEventValueInt*>(event))
        m_animSet = static_cast<uint32_t>(value->GetValue());
}

const QN::CFieldInfo* CGLBehaviorAnimationEx::GetFieldTable() {
    using QN::CFieldInfo;
    // The saved animation is in the table along with the set, so one that was suspended when the
    // state was written can still be resumed after loading.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CBehaviorAnimation), EGL::CBehaviorAnimation::GetFieldTable()),
        CFieldInfo::Embedded("AnimToRestore", QN_FIELD_OFFSET(Self, m_animToRestore),
                             sizeof(EGL::CGLETaskArgsAnimation), EGL::CGLETaskArgsAnimation::GetFieldTable(), nullptr),
        CFieldInfo::Member("AnimSet", QN_FIELD_OFFSET(Self, m_animSet), 4, &GetAnimSetIdFieldHandler()),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CGLBehaviorAnimationEx);
