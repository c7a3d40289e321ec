/*
 * Passes research work from a building to its owner's technology states. The building knows which
 * technology is under research and the player status holds its progress, so this behaviour keeps
 * no progress of its own and looks both up afresh on each event. Step events add the work amount
 * and progress events read the result back. The props supply the amounts and must be set before
 * steps have an effect.
 */
#include "logic/behaviours/buildings/UniversityBehavior.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/Event.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EventCast.h"
#include "logic/engine/Handlers.h"
#include "logic/entities/Building.h"
#include "logic/entities/ServiceBuildingBehaviorProps.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/events/BuildingEventIds.h"

namespace GGL {

namespace {

const QN::CPropsRegistration s_universityBehaviorProps(CUniversityBehavior::ClassId,
                                                       CServiceBuildingBehaviorProperties::ClassId);

// Null when there is no entity, no running game or no status for the owner; the callers below test
// for it.
CPlayerStatus* StatusOf(const EGL::CGLEEntity* entity) {
    CGLGameLogic* logic = GetGameLogic();
    return entity && logic ? logic->GetPlayerManager().GetPlayer(entity->GetPlayer()) : nullptr;
}

}  // namespace

void CUniversityBehavior::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using Self = CUniversityBehavior;
    entity->AddEventHandler(
        BuildingEvents::ResearchStep,
        new EGL::TEventHandler<BuildingEvents::ResearchStep, QN::CEvent, Self>(this, &Self::OnResearchStep));
    entity->AddEventHandler(
        BuildingEvents::ResearchProgress,
        new EGL::TEventHandler<BuildingEvents::ResearchProgress, QN::CEvent, Self>(this, &Self::OnGetProgress));
}

// Props of another type leave m_props null, and GetWorkAmount then answers 0, so steps add
// nothing.
void CUniversityBehavior::SetProps(const EGL::CGLEBehaviorProps* props) {
    m_props = dynamic_cast<const CServiceBuildingBehaviorProperties*>(props);
}

// 0 also covers an entity that is not a CBuilding, so the callers need just one test.
uint32_t CUniversityBehavior::TechnologyInResearch() const {
    const CBuilding* building = CBuilding::FromEntity(GetEntity());
    return building ? building->GetTechnologyInResearch() : 0;
}

float CUniversityBehavior::GetWorkAmount() const {
    const CPlayerStatus* status = StatusOf(GetEntity());
    if (!m_props)
        return 0.0f;
    // The props choose the amount and ask this function which technologies count as researched.
    // Without a player status the answer is no for each of them.
    return m_props->GetWorkAmountWith([status](uint32_t technology) {
        return status && status->technologyStates.GetState(technology) == CTechnologyStates::StateResearched;
    });
}

// The amount is worked out again on each step, so a technology that becomes researched in between
// counts from the next step on.
void CUniversityBehavior::OnResearchStep(QN::CEvent* /*event*/) {
    const uint32_t technology = TechnologyInResearch();
    CPlayerStatus* status = StatusOf(GetEntity());
    if (technology != 0 && status)
        status->technologyStates.AddProgress(technology, GetWorkAmount());
}

void CUniversityBehavior::OnGetProgress(QN::CEvent* event) {
    auto* query = EGL::EventCast<EGL::CEventGetValueFloat>(event);
    if (!query)
        return;
    const uint32_t technology = TechnologyInResearch();
    const CPlayerStatus* status = StatusOf(GetEntity());
    if (technology == 0 || !status) {
        query->SetValue(1.0f);
        return;
    }
    // Progress is kept in percent and answered as a fraction: 45 becomes 0.45. The 1.0 given above
    // for no research thus reads the same as a finished one.
    query->SetValue(static_cast<float>(status->technologyStates.GetProgressPercent(technology)) * 0.01f);
}

const QN::CFieldInfo* CUniversityBehavior::GetFieldTable() {
    // A table of its own: the saved class is found by it.
    static const QN::CFieldInfo table[] = {
        QN::CFieldInfo::BaseClass(sizeof(EGL::CGLEBehavior), EGL::CGLEBehavior::GetFieldTable()),
        QN::CFieldInfo::End(),
    };
    return table;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CUniversityBehavior);
