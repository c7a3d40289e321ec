#pragma once

#include "logic/behaviours/heroes/HeroAbility.h"
#include "logic/behaviours/heroes/HeroAbilityProps.h"
#include "logic/interfaces/C2DVector.h"

#include <cstdint>

namespace EGL {
class CGLETaskArgs;
}

namespace GGL {

class CAbilityScoutBinocularProps : public CHeroAbilityProps {
public:
    static constexpr uint32_t ClassId = 0xED8ED4BD;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    int32_t numberOfExplorationEntities = 1;
    float spacingOfExplorationEntities = 1.0f;
    float explorationRangeOfExplorationEntities = 1.0f;
    uint32_t explorationEntityType = 0;
    uint32_t explorationTaskList = 0;
};

// Ability 11: the hero looks towards a position (0x11102) and places a row of
// exploration entities from itself towards it, tied to it under
// ATTACHMENT_SUMMONER_SUMMONED. They go at the next look, a hit, a walk
// order or the hero's end. The charge is neither tested nor spent.
class CAbilityScoutBinocular : public CHeroAbility {
public:
    static constexpr uint32_t ClassId = 0xE7661C1D;
    static constexpr uint32_t AbilityId = 11;
    static constexpr int ExploreTask = 184;
    static constexpr int TurnTask = 185;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) override;
    void OnEntityDestroyed(bool keepLinks) override;
    bool IsAbility(uint32_t ability) const override { return ability == AbilityId; }

    // The base's fields, then "Active" and "ExlorationPosition".
    static const QN::CFieldInfo* GetFieldTable();

    bool active = false;
    EGL::C2DVector explorationPosition;

private:
    void OnOrder(QN::CEvent* event);
    void OnRemove(QN::CEvent* event);
    int OnTurn(EGL::CGLETaskArgs* task);
    int OnExplore(EGL::CGLETaskArgs* task);
    // Inside the world: the point, else 1 east of the hero, else 1 west.
    EGL::C2DVector MakeValid(const EGL::C2DVector& point) const;
    void RemoveExplorationEntities();

    const CAbilityScoutBinocularProps* m_binocularProps = nullptr;
};

}  // namespace GGL
