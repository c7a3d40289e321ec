/*
 * Calls up units around a hero and lets go of them when the hero dies. OnOrder spends the charge
 * and starts the task list; the units appear only when that list reaches SummonTask and OnSummon
 * runs. OnSummon attaches each new unit to the hero under SummonedType, and OnHealthZero later
 * finds them through those same links, so the attachments are the only record of who was summoned.
 */
#include "logic/behaviours/units/SummonBehavior.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/Event.h"
#include "core/Log.h"
#include "core/TypeHandler.h"
#include "logic/behaviours/heroes/HeroBattleLink.h"
#include "logic/behaviours/heroes/HeroEvents.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Grid.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/Landscape.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/HeroEventIds.h"

#include <vector>

namespace GGL {

namespace {

const QN::CPropsRegistration s_summonBehaviorProps(CSummonBehavior::ClassId, CSummonBehaviorProps::ClassId);

template <uint32_t Id>
using TSummonHandler = EGL::TEventHandler<Id, QN::CEvent, CSummonBehavior>;

// Asked for at each call and not kept in a constant of this file, so nothing here depends on the
// order in which globals of different files are initialised.
uint32_t SummonedType() {
    return ATTACHMENT_SUMMONER_SUMMONED.GetFixedID();
}

}  // namespace

const QN::CFieldInfo* CSummonBehaviorProps::GetFieldTable() {
    using QN::CFieldInfo;
    using P = CSummonBehaviorProps;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CHeroAbilityProps), CHeroAbilityProps::GetFieldTable()),
        CFieldInfo::Member("SummonedEntityType", QN_FIELD_OFFSET(P, summonedEntityType), 4,
                           &EGL::EntityTypeFieldHandler),
        CFieldInfo::Member("NumberOfSummonedEntities", QN_FIELD_OFFSET(P, numberOfSummonedEntities), 4,
                           &QN::IntFieldHandler),
        CFieldInfo::Member("SummonTaskList", QN_FIELD_OFFSET(P, summonTaskList), 4, &EGL::TaskListFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

void CSummonBehavior::AddHandlers(uint32_t id) {
    CHeroAbility::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using EGL::EventId::HealthReachedZero;
    entity->AddEventHandler(HeroEvents::Summon,
                            new TSummonHandler<HeroEvents::Summon>(this, &CSummonBehavior::OnOrder));
    entity->AddEventHandler(HealthReachedZero,
                            new TSummonHandler<HealthReachedZero>(this, &CSummonBehavior::OnHealthZero));
    entity->AddTaskHandler(SummonTask, new EGL::TTaskHandler<SummonTask, EGL::CGLETaskArgs, CSummonBehavior>(
                                           this, &CSummonBehavior::OnSummon));
}

// For props of another class the pointer is null; OnOrder then starts no task list and OnSummon
// creates nothing.
void CSummonBehavior::SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) {
    CHeroAbility::SetPropsAfterLoad(props);
    m_summonProps = dynamic_cast<const CSummonBehaviorProps*>(props);
}

void CSummonBehavior::OnOrder(QN::CEvent* /*event*/) {
    EGL::CGLEEntity* hero = GetEntity();
    // TryUseCharge stands last because it has an effect: it must not run unless there is a hero to
    // act. When it refuses, the hero's current command and task list stay as they are.
    if (!hero || !TryUseCharge())
        return;
    HeroBattle::EnterCommand(*hero, HeroEvent::CommandAbility);
    // An id of 0 means that no list is set, and the hero's tasks are then left alone.
    if (m_summonProps && m_summonProps->summonTaskList != 0)
        hero->SetTaskListByID(m_summonProps->summonTaskList, true);
}

void CSummonBehavior::OnHealthZero(QN::CEvent* /*event*/) {
    EGL::CGLEEntity* hero = GetEntity();
    if (!hero)
        return;
    // The ids are copied out first, because detaching while walking the range could remove the
    // very link the iterator stands on.
    std::vector<uint32_t> summoned;
    const auto range = hero->GetAttachable().LinksToEntities().equal_range(SummonedType());
    for (auto it = range.first; it != range.second; ++it)
        summoned.push_back(it->second.id);
    for (uint32_t id : summoned)
        hero->GetAttachable().DetachEntity(SummonedType(), id, true);
}

int CSummonBehavior::OnSummon(EGL::CGLETaskArgs* /*task*/) {
    EGL::CGLEEntity* hero = GetEntity();
    EGL::CGLEGameLogic* world = hero ? hero->GetWorld() : nullptr;
    // All that the loop needs is tested up front, before any random number is drawn or any unit is
    // made.
    if (!hero || !world || !m_summonProps || m_summonProps->numberOfSummonedEntities < 1 ||
        m_summonProps->summonedEntityType == 0)
        return 0;
    const EGL::CGLELandscape* landscape = world->GetLandscape();
    int32_t made = 0;
    for (int32_t i = 0; i < m_summonProps->numberOfSummonedEntities; ++i) {
        // The y offset is drawn first.
        const float dy = world->RandomRange(-Spread, Spread);
        const float dx = world->RandomRange(-Spread, Spread);
        const EGL::C2DVector point{hero->GetPosition().x + dx, hero->GetPosition().y + dy};
        EGL::CGLEEntityCreator creator;
        creator.type = m_summonProps->summonedEntityType;
        // The random point is only a wish: the landscape is asked for a free position for it, as
        // it may be blocked. Without a landscape the point is used as drawn.
        creator.position = landscape ? landscape->FindFreePosition(point, EGL::CGrid::Blocked, nullptr) : point;
        // The units belong to the player who owns the hero at the time of the task, not at the
        // time of the order.
        creator.playerId = hero->GetPlayer();
        const uint32_t id = world->CreateEntity(creator, true);
        // An id of 0 means that no unit was made. It is neither attached nor counted, and the loop
        // goes on to the next without a second try, so 3 wanted with one failure gives 2.
        if (id == 0)
            continue;
        // The link must use the same type that OnHealthZero looks up, or the unit would be passed
        // over when the hero dies. SummonerGone is the event id given along with the link.
        EGL::AttachEntity(&hero->GetAttachable(), SummonedType(), id, HeroEvents::SummonerGone, 0);
        ++made;
    }
    QN::Log("Hero %u of player %d calls up %d of %d.\n", static_cast<unsigned>(hero->GetID()), hero->GetPlayer(), made,
            m_summonProps->numberOfSummonedEntities);
    return 0;
}

const QN::CFieldInfo* CSummonBehavior::GetFieldTable() {
    // A table of its own: the saved class is found by it.
    static const QN::CFieldInfo table[] = {
        QN::CFieldInfo::BaseClass(sizeof(CHeroAbility), CHeroAbility::GetFieldTable()),
        QN::CFieldInfo::End(),
    };
    return table;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CSummonBehaviorProps);
QN_REGISTER_CLASS(GGL::CSummonBehavior);
