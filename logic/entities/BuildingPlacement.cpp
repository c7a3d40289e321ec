/*
 * Decides whether a building may be placed and paid for, and checks buildings that already stand.
 * CanPlaceBuildingAt looks for a base when the type needs one and passes its id to
 * CanPlaceBuildingOnGround, which tests either that base or the ground: world bounds, water, grid
 * cells and finally units. The consistency checks compare a standing building with the landscape
 * grid; they share one switch, off at the start, and report success while it is off. Most
 * questions are answered with false when the props or the landscape cannot be had.
 */
#include "logic/entities/BuildingPlacement.h"

#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityQueries.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Grid.h"
#include "logic/engine/GridPredicates.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/LandscapeEntities.h"
#include "logic/engine/RegionLists.h"
#include "logic/engine/TerrainHiRes.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/entities/BuildingProps.h"
#include "logic/entities/FreeBuildingPosPredicate.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/events/BattleEventIds.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace GGL {

using EGL::C2DVector;

namespace {

constexpr uint32_t UnitMask = 2;
constexpr uint32_t BuildingMask = 8;
constexpr uint32_t AllCategoriesMask = 0x7E;
constexpr float BaseSearchRadius = 1.0f;

bool s_placementChecks = false;

EGL::CGLELandscape* Landscape() {
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    return world ? world->GetLandscape() : nullptr;
}

// Player 0 is answered with null without asking the player manager, so callers treat it like a
// player who is not in the game.
CPlayerStatus* PresentPlayer(int32_t player) {
    CGLGameLogic* game = GetGameLogic();
    return game && player != 0 ? game->GetPlayerManager().GetPlayer(player) : nullptr;
}

C2DVector Sum(const C2DVector& a, const C2DVector& b) {
    return {a.x + b.x, a.y + b.y};
}

int32_t CellNearest(float v) {
    return static_cast<int32_t>(std::floor(v * 0.01f + 0.5f));
}

std::vector<EGL::CLandscapeRect> LandscapeRects(const std::vector<EGL::CBlockingRect>& rects) {
    std::vector<EGL::CLandscapeRect> out;
    out.reserve(rects.size());
    for (const EGL::CBlockingRect& rect : rects)
        out.push_back({rect.low, rect.high});
    return out;
}

// The bounding box of the type's blocking; false when it has none.
bool BlockingBox(const CGLBuildingProps& props, C2DVector& lower, C2DVector& upper) {
    if (props.blockingArea.empty())
        return false;
    // Starts from the first rectangle and not from zero, which would pull the origin into the box.
    // A rectangle's two corners may come in any order, hence Min and Max on each.
    lower = props.blockingArea.front().low.Min(props.blockingArea.front().high);
    upper = props.blockingArea.front().low.Max(props.blockingArea.front().high);
    for (const EGL::CBlockingRect& rect : props.blockingArea) {
        lower = lower.Min(rect.low.Min(rect.high));
        upper = upper.Max(rect.low.Max(rect.high));
    }
    return true;
}

bool CornersDiffer(const C2DVector& a, const C2DVector& b) {
    return std::fabs(static_cast<double>(a.x) - b.x) >= 1e-10 || std::fabs(static_cast<double>(a.y) - b.y) >= 1e-10;
}

}  // namespace

// Edges count as inside; callers must order the corners first.
bool IsInRect(const C2DVector& point, const C2DVector& lower, const C2DVector& upper) {
    return lower.x <= point.x && point.x <= upper.x && lower.y <= point.y && point.y <= upper.y;
}

bool IsBuildOnBaseFree(uint32_t baseId) {
    EGL::CGLEEntity* base = baseId != 0 ? EGL::GetEntityByID(baseId) : nullptr;
    // A building is attached to its base, so the link shows up on the base among those coming from
    // other entities. Id 0 and an id without an entity both count as not free.
    return base && EGL::GetFirst(base->GetAttachable().LinksFromEntities(), ATTACHMENT_BUILDING_BASE) == 0;
}

bool CanPlaceBuildingAt(uint32_t buildingType, int32_t player, const C2DVector& position, float orientation) {
    const CGLBuildingProps* props = GetBuildingPropsOfType(buildingType);
    // Types that need no base go straight to the ground test, with 0 as base id. An unknown type
    // takes the same way and is refused there.
    if (!props || props->buildOn.empty())
        return CanPlaceBuildingOnGround(buildingType, player, position, orientation, 0);
    const EGL::CEntityTypesPredicate types(props->buildOn);
    // The base must lie within 1 unit of the position asked for, as in AttachToBuildOnBase; the
    // nearest is chosen in the same way, so both settle on the same kind of base.
    EGL::CNearbyEntityIterator bases(position, BaseSearchRadius, AllCategoriesMask, &types, 0);
    EGL::CGLEEntity* nearest = nullptr;
    float nearestDistance = 0.0f;
    while (bases.Next()) {
        const float distance = bases.Current()->GetPosition().DistanceSquared(position);
        if (!nearest || distance < nearestDistance) {
            nearest = bases.Current();
            nearestDistance = distance;
        }
    }
    if (!nearest || !props->IsBuildOnType(nearest->GetType()))
        return false;
    return CanPlaceBuildingOnGround(buildingType, player, position, orientation, nearest->GetID());
}

