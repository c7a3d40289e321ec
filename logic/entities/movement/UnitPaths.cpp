#include "logic/entities/movement/UnitPaths.h"

#include "core/ClassFactory.h"
#include "core/FieldTable.h"
#include "core/TypeHandler.h"
#include "logic/engine/AStar64Search.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityQueries.h"
#include "logic/engine/Grid.h"
#include "logic/engine/PathFinder.h"
#include "logic/engine/RegionLists.h"
#include "logic/engine/Tiling.h"
#include "logic/game/DiplomacyData.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/KindQueryIds.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace GGL {

namespace {

constexpr uint32_t LeaderSoldierLink = 31;
constexpr int32_t Hostile = 3;
constexpr int32_t Closed = 1000;
constexpr int32_t StandingCost = 100;
constexpr int32_t HostileCost = 200;

enum class ESearchKind { Worker, Soldier, Leader };

SUnitSearchContext s_context;
ESearchKind s_kind = ESearchKind::Worker;

bool Ask(EGL::CGLEEntity& entity, uint32_t eventId) {
    EGL::CEventGetValueBool query(eventId);
    entity.DispatchEvent(query);
    return query.GetValue();
}

// The leader of the searcher's group: the searcher itself when it leads one.
uint32_t GroupLeader(const EGL::CGLEEntity& searcher) {
    if (s_kind == ESearchKind::Leader)
        return searcher.GetID();
    return EGL::GetFirst(const_cast<EGL::CGLEEntity&>(searcher).GetAttachable().LinksFromEntities(),
                         LeaderSoldierLink);
}

// What a search asks of every standing unit besides its own questions: the
// searcher's group and diplomacy, read once as the search sets up.
struct SSearcherView {
    static constexpr int32_t GroupCapacity = 32;
    static constexpr int32_t LargeGroup = GroupCapacity + 1;
    static constexpr int MaxPlayer = SDiplomacyData::MaxPlayer;

    uint32_t leaderId = 0;
    // The soldiers' ids; LargeGroup when there are more than kept (the leader is asked then).
    int32_t groupSize = 0;
    uint32_t group[GroupCapacity];
    // The lowest and highest id kept: a group's soldiers mostly have near ids,
    // so most units are told apart from it without the list.
    uint32_t lowestId = UINT32_MAX;
    uint32_t highestId = 0;
    // By player: hostile to the searcher's player.
    bool hostile[MaxPlayer + 1] = {};

