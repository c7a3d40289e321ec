#pragma once

#include "logic/engine/Behavior.h"
#include "logic/engine/BehaviorProps.h"

#include <cstdint>

namespace QN {
class CEvent;
}

namespace GGL {

// "TopEntityType" (0: none) and its offset "XOffset", "YOffset" from the
// foundation's position, in world units along the world axes.
class CFoundationBehaviorProps : public EGL::CGLEBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0x449A39AD;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t topEntityType = 0;
    float xOffset = 0.0f;
    float yOffset = 0.0f;
};

// A building that carries another entity, such as a cannon on a tower base.
// The top entity is made when the building is completed (or an upgrade is
// cancelled) and removed, without harm to the foundation, when an upgrade
// starts. Attack orders go on to the top entity. When the top entity or the
// foundation's builder goes, the foundation collapses: it cuts both links and
// is hurt by its whole health. Keeps no state of its own beyond the base's.
class CFoundationBehavior : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x0B68167D;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    void SetProps(const EGL::CGLEBehaviorProps* props) override;

    // Makes the top entity of the props' type and links it both ways; nothing without a type.
    void CreateTopEntity(QN::CEvent* event);
    // Cuts the links to the top entity, then kills it.
    void RemoveTopEntity(QN::CEvent* event);
    // Cuts the links to the top entity and the builder and hurts the foundation to death.
    void Collapse(QN::CEvent* event);

private:
    void OnAttackOrder(QN::CEvent* event);

    const CFoundationBehaviorProps* m_props = nullptr;
};

}  // namespace GGL
