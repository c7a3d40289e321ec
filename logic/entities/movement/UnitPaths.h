#pragma once

#include "logic/engine/AStar64.h"
#include "logic/engine/Path.h"

#include <cstdint>

namespace GGL {

// A path that knows its walker: "EntityID" and "PlayerID" follow the way
// points in saved games. Its own Find is the engine's search.
class CPath : public EGL::CPath {
public:
    static constexpr uint32_t ClassId = 0x2278D513;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    // Stores the entity and its player (0 for an unknown entity).
    void SetEntity(uint32_t entityId);

    static const QN::CFieldInfo* GetFieldTable();

    int32_t entityId = 0;
    int32_t playerId = 0;
};

// The search context shared by the unit searches: who searches, and the
// penalties of the cells of the search's 64 x 64 window (centre x0, y0).
// Set up once per search, at the first callback that reads it, each cell
// found when first read (Penalty of the shared context too); never saved.
// A grid smaller than the window saw no unit in the window's outer cells:
// routes slipped round a line of standing units at the grid's edge, and
// each re-plan, with the grid moved along, chose another side.
struct SUnitSearchContext {
    static constexpr int32_t Size = 64;
    static constexpr int32_t Half = 32;

    int32_t searcherId = 0;
    int32_t searcherPlayer = 0;
    bool buildGrid = false;
    uint32_t gridWidth = 0;
    int32_t x0 = 0;
    int32_t y0 = 0;
    float centreX = 0.0f;
    float centreY = 0.0f;
    // Where no region lists are; a search of the shared context reads its units lazily otherwise.
    int32_t penalties[Size * Size] = {};

    // 0 outside the grid.
    int32_t Penalty(int32_t x, int32_t y) const;
    // The lowest penalty of the 2 x 2 cells from (cx, cy) that lie in the grid.
    int32_t LowestOfFour(int32_t cx, int32_t cy) const;
    // Raises the 2 x 2 cells from (cx, cy) that lie in the grid to at least `penalty`.
    void Raise(int32_t cx, int32_t cy, int32_t penalty);
};

// The one context of the program; the searches are not re-entrant.
SUnitSearchContext& GetUnitSearchContext();

// The base of the unit searches: the engine's normal callbacks, some replaced.
class CAStarBase : public EGL::CAStar64Normal {};

// Workers: a cell of penalty 1000 is closed; hostile soldiers 1000, other
// hostile units 200, everything else standing 100.
class CAStarWorker : public CAStarBase {
public:
    bool GetCallbacks(PassableFunction& passable, StepCostFunction& stepCost) override;
};

// Soldiers: penalties are costs only; the own group is ignored, others 100.
class CAStarSoldier : public CAStarBase {
public:
    bool GetCallbacks(PassableFunction& passable, StepCostFunction& stepCost) override;
};

// Leaders: the own soldiers are ignored; fighting hostile soldiers 1000 (closed), others 100.
class CAStarLeader : public CAStarBase {
public:
    bool GetCallbacks(PassableFunction& passable, StepCostFunction& stepCost) override;
};

// The paths whose searches look at the units standing around.
class CWorkerPath final : public CPath {
public:
    static constexpr uint32_t ClassId = 0x9B502593;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    void Find(uint32_t startCell, uint32_t goalCell) override;
    static const QN::CFieldInfo* GetFieldTable();
};

class CSoldierPath final : public CPath {
public:
    static constexpr uint32_t ClassId = 0x88B81313;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    void Find(uint32_t startCell, uint32_t goalCell) override;
    static const QN::CFieldInfo* GetFieldTable();
};

class CLeaderPath final : public CPath {
public:
    static constexpr uint32_t ClassId = 0xE762FFB3;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    void Find(uint32_t startCell, uint32_t goalCell) override;
    static const QN::CFieldInfo* GetFieldTable();
};

}  // namespace GGL
