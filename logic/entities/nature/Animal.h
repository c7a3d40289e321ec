#pragma once

#include "logic/engine/EntityProps.h"
#include "logic/engine/MovingEntity.h"

#include <cstdint>

namespace QN {
class CEvent;
}

namespace EGL {
class CGLETaskArgs;
}

namespace GGL {

// The animal type: its territory radius (0: no limit), wander steps, shy
// range (0: never flees), crowding limit and the two task lists. World units.
class CGLAnimalProps : public EGL::CGLEEntityProps {
public:
    static constexpr uint32_t ClassId = 0x21487A57;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    float territoryRadius = 0.0f;
    float wanderRangeMin = 2.0f;
    float wanderRangeMax = 6.0f;
    uint32_t defaultTaskList = 0;
    float shyRange = 500.0f;
    float maxBuildingPollution = 0.5f;
    uint32_t fleeTaskList = 0;
};

// An animal: it runs "DefaultTaskList" whenever it has no list, wanders at
// random inside its territory (TASK_WANDER), moves the territory away from
// ground crowded with buildings and animals, and flees (0x1E002, then
// "FleeTaskList" with TASK_FLEE) from person units and buildings within its
// shy range, checked once every 10 turns. It dies on blocked ground at
// creation and when it wanders, and when its health reaches 0. Saved:
// "TerritoryCenter", "TerritoryRadius", "DangerPosition".
class CAnimal : public EGL::CMovingEntity {
public:
    static constexpr uint32_t ClassId = 0x05D6B737;
    static constexpr int TaskWander = 56;
    static constexpr int TaskSetTaskList = 10;
    static constexpr int TaskBackToDefaultTaskList = 57;
    static constexpr int TaskFlee = 141;

    CAnimal();
    uint32_t GetClassIdentifier() const override { return ClassId; }
    // Also takes the territory: the type's radius around the animal's position.
    void CreateBehaviors() override;
    // The plain entity's sector while a hero's hawk is linked to it.
    int32_t GetSector() override;
    void Tick() override;
    // The moving entity's table, then "TerritoryCenter", "TerritoryRadius", "DangerPosition".
    static const QN::CFieldInfo* GetFieldTable();

    // Inside when the radius is 0, or strictly closer to the centre than the radius.
    bool IsInTerritory(const EGL::C2DVector& position) const;
    // (5 x buildings + animals) x 50 of the region holding the position.
    static int32_t Crowding(const EGL::C2DVector& position);

    EGL::C2DVector territoryCenter;
    float territoryRadius = 0.0f;
    EGL::C2DVector dangerPosition;

private:
    const CGLAnimalProps* Props() const;
    int OnWander(EGL::CGLETaskArgs* task);
    int OnSetTaskList(EGL::CGLETaskArgs* task);
    int OnBackToDefaultTaskList(EGL::CGLETaskArgs* task);
    int OnFlee(EGL::CGLETaskArgs* task);
    void OnSetTerritoryCenter(QN::CEvent* event);
    void OnDanger(QN::CEvent* event);
    void OnHealthZero(QN::CEvent* event);
    // A free cell within the radius in the animal's sector; false when none.
    bool FindFreePosition(const EGL::C2DVector& around, float radius, EGL::C2DVector& out) const;
    void MoveTerritoryFromCrowding();
    bool IsBlocked(const EGL::C2DVector& position) const;
};

}  // namespace GGL
