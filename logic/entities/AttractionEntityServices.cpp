/*
 * Answers questions about entities for the players' attraction handlers by forwarding to CBuilding
 * and to the props of unit types. Its single object installs itself through
 * SetAttractionEntityServices while it is constructed. Callers classify an entity with GetKind
 * first, since the building methods cast without a check.
 */
#include "logic/engine/Entity.h"
#include "logic/entities/Building.h"
#include "logic/entities/BuildingProps.h"
#include "logic/entities/DorvainProps.h"
#include "logic/game/PlayerAttraction.h"
#include "logic/interfaces/StaticCategoryIDs.h"

namespace GGL {

namespace {

// Buildings and units as the players' attraction handlers see them.
class CAttractionEntityServices final : public IAttractionEntityServices {
public:
    CAttractionEntityServices() { SetAttractionEntityServices(this); }

    EKind GetKind(EGL::CGLEEntity& entity) override {
        // The building test goes first, so an entity that is a CBuilding is never looked up among
        // the unit props.
        if (dynamic_cast<CBuilding*>(&entity))
            return Building;
        if (GetDorvainPropsOfType(entity.GetType()))
            return PersonUnit;
        return Other;
    }
    int32_t GetAttractableDorvains(EGL::CGLEEntity& building) override {
        const CGLBuildingProps* props = AsBuilding(building).GetProps();
        return props ? props->numberOfAttractableDorvains : 0;
    }
    uint32_t GetWorkerType(EGL::CGLEEntity& building) override { return AsBuilding(building).GetWorkerType(); }
    int32_t GetMaxWorkers(EGL::CGLEEntity& building) override { return AsBuilding(building).GetMaxWorkersOfType(); }
    bool IsReadyForWorkers(EGL::CGLEEntity& building) override {
        CBuilding& b = AsBuilding(building);
        // A finished building also stops being ready while isBeingUpgraded is set.
        return b.IsConstructionFinished() && !b.isBeingUpgraded;
    }
    bool IsBelowClosedHealth(EGL::CGLEEntity& building) override {
        return AsBuilding(building).IsBelowClosedHealth(building.GetHealth());
    }
    bool IsWorkerAlarmModeActive(EGL::CGLEEntity& building) override {
        return AsBuilding(building).workerAlarmModeActive;
    }
    EGL::C2DVector GetApproachPosition(EGL::CGLEEntity& building) override {
        return AsBuilding(building).GetApproachPosition();
    }
    EGL::C2DVector GetDoorPosition(EGL::CGLEEntity& building) override {
        return AsBuilding(building).GetDoorPosition();
    }
    void AddWorker(EGL::CGLEEntity& building, uint32_t worker) override { AsBuilding(building).AddWorker(worker); }
    bool IsSerf(EGL::CGLEEntity& unit) override {
        // While the serf type's id is 0 no unit counts as a serf, not even one whose own type is
        // 0.
        return EntityTypeSerf.GetID() != 0 && unit.GetType() == EntityTypeSerf.GetID();
    }
    int32_t GetAttractionSlots(uint32_t unitType) override {
        const CGLDorvainProps* props = GetDorvainPropsOfType(unitType);
        return props ? props->attractionSlots : 0;
    }

private:
    // Only called with entities GetKind answered Building for.
    static CBuilding& AsBuilding(EGL::CGLEEntity& entity) { return static_cast<CBuilding&>(entity); }
};

// Defined at namespace scope, so the constructor runs during static initialisation and the pointer
// it hands over stays valid until program teardown.
const CAttractionEntityServices g_services;

}  // namespace

}  // namespace GGL