    void ReadGroup(uint32_t leader) {
        leaderId = leader;
        groupSize = 0;
        lowestId = UINT32_MAX;
        highestId = 0;
        EGL::CGLEEntity* entity = leader != 0 ? EGL::GetEntityByID(leader) : nullptr;
        if (!entity)
            return;
        const auto [first, last] = entity->GetAttachable().LinksToEntities().equal_range(LeaderSoldierLink);
        for (auto it = first; it != last; ++it) {
            if (groupSize == GroupCapacity) {
                groupSize = LargeGroup;
                return;
            }
            group[groupSize++] = it->second.id;
            lowestId = std::min(lowestId, it->second.id);
            highestId = std::max(highestId, it->second.id);
        }
    }
    void ReadDiplomacy(int32_t searcherPlayer) {
        CGLGameLogic* game = GetGameLogic();
        const CPlayerStatus* status =
            game && searcherPlayer != 0 ? game->GetPlayerManager().GetPlayer(searcherPlayer) : nullptr;
        for (int player = 0; player <= MaxPlayer; ++player)
            hostile[player] = status && status->GetDiplomacy().GetState(player) == Hostile;
    }
    bool IsHostile(int32_t player) const { return player >= 0 && player <= MaxPlayer && hostile[player]; }
    bool InGroup(uint32_t entityId) const {
        if (groupSize == LargeGroup) {
            EGL::CGLEEntity* leader = EGL::GetEntityByID(leaderId);
            return leader && leader->GetAttachable().HasLinkToEntity(LeaderSoldierLink, entityId);
        }
        if (entityId < lowestId || entityId > highestId)
            return false;
        for (int32_t i = 0; i < groupSize; ++i) {
            if (group[i] == entityId)
                return true;
        }
        return false;
    }
};

SSearcherView s_view;

// The units a search ignores by their id alone, standing or not: the
// searcher, and the searcher's group in soldiers' and leaders' searches.
bool Ignores(uint32_t entityId) {
    return entityId == static_cast<uint32_t>(s_context.searcherId) ||
           (s_kind != ESearchKind::Worker && s_view.InGroup(entityId));
}

// The penalty of a standing unit of the player that the search does not ignore.
int32_t PenaltyOf(EGL::CGLEEntity& entity, int32_t player) {
    switch (s_kind) {
        case ESearchKind::Worker:
            if (!s_view.IsHostile(player))
                return StandingCost;
            return Ask(entity, KindQueries::IsSoldier) ? Closed : HostileCost;
        case ESearchKind::Soldier:
            return StandingCost;
        case ESearchKind::Leader:
            return s_view.IsHostile(player) && Ask(entity, KindQueries::IsSoldier) &&
                           Ask(entity, BattleEvents::InBattleList)
                       ? Closed
                       : StandingCost;
    }
    return 0;
}

// The highest penalty one unit can give in a search of the current kind:
// once a cell has it, the cell's other units need not be asked.
int32_t HighestPenalty() {
    return s_kind == ESearchKind::Soldier ? StandingCost : Closed;
}

// The centre of the fine search's window between two packed cells, placed
// as the search places its 64 x 64 window.
void CentreOnWindow(uint32_t startCell, uint32_t goalCell) {
    const auto centre = [](int32_t a, int32_t b) {
        const int32_t d = std::abs(b - a);
        return std::max(std::max(std::min(a, b) + d / 2 - 32, 0), std::max(a, b) - 63) + SUnitSearchContext::Half;
    };
    s_context.x0 = centre(static_cast<int32_t>(startCell & 0xFFFF), static_cast<int32_t>(goalCell & 0xFFFF));
    s_context.y0 = centre(static_cast<int32_t>(startCell >> 16), static_cast<int32_t>(goalCell >> 16));
}

// The penalties of a search are found cell by cell as the search reads them,
// from the region lists' cell lists of person units: the units standing on
// a cell are asked their questions when the search first reads a cell they
// cover, once per search. A cell's penalty is the maximum over the units
// covering it, so it is the same whatever the order. The units taken are
// those filed in the regions under the window's cells and the cells before them.
// The tables hold stamp | penalty: an entry counts in the search of its
// stamp only, so a new search forgets them without clearing them.
struct SLazyPenalties {
    static constexpr int32_t Side = SUnitSearchContext::Size + 1;  // units' own cells: one more row and column
    static constexpr uint32_t StampStep = 1u << 16;
    static constexpr uint32_t PenaltyMask = StampStep - 1;

    bool active = false;
    // In the high half; 0 is never a search's stamp.
    uint32_t stamp = 0;
    const EGL::CGridCellLists* cells = nullptr;
    // The heads of the window's unit cells.
    EGL::CGridCellLists::CBlock heads;
    // The penalty of each cell of the window.
    uint32_t known[SUnitSearchContext::Size * SUnitSearchContext::Size] = {};
    // The highest penalty one unit can give in this search.
    int32_t highest = 0;
    // The highest penalty of the units standing on each cell, from one cell before the window.
    uint32_t unitsPenalty[Side * Side] = {};
    // By row of the window's unit cells, which have standing units: bit c
    // for unit cell c, and in `rightOccupied` for unit cell c + 1. Taken with
    // the search's bands of rows as it reaches them; a window cell none of
    // whose unit cells has standing units costs nothing.
    uint64_t occupied[Side] = {};
    uint64_t rightOccupied[Side] = {};
    // By row of the window: bit c for the window cells some unit cell of which has standing units.
    uint64_t covered[SUnitSearchContext::Size] = {};
    // The regions under the window, from (firstColumn, firstRow).
    int32_t firstColumn = 0;
    int32_t firstRow = 0;
    int32_t lastColumn = -1;
    int32_t lastRow = -1;
    // The map cell of the window's unit cell (0, 0).
    int32_t unitX0 = 0;
    int32_t unitY0 = 0;

