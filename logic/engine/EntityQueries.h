#pragma once

#include "logic/engine/EntityPredicate.h"
#include "logic/interfaces/C2DVector.h"
#include "logic/interfaces/EntityIDIterator.h"

#include <cstdint>
#include <vector>

namespace EGL {

// Entity predicates: each takes its parameters at construction.

// Valid position and x1 <= x <= x2, y1 <= y <= y2.
class CGLEEntityPredicateArea : public IGLEEntityPredicate {
public:
    CGLEEntityPredicateArea(const C2DVector& corner1, const C2DVector& corner2) : m_low(corner1), m_high(corner2) {}
    bool Test(const CGLEEntity& entity) const override;

private:
    C2DVector m_low;
    C2DVector m_high;
};

// Squared distance from the centre at most the radius squared.
class CGLEEntityDistancePredicate : public IGLEEntityPredicate {
public:
    CGLEEntityDistancePredicate(const C2DVector& centre, float radius)
        : m_centre(centre), m_radiusSquared(radius * radius) {}
    bool Test(const CGLEEntity& entity) const override;

private:
    C2DVector m_centre;
    float m_radiusSquared;
};

class CEntityTypesPredicate : public IGLEEntityPredicate {
public:
    explicit CEntityTypesPredicate(std::vector<uint32_t> types) : m_types(std::move(types)) {}
    bool Test(const CGLEEntity& entity) const override;

private:
    std::vector<uint32_t> m_types;
};

class CEntityCategoryPredicate : public IGLEEntityPredicate {
public:
    explicit CEntityCategoryPredicate(uint32_t category) : m_category(category) {}
    bool Test(const CGLEEntity& entity) const override;

private:
    uint32_t m_category;
};

// Any of the categories.
class CEntityCategoriesPredicate : public IGLEEntityPredicate {
public:
    explicit CEntityCategoriesPredicate(std::vector<uint32_t> categories) : m_categories(std::move(categories)) {}
    bool Test(const CGLEEntity& entity) const override;

private:
    std::vector<uint32_t> m_categories;
};

// The bit of the entity's access category is set in the mask.
class CEntityAccessCategoryPredicate : public IGLEEntityPredicate {
public:
    explicit CEntityAccessCategoryPredicate(uint32_t mask) : m_mask(mask) {}
    bool Test(const CGLEEntity& entity) const override;

private:
    uint32_t m_mask;
};

class CPlayerPredicate : public IGLEEntityPredicate {
public:
    explicit CPlayerPredicate(int32_t player) : m_player(player) {}
    bool Test(const CGLEEntity& entity) const override;

private:
    int32_t m_player;
};

// The entity's sector (its GetSector) equals the one given.
class CSectorPredicate : public IGLEEntityPredicate {
public:
    explicit CSectorPredicate(int32_t sector) : m_sector(sector) {}
    bool Test(const CGLEEntity& entity) const override;

private:
    int32_t m_sector;
};

// An invisible entity passes when flags bit 0 is set; a visible one when bit 1 is clear.
class CDisplayInterfaceFlagsPredicate : public IGLEEntityPredicate {
public:
    explicit CDisplayInterfaceFlagsPredicate(uint32_t flags) : m_flags(flags) {}
    bool Test(const CGLEEntity& entity) const override;

private:
    uint32_t m_flags;
};

// The entity store in slot order, stopping at entities that pass the
// predicate (not owned; null passes all).
class CGLEEntityIterator : public IGLEEntityIDIterator {
public:
    explicit CGLEEntityIterator(const IGLEEntityPredicate* predicate = nullptr) : m_predicate(predicate) {}
    bool Next() override;
    void Reset() override { m_slot = 0; m_current = 0; }
    uint32_t Current() const override { return m_current; }

protected:
    // The owned predicate of a derived iterator, tested first.
    virtual bool Passes(const CGLEEntity&) const { return true; }

private:
    const IGLEEntityPredicate* m_predicate;
    int32_t m_slot = 0;
    uint32_t m_current = 0;
};

// Entities within the rectangle (inclusive) that pass the predicate.
class CGLEEntityAreaIterator : public CGLEEntityIterator {
public:
    CGLEEntityAreaIterator(const C2DVector& corner1, const C2DVector& corner2,
                           const IGLEEntityPredicate* predicate = nullptr)
        : CGLEEntityIterator(predicate), m_area(corner1, corner2) {}

protected:
    bool Passes(const CGLEEntity& entity) const override { return m_area.Test(entity); }

private:
    CGLEEntityPredicateArea m_area;
};

// Entities within the radius that pass the predicate.
class CGLEEntityDistanceIterator : public CGLEEntityIterator {
public:
    CGLEEntityDistanceIterator(const C2DVector& centre, float radius, const IGLEEntityPredicate* predicate = nullptr)
        : CGLEEntityIterator(predicate), m_distance(centre, radius) {}

protected:
    bool Passes(const CGLEEntity& entity) const override { return m_distance.Test(entity); }

private:
    CGLEEntityDistancePredicate m_distance;
};

}  // namespace EGL
