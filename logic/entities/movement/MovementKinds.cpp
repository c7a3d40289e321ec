/*
 * Gives the movement kinds their own path objects and field tables over the shared path-walking
 * behaviour, and sends soldiers in formation straight to their place. The path made by CreatePath
 * decides which fine search a kind uses; animals keep the base's. For a soldier, GetNextWayPoint
 * first checks fine path, obstruction and task list, then takes the place from a matching preset
 * or else by event; in all other cases the base plans the way point.
 */
#include "logic/entities/movement/MovementKinds.h"

#include "core/ClassFactory.h"
#include "core/FieldTable.h"
#include "logic/engine/MovingEntity.h"
#include "logic/engine/TaskList.h"
#include "logic/engine/TaskListMgr.h"
#include "logic/entities/movement/UnitPaths.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/events/CommandIds.h"

#include <cstring>

namespace GGL {

namespace {

template <class TPath>
EGL::CPath* BoundPath(uint32_t entityId) {
    auto* path = new TPath();
    // Also copies the entity's current player into the path, 0 when no entity has the id. The
    // caller owns the path.
    path->SetEntity(entityId);
    return path;
}

constexpr const char* FormationListName = "TL_FORMATION";

// The id whose list name is exactly the formation list's (names are found
// without regard to case), 0 when none. Kept per manager once found; names
// never change their ids, but one missing now may be entered later.
uint32_t FormationListID(const EGL::CGLETaskListMgr& lists) {
    static uint64_t s_serial = 0;
    static uint32_t s_id = 0;
    if (s_id != 0 && s_serial == lists.GetSerial())
        return s_id;
    const uint32_t id = lists.GetTaskListID(FormationListName);
    // The id is turned back into its name because a list entered as "tl_formation" would be found
    // too; strcmp then makes it 0, and a kept 0 is looked up again on the next call.
    const char* name = lists.GetTaskListName(id);
    s_id = name && std::strcmp(name, FormationListName) == 0 ? id : 0;
    s_serial = lists.GetSerial();
    return s_id;
}

bool RunsFormationList(const EGL::CGLEEntity& entity) {
    const EGL::CGLETaskListMgr* lists = EGL::GetTaskListMgr();
    if (!lists)
        return false;
    const uint32_t formation = FormationListID(*lists);
    // Without the test for 0, an entity whose list id is 0 would match a missing formation list.
    return formation != 0 && entity.GetTaskListID() == formation;
}

}  // namespace

namespace {

// One table per kind (a template instance each).
template <class TKind>
const QN::CFieldInfo* KindTable() {
    // Static inside the template, so the kinds' tables differ by address though their rows are
    // equal. The soldier's m_preset has no row and is not saved.
    static const QN::CFieldInfo table[] = {
        QN::CFieldInfo::BaseClass(sizeof(CBehaviorDefaultMovement), CBehaviorDefaultMovement::GetFieldTable()),
        QN::CFieldInfo::End(),
    };
    return table;
}

}  // namespace

const QN::CFieldInfo* CDorvainMovement::GetFieldTable() {
    return KindTable<CDorvainMovement>();
}

const QN::CFieldInfo* CSoldierMovement::GetFieldTable() {
    return KindTable<CSoldierMovement>();
}

const QN::CFieldInfo* CLeaderMovement::GetFieldTable() {
    return KindTable<CLeaderMovement>();
}

const QN::CFieldInfo* CBehaviorAnimalMovement::GetFieldTable() {
    return KindTable<CBehaviorAnimalMovement>();
}

EGL::CPath* CDorvainMovement::CreatePath() {
    return BoundPath<CWorkerPath>(entityId);
}

EGL::CPath* CSoldierMovement::CreatePath() {
    return BoundPath<CSoldierPath>(entityId);
}

EGL::CPath* CLeaderMovement::CreatePath() {
    return BoundPath<CLeaderPath>(entityId);
}

bool CSoldierMovement::AsksFormationPlace() const {
    const EGL::CGLEEntity* entity = GetEntity();
    return entity && AsksFormationPlace(*entity);
}

bool CSoldierMovement::AsksFormationPlace(const EGL::CGLEEntity& entity) const {
    return GetFineWayPointIndex() < 0 && !IsObstructed() && RunsFormationList(entity);
}

void CSoldierMovement::PresetFormationPlace(const EGL::C2DVector& place, const EGL::C2DVector& from) {
    m_preset = {place, from, true};
}

EGL::C2DVector CSoldierMovement::GetNextWayPoint() {
    EGL::CGLEEntity* entity = GetEntity();
    if (entity && AsksFormationPlace(*entity)) {
        const EGL::C2DVector& at = entity->GetPosition();
        // Compared exactly: after the slightest move the preset no longer answers and the event is
        // dispatched.
        if (m_preset.valid && at.x == m_preset.from.x && at.y == m_preset.from.y) {
            m_preset.valid = false;
            return m_preset.place;
        }
        EGL::CEventGetPosition place(MovementEvents::GetFormationPlace);
        // If no handler sets a place, the answer is where the soldier already stands.
        place.SetPosition(entity->GetPosition());
        entity->DispatchEvent(place);
        return place.GetPosition();
    }
    return CBehaviorDefaultMovement::GetNextWayPoint();
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CDorvainMovement);
QN_REGISTER_CLASS(GGL::CSoldierMovement);
QN_REGISTER_CLASS(GGL::CLeaderMovement);
QN_REGISTER_CLASS(GGL::CBehaviorAnimalMovement);
