/*
 * Lets a hero point at the nearest resource pit that its player is not already mining. The order
 * event runs the search, and its result decides between two ways: on success the hero gets a
 * target orientation, a task list and a feedback event, otherwise it is sent idle. The scripts are
 * told the outcome in both cases. The point task of the list then moves the hero into a task state
 * that does not end by itself.
 */
#include "logic/behaviours/units/PointToResourceBehavior.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/Log.h"
#include "core/TypeHandler.h"
#include "logic/behaviours/heroes/HeroEvents.h"
#include "logic/behaviours/units/AbilitySupport.h"
#include "logic/behaviours/units/TorchPlacerBehavior.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/RegionLists.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/game/LogicUtilities.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/interfaces/events/CommandIds.h"
#include "logic/interfaces/events/UnitEventIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"
#include "script/ScriptCallbacks.h"

namespace GGL {

namespace {

constexpr uint32_t ResourceAndStaticMask = 48;
constexpr const char* Callback = "GameCallback_OnPointToResource";

const QN::CPropsRegistration s_pointToResourceBehaviorProps(CPointToResourceBehavior::ClassId,
                                                            CPointToResourceBehaviorProperties::ClassId);

template <uint32_t Id>
using TPointToResourceHandler = EGL::TEventHandler<Id, QN::CEvent, CPointToResourceBehavior>;

// The first number carries the outcome and the second is a constant 0. Without a main script state
// the call is left out.
void TellScripts(int found) {
    if (EScr::CLuaState* state = GetMainScriptState())
        EScr::CallFunction2Numbers(state, Callback, found, 0);
}

// Also serves to recognise a failed search, since the marker (-100, -100) lies outside the world.
// Without a world or landscape the answer is false, so the order is then treated as finding
// nothing.
bool IsInWorld(const EGL::C2DVector& point) {
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    return world && world->GetLandscape() && world->GetLandscape()->IsInWorld(point);
}

}  // namespace

const QN::CFieldInfo* CPointToResourceBehaviorProperties::GetFieldTable() {
    using QN::CFieldInfo;
    using P = CPointToResourceBehaviorProperties;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CHeroAbilityProps), CHeroAbilityProps::GetFieldTable()),
        CFieldInfo::Member("TaskList", QN_FIELD_OFFSET(P, taskList), 4, &EGL::TaskListFieldHandler),
        CFieldInfo::Member("SearchRadius", QN_FIELD_OFFSET(P, searchRadius), 4, &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldInfo* CPointToResourceBehavior::GetFieldTable() {
    // The offsets in this table get applied to objects of this class too, so the members it names
    // must lie at the same place in both classes.
    return CTorchPlacerBehavior::GetFieldTable();
}

void CPointToResourceBehavior::AddHandlers(uint32_t id) {
    // Calls the hero ability's version directly and so passes over the placement ability in
    // between; handlers that class would add are not registered through this call.
    CHeroAbility::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using Self = CPointToResourceBehavior;
    entity->AddEventHandler(MovementEvents::PointToResourceOrder,
                            new TPointToResourceHandler<MovementEvents::PointToResourceOrder>(this, &Self::OnOrder));
    entity->AddEventHandler(Interrupted, new TPointToResourceHandler<Interrupted>(this, &Self::OnInterrupted));
    entity->AddTaskHandler(PointTask, new EGL::TTaskHandler<PointTask, EGL::CGLETaskArgs, Self>(this, &Self::OnPoint));
    entity->AddStateHandler(PointingState, new EGL::TStateHandler<Self>(this, &Self::OnPointingState));
}

void CPointToResourceBehavior::SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) {
    CHeroAbility::SetPropsAfterLoad(props);
    m_pointProps = dynamic_cast<const CPointToResourceBehaviorProperties*>(props);
}

