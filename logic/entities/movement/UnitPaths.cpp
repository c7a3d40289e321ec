#include "logic/entities/movement/UnitPaths.h"

#include "core/ClassFactory.h"
#include "core/FieldTable.h"
#include "core/TypeHandler.h"
#include "logic/engine/AStar64Search.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityQueries.h"
#include "logic/engine/EventIds.h"
#include "logic/engine/EventValue.h"
#include "logic/engine/Grid.h"
#include "logic/engine/PathFinder.h"
#include "logic/engine/RegionLists.h"
#include "logic/engine/Tiling.h"
#include "logic/game/DiplomacyData.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/GameLogicAccessors.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace GGL {

namespace {

constexpr uint32_t LeaderSoldierLink = 31;
constexpr uint32_t IsSoldierQuery = 0x18005;
constexpr uint32_t IsFightingQuery = 0x15049;
constexpr int32_t Hostile = 3;
constexpr int32_t Closed = 1000;
constexpr int32_t StandingCost = 100;
constexpr int32_t HostileCost = 200;
constexpr int32_t PersonUnitsCategory = 1;

enum class ESearchKind { Worker, Soldier, Leader };

SUnitSearchContext s_context;
ESearchKind s_kind = ESearchKind::Worker;

bool Ask(EGL::CGLEEntity& entity, uint32_t eventId) {
    EGL::CEventGetValueBool query(eventId);
    entity.DispatchEvent(query);
    return query.GetValue();
}

bool IsHostile(int32_t searcherPlayer, int32_t player) {
    CGLGameLogic* game = GetGameLogic();
    CPlayerStatus* status = game && searcherPlayer != 0 ? game->GetPlayerManager().GetPlayer(searcherPlayer) : nullptr;
    return status && status->GetDiplomacy().GetState(player) == Hostile;
}

// The leader of the searcher's group: the searcher itself when it leads one.
uint32_t GroupLeader(const EGL::CGLEEntity& searcher) {
    if (s_kind == ESearchKind::Leader)
        return searcher.GetID();
    return EGL::GetFirst(const_cast<EGL::CGLEEntity&>(searcher).GetAttachable().LinksFromEntities(),
                         LeaderSoldierLink);
}

bool IsInGroup(uint32_t leaderId, uint32_t entityId) {
    if (leaderId == 0)
        return false;
    EGL::CGLEEntity* leader = EGL::GetEntityByID(leaderId);
    return leader && leader->GetAttachable().HasLinkToEntity(LeaderSoldierLink, entityId);
}

int32_t PenaltyOf(EGL::CGLEEntity& entity, uint32_t leaderId) {
    switch (s_kind) {
        case ESearchKind::Worker:
            if (!IsHostile(s_context.searcherPlayer, entity.GetPlayer()))
                return StandingCost;
            return Ask(entity, IsSoldierQuery) ? Closed : HostileCost;
        case ESearchKind::Soldier:
            return IsInGroup(leaderId, entity.GetID()) ? 0 : StandingCost;
        case ESearchKind::Leader:
            if (IsInGroup(leaderId, entity.GetID()))
                return 0;
            return IsHostile(s_context.searcherPlayer, entity.GetPlayer()) && Ask(entity, IsSoldierQuery) &&
                           Ask(entity, IsFightingQuery)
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

// The penalties of a search are found cell by cell as the search reads them.
// The units of a region list under the window are sorted into the cells
// they stand on when the search first reads a cell they may cover, and a
// unit is asked its questions only when the search reads a cell it covers,
// once per search. A cell's penalty is the maximum over the units covering
// it, so it is the same whatever the order.
struct SLazyPenalties {
    static constexpr int32_t Side = SUnitSearchContext::Size + 1;  // units' own cells: one more row and column
    static constexpr int32_t Capacity = 8192;
    static constexpr int32_t MaxRegions = 4;  // per axis: the window's 65 cells of units span at most three

    bool active = false;
    uint32_t leaderId = 0;
    int32_t count = 0;
    int16_t head[Side * Side];
    int16_t next[Capacity];
    EGL::CGLEEntity* units[Capacity];
    int16_t answers[Capacity];  // -1 until asked
    uint8_t known[SUnitSearchContext::Size * SUnitSearchContext::Size];
    // The regions under the window, from (firstColumn, firstRow), and whether each is sorted in.
    int32_t firstColumn = 0;
    int32_t firstRow = 0;
    int32_t lastColumn = -1;
    int32_t lastRow = -1;
    bool filed[MaxRegions][MaxRegions];
};

SLazyPenalties s_lazy;

int32_t RegionOfCell(int32_t cell) {
    return cell < 0 ? -1 : cell / EGL::CRegionArray::RegionCells;
}

// floor(v / 100) as an integer, without the library's floor: the quotient
// truncated, one less where that rounded up a negative quotient.
int32_t CellOf(float v) {
    const float q = v / 100.0f;
    const int32_t t = static_cast<int32_t>(q);
    return static_cast<float>(t) > q ? t - 1 : t;
}

// The units of one region list whose 2 x 2 cells reach into the grid, in
// the list's order. Each unit is read from memory once per search: the units
// a few places ahead are fetched while one is looked at.
template <class Visit>
void ForEachUnitOfRegion(const SUnitSearchContext& c, int32_t column, int32_t row, Visit&& visit) {
    constexpr size_t Ahead = 4;
    const EGL::CRegionArray* regions = EGL::GetRegionArray();
    const EGL::CRegion* region = regions ? regions->GetRegion(column, row) : nullptr;
    if (!region)
        return;
    const EGL::CRegion::EntityList& list = region->GetList(PersonUnitsCategory);
    const size_t size = list.size();
    for (size_t i = 0; i < std::min(Ahead, size); ++i) {
        if (list[i])
            __builtin_prefetch(&list[i]->GetPosition());
    }
    for (size_t i = 0; i < size; ++i) {
        if (i + Ahead < size && list[i + Ahead])
            __builtin_prefetch(&list[i + Ahead]->GetPosition());
        EGL::CGLEEntity* entity = list[i];
        if (!entity || entity->GetID() == static_cast<uint32_t>(c.searcherId))
            continue;
        const int32_t cx = CellOf(entity->GetPosition().x);
        const int32_t cy = CellOf(entity->GetPosition().y);
        if (cx + 1 < c.x0 - SUnitSearchContext::Half || cx >= c.x0 + SUnitSearchContext::Half ||
            cy + 1 < c.y0 - SUnitSearchContext::Half || cy >= c.y0 + SUnitSearchContext::Half)
            continue;
        visit(*entity, cx, cy);
    }
}

// The units of the region lists under the grid whose 2 x 2 cells reach into it.
template <class Visit>
void ForEachUnitUnderGrid(const SUnitSearchContext& c, Visit&& visit) {
    if (!EGL::GetRegionArray())
        return;
    const int32_t low = -SUnitSearchContext::Half - 1;
    const int32_t high = SUnitSearchContext::Half - 1;
    for (int32_t row = std::max(RegionOfCell(c.y0 + low), 0); row <= RegionOfCell(c.y0 + high); ++row) {
        for (int32_t column = std::max(RegionOfCell(c.x0 + low), 0); column <= RegionOfCell(c.x0 + high); ++column)
            ForEachUnitOfRegion(c, column, row, visit);
    }
}

// Standing units raise by their penalty; moving ones never count, and those
// that do not answer stand.
int32_t StandingPenalty(EGL::CGLEEntity& entity, uint32_t leaderId) {
    return entity.HasLeftStartPosition() ? 0 : PenaltyOf(entity, leaderId);
}

// More units than the lists hold: every one is asked at once.
void AskAllAtOnce() {
    SUnitSearchContext& c = s_context;
    s_lazy.active = false;
    std::fill(std::begin(c.penalties), std::end(c.penalties), 0);
    ForEachUnitUnderGrid(c, [&c](EGL::CGLEEntity& entity, int32_t cx, int32_t cy) {
        const int32_t have = c.LowestOfFour(cx, cy);
        if (have >= HighestPenalty())
            return;
        const int32_t penalty = StandingPenalty(entity, s_lazy.leaderId);
        if (penalty > have)
            c.Raise(cx, cy, penalty);
    });
}

// Sorts the units of one region list into their cells, once per search;
// false when the lists are full.
bool FileRegion(int32_t column, int32_t row) {
    bool& filed = s_lazy.filed[row - s_lazy.firstRow][column - s_lazy.firstColumn];
    if (filed)
        return true;
    filed = true;
    const SUnitSearchContext& c = s_context;
    bool full = false;
    ForEachUnitOfRegion(c, column, row, [&](EGL::CGLEEntity& entity, int32_t cx, int32_t cy) {
        if (s_lazy.count == SLazyPenalties::Capacity) {
            full = true;
            return;
        }
        const int32_t at = (cy - c.y0 + SUnitSearchContext::Half + 1) * SLazyPenalties::Side +
                           (cx - c.x0 + SUnitSearchContext::Half + 1);
        const int32_t k = s_lazy.count++;
        s_lazy.units[k] = &entity;
        s_lazy.answers[k] = -1;
        s_lazy.next[k] = s_lazy.head[at];
        s_lazy.head[at] = static_cast<int16_t>(k);
    });
    return !full;
}

// Files the regions that may hold units covering the grid cell (column,
// row): units on that cell or on the cell before it on either axis, with
// one cell to spare on each side should a position's cell and region round apart.
bool FileRegionsAround(int32_t column, int32_t row) {
    const SUnitSearchContext& c = s_context;
    const int32_t x = column + c.x0 - SUnitSearchContext::Half;
    const int32_t y = row + c.y0 - SUnitSearchContext::Half;
    const int32_t rowHigh = std::min(RegionOfCell(y + 1), s_lazy.lastRow);
    const int32_t columnHigh = std::min(RegionOfCell(x + 1), s_lazy.lastColumn);
    for (int32_t r = std::max(RegionOfCell(y - 2), s_lazy.firstRow); r <= rowHigh; ++r) {
        for (int32_t q = std::max(RegionOfCell(x - 2), s_lazy.firstColumn); q <= columnHigh; ++q) {
            if (!FileRegion(q, r))
                return false;
        }
    }
    return true;
}

int32_t LazyPenalty(int32_t column, int32_t row) {
    const int32_t cell = row * SUnitSearchContext::Size + column;
    if (s_lazy.known[cell])
        return s_context.penalties[cell];
    if (!FileRegionsAround(column, row)) {
        AskAllAtOnce();
        return s_context.penalties[cell];
    }
    const int32_t highest = HighestPenalty();
    int32_t best = 0;
    for (int32_t dy = 0; dy < 2; ++dy) {
        for (int32_t dx = 0; dx < 2; ++dx) {
            for (int32_t k = s_lazy.head[(row + dy) * SLazyPenalties::Side + column + dx]; k >= 0 && best < highest;
                 k = s_lazy.next[k]) {
                if (s_lazy.answers[k] < 0)
                    s_lazy.answers[k] = static_cast<int16_t>(StandingPenalty(*s_lazy.units[k], s_lazy.leaderId));
                best = std::max<int32_t>(best, s_lazy.answers[k]);
            }
        }
    }
    s_lazy.known[cell] = 1;
    s_context.penalties[cell] = best;
    return best;
}

void BuildGrid() {
    SUnitSearchContext& c = s_context;
    c.buildGrid = false;
    c.gridWidth = EGL::CTiling::GetWidth();
    c.centreX = static_cast<float>(c.x0) * 100.0f;
    c.centreY = static_cast<float>(c.y0) * 100.0f;
    EGL::CGLEEntity* searcher = EGL::GetEntityByID(static_cast<uint32_t>(c.searcherId));
    s_lazy.leaderId = searcher ? GroupLeader(*searcher) : 0;
    s_lazy.active = true;
    s_lazy.count = 0;
    std::fill(std::begin(s_lazy.head), std::end(s_lazy.head), static_cast<int16_t>(-1));
    std::fill(std::begin(s_lazy.known), std::end(s_lazy.known), static_cast<uint8_t>(0));
    std::fill(&s_lazy.filed[0][0], &s_lazy.filed[0][0] + sizeof(s_lazy.filed), false);
    const int32_t low = -SUnitSearchContext::Half - 1;
    const int32_t high = SUnitSearchContext::Half - 1;
    s_lazy.firstColumn = std::max(RegionOfCell(c.x0 + low), 0);
    s_lazy.firstRow = std::max(RegionOfCell(c.y0 + low), 0);
    s_lazy.lastColumn = EGL::GetRegionArray() ? RegionOfCell(c.x0 + high) : -1;
    s_lazy.lastRow = EGL::GetRegionArray() ? RegionOfCell(c.y0 + high) : -1;
    if (s_lazy.lastColumn - s_lazy.firstColumn >= SLazyPenalties::MaxRegions ||
        s_lazy.lastRow - s_lazy.firstRow >= SLazyPenalties::MaxRegions)
        AskAllAtOnce();
}

// The last cell read and its penalty: the search reads a cell's cost right
// after asking whether it is passable. Forgotten when the grid is built.
uint32_t s_lastCell = UINT32_MAX;
int32_t s_lastPenalty = 0;

int32_t PenaltyAt(uint32_t cellIndex) {
    if (s_context.buildGrid) {
        BuildGrid();
        s_lastCell = UINT32_MAX;
    }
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

// The penalty of a cell of the search's window: the grid is the window.
int32_t WindowPenalty(uint32_t windowIndex) {
    if (s_context.buildGrid)
        BuildGrid();
    const uint32_t cell = EGL::AStar64Window::TableIndex(windowIndex);
    if (!s_lazy.active || s_lazy.known[cell])
        return s_context.penalties[cell];
    return LazyPenalty(static_cast<int32_t>(cell % SUnitSearchContext::Size),
                       static_cast<int32_t>(cell / SUnitSearchContext::Size));
}

// The cells of the unit searches as their GetCallbacks give them, the
// penalties read by window index.
class CUnitCells {
public:
    explicit CUnitCells(bool closedAt1000) : m_closedAt1000(closedAt1000) {}
    bool Begin() {
        m_grid = EGL::CTiling::GetBlockingGrid();
        return m_grid != nullptr;
    }
    bool Enter(uint32_t cellIndex, uint32_t windowIndex, uint32_t, int& cost) const {
        if ((m_grid[cellIndex] & EGL::CGrid::Blocked) != 0)
            return false;
        const int32_t penalty = WindowPenalty(windowIndex);
        if (m_closedAt1000 && penalty >= Closed)
            return false;
        cost = 8 + penalty;
        return true;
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
    if (this == &s_context && s_lazy.active)
        return LazyPenalty(column, row);
    return penalties[row * Size + column];
}

int32_t SUnitSearchContext::LowestOfFour(int32_t cx, int32_t cy) const {
    int32_t lowest = INT32_MAX;
    for (int32_t dy = 0; dy < 2; ++dy) {
        for (int32_t dx = 0; dx < 2; ++dx) {
            const int32_t column = cx + dx - x0 + Half;
            const int32_t row = cy + dy - y0 + Half;
            if (column >= 0 && column < Size && row >= 0 && row < Size)
                lowest = std::min(lowest, penalties[row * Size + column]);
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