bool CanPlaceBuildingOnGround(uint32_t buildingType, int32_t player, const C2DVector& position, float orientation,
                              uint32_t baseId) {
    const CGLBuildingProps* props = GetBuildingPropsOfType(buildingType);
    EGL::CGLELandscape* landscape = Landscape();
    if (!props || !landscape)
        return false;
    // For a type built on a base, the free base alone decides: bounds, water, cells and units are
    // not tested.
    if (!props->buildOn.empty())
        return IsBuildOnBaseFree(baseId);
    const C2DVector a = props->GetBuildBlockLower(orientation);
    const C2DVector b = props->GetBuildBlockUpper(orientation);
    const C2DVector worldSize = landscape->GetWorldSize();
    // The block's corners are shifted but not turned here; the angle has already gone into the
    // props' answer. Both must lie in the world, edges included.
    const C2DVector pa = Sum(position, a);
    const C2DVector pb = Sum(position, b);
    if (!IsInRect(pa, {0.0f, 0.0f}, worldSize) || !IsInRect(pb, {0.0f, 0.0f}, worldSize))
        return false;
    if (landscape->IsAreaBelowWater(position, a, b, orientation))
        return false;
    CFreeBuildingPosPredicate free(a, b, LandscapeRects(props->blockingArea), orientation);
    free.SetGrid(&landscape->GetGrid());
    // The grid has to be set before the test. The position is rounded to its nearest cell, so 1260
    // is tested as cell 13.
    if (!free.Test(CellNearest(position.x), CellNearest(position.y)))
        return false;
    return IsAreaFreeOfForeignEntities(player, pa, pb);
}

bool IsAreaFreeOfForeignEntities(int32_t player, const C2DVector& corner1, const C2DVector& corner2) {
    // Read once: a player that is not present (the GUI asks for 1, scripts for 0) has no friends.
    const CPlayerStatus* status = PresentPlayer(player);
    const C2DVector centre = Sum(corner1, corner2) * 0.5f;
    const C2DVector lower = corner1.Min(corner2);
    const C2DVector upper = corner1.Max(corner2);
    // The circle runs through both corners and so reaches beyond the rectangle. Corners (0, 0) and
    // (600, 800) give the centre (300, 400) and a radius of 500.
    const float radius = std::sqrt(corner1.DistanceSquared(centre));
    EGL::CNearbyEntityIterator units(centre, radius, UnitMask, nullptr, 0);
    while (units.Next()) {
        EGL::CGLEEntity& unit = *units.Current();
        EGL::CEventGetValueBool blocks(BattleEvents::InBattleList);
        unit.DispatchEvent(blocks);
        // This comes before the rectangle test, so a unit that answers yes refuses the area from
        // anywhere in the circle, even one of the player's own.
        if (blocks.GetValue())
            return false;
        if (!IsInRect(unit.GetPosition(), lower, upper) || unit.GetPlayer() == player)
            continue;
        // Units of the player have been passed over already. Others must be friendly, and without
        // a status none are, so a single foreign unit in the rectangle refuses it.
        const bool friendly = status && status->GetDiplomacy().GetState(unit.GetPlayer()) == DiplomacyFriendly;
        if (!friendly)
            return false;
    }
    return true;
}

bool CanPlayerAffordBuilding(uint32_t buildingType, int32_t player) {
    const CGLBuildingProps* props = GetBuildingPropsOfType(buildingType);
    const CPlayerStatus* status = PresentPlayer(player);
    if (!props || !status)
        return false;
    const CResourceRecord& cost = props->constructionInfo.cost;
    // Goods are counted from 1, so entry 0 is not looked at. Goods without a positive cost are
    // skipped, and having exactly the cost is enough. A player who is not present can afford
    // nothing.
    for (int32_t good = 1; good < CResourceRecord::Size; ++good) {
        if (cost.Get(good) > 0.0f && status->resources.GetAmount(good, true) < cost.Get(good))
            return false;
    }
    return true;
}

// Consistency checks.

void SetBuildingPlacementChecks(bool on) {
    s_placementChecks = on;
}

bool AreBuildingPlacementChecksOn() {
    return s_placementChecks;
}

