#pragma once

#include "logic/engine/EntityPredicate.h"

#include <cstdint>

namespace GGL {

// Passes buildings whose type belongs to one upgrade category.
class CUpgradeCategoryPredicate : public EGL::IGLEEntityPredicate {
public:
    explicit CUpgradeCategoryPredicate(uint32_t category) : m_category(category) {}
    bool Test(const EGL::CGLEEntity& entity) const override;

private:
    uint32_t m_category;
};

}  // namespace GGL
