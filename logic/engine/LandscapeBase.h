#pragma once

#include "core/Signal.h"
#include "logic/engine/Grid.h"
#include "logic/engine/LandscapeTiling.h"
#include "logic/interfaces/C2DVector.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace QN {
class IFormatter;
}

namespace EGL {

// The walking side of a landscape: the blocking grid, the per-cell tile grid
// (Size x Size tile numbers, 0 = no tile) that the tiling fills, the tiling
// itself and the signal fired with a position when walk blocking is removed there.
class CLandscapeBase {
public:
    virtual ~CLandscapeBase();
    CLandscapeBase(const CLandscapeBase&) = delete;
    CLandscapeBase& operator=(const CLandscapeBase&) = delete;

    // The block "EGL::LandscapeBase" holding the grid.
    virtual void Save(QN::IFormatter& formatter) const;
    // Reads the grid (up to maxGridSize) and makes a zeroed tile grid and a new
    // tiling for it; throws QN::CMessageException for damaged data.
    virtual void Load(QN::IFormatter& formatter, uint32_t maxGridSize);

    CGrid& GetGrid() { return *m_grid; }
    const CGrid& GetGrid() const { return *m_grid; }
    ITiling& GetTiling() { return *m_tiling; }
    const ITiling& GetTiling() const { return *m_tiling; }
    // Size x Size tile numbers.
    std::vector<uint16_t>& GetTileGrid() { return m_tileGrid; }
    QN::TSignal<C2DVector>& GetBlockingRemovedSignal() { return m_blockingRemoved; }

protected:
    CLandscapeBase();
    // A new grid of `size`, a zeroed tile grid and a new tiling.
    void MakeGrid(uint32_t size);

    std::unique_ptr<CGrid> m_grid;
    std::vector<uint16_t> m_tileGrid;
    std::unique_ptr<ITiling> m_tiling;
    QN::TSignal<C2DVector> m_blockingRemoved;
};

}  // namespace EGL