bool CheckBuildingCells(CBuilding& building) {
    if (!s_placementChecks)
        return true;
    const CGLBuildingProps* props = building.GetProps();
    EGL::CGLELandscape* landscape = Landscape();
    if (!props || !landscape)
        return false;
    const EGL::CGrid& grid = landscape->GetGrid();
    const float angle = building.GetOrientation();
    const int32_t x0 = CellNearest(building.GetPosition().x);
    const int32_t y0 = CellNearest(building.GetPosition().y);
    std::vector<uint32_t> blockedCells;
    C2DVector lower;
    C2DVector upper;
    if (BlockingBox(*props, lower, upper)) {
        // The cells of the building's own blocking are packed into one number, x in the upper 16
        // bits and y in the lower: cell (3, 5) becomes 196613. This needs coordinates that fit 16
        // bits.
        for (const EGL::CCellRun& run : EGL::MakeCellShape({{lower, upper}}, angle))
            for (int32_t dx = run.dx0; dx <= run.dx1; ++dx)
                blockedCells.push_back(static_cast<uint32_t>(x0 + dx) << 16 | static_cast<uint32_t>(y0 + run.dy));
    }
    // The binary search below relies on this order.
    std::sort(blockedCells.begin(), blockedCells.end());
    const C2DVector a = props->GetBuildBlockLower(angle);
    const C2DVector b = props->GetBuildBlockUpper(angle);
    for (const EGL::CCellRun& run : EGL::MakeCellShape({{a.Min(b), a.Max(b)}}, angle))
        for (int32_t dx = run.dx0; dx <= run.dx1; ++dx) {
            const int32_t x = x0 + dx;
            const int32_t y = y0 + run.dy;
            // Every cell of the build block must be on the grid and carry Bit4; the first that
            // does not ends the check.
            if (!grid.IsOnGrid(x, y) || (grid.Get(x, y) & EGL::CGrid::Bit4) == 0)
                return false;
            const uint32_t key = static_cast<uint32_t>(x) << 16 | static_cast<uint32_t>(y);
            // A blocked cell is accepted only where the type's own blocking covers it, so blocking
            // from something else inside the block fails the check. Walls are excused from this.
            if (!props->isWall && (grid.Get(x, y) & EGL::CGrid::Blocked) != 0 &&
                !std::binary_search(blockedCells.begin(), blockedCells.end(), key))
                return false;
        }
    return true;
}

bool CheckBuildingApproach(CBuilding& building) {
    if (!s_placementChecks)
        return true;
    const CGLBuildingProps* props = building.GetProps();
    EGL::CGLELandscape* landscape = Landscape();
    if (!props || !landscape)
        return false;
    if (props->isWall)
        return true;
    const float angle = building.GetOrientation();
    const C2DVector a = props->GetBuildBlockLower(angle);
    const C2DVector b = props->GetBuildBlockUpper(angle);
    bool typeApproachHolds = true;
    // When the two corners coincide there is no block area to compare with, and the type's
    // approach point is taken as good.
    if (CornersDiffer(a, b)) {
        C2DVector lower;
        C2DVector upper;
        // The type's approach point has to lie inside the build block but outside the box around
        // its blocking. The corners are ordered first, since IsInRect needs that.
        const bool inBlocking = BlockingBox(*props, lower, upper) && IsInRect(props->approachPos, lower, upper);
        typeApproachHolds = !inBlocking && IsInRect(props->approachPos, a.Min(b), a.Max(b));
    }
    // This check is not purely a reading one: a blocked approach point is moved to a free place
    // and stored in the building before its cell is examined.
    const C2DVector approach = building.GetApproachPosition();
    const uint8_t cell = landscape->GetGrid().Get(CellNearest(approach.x), CellNearest(approach.y));
    const bool cellHolds = (cell & EGL::CGrid::Blocked) == 0 && (cell & EGL::CGrid::Bit4) != 0;
    return typeApproachHolds && cellHolds;
}

bool CheckAllBuildings() {
    EGL::CGLELandscape* landscape = Landscape();
    if (!landscape)
        return true;
    const EGL::CGLETerrainHiRes& hiRes = landscape->GetTerrainHiRes();
    // One less than the terrain size is divided, and the integer division drops an incomplete last
    // region. A terrain smaller than a region gives no rows or columns, and nothing is checked.
    const int32_t columns = (static_cast<int32_t>(hiRes.GetSizeX()) - 1) / EGL::CRegionArray::RegionCells;
    const int32_t rows = (static_cast<int32_t>(hiRes.GetSizeY()) - 1) / EGL::CRegionArray::RegionCells;
    for (int32_t row = 0; row < rows; ++row)
        for (int32_t column = 0; column < columns; ++column) {
            // The buildings of a region are gathered first, so the entity iterator has finished
            // before the checks run and possibly change an approach point.
            std::vector<CBuilding*> buildings;
            EGL::CRegionEntityIterator entities(column, row, BuildingMask);
            while (entities.Next()) {
                if (auto* building = dynamic_cast<CBuilding*>(entities.Current()))
                    buildings.push_back(building);
            }
            for (CBuilding* building : buildings) {
                CheckBuildingCells(*building);
                CheckBuildingApproach(*building);
            }
        }
    return true;
}

}  // namespace GGL
