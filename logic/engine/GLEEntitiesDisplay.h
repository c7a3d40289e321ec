#pragma once

#include "logic/engine/Entity.h"
#include "logic/engine/EntityQueries.h"
#include "logic/engine/RegionLists.h"
#include "logic/interfaces/EntitiesDisplay.h"

#include <cstdint>
#include <memory>

namespace EGL {

// The entities of one region in the access categories of a mask (as
// CRegionEntityIterator) that pass display flags (as
// CDisplayInterfaceFlagsPredicate): bit 0 admits invisible entities, bit 1
// keeps visible ones out.
class CDisplayRegionIterator final : public IEntityDisplayIterator {
public:
    CDisplayRegionIterator(int32_t column, int32_t row, uint32_t categoryMask, uint32_t displayFlags)
        : m_predicate(displayFlags), m_iterator(column, row, categoryMask, &m_predicate) {}
    CDisplayRegionIterator(const CDisplayRegionIterator&) = delete;
    CDisplayRegionIterator& operator=(const CDisplayRegionIterator&) = delete;

    bool Next() override { return m_iterator.Next(); }
    void Reset() override { m_iterator.Reset(); }
    CGLEEntity* Current() const override { return m_iterator.Current(); }

private:
    CDisplayInterfaceFlagsPredicate m_predicate;
    CRegionEntityIterator m_iterator;
};

// The ids of the entities within a rectangle that pass display flags.
class CDisplayAreaIterator final : public IGLEEntityIDIterator {
public:
    CDisplayAreaIterator(const C2DVector& corner1, const C2DVector& corner2, uint32_t displayFlags)
        : m_predicate(displayFlags), m_iterator(corner1, corner2, &m_predicate) {}
    CDisplayAreaIterator(const CDisplayAreaIterator&) = delete;
    CDisplayAreaIterator& operator=(const CDisplayAreaIterator&) = delete;

    bool Next() override { return m_iterator.Next(); }
    void Reset() override { m_iterator.Reset(); }
    uint32_t Current() const override { return m_iterator.Current(); }

private:
    CDisplayInterfaceFlagsPredicate m_predicate;
    CGLEEntityAreaIterator m_iterator;
};

// The world's entities display adapter; it keeps nothing.
class CGLEEntitiesDisplay final : public IEntitiesDisplay {
public:
    std::unique_ptr<IEntityDisplayIterator> CreateRegionIterator(int32_t column, int32_t row,
                                                                 uint32_t categoryMask,
                                                                 uint32_t displayFlags) override;
    std::unique_ptr<IGLEEntityIDIterator> CreateAreaIterator(float x1, float y1, float x2, float y2,
                                                             uint32_t displayFlags) override;
    IEntityDisplay* GetEntityDisplay(uint32_t id) override;
};

}  // namespace EGL
