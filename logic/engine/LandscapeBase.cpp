/*
 * Creates, saves and loads the blocking grid together with the tile grid and tiling made to go
 * with it. Only the grid is written; loading makes the other two afresh, and the new tiling still
 * needs its Init and Build.
 */
#include "logic/engine/LandscapeBase.h"

#include "core/Formatter.h"

namespace EGL {

namespace {

const QN::CBlockDesc LandscapeBaseBlock(0x12BADFA3, 1, "EGL::LandscapeBase");

}  // namespace

CLandscapeBase::CLandscapeBase() : m_grid(std::make_unique<CGrid>(0)), m_tiling(CreateTiling()) {}

CLandscapeBase::~CLandscapeBase() = default;

void CLandscapeBase::MakeGrid(uint32_t size) {
    m_grid = std::make_unique<CGrid>(size);
    m_tileGrid.assign(static_cast<size_t>(size) * size, 0);
    m_tiling = CreateTiling();
}

void CLandscapeBase::Save(QN::IFormatter& formatter) const {
    formatter.WriteBlockBegin(LandscapeBaseBlock);
    m_grid->Save(formatter);
    formatter.WriteBlockEnd(LandscapeBaseBlock);
}

void CLandscapeBase::Load(QN::IFormatter& formatter, uint32_t maxGridSize) {
    formatter.ReadBlockBegin(LandscapeBaseBlock, QN::IFormatter::DescriptorVersion);
    // Read into a local grid first, so a throw on damaged data leaves the current members
    // untouched.
    auto grid = std::make_unique<CGrid>(0);
    grid->Load(formatter, maxGridSize);
    formatter.ReadBlockEnd(LandscapeBaseBlock);
    const uint32_t size = grid->GetSize();
    MakeGrid(size);
    m_grid = std::move(grid);
}

}  // namespace EGL
