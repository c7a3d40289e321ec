/*
 * Runs an animal through task lists and events. Tick starts the default list and looks for danger,
 * which it reports to the animal itself as an event. OnDanger answers by choosing a flee target
 * and switching to the flee list, whose flee task then walks there. The wander task moves the
 * animal by random steps and shifts a crowded territory first. The territory fields limit both
 * wandering and fleeing, and dangerPosition carries the choice from OnDanger to OnFlee, so it must
 * be set before the flee list starts.
 */
#include "logic/entities/nature/Animal.h"

#include "core/ClassFactory.h"
#include "core/Log.h"
#include "core/TypeHandler.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/GridPredicates.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/RegionLists.h"
#include "logic/engine/TaskArgs.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/AnimalEventIds.h"
#include "logic/interfaces/events/CommandIds.h"
#include "logic/interfaces/events/EngineEventIds.h"

namespace GGL {

namespace {

constexpr uint8_t WalkBlocked = 1;
// Bits 1 and 3, 2 + 8. Bit 2, the animals' own category, is left out, so animals do not frighten
// one another.
constexpr uint32_t UnitsAndBuildingsMask = 10;  // access categories 1 and 3
constexpr int32_t CategoryAnimal = 2;
constexpr int32_t CategoryBuilding = 3;
constexpr float FullTurn = 6.2831855f;
// A sixteenth of a full turn: OnDanger tries directions 22.5 degrees apart.
constexpr float FleeAngleStep = 0.3926991f;
constexpr float SearchRadius = 1000.0f;
constexpr float TerritoryStep = 3200.0f;

EGL::C2DVector Add(const EGL::C2DVector& a, const EGL::C2DVector& b) { return {a.x + b.x, a.y + b.y}; }

EGL::CGLELandscape* Landscape() {
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    return world ? world->GetLandscape() : nullptr;
}

}  // namespace

const QN::CFieldInfo* CGLAnimalProps::GetFieldTable() {
    using QN::CFieldInfo;
    using P = CGLAnimalProps;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEEntityProps), EGL::CGLEEntityProps::GetFieldTable()),
        CFieldInfo::Member("TerritoryRadius", QN_FIELD_OFFSET(P, territoryRadius), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("WanderRangeMin", QN_FIELD_OFFSET(P, wanderRangeMin), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("WanderRangeMax", QN_FIELD_OFFSET(P, wanderRangeMax), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("DefaultTaskList", QN_FIELD_OFFSET(P, defaultTaskList), 4, &EGL::TaskListFieldHandler),
        CFieldInfo::Member("ShyRange", QN_FIELD_OFFSET(P, shyRange), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("MaxBuildingPollution", QN_FIELD_OFFSET(P, maxBuildingPollution), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::Member("FleeTaskList", QN_FIELD_OFFSET(P, fleeTaskList), 4, &EGL::TaskListFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldInfo* CAnimal::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CMovingEntity), EGL::CMovingEntity::GetFieldTable()),
        CFieldInfo::Embedded("TerritoryCenter", QN_FIELD_OFFSET(CAnimal, territoryCenter), sizeof(EGL::C2DVector),
                             EGL::GetPositionFieldTable()),
        CFieldInfo::Member("TerritoryRadius", QN_FIELD_OFFSET(CAnimal, territoryRadius), 4, &QN::FloatFieldHandler),
        CFieldInfo::Embedded("DangerPosition", QN_FIELD_OFFSET(CAnimal, dangerPosition), sizeof(EGL::C2DVector),
                             EGL::GetPositionFieldTable()),
        CFieldInfo::End(),
    };
    return table;
}

CAnimal::CAnimal() {
    using Self = CAnimal;
    AddTaskHandler(TaskWander, new EGL::TTaskHandler<TaskWander, EGL::CGLETaskArgs, Self>(this, &Self::OnWander));
    AddTaskHandler(TaskSetTaskList,
                   new EGL::TTaskHandler<TaskSetTaskList, EGL::CGLETaskArgs, Self>(this, &Self::OnSetTaskList));
    AddTaskHandler(TaskBackToDefaultTaskList, new EGL::TTaskHandler<TaskBackToDefaultTaskList, EGL::CGLETaskArgs, Self>(
                                                  this, &Self::OnBackToDefaultTaskList));
    AddTaskHandler(TaskFlee, new EGL::TTaskHandler<TaskFlee, EGL::CGLETaskArgs, Self>(this, &Self::OnFlee));
    AddEventHandler(MovementEvents::SetTerritoryCenter,
                    new EGL::TEventHandler<MovementEvents::SetTerritoryCenter, QN::CEvent, Self>(
                        this, &Self::OnSetTerritoryCenter));
    AddEventHandler(AnimalEvents::Danger,
                    new EGL::TEventHandler<AnimalEvents::Danger, QN::CEvent, Self>(this, &Self::OnDanger));
    constexpr uint32_t HealthZero = EGL::EventId::HealthReachedZero;
    AddEventHandler(HealthZero, new EGL::TEventHandler<HealthZero, QN::CEvent, Self>(this, &Self::OnHealthZero));
}

// The callers treat the result as possibly null and then skip the work or use a default.
const CGLAnimalProps* CAnimal::Props() const { return QN::CastByClassId<CGLAnimalProps>(GetTypeProps()); }

// Without a landscape nothing counts as blocked, so the callers do not kill the animal for lack of
// a map.
bool CAnimal::IsBlocked(const EGL::C2DVector& position) const {
    const EGL::CGLELandscape* landscape = Landscape();
    return landscape && landscape->IsPositionBlocked(position, WalkBlocked);
}

void CAnimal::CreateBehaviors() {
    CMovingEntity::CreateBehaviors();
    const CGLAnimalProps* props = Props();
    // Whatever territory was set before is replaced here; without props the radius is 0, which
    // means no limit.
    territoryRadius = props ? props->territoryRadius : 0.0f;
    territoryCenter = GetPosition();
    if (IsBlocked(GetPosition()))
        Kill(false);
}

int32_t CAnimal::GetSector() {
    EGL::CGLEAttachableBase& links = GetAttachable();
    const uint32_t hawk = ATTACHMENT_HERO_HAWK.GetID();
    // A link in either direction is enough.
    if (EGL::Count(links.LinksToEntities(), hawk) != 0 || EGL::Count(links.LinksFromEntities(), hawk) != 0)
        return CGLEEntity::GetSector();
    return CMovingEntity::GetSector();
}

bool CAnimal::IsInTerritory(const EGL::C2DVector& position) const {
    return territoryRadius == 0.0f || position.Distance(territoryCenter) < territoryRadius;
}

// A building weighs as much as five animals: 2 buildings and 3 animals give (10 + 3) * 50 = 650.
// The whole region is counted, however far its entities are from the position. Outside the regions
// the result is 0.
int32_t CAnimal::Crowding(const EGL::C2DVector& position) {
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    EGL::CRegionArray* regions = world ? world->GetRegionArray() : nullptr;
    const EGL::CRegion* region = regions ? regions->GetRegion(regions->GetRegionIndexAt(position)) : nullptr;
    if (!region)
        return 0;
    const auto buildings = static_cast<int32_t>(region->GetListSize(CategoryBuilding));
    const auto animals = static_cast<int32_t>(region->GetListSize(CategoryAnimal));
    return (5 * buildings + animals) * 50;
}

void CAnimal::Tick() {
    const CGLAnimalProps* props = Props();
    // Done before the base's Tick, so that the base already finds the list set.
    if (props && GetTaskListID() == 0 && props->defaultTaskList != 0)
        SetTaskListByID(props->defaultTaskList, true);
    CMovingEntity::Tick();
    EGL::CGLEGameLogic* world = GetWorld();
    // The base's Tick may have ended the animal, hence these tests after it. Adding the id spreads
    // the searches over the turns: animal 7 looks at turns 3, 13 and 23, animal 8 at turns 2, 12
    // and 22.
    if (!props || !world || IsDestroyed() || GetHealth() <= 0 || (GetID() + world->GetCurrentTurn()) % 10 != 0)
        return;
    // An animal already on its flee list does not look again, so its flight is not restarted.
    if (props->shyRange == 0.0f || GetTaskListID() == props->fleeTaskList)
        return;
    EGL::C2DVector sum;
    int count = 0;
    EGL::CNearbyEntityIterator nearby(GetPosition(), props->shyRange, UnitsAndBuildingsMask, nullptr, 0);
    while (nearby.Next()) {
        const EGL::C2DVector& at = nearby.Current()->GetPosition();
        sum.x += at.x;
        sum.y += at.y;
        ++count;
    }
    // Also keeps the division below from dividing by zero.
    if (count == 0)
        return;
    // The danger is the mean of the positions found: entities at (0, 0) and (200, 100) give (100,
    // 50).
    EGL::CEventPosition danger(AnimalEvents::Danger, sum * (1.0f / static_cast<float>(count)));
    DispatchEvent(danger);
}

void CAnimal::OnDanger(QN::CEvent* event) {
    const auto* danger = dynamic_cast<const EGL::CEventPosition*>(event);
    const CGLAnimalProps* props = Props();
    EGL::CGLEGameLogic* world = GetWorld();
    const EGL::CGLELandscape* landscape = Landscape();
    if (!danger || !props || !world || !landscape || GetTaskListID() == props->fleeTaskList)
        return;
    const EGL::C2DVector from = danger->GetPosition();
    EGL::C2DVector d = GetPosition() - from;
    // An animal exactly on the danger point has no direction away from it, and a zero vector
    // cannot be normalized. The world's generator supplies one, y drawn before x; swapping the
    // draws would change the outcome for the same random sequence.
    while (d.x == 0.0f && d.y == 0.0f) {
        d.y = world->RandomFloat();
        d.x = world->RandomFloat();
    }
    d.Normalize();
    d = d * props->shyRange;
    // Despite its name this is the place to run to. Straight away by the shy range is the
    // fallback, kept even outside the territory when no direction below qualifies.
    dangerPosition = Add(GetPosition(), d);
    float best = 0.0f;
    // Takes the allowed point farthest from the danger. With the danger 300 away and a shy range
    // of 500, straight away gives 800 squared = 640000 and a right angle 90000 + 250000 = 340000,
    // so turning aside wins only where the world's or territory's edge rules out the better
    // points.
    for (float angle = 0.0f; angle < FullTurn; angle += FleeAngleStep) {
        const EGL::C2DVector q = Add(GetPosition(), d.Rotated(angle));
        const float distance = q.DistanceSquared(from);
        if (landscape->IsInWorld(q) && IsInTerritory(q) && distance > best) {
            best = distance;
            dangerPosition = q;
        }
    }
    QN::Log("Animal %u: flees from (%.0f, %.0f).\n", GetID(), static_cast<double>(from.x),
            static_cast<double>(from.y));
    SetTaskListByID(props->fleeTaskList, true);
}

bool CAnimal::FindFreePosition(const EGL::C2DVector& around, float radius, EGL::C2DVector& out) const {
    const EGL::CGLELandscape* landscape = Landscape();
    if (!landscape)
        return false;
    // The sector is read from the landscape at the animal's position, not through GetSector, so a
    // linked hawk makes no difference here.
    EGL::CUnblockedInSectorPredicate predicate(WalkBlocked, landscape->GetSectorAt(GetPosition()), *landscape);
    return landscape->FindFreePositionNear(around, radius, predicate, out);
}

int CAnimal::OnFlee(EGL::CGLETaskArgs*) {
    const CGLAnimalProps* props = Props();
    EGL::C2DVector target;
    // OnDanger did not test its point for blocked ground, so a free place is searched around it.
    // If there is none, no move is sent and the result is 0.
    if (!props || !FindFreePosition(dangerPosition, props->shyRange, target))
        return 0;
    EGL::CEventPosition move(EGL::EventId::MoveToPosition, target);
    DispatchEvent(move);
    return 1;
}

int CAnimal::OnBackToDefaultTaskList(EGL::CGLETaskArgs*) {
    if (const CGLAnimalProps* props = Props())
        SetTaskListByID(props->defaultTaskList, true);
    return 2;
}

int CAnimal::OnSetTaskList(EGL::CGLETaskArgs* task) {
    // Arguments of another type leave the current list as it is; the result is 2 either way.
    if (const auto* arguments = dynamic_cast<const EGL::CGLETaskArgsTaskListID*>(task))
        SetTaskListByID(arguments->taskList, true);
    return 2;
}

// Compares the centre with the points 3200 away on each side and diagonally, and takes the least
// crowded that has a free place nearby. The centre stays if none is better.
void CAnimal::MoveTerritoryFromCrowding() {
    const EGL::CGLELandscape* landscape = Landscape();
    EGL::C2DVector best = territoryCenter;
    int32_t bestCrowding = Crowding(territoryCenter);
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const EGL::C2DVector q{territoryCenter.x + TerritoryStep * static_cast<float>(dx),
                                   territoryCenter.y + TerritoryStep * static_cast<float>(dy)};
            EGL::C2DVector free;
            // Only strictly lower crowding counts, so the centre itself, at dx = dy = 0, cannot
            // win. The search for a free place comes last and runs only for points that passed the
            // other tests.
            if (landscape && landscape->IsInWorld(q) && Crowding(q) < bestCrowding &&
                FindFreePosition(q, SearchRadius, free)) {
                best = free;
                bestCrowding = Crowding(q);
            }
        }
    }
    territoryCenter = best;
}

