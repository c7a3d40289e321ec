/*
 * Drowns the moving units caught on a new barrier's blocked ground, once. SetProps puts the entity
 * into task state 0, for which AddHandlers has registered ClearArea; that method gathers the
 * blocked grid cells, then the units standing in them, and only then drowns them. The flag
 * isAreaCleared ends the work for good.
 */
#include "logic/entities/buildings/BarrierBehavior.h"

#include "core/ClassFactory.h"
#include "core/Log.h"
#include "core/TypeHandler.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/GridAreaWalker.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/MovingEntity.h"
#include "logic/engine/RegionLists.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace GGL {

namespace {

// A mask with one bit for each category: 2 + 4 + 8 + 16 = 30.
constexpr uint32_t UnitsAnimalsBuildingsResources = 30;  // access categories 1-4
constexpr uint8_t WalkBlocked = 1;

using Cell = std::pair<int32_t, int32_t>;

// Rounds to the nearest grid point, 100 units apart: 140 gives 1 and 160 gives 2. Using floor
// instead of a plain cast keeps the rounding even for negative coordinates.
Cell CellOf(const EGL::C2DVector& position) {
    return {static_cast<int32_t>(std::floor(position.x * 0.01f + 0.5f)),
            static_cast<int32_t>(std::floor(position.y * 0.01f + 0.5f))};
}

}  // namespace

const QN::CFieldInfo* CBarrierBehavior::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehavior), EGL::CGLEBehavior::GetFieldTable()),
        CFieldInfo::Member("IsAreaCleared", QN_FIELD_OFFSET(CBarrierBehavior, isAreaCleared), 1,
                           &QN::BoolFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

void CBarrierBehavior::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    if (EGL::CGLEEntity* entity = GetEntity())
        entity->AddStateHandler(0, new EGL::TStateHandler<CBarrierBehavior>(this, &CBarrierBehavior::ClearArea));
}

void CBarrierBehavior::SetProps(const EGL::CGLEBehaviorProps*) {
    if (EGL::CGLEEntity* entity = GetEntity())
        entity->SetTaskState(0);
}

int CBarrierBehavior::ClearArea(int) {
    EGL::CGLEEntity* barrier = GetEntity();
    EGL::CGLEGameLogic* world = barrier ? barrier->GetWorld() : nullptr;
    // Leaving here for want of a world or landscape does not set the flag, so the clearing stays
    // pending.
    if (isAreaCleared || !barrier || !world || !world->GetLandscape())
        return -1;
    const EGL::CGLEEntityProps* props = barrier->GetTypeProps();
    const EGL::C2DVector position = barrier->GetPosition();
    float radius = 0.0f;
    // A set, because the rectangles of one type may overlap and share cells.
    std::set<Cell> cells;
    for (const EGL::CBlockingRect& rect : props ? props->blockingArea : std::vector<EGL::CBlockingRect>{}) {
        radius = std::max({radius, rect.low.Length(), rect.high.Length()});
        auto walker = EGL::CGridAreaWalker::FromRect(position, rect.low, rect.high, barrier->GetOrientation());
        for (; walker.HasMore(); walker.Next()) {
            Cell cell;
            walker.GetCell(cell.first, cell.second);
            cells.insert(cell);
        }
    }
    // Collected first: drowning takes units out of the region lists the search walks.
    std::vector<uint32_t> victims;
    if (!cells.empty()) {
        EGL::CGLELandscape& landscape = *world->GetLandscape();
        EGL::CNearbyEntityIterator nearby(position, radius, UnitsAnimalsBuildingsResources, nullptr, 0);
        while (nearby.Next()) {
            EGL::CGLEEntity* entity = nearby.Current();
            // The cast drops buildings and resources that the mask lets through; the cell test
            // then limits the blocked ground to this barrier's own.
            if (dynamic_cast<EGL::CMovingEntity*>(entity) &&
                landscape.IsPositionBlocked(entity->GetPosition(), WalkBlocked) &&
                cells.count(CellOf(entity->GetPosition())) != 0)
                victims.push_back(entity->GetID());
        }
    }
    // Each id is looked up again, since an earlier drowning may have removed the unit.
    for (uint32_t id : victims)
        if (auto* unit = dynamic_cast<EGL::CMovingEntity*>(EGL::GetEntityByID(id)))
            unit->Drown();
    if (!victims.empty())
        QN::Log("Barrier %u: %zu units drowned.\n", barrier->GetID(), victims.size());
    // Set even when there were no cells or no victims, so units arriving later are left alone.
    isAreaCleared = true;
    return -1;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CBarrierBehavior);