    // Starts a search; the tables are cleared when the stamps run out.
    void NextStamp() {
        stamp += StampStep;
        if (stamp == 0) {
            std::fill(std::begin(known), std::end(known), 0u);
            std::fill(std::begin(unitsPenalty), std::end(unitsPenalty), 0u);
            stamp = StampStep;
        }
    }
    // The entry's penalty, or a value above PenaltyMask when it is of another search.
    uint32_t Read(uint32_t entry) const { return entry ^ stamp; }
    uint32_t Entry(int32_t penalty) const { return stamp | static_cast<uint32_t>(penalty); }
};

SLazyPenalties s_lazy;

int32_t RegionOfCell(int32_t cell) {
    return cell < 0 ? -1 : cell / EGL::CRegionArray::RegionCells;
}

bool InWindowRegions(const EGL::CGridCellLists::CEntry& e) {
    return e.regionColumn >= s_lazy.firstColumn && e.regionColumn <= s_lazy.lastColumn &&
           e.regionRow >= s_lazy.firstRow && e.regionRow <= s_lazy.lastRow;
}

// The highest penalty of the units on the list from entry `k`, standing on
// the window's unit cell `at`: up to the highest one unit can give. Standing
// units raise by their penalty; moving ones never count, and those that do
// not answer stand. The lists tell moving and ignored units, and the player,
// without reading them; the walk ends at the last of the list's `standing` units.
int32_t UnitsPenalty(int32_t k, int32_t standing, int32_t at) {
    const EGL::CGridCellLists& cells = *s_lazy.cells;
    int32_t best = 0;
    for (; k != EGL::CGridCellLists::None && best < s_lazy.highest; k = cells.At(k).next) {
        const EGL::CGridCellLists::CEntry& e = cells.At(k);
        if (e.hasLeft)
            continue;
        if (InWindowRegions(e) && !Ignores(e.id))
            best = std::max(best, PenaltyOf(*e.entity, e.player));
        if (--standing == 0)
            break;
    }
    s_lazy.unitsPenalty[at] = s_lazy.Entry(best);
    return best;
}

// The penalty of the window's unit cell `at` (column, row), which is cell
// (column - 1, row - 1) of the window: kept, or found now. Most are empty or
// hold walking units only, and their lists are not read.
inline int32_t UnitCellPenalty(int32_t at, int32_t column, int32_t row) {
    const uint32_t kept = s_lazy.Read(s_lazy.unitsPenalty[at]);
    if (kept <= SLazyPenalties::PenaltyMask)
        return static_cast<int32_t>(kept);
    const EGL::CGridCellLists::CHead head = s_lazy.heads.Cell(column, row);
    if (head.standing > 0)
        return UnitsPenalty(head.first, head.standing, at);
    s_lazy.unitsPenalty[at] = s_lazy.Entry(0);
    return 0;
}

// The penalty of a window cell not yet read in this search: a unit covers
// its own cell and the next on each axis. The unit cells are read in a fixed
// order and no further once one has the highest penalty. With `ByBits`, only
// the unit cells the search's bit rows mark (the others give 0).
template <bool ByBits>
int32_t CoveringPenalty(int32_t column, int32_t row) {
    constexpr int32_t Side = SLazyPenalties::Side;
    // Bit 0 of each: unit cell (column, row), (column + 1, row), (column, row + 1), (column + 1, row + 1).
    uint64_t marks[4] = {1, 1, 1, 1};
    if constexpr (ByBits) {
        marks[0] = s_lazy.occupied[row] >> column;
        marks[1] = s_lazy.rightOccupied[row] >> column;
        marks[2] = s_lazy.occupied[row + 1] >> column;
        marks[3] = s_lazy.rightOccupied[row + 1] >> column;
    }
    const int32_t at = row * Side + column;
    const int32_t highest = s_lazy.highest;
    int32_t best = 0;
    if (marks[0] & 1)
        best = UnitCellPenalty(at, column, row);
    if (best < highest && (marks[1] & 1))
        best = std::max(best, UnitCellPenalty(at + 1, column + 1, row));
    if (best < highest && (marks[2] & 1))
        best = std::max(best, UnitCellPenalty(at + Side, column, row + 1));
    if (best < highest && (marks[3] & 1))
        best = std::max(best, UnitCellPenalty(at + Side + 1, column + 1, row + 1));
    return best;
}

// Finds and keeps the penalty of the window cell `cell`; out of line, as
// most cells a search reads have no units (WindowPenalty) or are read
// again from the kept penalties.
template <bool ByBits>
[[gnu::noinline]] int32_t FindPenalty(int32_t cell) {
    const auto at = static_cast<uint32_t>(cell);
    const int32_t best = CoveringPenalty<ByBits>(static_cast<int32_t>(at % SUnitSearchContext::Size),
                                                 static_cast<int32_t>(at / SUnitSearchContext::Size));
    s_lazy.known[cell] = s_lazy.Entry(best);
    return best;
}

// Marks the window's unit cells that have standing units for the window's rows
// firstRow up to endRow, which read the unit cells of those rows and the next.
void ReadOccupiedRows(int32_t firstRow, int32_t endRow) {
    for (int32_t row = firstRow; row <= endRow; ++row) {
        s_lazy.occupied[row] = s_lazy.cells->OccupiedRun(s_lazy.unitX0, s_lazy.unitY0 + row);
        s_lazy.rightOccupied[row] = s_lazy.cells->OccupiedRun(s_lazy.unitX0 + 1, s_lazy.unitY0 + row);
    }
    for (int32_t row = firstRow; row < endRow; ++row) {
        s_lazy.covered[row] = s_lazy.occupied[row] | s_lazy.rightOccupied[row] | s_lazy.occupied[row + 1] |
                              s_lazy.rightOccupied[row + 1];
    }
}

// The penalty of the window cell `cell` (row * Size + column), found when
// first read in a search; read after a search too, so by the heads alone.
inline int32_t LazyPenalty(int32_t cell) {
    const uint32_t kept = s_lazy.Read(s_lazy.known[cell]);
    if (kept <= SLazyPenalties::PenaltyMask)
        return static_cast<int32_t>(kept);
    return FindPenalty<false>(cell);
}

// The last cell PenaltyAt read and its penalty: the callbacks read a cell's
// cost right after asking whether it is passable. Forgotten when the grid is built.
uint32_t s_lastCell = UINT32_MAX;
int32_t s_lastPenalty = 0;

void BuildGrid() {
    SUnitSearchContext& c = s_context;
    s_lastCell = UINT32_MAX;
    c.buildGrid = false;
    c.gridWidth = EGL::CTiling::GetWidth();
    c.centreX = static_cast<float>(c.x0) * 100.0f;
    c.centreY = static_cast<float>(c.y0) * 100.0f;
    const EGL::CRegionArray* regions = EGL::GetRegionArray();
    s_lazy.active = regions != nullptr;
    s_lazy.highest = HighestPenalty();
    if (!regions) {
        std::fill(std::begin(c.penalties), std::end(c.penalties), 0);
        return;
    }
    s_lazy.NextStamp();
    if (s_kind != ESearchKind::Worker) {
        EGL::CGLEEntity* searcher = EGL::GetEntityByID(static_cast<uint32_t>(c.searcherId));
        s_view.ReadGroup(searcher ? GroupLeader(*searcher) : 0);
    }
    if (s_kind != ESearchKind::Soldier)
        s_view.ReadDiplomacy(c.searcherPlayer);
    s_lazy.cells = &regions->GetPersonCells();
    const int32_t low = -SUnitSearchContext::Half - 1;
    const int32_t high = SUnitSearchContext::Half - 1;
    s_lazy.firstColumn = std::max(RegionOfCell(c.x0 + low), 0);
    s_lazy.firstRow = std::max(RegionOfCell(c.y0 + low), 0);
    s_lazy.lastColumn = RegionOfCell(c.x0 + high);
    s_lazy.lastRow = RegionOfCell(c.y0 + high);
    s_lazy.unitX0 = c.x0 + low;
    s_lazy.unitY0 = c.y0 + low;
    s_lazy.heads = s_lazy.cells->Block(s_lazy.unitX0, s_lazy.unitY0);
}

int32_t PenaltyAt(uint32_t cellIndex) {
    if (s_context.buildGrid)
        BuildGrid();
    if (cellIndex == s_lastCell)
        return s_lastPenalty;
    const uint32_t width = std::max<uint32_t>(s_context.gridWidth, 1);
    s_lastPenalty =
        s_context.Penalty(static_cast<int32_t>(cellIndex % width), static_cast<int32_t>(cellIndex / width));
    s_lastCell = cellIndex;
    return s_lastPenalty;
}

EGL::CAStar64::PassableFunction s_enginePassable = nullptr;

bool PassableClosedAt1000(uint32_t cellIndex) {
    return s_enginePassable(cellIndex) && PenaltyAt(cellIndex) < Closed;
}

int CostWithPenalty(uint32_t cellIndex, uint32_t) {
    return 8 + PenaltyAt(cellIndex);
}

// The penalty of a cell of the search's window (row * Size + column): the grid is the window.
// The search has built the grid as it filled its weights, and asks only the
// cells some unit may cover, each once: no kept penalty to look for.
inline int32_t WindowPenalty(uint32_t cell) {
    if (!s_lazy.active)
        return s_context.penalties[cell];
    return FindPenalty<true>(static_cast<int32_t>(cell));
}

// The cells of the unit searches as their GetCallbacks give them, the
// penalties read by window index.
class CUnitCells {
public:
    // A cell's penalty is fixed once read: the search may keep each cell's answer.
    static constexpr bool CostByCellOnly = true;