int CAnimal::OnWander(EGL::CGLETaskArgs*) {
    const CGLAnimalProps* props = Props();
    EGL::CGLEGameLogic* world = GetWorld();
    if (IsBlocked(GetPosition())) {
        Kill(false);
        return 1;
    }
    if (!props || !world)
        return 1;
    // The factor is 1/1024. With the default limit of 0.5, a crowding of 500 gives 0.488 and the
    // territory stays, while 550 gives 0.537 and it moves.
    if (props->maxBuildingPollution < static_cast<float>(Crowding(territoryCenter)) * 0.0009765625f)
        MoveTerritoryFromCrowding();
    EGL::C2DVector target;
    bool found = false;
    for (int attempt = 0; attempt < 10 && !found; ++attempt) {
        // The factor is a full turn divided by 65535, the one below 1 divided by 65535. An upper
        // half of 32768 thus gives about half a turn, and with the default range of 2 to 6 a
        // length of about 4. Each attempt uses two draws, angle first.
        const float angle = static_cast<float>(world->RandomDraw() >> 16) * 9.5875264e-05f;
        const float length = static_cast<float>(world->RandomDraw() >> 16) * 1.5259022e-5f *
                                 (props->wanderRangeMax - props->wanderRangeMin) +
                             props->wanderRangeMin;
        const EGL::C2DVector t = Add(GetPosition(), EGL::C2DVector{length, 0.0f}.Rotated(angle));
        found = IsInTerritory(t) && FindFreePosition(t, SearchRadius, target);
    }
    // After ten failures an animal inside its territory stays where it is, and one outside heads
    // for the centre.
    if (!found)
        target = IsInTerritory(GetPosition()) ? GetPosition() : territoryCenter;
    // The fallback centre has not been through the search for free ground, so it is tested here;
    // if it is blocked, the animal does not move this time.
    if (!IsBlocked(target)) {
        EGL::CEventPosition move(EGL::EventId::MoveToPosition, target);
        DispatchEvent(move);
    }
    return 1;
}

void CAnimal::OnSetTerritoryCenter(QN::CEvent* event) {
    // Only the centre changes, the radius stays. An animal now outside is not moved at once; its
    // next wander task deals with that.
    if (const auto* centre = dynamic_cast<const EGL::CEventPosition*>(event))
        territoryCenter = centre->GetPosition();
}

void CAnimal::OnHealthZero(QN::CEvent*) { Kill(false); }

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CGLAnimalProps);
QN_REGISTER_CLASS(GGL::CAnimal);
