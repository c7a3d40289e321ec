/*
 * Turns the offsets of a building type into world points and puts the building's cells on the
 * landscape grid. Offsets are kept in the building's own frame: ToWorld turns and shifts them,
 * ToFrame undoes that, and cells lie 100 units apart. The approach and leave offsets are found by
 * a spiral search, cached in the building and rewritten when their point becomes blocked, so
 * asking for these positions can change the building. GetRectangle feeds the area tests, the
 * entity searches and the choice of free and attack points. When ground is cleared, blocking is
 * applied first, because the search for entities under the building reads the grid flags.
 */
#include "logic/entities/Building.h"

#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityQueries.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Grid.h"
#include "logic/engine/GridAreaWalker.h"
#include "logic/engine/GridPredicates.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/MovingEntity.h"
#include "logic/engine/RegionLists.h"
#include "logic/engine/RotatedArea.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/BuildingProps.h"
#include "logic/interfaces/events/CommandIds.h"
#include "logic/interfaces/events/EngineEventIds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// Where a building stands and the points it offers: door, approach and leave
// points, builder slots, its rectangle, a point to attack and free cells
// beside it; and putting it on the ground.
namespace GGL {

using EGL::C2DVector;
using EGL::CGrid;

namespace {

constexpr float CellSize = 100.0f;
constexpr int32_t ApproachRings = 25;
constexpr int32_t LeaveRings = 5;
constexpr float FreeRadius = 500.0f;
constexpr int32_t MoveOutRings = 50;
constexpr uint32_t UnitMask = 2;
constexpr uint32_t ObjectMask = 4;
constexpr uint32_t BuiltOverMask = 96;

EGL::CGLELandscape* Landscape() {
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    return world ? world->GetLandscape() : nullptr;
}

// Positions from saves may be anything: cells are held within +-2e9 (NaN gives 0).
int32_t CellNearest(float v) {
    // Rounds to the nearest cell: 149 gives cell 1 and 150 gives cell 2.
    const float cell = std::floor(v * 0.01f + 0.5f);
    // The negated comparison is also true for NaN, which then fails the test against zero and
    // yields 0 instead of reaching the integer cast.
    if (!(cell > -2.0e9f))
        return cell < 0.0f ? -2000000000 : 0;
    return cell < 2.0e9f ? static_cast<int32_t>(cell) : 2000000000;
}

// Holds an already rounded cell within plus or minus limit, with NaN again giving 0. The test
// comes before the cast, since casting a float outside the int range is undefined.
int32_t CellClamped(float cell, int32_t limit) {
    if (!(cell > static_cast<float>(-limit)))
        return cell < 0.0f ? -limit : 0;
    return cell < static_cast<float>(limit) ? static_cast<int32_t>(cell) : limit;
}

// The cells of the building's rectangle; corners are held within the landscape's
// rectangle limit and the base well inside the int range, so no input makes
// unbounded work or overflows.
EGL::CGridAreaWalker RectWalker(const C2DVector& pos, const C2DVector& lower, const C2DVector& upper, float angle) {
    constexpr int32_t CornerLimit = EGL::CGLELandscape::MaxRectCells;
    constexpr int32_t BaseLimit = 1000000000;
    // The base goes to its nearest cell, while the corners are rounded outwards so that partly
    // covered cells count: a box from -250 to 250 becomes cells -3 to 3. Corners are relative to
    // the base and not yet turned; the angle is handed over separately.
    return EGL::CGridAreaWalker(CellClamped(std::floor(pos.x * 0.01f + 0.5f), BaseLimit),
                                CellClamped(std::floor(pos.y * 0.01f + 0.5f), BaseLimit),
                                CellClamped(std::floor(lower.x * 0.01f), CornerLimit),
                                CellClamped(std::floor(lower.y * 0.01f), CornerLimit),
                                CellClamped(std::ceil(upper.x * 0.01f), CornerLimit),
                                CellClamped(std::ceil(upper.y * 0.01f), CornerLimit), EGL::RadiansToAngle256(angle));
}

// Rounds towards minus infinity, also below zero: -150 becomes -200, where RoundUpToCell gives
// -100.
float RoundDownToCell(float v) {
    return std::floor(v * 0.01f) * CellSize;
}

float RoundUpToCell(float v) {
    return std::ceil(v * 0.01f) * CellSize;
}

// A cell by a building's side: bit 4 or 2, and free for walking.
class CApproachCellPredicate final : public EGL::IGridPositionPredicate {
public:
    bool Test(int32_t x, int32_t y) override {
        const uint8_t cell = m_grid->Get(x, y);
        return m_grid->IsOnGrid(x, y) && (cell & (CGrid::Bit4 | CGrid::ForcedWalkable)) != 0 &&
               (cell & CGrid::Blocked) == 0;
    }
};

// Gives the first entity linked to this one under the type, or 0 when there is no such link.
uint32_t FirstLinkFrom(EGL::CGLEEntity& entity, uint32_t type) {
    const auto& links = entity.GetAttachable().LinksFromEntities();
    const auto found = links.find(type);
    return found != links.end() ? found->second.id : 0;
}

// Edges count as inside. The corners must be ordered on both axes, or nothing is ever inside.
bool Inside(const C2DVector& p, const C2DVector& lower, const C2DVector& upper) {
    return lower.x <= p.x && p.x <= upper.x && lower.y <= p.y && p.y <= upper.y;
}

}  // namespace

// Turning comes before shifting, as the offset is relative to the building's position.
C2DVector CBuilding::ToWorld(const C2DVector& offset) const {
    const C2DVector turned = offset.Rotated(m_orientation);
    return {m_position.x + turned.x, m_position.y + turned.y};
}

// The exact reverse of ToWorld: the shift is removed first and then the turn, so a point sent
// through both comes back, apart from float rounding.
C2DVector CBuilding::ToFrame(const C2DVector& world) const {
    return (world - m_position).Rotated(-m_orientation);
}

C2DVector CBuilding::GetApproachPos() const {
    // The cast is needed because the first request may still have to work out and store the
    // offset.
    return const_cast<CBuilding*>(this)->GetApproachOffset();
}

// Approach and leave points.

C2DVector CBuilding::FindApproachCell(const C2DVector& typeOffset, int32_t rings) const {
    const C2DVector world = ToWorld(typeOffset);
    int32_t x = CellNearest(world.x);
    int32_t y = CellNearest(world.y);
    if (const EGL::CGLELandscape* landscape = Landscape()) {
        CApproachCellPredicate predicate;
        int32_t foundX = 0;
        int32_t foundY = 0;
        // Without a qualifying cell the point's own cell is taken.
        if (landscape->GetGrid().SpiralSearch(x, y, foundX, foundY, rings, predicate)) {
            x = foundX;
            y = foundY;
        }
    }
    return ToFrame({static_cast<float>(x) * CellSize, static_cast<float>(y) * CellSize});
}

C2DVector CBuilding::GetApproachOffset() {
    // A zero offset stands for "not worked out yet", so an offset that is already set is kept.
    // Should the search itself end at zero, it is repeated on the next call.
    if (approachPosition.x * approachPosition.x + approachPosition.y * approachPosition.y == 0.0f) {
        const EGL::CGLEEntityProps* props = GetTypeProps();
        approachPosition = FindApproachCell(props ? props->approachPos : C2DVector{}, ApproachRings);
    }
    return approachPosition;
}

// The argument is the cached member itself: when its point is blocked, the replacement is written
// back and later calls start from there. Since it is stored as an offset, it follows the building
// when that moves or turns.
C2DVector CBuilding::ResolveFreeOffset(C2DVector& storedOffset) {
    C2DVector world = ToWorld(storedOffset);
    const EGL::CGLELandscape* landscape = Landscape();
    if (landscape && landscape->IsPositionBlocked(world, CGrid::Blocked)) {
        world = landscape->FindFreePositionMasked(world, FreeRadius, CGrid::Blocked);
        storedOffset = ToFrame(world);
    }
    return world;
}

C2DVector CBuilding::GetApproachPosition() {
    // Called for its side effect of filling approachPosition, which the next line reads by
    // reference.
    GetApproachOffset();
    return ResolveFreeOffset(approachPosition);
}

C2DVector CBuilding::GetLeaveOffset() {
    if (leavePosition.x * leavePosition.x + leavePosition.y * leavePosition.y == 0.0f) {
        const CGLBuildingProps* props = GetProps();
        C2DVector from;
        // A type without a leave point of its own starts from its approach point. The search then
        // covers 5 rings, against 25 for the approach.
        if (props)
            from = props->leavePos.x * props->leavePos.x + props->leavePos.y * props->leavePos.y > 0.0f
                       ? props->leavePos
                       : props->approachPos;
        leavePosition = FindApproachCell(from, LeaveRings);
    }
    return leavePosition;
}

C2DVector CBuilding::GetLeavePosition() {
    GetLeaveOffset();
    return ResolveFreeOffset(leavePosition);
}

bool CBuilding::IsLeavePositionClear() {
    const C2DVector leave = GetLeavePosition();
    const EGL::CPlayerPredicate ownPlayer(m_player);
    // Half a cell around the leave point is looked at, and only among units of the building's own
    // player. Such a unit is in the way when some entity is linked to it under AttachmentEvasion;
    // other units standing there do not count.
    EGL::CNearbyEntityIterator units(leave, 50.0f, UnitMask, &ownPlayer, 0);
    while (units.Next()) {
        if (FirstLinkFrom(*units.Current(), AttachmentEvasion) != 0)
            return false;
    }
    return true;
}

// Door and builder slots.

C2DVector CBuilding::GetDoorOffset() const {
    const CGLBuildingProps* props = GetProps();
    return props ? props->doorPos : C2DVector{};
}

C2DVector CBuilding::GetDoorPosition() const {
    return ToWorld(GetDoorOffset());
}

int32_t CBuilding::GetNumberOfBuilderSlots() const {
    const CGLBuildingProps* props = GetProps();
    return props ? static_cast<int32_t>(props->constructionInfo.builderSlots.size()) : 0;
}

C2DVector CBuilding::GetBuilderSlotOffset(int32_t index) const {
    const CGLBuildingProps* props = GetProps();
    // An index out of range gives a zero offset, which GetBuilderSlotPosition turns into the
    // building's own position.
    if (!props || index < 0 || index >= GetNumberOfBuilderSlots())
        return {};
    return props->constructionInfo.builderSlots[static_cast<size_t>(index)].position;
}

float CBuilding::GetBuilderSlotOrientation(int32_t index) const {
    const CGLBuildingProps* props = GetProps();
    if (!props || index < 0 || index >= GetNumberOfBuilderSlots())
        return 0.0f;
    return props->constructionInfo.builderSlots[static_cast<size_t>(index)].orientation;
}

C2DVector CBuilding::GetBuilderSlotPosition(int32_t index) {
    const C2DVector world = ToWorld(GetBuilderSlotOffset(index));
    const EGL::CGLELandscape* landscape = Landscape();
    if (!landscape)
        return world;
    const uint8_t cell = landscape->GetGrid().Get(CellNearest(world.x), CellNearest(world.y));
    // The slot is used as it stands when its cell carries Bit4 and is not blocked. Otherwise a
    // cell of the rectangle is tried, and then a search of the landscape.
    if ((cell & CGrid::Blocked) == 0 && (cell & CGrid::Bit4) != 0)
        return world;
    const C2DVector free = GetFreePositionNear(world);
    // GetFreePositionNear returns its target unchanged when it finds nothing, so an equal point is
    // taken as failure and the wider search follows.
    if (std::fabs(static_cast<double>(free.x) - world.x) <= 1e-10 &&
        std::fabs(static_cast<double>(free.y) - world.y) <= 1e-10)
        return landscape->FindFreePosition(world, CGrid::Bit4, nullptr);
    return free;
}

// The rectangle.

void CBuilding::GetRectangle(C2DVector& lower, C2DVector& upper) const {
    const CGLBuildingProps* props = GetProps();
    if (!props) {
        lower = upper = C2DVector{};
        return;
    }
    C2DVector a;
    C2DVector b;
    if (props->HasBuildBlock()) {
        a = props->GetBuildBlockLower(m_orientation);
        b = props->GetBuildBlockUpper(m_orientation);
    } else {
        // No build block: the box of the type's blocking, one cell wider.
        props->GetBoundingBox(a, b);
        a = {a.x - CellSize, a.y - CellSize};
        b = {b.x + CellSize, b.y + CellSize};
    }
    lower = a.Min(b);
    upper = a.Max(b);
}

float CBuilding::GetInnerRadius() const {
    C2DVector lower;
    C2DVector upper;
    GetRectangle(lower, upper);
    const float r = std::min(std::fabs(upper.x - lower.x), std::fabs(upper.y - lower.y)) * 0.5f;
    // Half the shorter side, less one cell when more than a cell remains: 800 by 600 gives 300 and
    // then 200, while 400 by 200 gives 100 and stays there.
    return r > CellSize ? r - CellSize : r;
}

bool CBuilding::IsPositionInArea(const C2DVector& position) const {
    C2DVector lower;
    C2DVector upper;
    GetRectangle(lower, upper);
    // Walls are first rounded out to whole cells and widened by one, and then get the extra cell
    // that other buildings get too. A lower edge at -150 ends at -400 for a wall and at -250
    // otherwise.
    if (IsWall()) {
        lower = {RoundDownToCell(lower.x) - CellSize, RoundDownToCell(lower.y) - CellSize};
        upper = {RoundUpToCell(upper.x) + CellSize, RoundUpToCell(upper.y) + CellSize};
    }
    lower = {lower.x - CellSize, lower.y - CellSize};
    upper = {upper.x + CellSize, upper.y + CellSize};
    return Inside(ToFrame(position), lower, upper);
}

std::vector<EGL::CGLEEntity*> CBuilding::GetEntitiesInArea(uint32_t accessMask, float margin) const {
    std::vector<EGL::CGLEEntity*> found;
    const EGL::CGLELandscape* landscape = Landscape();
    if (!landscape)
        return found;
    C2DVector lower;
    C2DVector upper;
    GetRectangle(lower, upper);
    const C2DVector a = ToWorld(lower);
    const C2DVector b = ToWorld(upper);
    const C2DVector centre{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
    // The circle must contain the turned rectangle: half its diagonal, the margin measured along
    // the diagonal, and 500 spare, which more than covers rounding the edges out to whole cells
    // below.
    const float radius = a.Distance(centre) + margin * std::sqrt(2.0f) + FreeRadius;
    // With a margin of 200, a lower edge at -250 moves to -450 and is rounded out to -500.
    const C2DVector low{RoundDownToCell(lower.x - margin), RoundDownToCell(lower.y - margin)};
    const C2DVector high{RoundUpToCell(upper.x + margin), RoundUpToCell(upper.y + margin)};
    const CGrid& grid = landscape->GetGrid();
    EGL::CNearbyEntityIterator nearby(centre, radius, accessMask, nullptr, 0);
    while (nearby.Next()) {
        EGL::CGLEEntity* entity = nearby.Current();
        if (entity == this)
            continue;
        const C2DVector& p = entity->GetPosition();
        const uint8_t cell = grid.Get(CellNearest(p.x), CellNearest(p.y));
        const bool underBuilding = (cell & CGrid::Bit4) != 0 && (cell & CGrid::Blocked) != 0;
        // Without a margin an entity counts only when its cell is both Bit4 and blocked, so
        // blocking has to be applied before such a call. A positive margin drops this condition
        // and leaves the rectangle test alone to decide.
        if (!underBuilding && !(margin > 0.0f))
            continue;
        if (Inside(ToFrame(p), low, high))
            found.push_back(entity);
    }
    return found;
}

// Free points beside the building.

C2DVector CBuilding::GetFreePositionNear(const C2DVector& target) {
    const EGL::CGLELandscape* landscape = Landscape();
    if (!landscape)
        return target;
    C2DVector lower;
    C2DVector upper;
    GetRectangle(lower, upper);
    if (IsWall()) {
        lower = {lower.x - CellSize, lower.y - CellSize};
        upper = {upper.x + CellSize, upper.y + CellSize};
    }
    const int32_t tx = CellNearest(target.x);
    const int32_t ty = CellNearest(target.y);
    // The squared distance is counted in cells and in 64 bits. The starting value also sets a
    // limit: cells some 46341 or more away from the target are not taken.
    int64_t best = 0x7FFFFFFF;
    // This point lies outside the world, so if no cell is accepted the test at the end falls back
    // to the target.
    C2DVector answer{-100.0f, -100.0f};
    // Attackers and keg-carrying thieves are treated alike: the places they are heading for are
    // not given out again.
    std::vector<uint32_t> attackers = GetAttachedEntities(ATTACHMENT_ATTACKER_TARGET);
    for (uint32_t id : GetAttachedEntities(ATTACHMENT_THIEF_KEG_TARGET))
        attackers.push_back(id);
    const CGrid& grid = landscape->GetGrid();
    for (EGL::CGridAreaWalker walker = RectWalker(m_position, lower, upper, m_orientation);
         walker.HasMore(); walker.Next()) {
        int32_t x = 0;
        int32_t y = 0;
        walker.GetCell(x, y);
        const int64_t dx = x - tx;
        const int64_t dy = y - ty;
        const int64_t d = dx * dx + dy * dy;
        // At equal distance the cell the walker met first wins.
        if (d >= best || grid.TestFlags(x, y, CGrid::Blocked))
            continue;
        const C2DVector c{static_cast<float>(x) * CellSize, static_cast<float>(y) * CellSize};
        bool taken = false;
        for (uint32_t id : attackers) {
            const auto* mover = dynamic_cast<const EGL::CMovingEntity*>(EGL::GetEntityByID(id));
            // A mover heading for a cell's own point claims just that cell, as the neighbours are
            // 100 away. One heading for 1250 lies 50 from both 1200 and 1300 and claims both.
            if (mover && std::fabs(mover->GetTargetPosition().x - c.x) <= 75.0f &&
                std::fabs(mover->GetTargetPosition().y - c.y) <= 75.0f)
                taken = true;
        }
        if (taken)
            continue;
        answer = c;
        best = d;
    }
    return landscape->IsInWorld(answer) ? answer : target;
}

C2DVector CBuilding::GetAttackPosition(bool twoSidesOnly) {
    const CGLBuildingProps* props = GetProps();
    EGL::CGLEGameLogic* world = GetWorld();
    const EGL::CGLELandscape* landscape = Landscape();
    // A type that must stand on a base gives its approach position while no base is attached, as
    // it does when props, world or landscape are absent.
    if (!props || !world || !landscape ||
        (!props->buildOn.empty() && !EGL::GetEntityByID(GetAttachedTo(ATTACHMENT_BUILDING_BASE))))
        return GetApproachPosition();
    C2DVector lower;
    C2DVector upper;
    GetRectangle(lower, upper);
    const uint32_t sides = twoSidesOnly ? 2 : 4;
    // With two sides, only cases 0 and 1 can come up, the lower x and lower y sides in the
    // building's frame.
    const uint32_t side = (world->RandomDraw() >> 16) % sides;
    C2DVector point;
    switch (side) {
    case 0:
        // The point lies 10 units outside the chosen side, at a random place along it; it is
        // turned into the world only afterwards.
        point = {lower.x - 10.0f, world->RandomRange(lower.y, upper.y)};
        break;
    case 1:
        point = {world->RandomRange(lower.x, upper.x), lower.y - 10.0f};
        break;
    case 2:
        point = {upper.x + 10.0f, world->RandomRange(lower.y, upper.y)};
        break;
    default:
        point = {world->RandomRange(lower.x, upper.x), upper.y + 10.0f};
        break;
    }
    const C2DVector free = landscape->FindFreePositionMasked(ToWorld(point), FreeRadius, CGrid::Blocked);
    return landscape->IsInWorld(free) ? free : GetApproachPosition();
}

// On the ground.

void CBuilding::PlaceOnGround(bool clearGround) {
    const CGLBuildingProps* props = GetProps();
    if (!props)
        return;
    // With blocking off the marks are skipped, but clearing can still run. The marks go first,
    // since MoveUnitsOut and RemoveObjects find only what stands on marked cells.
    if (!m_blockingOff) {
        props->SetBuildBlock(*this);
        UpdateBlocking();
    }
    if (clearGround) {
        MoveUnitsOut();
        RemoveObjects();
        RemoveBuiltOverEntities();
    }
}

void CBuilding::AttachToBuildOnBase(bool clearGround) {
    const CGLBuildingProps* props = GetProps();
    if (!props)
        return;
    if (GetAttachedTo(ATTACHMENT_BUILDING_BASE) == 0) {
        const EGL::CEntityTypesPredicate types(props->buildOn);
        // The radius of 1 means a base must lie practically at the building's own position. Of
        // several, the nearest is taken, and the first one found on a tie.
        EGL::CNearbyEntityIterator bases(m_position, 1.0f, 0x7E, &types, 0);
        EGL::CGLEEntity* nearest = nullptr;
        float nearestDistance = 0.0f;
        while (bases.Next()) {
            const float d = bases.Current()->GetPosition().DistanceSquared(m_position);
            if (!nearest || d < nearestDistance) {
                nearest = bases.Current();
                nearestDistance = d;
            }
        }
        if (nearest) {
            EGL::AttachEntity(&GetAttachable(), ATTACHMENT_BUILDING_BASE, nearest->GetID(), 0, 0);
            if (props->hideBase)
                nearest->UnregisterFromRegions();
        }
    }
    // Runs whether a base was just attached, was attached before or was not found. Unlike
    // PlaceOnGround, this path leaves entities beside the building alone.
    UpdateBlocking();
    if (clearGround) {
        MoveUnitsOut();
        RemoveObjects();
    }
}

// A type built on a base gets no build block here; the others go through PlaceOnGround, with units
// and objects left where they are.
void CBuilding::ApplyBlocking() {
    if (HasBuildOnTypes(m_type))
        UpdateBlocking();
    else
        PlaceOnGround(false);
}

void CBuilding::ClearBuildBlock() {
    if (const CGLBuildingProps* props = GetProps())
        props->ClearBuildBlock(*this);
}

void CBuilding::SetPosition(const C2DVector& position) {
    // The block has to be cleared while the old position still holds, because the props work from
    // the building's present state. Clearing after the move would miss the old cells. A destroyed
    // building gets no new block.
    ClearBuildBlock();
    EGL::CGLEEntity::SetPosition(position);
    if (const CGLBuildingProps* props = GetProps(); props && !m_destroyed)
        props->SetBuildBlock(*this);
}

void CBuilding::SetOrientation(float angle) {
    // The same order as in SetPosition: the block depends on the angle, so the old one is cleared
    // before turning.
    ClearBuildBlock();
    EGL::CGLEEntity::SetOrientation(angle);
    if (const CGLBuildingProps* props = GetProps())
        props->SetBuildBlock(*this);
}

int32_t CBuilding::GetSector() {
    const EGL::CGLELandscape* landscape = Landscape();
    // The sector is that of the approach position, not of the building's own, and 0 without a
    // landscape. Asking can move a blocked approach point.
    return landscape ? static_cast<int32_t>(landscape->GetSectorAt(GetApproachPosition())) : 0;
}

void CBuilding::MoveUnitsOut() {
    EGL::CGLELandscape* landscape = Landscape();
    if (!landscape)
        return;
    // Ids are kept instead of pointers, because moving units and sending events may have effects
    // on others in the list. Each id is looked up again, and one that no longer gives a moving
    // entity is skipped.
    std::vector<uint32_t> ids;
    for (EGL::CGLEEntity* entity : GetEntitiesInArea(UnitMask, 0.0f))
        ids.push_back(entity->GetID());
    if (ids.empty())
        return;
    const uint32_t sector = landscape->GetSectorAt(GetApproachPosition());
    for (uint32_t id : ids) {
        auto* unit = dynamic_cast<EGL::CMovingEntity*>(EGL::GetEntityByID(id));
        if (!unit)
            continue;
        const C2DVector& at = unit->GetPosition();
        C2DVector target{-100.0f, -100.0f};
        // Three attempts in turn: a free cell in the approach point's sector within 50 rings, so
        // that the unit is not cut off from it; any free position near the unit; and finally the
        // approach position itself.
        EGL::CUnblockedInSectorPredicate free(CGrid::Blocked, sector, *landscape);
        int32_t x = 0;
        int32_t y = 0;
        if (landscape->GetGrid().SpiralSearch(CellNearest(at.x), CellNearest(at.y), x, y, MoveOutRings, free))
            target = landscape->FindFreePositionMasked(
                {static_cast<float>(x) * CellSize, static_cast<float>(y) * CellSize}, FreeRadius, CGrid::Blocked);
        if (!landscape->IsInWorld(target))
            target = landscape->FindFreePosition(at, CGrid::Blocked, unit);
        if (!landscape->IsInWorld(target))
            target = GetApproachPosition();
        // Read before the unit is moved and stopped, as either may change the state. Only units
        // that were not walking are then asked to make way.
        const bool walking = unit->GetMovementState() == EGL::CMovingEntity::MovementMoving;
        unit->SetPosition(target);
        QN::CEvent stop(EGL::EventId::StopMoving);
        unit->DispatchEvent(stop);
        if (!walking) {
            QN::CEvent makeWay(MovementEvents::MakeWay);
            unit->DispatchEvent(makeWay);
        }
    }
}

// Objects to which an entity is attached under type 45 stay.
void CBuilding::RemoveObjects() {
    std::vector<uint32_t> ids;
    for (EGL::CGLEEntity* entity : GetEntitiesInArea(ObjectMask, 0.0f))
        ids.push_back(entity->GetID());
    // Killing can change what the search walks over, so it starts once all ids are collected.
    for (uint32_t id : ids) {
        EGL::CGLEEntity* object = EGL::GetEntityByID(id);
        if (object && FirstLinkFrom(*object, ATTACHMENT_HERO_HAWK) == 0)
            object->Kill(false);
    }
}

void CBuilding::RemoveBuiltOverEntities() {
    std::vector<uint32_t> ids;
    // The margin of 200 reaches two cells beyond the rectangle and also takes in entities on
    // unmarked cells. Of these, only types flagged deleteWhenBuiltOn that have no blocking of
    // their own are killed.
    for (EGL::CGLEEntity* entity : GetEntitiesInArea(BuiltOverMask, 200.0f))
        ids.push_back(entity->GetID());
    for (uint32_t id : ids) {
        EGL::CGLEEntity* entity = EGL::GetEntityByID(id);
        const EGL::CGLEEntityProps* props = entity ? entity->GetTypeProps() : nullptr;
        if (props && props->deleteWhenBuiltOn && !props->HasBlocking())
            entity->Kill(false);
    }
}

}  // namespace GGL
