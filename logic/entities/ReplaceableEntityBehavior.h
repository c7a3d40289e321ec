#pragma once

#include "logic/engine/Behavior.h"
#include "logic/engine/BehaviorProps.h"
#include "logic/interfaces/C2DVector.h"

#include <cstdint>

namespace QN {
class CEvent;
}

namespace GGL {

// "EntityType": the type that takes the entity's place (0: none).
class CReplaceableEntityBehaviorProperties : public EGL::CGLEBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0x65E392E7;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t entityType = 0;
};

// Leaves an entity of the props' type at the entity's place, with its
// orientation and player, when the entity is destroyed without the quiet
// flag. An entity that changes its player (0x20025) leaves nothing. A type of
// access category 5 (ornaments) is not made twice on one spot.
class CReplaceableEntityBehavior : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x981BE357;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    void SetProps(const EGL::CGLEBehaviorProps* props) override;
    void OnEntityDestroyed(bool quiet) override;
    // The base's fields, then "IsReplacementActive".
    static const QN::CFieldInfo* GetFieldTable();

    bool isReplacementActive = true;

private:
    void OnBeforePlayerChange(QN::CEvent* event);
    // True when an access-category-5 entity of the type stands exactly there.
    static bool StandsThere(uint32_t type, const EGL::C2DVector& position);

    const CReplaceableEntityBehaviorProperties* m_props = nullptr;
};

}  // namespace GGL
