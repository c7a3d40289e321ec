#include "logic/entities/movement/MovementKinds.h"

#include "core/ClassFactory.h"
#include "core/FieldTable.h"
#include "logic/engine/EngineEvents.h"
#include "logic/engine/MovingEntity.h"
#include "logic/engine/TaskList.h"
#include "logic/engine/TaskListMgr.h"
#include "logic/entities/movement/UnitPaths.h"

#include <cstring>

namespace GGL {

namespace {

template <class TPath>
EGL::CPath* BoundPath(uint32_t entityId) {
    auto* path = new TPath();
    path->SetEntity(entityId);
    return path;
}

bool RunsFormationList(const EGL::CGLEEntity& entity) {
    const EGL::CGLETaskListMgr* lists = EGL::GetTaskListMgr();
    const char* name = lists ? lists->GetTaskListName(entity.GetTaskListID()) : nullptr;
    return name && std::strcmp(name, "TL_FORMATION") == 0;
}

}  // namespace

namespace {

// One table per kind (a template instance each).
template <class TKind>
const QN::CFieldInfo* KindTable() {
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
    return entity && GetFineWayPointIndex() < 0 && !IsObstructed() && RunsFormationList(*entity);
}

void CSoldierMovement::PresetFormationPlace(const EGL::C2DVector& place, const EGL::C2DVector& from) {
    m_preset = {place, from, true};
}

EGL::C2DVector CSoldierMovement::GetNextWayPoint() {
    EGL::CGLEEntity* entity = GetEntity();
    if (entity && AsksFormationPlace()) {
        const EGL::C2DVector& at = entity->GetPosition();
        if (m_preset.valid && at.x == m_preset.from.x && at.y == m_preset.from.y) {
            m_preset.valid = false;
            return m_preset.place;
        }
        EGL::CEventGetPosition place(FormationPlaceQuery);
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