    explicit CUnitCells(bool closedAt1000) : m_closedAt1000(closedAt1000) {}
    bool Begin() {
        m_grid = EGL::CTiling::GetBlockingGrid();
        return m_grid != nullptr;
    }
    // Cells no unit covers cost 8; those some unit may cover are found on
    // first read. The units' rows are read band by band with the weights.
    void FillWeights(const EGL::AStar64Window::CWindowGrid& grid, uint32_t firstRow, uint32_t endRow) const {
        if (s_context.buildGrid)
            BuildGrid();
        constexpr uint16_t Open = 8 * 8;
        if (s_lazy.active)
            ReadOccupiedRows(static_cast<int32_t>(firstRow), static_cast<int32_t>(endRow));
        // Without the lazy penalties every cell is read from the penalty grid.
        EGL::AStar64Window::FillWeights(m_grid, grid, Open, s_lazy.active ? s_lazy.covered : nullptr, firstRow,
                                        endRow);
    }
    // A cell the fill left Unknown is on the grid and not blocked: only its penalty is found.
    uint32_t CoveredWeight(uint32_t windowIndex, const EGL::AStar64Window::CWindowGrid&) const {
        const int32_t penalty = WindowPenalty(windowIndex);
        if (m_closedAt1000 && penalty >= Closed)
            return EGL::AStar64Window::CCellWeights::Closed;
        return 8 * static_cast<uint32_t>(std::max(8 + penalty, 0));
    }

private:
    const uint8_t* m_grid = nullptr;
    bool m_closedAt1000;
};

// The engine's fine search with one of the unit searches, expanded as the engine expands its moves.
// The search's window and the penalty grid share their origin.
void FindWith(CPath& path, ESearchKind kind, uint32_t startCell, uint32_t goalCell) {
    s_context.searcherId = path.entityId;
    s_context.searcherPlayer = path.playerId;
    s_context.buildGrid = true;
    CentreOnWindow(startCell, goalCell);
    s_kind = kind;
    EGL::CMoveRing moves;
    CUnitCells cells(kind != ESearchKind::Soldier);
    const bool found = EGL::AStar64Window::Search(startCell, goalCell, moves, cells);
    s_context.buildGrid = false;
    if (!found) {
        path.wayPoints.clear();
        return;
    }
    int32_t x = static_cast<int32_t>(startCell & 0xFFFF);
    int32_t y = static_cast<int32_t>(startCell >> 16);
    path.wayPoints.push_back(EGL::CellToWorld(EGL::PackCell(x, y)));
    for (uint32_t i = 0; i < moves.count; ++i) {
        x += EGL::MoveDX[moves.Move(i)];
        y += EGL::MoveDY[moves.Move(i)];
        path.wayPoints.push_back(EGL::CellToWorld(EGL::PackCell(x, y)));
    }
}

}  // namespace

