/*
 * Handles a hero ability that lengthens the work time of workers nearby. The order event spends
 * the charge, enters the battle command, starts the configured task list and shows the effect; the
 * bonus itself is given later, when that list reaches the motivate task. The settings come from
 * the props object set after loading, and the handlers do without their part when it is missing.
 * The animation task takes its animation from the same props.
 */
#include "logic/behaviours/units/MotivateWorkersAbility.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/Log.h"
#include "core/TypeHandler.h"
#include "logic/behaviours/heroes/HeroBattleLink.h"
#include "logic/behaviours/heroes/HeroEvents.h"
#include "logic/behaviours/units/AbilitySupport.h"
#include "logic/engine/Entity.h"
#include "logic/engine/Handlers.h"
#include "logic/game/DiplomacyData.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/interfaces/events/HeroEventIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"

namespace GGL {

namespace {

// Pairs the behaviour's class id with that of its props while the program's statics are set up,
// before an object of either class is loaded.
const QN::CPropsRegistration s_motivateWorkersAbilityProps(CMotivateWorkersAbility::ClassId,
                                                           CMotivateWorkersAbilityProps::ClassId);

template <uint32_t Id>
using TMotivateWorkersAbilityHandler = EGL::TEventHandler<Id, QN::CEvent, CMotivateWorkersAbility>;
template <int Id>
using TMotivateWorkersAbilityTask = EGL::TTaskHandler<Id, EGL::CGLETaskArgs, CMotivateWorkersAbility>;

}  // namespace

const QN::CFieldInfo* CMotivateWorkersAbilityProps::GetFieldTable() {
    using QN::CFieldInfo;
    using P = CMotivateWorkersAbilityProps;
    // Each entry ties a name in the data to a member's offset, size and reader. Changing a
    // member's type means changing its size and handler here as well.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CHeroAbilityProps), CHeroAbilityProps::GetFieldTable()),
        CFieldInfo::Member("TaskList", QN_FIELD_OFFSET(P, taskList), 4, &EGL::TaskListFieldHandler),
        CFieldInfo::Member("Animation", QN_FIELD_OFFSET(P, animation), 4, &EGL::AnimationFieldHandler),
        CFieldInfo::Member("Range", QN_FIELD_OFFSET(P, range), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("WorkTimeBonus", QN_FIELD_OFFSET(P, workTimeBonus), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("Effect", QN_FIELD_OFFSET(P, effect), 4, &EGL::EffectTypeFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldInfo* CMotivateWorkersAbility::GetFieldTable() {
    // A table of its own: the saved class is found by it.
    static const QN::CFieldInfo table[] = {
        QN::CFieldInfo::BaseClass(sizeof(CHeroAbility), CHeroAbility::GetFieldTable()),
        QN::CFieldInfo::End(),
    };
    return table;
}

void CMotivateWorkersAbility::AddHandlers(uint32_t id) {
    CHeroAbility::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using Self = CMotivateWorkersAbility;
    entity->AddEventHandler(HeroEvents::MotivateWorkersOrder,
                            new TMotivateWorkersAbilityHandler<HeroEvents::MotivateWorkersOrder>(this, &Self::OnOrder));
    entity->AddTaskHandler(SetAnimTask, new TMotivateWorkersAbilityTask<SetAnimTask>(this, &Self::OnSetAnim));
    entity->AddTaskHandler(MotivateTask, new TMotivateWorkersAbilityTask<MotivateTask>(this, &Self::OnMotivate));
}

void CMotivateWorkersAbility::SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) {
    CHeroAbility::SetPropsAfterLoad(props);
    // The cast gives null for props of another class, which is why the handlers test
    // m_motivateProps before using it.
    m_motivateProps = dynamic_cast<const CMotivateWorkersAbilityProps*>(props);
}

void CMotivateWorkersAbility::OnOrder(QN::CEvent* /*event*/) {
    EGL::CGLEEntity* hero = GetEntity();
    // The charge is asked for before anything else changes, so a refused order leaves the hero's
    // command and task list alone.
    if (!hero || !TryUseCharge())
        return;
    if (!HeroBattle::EnterCommand(*hero, HeroEvent::CommandAbility) || !m_motivateProps)
        return;
    // A list id of 0 starts nothing, but the effect below still appears. It shows at the moment of
    // the order, not when the workers are motivated.
    if (m_motivateProps->taskList != 0)
        hero->SetTaskListByID(m_motivateProps->taskList, true);
    AbilitySupport::CreateEffectAt(m_motivateProps->effect, hero->GetPosition());
}

int CMotivateWorkersAbility::OnSetAnim(EGL::CGLETaskArgs* /*task*/) {
    if (EGL::CGLEEntity* hero = GetEntity(); hero && m_motivateProps)
        AbilitySupport::PlayAnimation(*hero, m_motivateProps->animation);
    return 0;
}

int CMotivateWorkersAbility::OnMotivate(EGL::CGLETaskArgs* /*task*/) {
    EGL::CGLEEntity* hero = GetEntity();
    // A category id of 0 is taken as no such category, and then nobody is motivated.
    const uint32_t workerCategory = CategoryWorker.GetID();
    if (!hero || !m_motivateProps || workerCategory == 0)
        return 0;
    const int32_t owner = hero->GetPlayer();
    int32_t motivated = 0;
    // The units are gathered into a list before the first event goes out, so the search is over by
    // the time their work times change.
    for (EGL::CGLEEntity* unit : AbilitySupport::PersonUnitsAround(*hero, m_motivateProps->range, true)) {
        const int32_t player = unit->GetPlayer();
        const int32_t state = AbilitySupport::DiplomacyTowards(owner, player);
        // A negative state means that one of the players is 0 or not in the game; such units are
        // skipped before their owner is compared.
        if (state < 0 || !unit->IsInCategory(workerCategory))
            continue;
        // The hero's own workers pass whatever state the player holds towards itself; those of
        // others need the friendly state.
        if (player != owner && state != DiplomacyFriendly)
            continue;
        EGL::CEventGetValueInt workTime(WorkerEvents::WorkTimeLeft);
        unit->DispatchEvent(workTime);
        // The bonus is added to what is left rather than replacing it: 30 left and a bonus of 20
        // sends 50. No upper limit is applied here, so a second use builds on the first.
        EGL::CEventValueInt raised(WorkerEvents::SetWorkTime, workTime.GetValue() + m_motivateProps->workTimeBonus);
        unit->DispatchEvent(raised);
        ++motivated;
    }
    QN::Log("Hero %u of player %d motivates %d workers.\n", static_cast<unsigned>(hero->GetID()), owner, motivated);
    return 0;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CMotivateWorkersAbilityProps);
QN_REGISTER_CLASS(GGL::CMotivateWorkersAbility);
