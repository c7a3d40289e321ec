#pragma once

#include <cstdint>

namespace EGL {

// The fine search's result: up to 32 direction codes, the newest being the
// first move from the start.
struct CMoveRing {
    static constexpr uint8_t Capacity = 32;

    uint8_t count = 0;
    uint8_t index = 31;  // ring position of the newest code
    uint8_t codes[Capacity] = {};

    void Clear() {
        count = 0;
        index = 31;
    }
    void Push(uint8_t code) {
        count = static_cast<uint8_t>(count + (count < Capacity ? 1 : 0));
        index = static_cast<uint8_t>((index + 1) & 31);
        codes[index] = code;
    }
    // The i-th move from the start (0 = first), for i < count.
    uint8_t Move(uint32_t i) const { return codes[(index - i) & 31]; }
};

// Direction codes 0..7 as cell steps (x, y).
inline constexpr int32_t MoveDX[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
inline constexpr int32_t MoveDY[8] = {1, 1, 1, 0, -1, -1, -1, 0};

// The cell-by-cell search inside a 64 x 64 window around start and goal,
// over the live tiling's blocking grid. Subclasses supply the passability and
// step-cost functions; the search itself keeps its state in static storage,
// allocates nothing and is not re-entrant.
class CAStar64 {
public:
    // Passable: the blocking grid's cell index. Step cost: the cell index and
    // the steps so far (saturating at 7).
    using PassableFunction = bool (*)(uint32_t cellIndex);
    using StepCostFunction = int (*)(uint32_t cellIndex, uint32_t steps);

    virtual ~CAStar64() = default;
    // False aborts the search.
    virtual bool GetCallbacks(PassableFunction& passable, StepCostFunction& stepCost) = 0;

    // Packed cells (y << 16 | x). False when they are 64 or more cells apart
    // on an axis or no way exists; the goal itself need not be passable.
    bool Search(uint32_t startCell, uint32_t goalCell, CMoveRing& moves);
};

// Passable where walking is not blocked (bit 1); every step costs 8.
class CAStar64Normal : public CAStar64 {
public:
    bool GetCallbacks(PassableFunction& passable, StepCostFunction& stepCost) override;
};

// The one normal search of the program.
CAStar64Normal& GetAStar64Normal();

}  // namespace EGL