// Walks through the search results once and keeps the closest suitable pit. The marker position is
// also returned when the entity, the props or the pit category is missing.
EGL::C2DVector CPointToResourceBehavior::FindFreePit() const {
    EGL::C2DVector best{-100.0f, -100.0f};
    const EGL::CGLEEntity* hero = GetEntity();
    const uint32_t pitCategory = CategoryResourcePit.GetID();
    if (!hero || !m_pointProps || pitCategory == 0)
        return best;
    const uint32_t mineLink = ATTACHMENT_MINE_RESOURCE.GetFixedID();
    // The largest float, so the first suitable pit is accepted at whatever distance it lies.
    float bestDistance = 3.4028235e38f;
    // The final 0 leaves the landscape sector open, so a pit the hero cannot walk to may be
    // chosen; pointing needs only the direction.
    EGL::CNearbyEntityIterator search(hero->GetPosition(), m_pointProps->searchRadius, ResourceAndStaticMask, nullptr,
                                      0);
    while (search.Next()) {
        EGL::CGLEEntity* pit = search.Current();
        if (!pit || !pit->IsInCategory(pitCategory))
            continue;
        // A mine is attached to its pit, so the pit's incoming links lead to it. Only the first
        // link of this type is looked at.
        const EGL::CGLEEntity* mine =
            EGL::GetEntityByID(EGL::GetFirst(pit->GetAttachable().LinksFromEntities(), mineLink));
        // Only a mine of the hero's own player rules a pit out. Pits without a mine pass, and so
        // do those mined by another player.
        if (mine && mine->GetPlayer() == hero->GetPlayer())
            continue;
        const float distance = pit->GetPosition().DistanceSquared(hero->GetPosition());
        // Squared distances give the same order without a square root. With 900, 400 and 400 in
        // turn, the second pit is kept, as an equal distance does not replace it.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = pit->GetPosition();
        }
    }
    return best;
}

void CPointToResourceBehavior::OnOrder(QN::CEvent* /*event*/) {
    EGL::CGLEEntity* hero = GetEntity();
    if (!hero)
        return;
    const EGL::C2DVector best = FindFreePit();
    if (IsInWorld(best)) {
        // The orientation is set before the task list starts, so that a turning task in the list
        // already finds its goal.
        AbilitySupport::SetTargetOrientation(*hero, hero->GetPosition().AngleTo(best));
        if (m_pointProps && m_pointProps->taskList != 0)
            hero->SetTaskListByID(m_pointProps->taskList, true);
        EGL::CNetEventEntityIDAndInteger feedback(FeedbackEvents::HeroAbility);
        feedback.entityId = hero->GetID();
        feedback.value = static_cast<int32_t>(AbilityId);
        EGL::CGlobalEventPoster::GetInstance().Post(feedback);
        QN::Log("Hero %u of player %d points to a pit at (%.0f, %.0f).\n", static_cast<unsigned>(hero->GetID()),
                hero->GetPlayer(), static_cast<double>(best.x), static_cast<double>(best.y));
        TellScripts(1);
        return;
    }
    QN::Log("Hero %u of player %d finds no free pit.\n", static_cast<unsigned>(hero->GetID()), hero->GetPlayer());
    // On failure the task list and feedback event are left out; the scripts hear of it first, then
    // the hero is told to go idle.
    TellScripts(0);
    QN::CEvent idle(UnitEvents::GoIdle);
    hero->DispatchEvent(idle);
}

void CPointToResourceBehavior::OnInterrupted(QN::CEvent* /*event*/) {}

int CPointToResourceBehavior::OnPoint(EGL::CGLETaskArgs* /*task*/) {
    if (EGL::CGLEEntity* hero = GetEntity())
        hero->SetTaskState(PointingState);
    return 1;
}

int CPointToResourceBehavior::OnPointingState(int /*thousandths*/) {
    // The same answer whatever time has passed, so the hero goes on pointing until another order
    // or task list takes over.
    return -1;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CPointToResourceBehaviorProperties);
QN_REGISTER_CLASS(GGL::CPointToResourceBehavior);