int32_t SUnitSearchContext::Penalty(int32_t x, int32_t y) const {
    const int32_t column = x - x0 + Half;
    const int32_t row = y - y0 + Half;
    if (column < 0 || column >= Size || row < 0 || row >= Size)
        return 0;
    if (this == &s_context && s_lazy.active) {
        // Read after a search too: the heads are taken again, in case the lists were reset since.
        s_lazy.heads = s_lazy.cells->Block(s_lazy.unitX0, s_lazy.unitY0);
        return LazyPenalty(row * Size + column);
    }
    return penalties[row * Size + column];
}

int32_t SUnitSearchContext::LowestOfFour(int32_t cx, int32_t cy) const {
    int32_t lowest = INT32_MAX;
    for (int32_t dy = 0; dy < 2; ++dy) {
        for (int32_t dx = 0; dx < 2; ++dx) {
            const int32_t column = cx + dx - x0 + Half;
            const int32_t row = cy + dy - y0 + Half;
            if (column >= 0 && column < Size && row >= 0 && row < Size)
                lowest = std::min(lowest, Penalty(cx + dx, cy + dy));
        }
    }
    return lowest;
}

void SUnitSearchContext::Raise(int32_t cx, int32_t cy, int32_t penalty) {
    for (int32_t dy = 0; dy < 2; ++dy) {
        for (int32_t dx = 0; dx < 2; ++dx) {
            const int32_t column = cx + dx - x0 + Half;
            const int32_t row = cy + dy - y0 + Half;
            if (column < 0 || column >= Size || row < 0 || row >= Size)
                continue;
            int32_t& cell = penalties[row * Size + column];
            cell = std::max(cell, penalty);
        }
    }
}

