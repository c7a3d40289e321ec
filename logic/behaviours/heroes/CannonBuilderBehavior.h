#pragma once

#include "logic/behaviours/heroes/HeroAbility.h"
#include "logic/behaviours/heroes/HeroAbilityProps.h"
#include "logic/interfaces/C2DVector.h"

#include <cstdint>

namespace EGL {
class CGLETaskArgs;
}

namespace GGL {

class CCannonBuilderBehaviorProps : public CHeroAbilityProps {
public:
    static constexpr uint32_t ClassId = 0x512F3EED;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t buildCannonTaskList = 0;
};

// Ability 3: the hero sets a foundation on the ground at once, walks to it
// and puts a cannon on it. The foundation and the cannon are linked to the
// hero and to each other (ATTACHMENT_BUILDER_FOUNDATION, _FOUNDATION_BUILDER,
// _FOUNDATION_TOP_ENTITY, _TOP_ENTITY_FOUNDATION). An order names the types
// and the place, so only a foundation type, an automatic cannon type and a
// place where the foundation fits are taken. Breaking off the walk removes
// the foundation and gives the charge back, unless the hero is down.
class CCannonBuilderBehavior : public CHeroAbility {
public:
    static constexpr uint32_t ClassId = 0x259E7B1D;
    static constexpr uint32_t AbilityId = 3;
    static constexpr int GoToCannonPositionTask = 134;
    static constexpr int BuildCannonTask = 135;
    // The behaviour props classes the types of an order must carry.
    static constexpr uint32_t FoundationPropsClass = 0x449A39AD;
    static constexpr uint32_t AutoCannonPropsClass = 0x5B6BD62D;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) override;
    bool IsAbility(uint32_t ability) const override { return ability == AbilityId; }

    // The order's types and place may be used: see the class comment.
    static bool IsOrderAcceptable(const EGL::C2DVector& position, uint32_t foundationType, uint32_t cannonType);

    // The ability's fields, then "CannonPosition", "CannonType",
    // "FoundationType" and "Active".
    static const QN::CFieldInfo* GetFieldTable();

    EGL::C2DVector cannonPosition;
    uint32_t cannonType = 0;
    uint32_t foundationType = 0;  // saved; nothing sets it
    bool active = false;

private:
    void Cancel();
    void OnOrder(QN::CEvent* event);
    void OnInterrupted(QN::CEvent* event);
    void OnFoundationDropped(QN::CEvent* event);
    int OnGoToCannonPosition(EGL::CGLETaskArgs* task);
    int OnBuildCannon(EGL::CGLETaskArgs* task);

    const CCannonBuilderBehaviorProps* m_builderProps = nullptr;
};

}  // namespace GGL
