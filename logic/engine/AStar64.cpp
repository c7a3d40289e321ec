/*
 * Runs the window search with cell rules that a subclass supplies as two function pointers.
 * CAStar64::Search wraps the subclass in an adapter: the search calls its Begin once to fetch the
 * pointers, then Enter for cells it looks at. State and grid pointer are static, so searches must
 * not overlap.
 */
#include "logic/engine/AStar64.h"

#include "logic/engine/AStar64Search.h"
#include "logic/engine/Grid.h"

namespace EGL {

namespace AStar64Window {

CState s_state;

// Each node holds the code of the step into it, so the way is walked back from the goal until the
// start's NoDirection. Codes go in last move first; beyond 32, the ring keeps those nearest the
// start.
void BuildMoves(CMoveRing& moves) {
    uint32_t i = s_state.goal;
    for (uint32_t steps = 0; steps < Indices; ++steps) {
        const uint32_t code = s_state.nodes[i] & CodeMask;
        if (code >= NoDirection)
            return;
        moves.Push(static_cast<uint8_t>(code));
        i = static_cast<uint32_t>(static_cast<int32_t>(i) - Offset(code));
    }
}

}  // namespace AStar64Window

namespace {

CAStar64Normal s_normal;
const uint8_t* s_normalGrid = nullptr;

bool PassableNormal(uint32_t cellIndex) {
    return (s_normalGrid[cellIndex] & CGrid::Blocked) == 0;
}

int StepCostNormal(uint32_t, uint32_t) {
    return 8;
}

// The cells of a search as its GetCallbacks gives them.
class CCallbackCells {
public:
    explicit CCallbackCells(CAStar64& search) : m_search(search) {}
    bool Begin() { return m_search.GetCallbacks(m_passable, m_stepCost) && m_passable && m_stepCost; }
    bool Enter(uint32_t cellIndex, uint32_t, uint32_t steps, int& cost) {
        if (!m_passable(cellIndex))
            return false;
        cost = m_stepCost(cellIndex, steps);
        return true;
    }

private:
    CAStar64& m_search;
    CAStar64::PassableFunction m_passable = nullptr;
    CAStar64::StepCostFunction m_stepCost = nullptr;
};

}  // namespace

bool CAStar64::Search(uint32_t startCell, uint32_t goalCell, CMoveRing& moves) {
    CCallbackCells cells(*this);
    return AStar64Window::Search(startCell, goalCell, moves, cells);
}

bool CAStar64Normal::GetCallbacks(PassableFunction& passable, StepCostFunction& stepCost) {
    // Fetched anew for each search, before PassableNormal first reads it.
    s_normalGrid = CTiling::GetBlockingGrid();
    if (!s_normalGrid)
        return false;
    passable = &PassableNormal;
    stepCost = &StepCostNormal;
    return true;
}

CAStar64Normal& GetAStar64Normal() {
    return s_normal;
}

}  // namespace EGL