SUnitSearchContext& GetUnitSearchContext() {
    return s_context;
}

bool CAStarWorker::GetCallbacks(PassableFunction& passable, StepCostFunction& stepCost) {
    if (!CAStar64Normal::GetCallbacks(passable, stepCost))
        return false;
    s_enginePassable = passable;
    passable = &PassableClosedAt1000;
    stepCost = &CostWithPenalty;
    return true;
}

bool CAStarSoldier::GetCallbacks(PassableFunction& passable, StepCostFunction& stepCost) {
    if (!CAStar64Normal::GetCallbacks(passable, stepCost))
        return false;
    stepCost = &CostWithPenalty;
    return true;
}

bool CAStarLeader::GetCallbacks(PassableFunction& passable, StepCostFunction& stepCost) {
    return CAStarWorker{}.GetCallbacks(passable, stepCost);
}

void CPath::SetEntity(uint32_t id) {
    entityId = static_cast<int32_t>(id);
    const EGL::CGLEEntity* entity = EGL::GetEntityByID(id);
    playerId = entity ? entity->GetPlayer() : 0;
}

const QN::CFieldInfo* CPath::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CPath), EGL::CPath::GetFieldTable()),
        CFieldInfo::Member("EntityID", QN_FIELD_OFFSET(CPath, entityId), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("PlayerID", QN_FIELD_OFFSET(CPath, playerId), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

namespace {

// One table per path kind (a template instance each): saved objects are told apart by their table.
template <class TKind>
const QN::CFieldInfo* KindTable() {
    static const QN::CFieldInfo table[] = {
        QN::CFieldInfo::BaseClass(sizeof(CPath), CPath::GetFieldTable()),
        QN::CFieldInfo::End(),
    };
    return table;
}

}  // namespace

const QN::CFieldInfo* CWorkerPath::GetFieldTable() {
    return KindTable<CWorkerPath>();
}

const QN::CFieldInfo* CSoldierPath::GetFieldTable() {
    return KindTable<CSoldierPath>();
}

const QN::CFieldInfo* CLeaderPath::GetFieldTable() {
    return KindTable<CLeaderPath>();
}

void CWorkerPath::Find(uint32_t startCell, uint32_t goalCell) {
    FindWith(*this, ESearchKind::Worker, startCell, goalCell);
}

void CSoldierPath::Find(uint32_t startCell, uint32_t goalCell) {
    FindWith(*this, ESearchKind::Soldier, startCell, goalCell);
}

void CLeaderPath::Find(uint32_t startCell, uint32_t goalCell) {
    FindWith(*this, ESearchKind::Leader, startCell, goalCell);
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CPath);
QN_REGISTER_CLASS(GGL::CWorkerPath);
QN_REGISTER_CLASS(GGL::CSoldierPath);
QN_REGISTER_CLASS(GGL::CLeaderPath);
