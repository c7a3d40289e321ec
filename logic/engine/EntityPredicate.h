#pragma once

#include <cstdint>

namespace EGL {

class CGLEEntity;

// A test on an entity, used by the searches and iterators to filter entities.
class IGLEEntityPredicate {
public:
    virtual ~IGLEEntityPredicate() = default;
    virtual bool Test(const CGLEEntity& entity) const = 0;
};

// Passes entities of one type.
class CGLEEntityTypePredicate : public IGLEEntityPredicate {
public:
    explicit CGLEEntityTypePredicate(uint32_t entityType) : m_entityType(entityType) {}
    bool Test(const CGLEEntity& entity) const override;

private:
    uint32_t m_entityType;
};

}  // namespace EGL
