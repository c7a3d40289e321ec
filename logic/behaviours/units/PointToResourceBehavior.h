#pragma once

#include "logic/behaviours/heroes/HeroAbilityProps.h"
#include "logic/behaviours/heroes/PlacementAbility.h"
#include "logic/interfaces/C2DVector.h"

#include <cstdint>

namespace EGL {
class CGLETaskArgs;
}

namespace GGL {

class CPointToResourceBehaviorProperties : public CHeroAbilityProps {
public:
    static constexpr uint32_t ClassId = 0x55EFCD07;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t taskList = 0;
    float searchRadius = 0.0f;
};

// Ability 13: the order (0x11104) looks for the nearest "ResourcePit" within
// "SearchRadius" that no mine of the hero's player works yet; the hero turns
// to it and points (task state 33 until something else comes), and the
// scripts hear of it through "GameCallback_OnPointToResource" (1 found, 0
// none). The charge is neither tested nor spent.
class CPointToResourceBehavior : public CPlacementAbility {
public:
    static constexpr uint32_t ClassId = 0x0EC055D7;
    static constexpr uint32_t AbilityId = 13;
    static constexpr int PointTask = 206;
    static constexpr int PointingState = 33;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) override;
    bool IsAbility(uint32_t ability) const override { return ability == AbilityId; }

    // The torch placer's fields: the hero ability's, then the three of a
    // placement ability, which stay unused here.
    static const QN::CFieldInfo* GetFieldTable();

private:
    void OnOrder(QN::CEvent* event);
    void OnInterrupted(QN::CEvent* event);
    int OnPoint(EGL::CGLETaskArgs* task);
    int OnPointingState(int thousandths);
    // The nearest free pit's position; (-100, -100) when there is none.
    EGL::C2DVector FindFreePit() const;

    const CPointToResourceBehaviorProperties* m_pointProps = nullptr;
};

}  // namespace GGL
